// The head pose of a head-tracking sample as a rigid transform, a
// quaternion or an axis and angle.
//
// The sample's headRotation holds three angles a0, a1, a2 in degrees; the
// rotation is R = Ry(a1) Rx(a0) Rz(a2), formed in single precision as the
// tracker forms it.  headPosition p is the head's position.  Mode 0 gives
// the inverse pose (from the tracker's frame into the head's), mode 1 the
// rotation itself.  Every function returns 0, or -1 for a mode other than
// 0 and 1, in which case it writes nothing.
#ifndef QVR2ASC_HEAD_POSE_H
#define QVR2ASC_HEAD_POSE_H

#include "geometry_records.h"
#include "qvr_records.h"

namespace qvr2asc {

extern "C" {

// Mode 0: [R^T | -R^T p].  Mode 1: [R | t] with t the translation of mode
// 0 with its third component negated.
int vorsan_calc_pose_mat(const FSAMPLE* sample, int mode, HMATRIX out);

// The quaternion (w, x, y, z) of R (mode 0) or R^T (mode 1), then the
// position (px, py, -pz), unrotated in both modes.
int vorsan_calc_pose_quat(const FSAMPLE* sample, int mode, double out[7]);

// The rotation of vorsan_calc_pose_quat as an angle in radians and a unit
// axis (angle, x, y, z).  No rotation gives the angle 0 about the axis
// (1, 1, 1) / sqrt(3).
int vorsan_calc_pose_axAngle(const FSAMPLE* sample, int mode, double out[4]);
}

// The quaternion of the transposed matrix: the rotation of a left-handed
// frame, the conjugate of the right-handed one.  Returns 0.
int matrix_to_quat_lh(double q[4], const double m[3][3]);

}  // namespace qvr2asc

#endif
