/*
 * Reads each HMATRIX as a rotation R in columns 0 to 2 and a translation t in column 3, with an
 * implied last row 0 0 0 1.
 */
#include "rigid_transform.h"

namespace qvr2asc {

point hm_apply_position(const HMATRIX m, const point& p) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

point hm_apply_direction(const HMATRIX m, const point& v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

void hm_invert_rigid(const HMATRIX m, HMATRIX out) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = m[j][i];
    // Reads m after out is partly written, so they must be different matrices. A quarter turn
    // about z with t = (1, 2, 3) gives (-2, 1, -3).
    out[i][3] = -(m[0][i] * m[0][3] + m[1][i] * m[1][3] + m[2][i] * m[2][3]);
  }
}

void hm_compose(const HMATRIX a, const HMATRIX b, HMATRIX out) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double v = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
      out[i][j] = j == 3 ? v + a[i][3] : v;
    }
  }
}

}  // namespace qvr2asc
