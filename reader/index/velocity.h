// Velocities of a delivered sample from a window of its neighbours.
//
// Two models exist.  Files of tracker generations 1 and 2 use a plain
// difference of the neighbouring positions; generation 3 and later use a
// smoothed difference of four group means whose width grows with the sample
// rate.  Both work in single precision with single-precision constants, so
// that the results match the tracker's own numbers to the last bit.
#ifndef QVR_SERVICES_VELOCITY_H
#define QVR_SERVICES_VELOCITY_H

#include "qvr_records.h"

namespace qvr {

// Position types of a velocity pair.
constexpr int kGazePosition = 192;  // gx, gy; needs flag 0x0400
constexpr int kHrefPosition = 128;  // hx, hy; needs flag 0x0800
constexpr int kRawPosition = 64;    // px, py; needs flag 0x1000

// Distance of the HREF plane, in HREF units.
constexpr double kHrefDistance = 15000.0;

struct VelocityPair {
  float x;
  float y;
};

// Position of `eye` (0 left, 1 right) of type `positionType` in sample `s`,
// MISSING_VALUE for both when `s` is null, lacks the eye or the position
// group, or carries a pupil size below 15 for that eye (a blink).
VelocityPair windowPosition(const FSAMPLE* s, int eye, int positionType);

// The plain model over x[0..xlen-1] around x[xlen / 2]; MISSING_VALUE when
// the values it needs are missing.
float calcVelocity_non_vs5200(bool fastVelocity, const float* x, int xlen,
                              float racc, float sampleRate);

// The smoothed model over xd[0..total_samples-1] around the middle.
float calcVelocity_vs5200(bool use_fast_velocity, const float* xd,
                          int total_samples, float xres,
                          float samples_per_second);

// How many neighbours on each side of the middle the model of a file uses:
// two for the plain model, the half span of the smoothed model's groups at
// the given rate (2, 4, 9 or 19).  Entries of a window further out are
// never read, so they need not be looked up.
int velocityHalfSpan(int vorsanRevision, int sampleRate);

// One velocity pair of `eye` for the sample in the middle of `window`
// (`count` entries, null where no neighbour was found).  The resolution is
// the default when given, else computed from the HREF position, else the
// sample's own.  MISSING_VALUE where it cannot be computed.  Only the
// entries within velocityHalfSpan of the middle are read.
VelocityPair getVelocity(bool fastVelocity, int outputSampleType,
                         int sampleRate, float defaultRx, float defaultRy,
                         const FSAMPLE* const* window, int count, int eye,
                         int vorsanRevision);

}  // namespace qvr

#endif  // QVR_SERVICES_VELOCITY_H
