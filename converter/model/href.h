// The head-referenced (HREF) plane: the resolution at a point of it and the
// angle between two of its points.  The arithmetic mixes single and double
// precision on purpose: values are rounded to float where the tracker's own
// tools round them, so that results agree with theirs to the last decimal.
// Samples and events have always rounded at different steps; both forms are
// kept.
#ifndef QVR2ASC_MODEL_HREF_H
#define QVR2ASC_MODEL_HREF_H

#include "qvr_records.h"

namespace qvr2asc::model {

// Distance of the HREF plane from the eye, squared: (15000 HREF units)^2.
inline constexpr double kHrefPlaneDistanceSquared = 225000000.0;

// Pupil sizes below this mark an eye the tracker did not really see: its
// position is not trusted.
inline constexpr float kMinPupil = 15.0f;

// True when the sample carries pupil sizes and that of `eye` is too small.
inline bool pupil_too_small(const FSAMPLE& s, int eye) {
  return (s.flags & SAMPLE_PUPILSIZE) != 0 && s.pa[eye] < kMinPupil;
}

// Resolution of an event at HREF position (x, y): how many HREF units one
// degree spans there, horizontally (x) and vertically (y).
struct HrefResolution {
  double x;
  double y;
};
HrefResolution href_event_resolution(float x, float y);

// Angle in degrees between the HREF start and end of a saccade.
double href_amplitude(const FEVENT& ev);

// Resolution of a sample at the mean HREF position of its eyes that are
// present and (with `pupil_check`) pass the pupil check.  False, with `rx`
// and `ry` untouched, when the sample has no HREF positions or no eye
// gives both coordinates.
bool href_sample_resolution(const FSAMPLE& s, bool pupil_check, float& rx,
                            float& ry);

}  // namespace qvr2asc::model

#endif
