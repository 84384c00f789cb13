// The physical display set-up: projective maps between screen pixels, the
// unit square and HREF units, and the pixels-per-degree history.
#include "physical_setup.h"

#include <cmath>

namespace qvr {

namespace {

using Mat3 = double[3][3];

// Distance of the HREF plane from the eye, in HREF units, and its square.
constexpr double kHrefPlane = 15000.0;
constexpr double kHrefPlane2 = 2.25e8;
constexpr double kDegreesPerRadian = 57.2958;
constexpr float kNoPpd = 100000000.0f;
constexpr int kHistory = 10;
// A display is probed one fiftieth of its size away from the gaze.
constexpr float kProbeDivisions = 50.0f;

// One copy for the whole process (see physical_setup.h).
struct SetupState {
  Mat3 Msi{};  // unit square -> HREF of the screen corners
  Mat3 Mis{};  // adjugate of Msi
  Mat3 Mso{};  // unit square -> screen corners in pixels
  Mat3 Mos{};  // adjugate of Mso: pixels -> unit square
  double ppdx[2][kHistory]{};
  double ppdy[2][kHistory]{};
  int ppdc[2]{};
  int math_error = 0;
};
SetupState state;

// (x, y, w) as a row vector times m, in place.
void mmult(double& x, double& y, double& w, const Mat3& m) {
  const double nx = x * m[0][0] + y * m[1][0] + w * m[2][0];
  const double ny = x * m[0][1] + y * m[1][1] + w * m[2][1];
  const double nw = x * m[0][2] + y * m[1][2] + w * m[2][2];
  x = nx, y = ny, w = nw;
}

// The projective map of the unit square onto the quadrilateral with corners
// 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom: (0,0) goes to
// corner 1, (1,0) to corner 3 and (0,1) to corner 0.
void solveSQ(const double x[4], const double y[4], Mat3& m) {
  const double dx3 = ((x[1] - x[3]) + x[2]) - x[0];
  const double dy3 = ((y[1] - y[3]) + y[2]) - y[0];
  double g = 0, h = 0;
  if (dx3 != 0 || dy3 != 0) {
    const double den =
        (x[3] - x[2]) * (y[0] - y[2]) - (x[0] - x[2]) * (y[3] - y[2]);
    if (den != 0) {
      g = ((y[0] - y[2]) * dx3 - (x[0] - x[2]) * dy3) / den;
      h = ((x[3] - x[2]) * dy3 - (y[3] - y[2]) * dx3) / den;
    }
  }
  m[0][0] = x[3] * g + (x[3] - x[1]);
  m[0][1] = y[3] * g + (y[3] - y[1]);
  m[0][2] = g;
  m[1][0] = x[0] * h + (x[0] - x[1]);
  m[1][1] = y[0] * h + (y[0] - y[1]);
  m[1][2] = h;
  m[2][0] = x[1];
  m[2][1] = y[1];
  m[2][2] = 1;
}

// The adjugate of m (its inverse times its determinant), which serves as
// the inverse of a projective map.
void invP(const Mat3& m, Mat3& n) {
  n[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  n[0][1] = m[2][1] * m[0][2] - m[2][2] * m[0][1];
  n[0][2] = m[1][2] * m[0][1] - m[0][2] * m[1][1];
  n[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  n[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  n[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  n[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  n[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  n[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
}

void clear(Mat3& m) {
  for (auto& row : m)
    for (double& v : row) v = 0;
}

bool allFinite(const Mat3& m) {
  for (const auto& row : m)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// A screen position in pixels to HREF units, through the unit square.
bool gaze_to_href(double xp, double yp, double& x, double& y) {
  double w = 1;
  x = xp, y = yp;
  mmult(x, y, w, state.Mos);
  mmult(x, y, w, state.Msi);
  if (std::fabs(w) > 1e-8) {
    x /= w, y /= w;
    if (std::isfinite(x) && std::isfinite(y)) return true;
  }
  ++state.math_error;
  return false;
}

// The angle in degrees between two HREF positions, seen from the eye.
double hrefAngle(double hx, double hy, double x, double y) {
  const double dot = kHrefPlane2 + hx * x + hy * y;
  const double norms =
      (x * x + kHrefPlane2 + y * y) * (hx * hx + kHrefPlane2 + hy * hy);
  return std::acos(dot / std::sqrt(norms)) * kDegreesPerRadian;
}

// HREF units of the four screen corners (x, y in mm, see solveSQ).
void hrefCorners(float d, float dbot, float t, float b, const double x[4],
                 const double y[4], double hx[4], double hy[4]) {
  if (dbot == MISSING_VALUE) {  // a flat screen facing the eye
    for (int i = 0; i < 4; ++i) {
      hx[i] = x[i] / d * kHrefPlane;
      hy[i] = -y[i] / d * kHrefPlane;
    }
    return;
  }
  // A tilted screen: the triangle of the eye, the top edge and the bottom
  // edge gives the angles of the two edges below the eye's level.
  const double e =
      static_cast<double>(d) * d + static_cast<double>(dbot) * dbot;
  const double f = 2.0 * d * dbot;
  const double height = static_cast<double>(b) - t;
  const double C = std::acos((e - height * height) / f);
  const double c = std::acos((e - std::fabs(t) * std::fabs(t)) / f);
  for (int i = 0; i < 4; ++i) {
    const bool top = i == 0 || i == 2;
    const double cy = top ? -d * std::sin(c) : dbot * std::sin(C - c);
    const double cz = top ? d * std::cos(c) : dbot * std::cos(C - c);
    hx[i] = x[i] / cz * kHrefPlane;
    hy[i] = cy / cz * kHrefPlane;
  }
}

void clearHistory(int eye) {
  for (int i = 0; i < kHistory; ++i)
    state.ppdx[eye][i] = state.ppdy[eye][i] = 0;
  state.ppdc[eye] = 0;
}

// A missing gaze value reads as MISSING_VALUE, a missing HREF value as its
// stored word NOT_RECORDED.
bool present(float v) {
  return v != MISSING_VALUE && v != static_cast<float>(NOT_RECORDED) &&
         std::isfinite(v);
}

// The angle spanned by moving the gaze of the eye by (dx, dy) pixels, or
// a negative value when the geometry fails.
double probeAngle(const FSAMPLE& f, int eye, float dx, float dy) {
  double x, y;
  if (!gaze_to_href(f.gx[eye] + dx, f.gy[eye] + dy, x, y)) {
    ++state.math_error;
    return -1;
  }
  return hrefAngle(f.hx[eye], f.hy[eye], x, y);
}

// The mean of the slots whose two values are both usable.
bool historyMean(int eye, double& mx, double& my) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int i = 0; i < kHistory; ++i) {
    if (state.ppdx[eye][i] > 1.0 && state.ppdy[eye][i] > 1.0) {
      sx += state.ppdx[eye][i];
      sy += state.ppdy[eye][i];
      ++n;
    }
  }
  if (n == 0) return false;
  mx = sx / n, my = sy / n;
  return true;
}

double toTenth(double v) { return std::floor((v + 0.05) * 10) / 10; }

}  // namespace

int computePhysicalSetup(float d, float dbot, float l, float t, float r,
                         float b, float pixelL, float pixelT, float pixelR,
                         float pixelB) {
  clearHistory(0);
  clearHistory(1);
  const double x[4] = {l, l, r, r};
  const double y[4] = {t, b, t, b};
  // mm to pixels
  const float sx = 1.0f / ((r - l) / (pixelR - pixelL));
  const float sy = 1.0f / ((b - t) / (pixelB - pixelT));
  const float ox = pixelL - sx * l;
  const float oy = pixelT - sy * t;
  double px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    px[i] = static_cast<float>(x[i]) * sx + ox;
    py[i] = static_cast<float>(y[i]) * sy + oy;
  }
  double hx[4], hy[4];
  hrefCorners(d, dbot, t, b, x, y, hx, hy);
  solveSQ(hx, hy, state.Msi);
  invP(state.Msi, state.Mis);
  solveSQ(px, py, state.Mso);
  invP(state.Mso, state.Mos);
  const bool noScreen = r == l || b == t || pixelR == pixelL ||
                        pixelB == pixelT || d == 0 || dbot == 0;
  if (noScreen || !allFinite(state.Msi) || !allFinite(state.Mos)) {
    // No screen: leave maps through which every position fails.
    clear(state.Msi);
    clear(state.Mis);
    clear(state.Mso);
    clear(state.Mos);
  }
  return 0;
}

int calculatePpd(float hpixel, float vpixel, const FSAMPLE* f, int eye,
                 double* rx, double* ry) {
  if (f == nullptr || rx == nullptr || ry == nullptr || (eye != 0 && eye != 1))
    return -1;
  *rx = *ry = kNoPpd;
  const UINT16 both = SAMPLE_GAZEXY | SAMPLE_HREFXY;
  if ((f->flags & both) != both) return 0;  // nothing to estimate from
  // A sample that records both but lost the eye (a blink) is a failed
  // estimate like any other: the markers are no positions to measure at.
  if (!present(f->gx[eye]) || !present(f->gy[eye]) || !present(f->hx[eye]) ||
      !present(f->hy[eye])) {
    clearHistory(eye);
    return 0;
  }
  const float sx = (hpixel + 1) / kProbeDivisions;
  const float sy = (vpixel + 1) / kProbeDivisions;
  const double ax = probeAngle(*f, eye, sx, 0);
  const double ay = ax < 0 ? -1 : probeAngle(*f, eye, 0, sy);
  bool failed = ax < 0 || ay < 0;
  if (!failed &&
      !(ax >= 1e-5 && ay >= 1e-5)) {  // also an angle that is not a number
    ++state.math_error;
    failed = true;
  }
  const double qx = std::fabs(sx / ax), qy = std::fabs(sy / ay);
  if (failed || !(qx >= 1.0 && qy >= 1.0)) {
    clearHistory(eye);
    return 0;
  }
  int& slot = state.ppdc[eye];
  state.ppdx[eye][slot] = qx;
  state.ppdy[eye][slot] = qy;
  slot = (slot + 1) % kHistory;
  double mx, my;
  if (historyMean(eye, mx, my)) {
    *rx = toTenth(mx);
    *ry = toTenth(my);
  }
  return 0;
}

int physicalSetupMathErrors() { return state.math_error; }

}  // namespace qvr
