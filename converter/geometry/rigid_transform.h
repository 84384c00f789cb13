// Rigid transforms (HMATRIX) applied, inverted and chained.
#ifndef QVR2ASC_RIGID_TRANSFORM_H
#define QVR2ASC_RIGID_TRANSFORM_H

#include "geometry_records.h"

namespace qvr2asc {

// R p + t.
point hm_apply_position(const HMATRIX m, const point& p);
// R v: a direction is turned, never moved.
point hm_apply_direction(const HMATRIX m, const point& v);

// The inverse of a rigid transform: the rotation transposed and the
// translation -R^T t.  (For a matrix that is not a rotation this is not a
// true inverse; it is still finite for finite input.)
void hm_invert_rigid(const HMATRIX m, HMATRIX out);

// out = a after b: out p = a (b p).  `out` may not be `a` or `b`.
void hm_compose(const HMATRIX a, const HMATRIX b, HMATRIX out);

}  // namespace qvr2asc

#endif
