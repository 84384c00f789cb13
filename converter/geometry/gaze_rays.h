// Gaze rays of the two eyes and the binocular 3D gaze point where they come
// closest.  A direction whose x is 1e8 (kGeomMissing) is a missing one.
#ifndef QVR2ASC_GAZE_RAYS_H
#define QVR2ASC_GAZE_RAYS_H

#include "geometry_records.h"
#include "qvr_records.h"

namespace qvr2asc {

extern "C" {

// The gaze vector set (see GazeVector) of a sample: the eye centres of the
// geometry, and each eye's head-referenced gaze (hx, hy) read as the point
// (hx, hy, 15000) and made a unit direction.  With a transform `m` (may be
// null) the positions are moved into its frame and the directions turned;
// without one they stay in the eye camera's frame.  The caller makes sure
// that hx and hy of both eyes are present.  Returns 0.
int vorsan_calc_gaze_vector(const FSAMPLE* sample, const HMATRIX m,
                            const GEOMCONFIG* geom,
                            point gaze[kGazeVectorCount]);

// The fixed gaze rays of the geometry (fixedEyeUVec from the eye centres),
// through the transform `m` when one is given (may be null).  Returns 0.
int vorsan_calc_head_vector(const HMATRIX m, const GEOMCONFIG* geom,
                            HEADVECTORS* out);

// The closest points of the left and right gaze rays of a gaze vector set,
// their ray parameters, and the 3D gaze point: the cyclopean direction
// times the gaze distance from the midpoint of the eyes.  The distance is
// kept from call to call for the whole run (0 at the start): rays that meet
// behind the eyes reuse the last one, parallel rays give 50000, and nearer
// than 200 is raised to 200.  When a direction is missing, or the rays are
// too far apart vertically to be looking at one point, the ray parameters
// are 0 (the closest points are the eye centres) and the 3D gaze point is
// not written, except that its x becomes 1e8 when both directions are
// missing.  Returns 0.
int vorsan_calc_3D_gaze(const point gaze[kGazeVectorCount], GAZE3D* out);
}

// vorsan_calc_3D_gaze with the kept distance held by the caller (the
// converter keeps it in its run's geometry state).
int calc_3D_gaze(const point gaze[kGazeVectorCount], GAZE3D* out,
                 double& kept_distance);

// Results of find_binoc_intercept.
enum BinocIntercept {
  kInterceptAccepted = 0,         // the rays meet in front of the eyes
  kInterceptRaised = 1,           // nearer than the minimum: the minimum
  kInterceptBehind = -1,          // they meet behind the eyes: distance kept
  kInterceptParallel = 1000,      // parallel rays: the distance is 50000
  kInterceptDisparity = -2,       // too far apart vertically: nothing more
  kInterceptOneMissing = -10,     // one direction missing: nothing written
  kInterceptBothMissing = -1000,  // both missing: x of the outputs 1e8
};

// The computation of vorsan_calc_3D_gaze with the caller's rays, limits
// and state: `distance` holds the last accepted distance and receives the
// new one.  `cyclopean` must be given; `point3d`, `s` and `t` may be null.
// Returns a BinocIntercept.
int find_binoc_intercept(const point* left_origin, const point* right_origin,
                         const point* left_dir, const point* right_dir,
                         float min_distance, float max_vertical_disparity,
                         point* cyclopean, point* point3d, double* distance,
                         double* s, double* t);

}  // namespace qvr2asc

#endif
