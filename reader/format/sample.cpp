/*
 * Picks one eye's position out of a decoded sample, in the coordinates asked for, once the
 * sample's flags show that the eye and that position group were recorded.
 */
#include "sample.h"

namespace qvr {

namespace {
constexpr int kPosGaze = 192, kPosHref = 128, kPosRaw = 64;
constexpr float kMinPupil = 15.0f;  // smaller pupils mean a lost eye
}  // namespace

int Sample::getSampleData(float* x, float* y, int eye, int posType) const {
  const int e = eye == 0 ? 0 : 1;
  const UINT16 mask = e == 0 ? SAMPLE_LEFT : SAMPLE_RIGHT;
  *x = *y = MISSING_VALUE;
  if ((flags & mask) == 0) return 0;
  // Without a pupil group the decoder leaves pa as it was, so only a recorded size is tested.
  if ((flags & SAMPLE_PUPILSIZE) != 0 && pa[e] < kMinPupil) return 1;
  if (posType == kPosGaze && (flags & SAMPLE_GAZEXY) != 0) {
    *x = gx[e];
    *y = gy[e];
  } else if (posType == kPosHref && (flags & SAMPLE_HREFXY) != 0) {
    *x = hx[e];
    *y = hy[e];
  } else if (posType == kPosRaw && (flags & SAMPLE_PUPILXY) != 0) {
    *x = px[e];
    *y = py[e];
  }
  return 1;
}

}  // namespace qvr
