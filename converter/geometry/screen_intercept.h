// Where gaze rays meet a plane such as the screen, in the plane's own units
// and in pixels.
//
// A plane is given as a rigid transform: column 0 and column 1 are its axes
// e0 and e1, column 2 its normal n and column 3 its origin o.  A ray meets
// it only when it runs towards the plane (d.n at least 1e-6) from at least
// 10 units behind it; the point is then (u, v) along e0 and e1, and the ray
// length to it is lambda.  Pixels map u and v linearly from the physical
// screen edges (screen_phys) to the pixel edges (screen_pixel) around
// pixel_centre_x and pixel_centre_y.
#ifndef QVR2ASC_SCREEN_INTERCEPT_H
#define QVR2ASC_SCREEN_INTERCEPT_H

#include "geometry_records.h"

namespace qvr2asc {

// One ray from `origin` in direction `dir` with the plane.  Returns -1 when
// a component of the direction is missing (1e8) or the ray does not meet
// the plane; nothing is written then.  Otherwise returns 0 and writes
// `pixel` = (x, y, lambda) and, when given, `plane_point` = (u, v, 0) and
// the resolution at that point in pixels per degree, `hres` and `vres`
// (from pixels_per_unit_x and pixels_per_unit_y).
int ggem_solve_screen_intercept(const point* dir, const point* origin,
                                const GEOMCONFIG* geom, const HMATRIX plane,
                                point* pixel, point* plane_point = nullptr,
                                double* hres = nullptr, double* vres = nullptr);

extern "C" {

// The three fixed rays of `rays` (left from the left eye, right from the
// right eye, cyclopean from the midpoint) with the plane.  A ray that does
// not meet it gets the plane point and pixel position 0 and the length 1e8
// (missing).  Returns 0.
int vorsan_calc_plane_gaze(const HEADVECTORS* rays, const GEOMCONFIG* geom,
                           const HMATRIX plane, PLANEGAZE* out);
}

}  // namespace qvr2asc

#endif
