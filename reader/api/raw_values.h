// Raw camera values of a sample: pupil and corneal-reflection (CR) centres
// in camera pixels, their areas and sizes, a second CR, the position of the
// camera window on the sensor, and the pupil-minus-CR vector.
//
// A sample keeps them in one of two storage forms, told apart per eye by
// the sign of its pupil size `pa`:
//   - camera-window form (pa >= 0): the values lie in hdata and input;
//   - packed form (pa < 0): they are folded into the pupil size, position,
//     gaze and resolution fields, each a 16-bit value offset by -32700
//     (the gaze and resolution words also divided by the gaze prescaler).
//
// The entry points below check their arguments and look up what they need
// of the recording in force at the sample's time; the C interface hands
// its calls straight to them.  A value that cannot be unfolded comes back
// as MISSING_VALUE (positions), 0 (areas) or 100000000 (sizes).
#pragma once

#include <cstdint>

#include "qvr_records.h"

namespace qvr {

class QVRFile;

// What the raw values need of the recording that a sample belongs to.
struct CameraSettings {
  float gazePrescaler = 0.0f;  // 0 when no recording covers the time
  int32_t windowWidth = 176;   // the camera window, in sensor pixels
  int32_t windowHeight = 190;
};

// The settings of the recording in force at `time`; the defaults when
// `file` is null or no recording covers the time.
CameraSettings cameraSettingsAt(QVRFile* file, UINT32 time);

// ---- Computations over one sample (eye 0 left, 1 right) ----

UINT32 pupilArea(const FSAMPLE& s, int eye);
void rawPupil(const FSAMPLE& s, int eye, const CameraSettings& cam,
              float rv[2]);
UINT32 crArea(const FSAMPLE& s, int eye, const CameraSettings& cam);
void rawCr(const FSAMPLE& s, int eye, const CameraSettings& cam, float rv[2]);
UINT32 cr2Area(const FSAMPLE& s, int eye);
void rawCr2(const FSAMPLE& s, int eye, float rv[2]);
void pupilDimension(const FSAMPLE& s, int eye, const CameraSettings& cam,
                    UINT32 rv[2]);
void crDimension(const FSAMPLE& s, UINT32 rv[2]);
void windowPosition(const FSAMPLE& s, const CameraSettings& cam, UINT32 rv[2]);
void pupilMinusCr(const FSAMPLE& s, int eye, const CameraSettings& cam,
                  float rv[2]);

// The CR can cover part of the pupil and pull the measured pupil centre
// towards itself.  Blends the pupil (*ppx, *ppy, area *ppa) with a disc
// around the CR (cx, cy, area ca, radius widened by `expand`) by how far
// the two overlap, refining the overlap up to `passes` - 1 times.  Changes
// nothing when an area is below 1, a position is missing, or the two do
// not overlap.
void do_pupil_cr_fixup(float* ppx, float* ppy, UINT32* ppa, float cx, float cy,
                       float ca, float expand, int passes);

// ---- Entry points of the C interface ----
// A null sample or out pointer, or an eye other than 0 and 1, gives 0 for
// the areas and -1 (nothing stored) for the others; otherwise 0.

UINT32 uncorrectedPupilArea(const FSAMPLE* s, int eye);
int uncorrectedRawPupil(QVRFile* file, const FSAMPLE* s, int eye, float* rv);
UINT32 uncorrectedCrArea(QVRFile* file, const FSAMPLE* s, int eye);
int uncorrectedRawCr(QVRFile* file, const FSAMPLE* s, int eye, float* rv);
UINT32 uncorrectedCr2Area(const FSAMPLE* s, int eye);
int uncorrectedRawCr2(const FSAMPLE* s, int eye, float* rv);
int samplePupilDimension(QVRFile* file, const FSAMPLE* s, int eye, UINT32* rv);
int sampleCrDimension(const FSAMPLE* s, UINT32* rv);
int sampleWindowPosition(QVRFile* file, const FSAMPLE* s, UINT32* rv);
int samplePupilMinusCr(QVRFile* file, const FSAMPLE* s, int eye, float* rv);

}  // namespace qvr
