// The head pose.  The rotation is formed in single precision, element by
// element with the tracker's grouping, so that the numbers match the
// tracker's own to the last bit; everything after it is double precision.
// (This file is built without floating-point contraction for that reason.)
#include "head_pose.h"

#include <cmath>

namespace qvr2asc {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

typedef double Matrix3[3][3];

// R = Ry(a1) Rx(a0) Rz(a2) of the sample's three angles.
void head_rotation(const FSAMPLE& s, Matrix3 r) {
  float sn[3], cs[3];
  for (int i = 0; i < 3; ++i) {
    double a = s.headRotation[i] * kRadiansPerDegree;
    sn[i] = static_cast<float>(std::sin(a));
    cs[i] = static_cast<float>(std::cos(a));
  }
  const float s0 = sn[0], s1 = sn[1], s2 = sn[2];
  const float c0 = cs[0], c1 = cs[1], c2 = cs[2];
  const float f[3][3] = {
      {c1 * c2 + s1 * (s0 * s2), s1 * (s0 * c2) - s2 * c1, s1 * c0},
      {c0 * s2, c2 * c0, -s0},
      {(s0 * s2) * c1 - c2 * s1, (s0 * c2) * c1 + s2 * s1, c0 * c1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = f[i][j];
}

// The rotation a pose quaternion or axis-angle describes: R in mode 0, R^T
// in mode 1.
void pose_rotation(const FSAMPLE& s, int mode, Matrix3 m) {
  Matrix3 r;
  head_rotation(s, r);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = mode == 0 ? r[i][j] : r[j][i];
}

// The quaternion (w, x, y, z) of a rotation matrix, from whichever of the
// trace and the diagonal elements is largest, so that the square root is
// taken of a number well away from zero.  The scale k is rounded to single
// precision as the tracker's own conversion does.
void quaternion_of(const Matrix3 m, double q[4]) {
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    double k = static_cast<float>(0.5 / std::sqrt(trace + 1));
    q[0] = 0.25 / k;
    q[1] = (m[2][1] - m[1][2]) * k;
    q[2] = (m[0][2] - m[2][0]) * k;
    q[3] = (m[1][0] - m[0][1]) * k;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    double k =
        static_cast<float>(2 * std::sqrt(m[0][0] + 1 - m[1][1] - m[2][2]));
    q[0] = (m[2][1] - m[1][2]) / k;
    q[1] = 0.25 * k;
    q[2] = (m[1][0] + m[0][1]) / k;
    q[3] = (m[0][2] + m[2][0]) / k;
  } else if (m[1][1] > m[2][2]) {
    double k =
        static_cast<float>(2 * std::sqrt(m[1][1] + 1 - m[0][0] - m[2][2]));
    q[0] = (m[0][2] - m[2][0]) / k;
    q[1] = (m[1][0] + m[0][1]) / k;
    q[2] = 0.25 * k;
    q[3] = (m[2][1] + m[1][2]) / k;
  } else {
    double k =
        static_cast<float>(2 * std::sqrt(m[2][2] + 1 - m[0][0] - m[1][1]));
    q[0] = (m[1][0] - m[0][1]) / k;
    q[1] = (m[0][2] + m[2][0]) / k;
    q[2] = (m[2][1] + m[1][2]) / k;
    q[3] = 0.25 * k;
  }
}

bool known_mode(int mode) { return mode == 0 || mode == 1; }

}  // namespace

extern "C" int vorsan_calc_pose_mat(const FSAMPLE* sample, int mode,
                                    HMATRIX out) {
  if (!known_mode(mode)) return -1;
  Matrix3 r;
  head_rotation(*sample, r);
  const double p[3] = {sample->headPosition[0], sample->headPosition[1],
                       sample->headPosition[2]};
  // -R^T p: component i is minus column i of R times p.
  double t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = -(r[0][i] * p[0] + r[1][i] * p[1] + r[2][i] * p[2]);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = mode == 0 ? r[j][i] : r[i][j];
    out[i][3] = t[i];
  }
  if (mode == 1) out[2][3] = -t[2];
  return 0;
}

extern "C" int vorsan_calc_pose_quat(const FSAMPLE* sample, int mode,
                                     double out[7]) {
  if (!known_mode(mode)) return -1;
  Matrix3 m;
  pose_rotation(*sample, mode, m);
  quaternion_of(m, out);
  out[4] = sample->headPosition[0];
  out[5] = sample->headPosition[1];
  out[6] = -static_cast<double>(sample->headPosition[2]);
  return 0;
}

extern "C" int vorsan_calc_pose_axAngle(const FSAMPLE* sample, int mode,
                                        double out[4]) {
  if (!known_mode(mode)) return -1;
  Matrix3 m;
  pose_rotation(*sample, mode, m);
  double q[4];
  quaternion_of(m, q);
  const double s = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (s < 1e-9) {
    // No rotation: any axis will do; this one is the diagonal.
    out[0] = 0;
    out[1] = out[2] = out[3] = 0.57735027;
    return 0;
  }
  out[0] = q[0] >= 0 ? 2 * std::atan2(s, q[0]) : -2 * std::atan2(s, -q[0]);
  out[1] = q[1] / s;
  out[2] = q[2] / s;
  out[3] = q[3] / s;
  return 0;
}

int matrix_to_quat_lh(double q[4], const double m[3][3]) {
  Matrix3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  quaternion_of(t, q);
  return 0;
}

}  // namespace qvr2asc
