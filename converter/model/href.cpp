/*
 * Treats an HREF position as the vector (x, y, 15000) from the eye, so that angles and units per
 * degree follow from plane geometry. Events and samples share the resolution formula but round
 * differently: an event's quotient becomes float before the division by degrees per radian, a
 * sample's only after it. Nothing is kept between calls.
 */
#include "href.h"

#include <cmath>

namespace qvr2asc::model {

namespace {

constexpr double kPlane2 = kHrefPlaneDistanceSquared;
// Degrees per radian, as the resolution and amplitude formulas have always
// used them.
constexpr double kDegreesPerRadian = 57.2958;
constexpr double kDegreesPerRadianAmplitude = 57.296;

}  // namespace

HrefResolution href_event_resolution(float x, float y) {
  float xx = x * x;
  float yy = y * y;
  double s = static_cast<double>(xx) + static_cast<double>(yy) + kPlane2;
  // At (15000, 0), s is 450000000 and qx 30000, giving about 523.6 units per degree horizontally.
  float qx = static_cast<float>(s / std::sqrt(yy + kPlane2));
  float qy = static_cast<float>(s / std::sqrt(xx + kPlane2));
  return {qx / kDegreesPerRadian, qy / kDegreesPerRadian};
}

// The cosine of the angle is the dot product of the two vectors over the product of their lengths:
// from (0, 0) to (15000, 0) it is 0.7071, so 45 degrees.
double href_amplitude(const FEVENT& ev) {
  double hstx = ev.hstx, hsty = ev.hsty, henx = ev.henx, heny = ev.heny;
  float px = ev.hstx * ev.henx;
  float py = ev.hsty * ev.heny;
  double numerator =
      static_cast<double>(px) + kPlane2 + static_cast<double>(py);
  double denominator = std::sqrt((henx * henx + kPlane2 + heny * heny) *
                                 (hstx * hstx + kPlane2 + hsty * hsty));
  float q = static_cast<float>(numerator / denominator);
  // Rounding can lift the cosine of a (nearly) zero-length saccade just
  // above 1, where acos has no value; such a saccade has amplitude 0.
  if (q > 1.0f) q = 1.0f;
  if (q < -1.0f) q = -1.0f;
  return std::acos(q) * kDegreesPerRadianAmplitude;
}

bool href_sample_resolution(const FSAMPLE& s, bool pupil_check, float& rx,
                            float& ry) {
  if ((s.flags & SAMPLE_HREFXY) == 0) return false;
  float sum_x = 0, sum_y = 0;
  int count_x = 0, count_y = 0;
  for (int e = 0; e < 2; ++e) {
    if ((s.flags & (e == 0 ? SAMPLE_LEFT : SAMPLE_RIGHT)) == 0 ||
        (pupil_check && pupil_too_small(s, e)))
      continue;
    // Counted per axis, so an eye missing one coordinate still adds the other.
    if (s.hx[e] != MISSING_VALUE) sum_x += s.hx[e], ++count_x;
    if (s.hy[e] != MISSING_VALUE) sum_y += s.hy[e], ++count_y;
  }
  if (count_x == 0 || count_y == 0) return false;
  float mx = sum_x / static_cast<float>(count_x);
  float my = sum_y / static_cast<float>(count_y);
  float x2 = mx * mx;
  float y2 = my * my;
  double sum = static_cast<double>(x2) + y2 + kPlane2;
  rx = static_cast<float>(sum / std::sqrt(y2 + kPlane2) / kDegreesPerRadian);
  ry = static_cast<float>(sum / std::sqrt(x2 + kPlane2) / kDegreesPerRadian);
  return true;
}

}  // namespace qvr2asc::model
