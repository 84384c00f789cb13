// Gaze rays and where they meet.  Two gaze rays almost never intersect; the
// 3D gaze point lies along the cyclopean direction (the mean of the two eye
// directions) from the midpoint of the eyes, at the distance where the rays
// come closest.
#include "gaze_rays.h"

#include <algorithm>
#include <cmath>

#include "rigid_transform.h"

namespace qvr2asc {

namespace {

// The head-referenced gaze (hx, hy) lies on the plane this far in front of
// the eye.
constexpr double kHrefPlane = 15000;
// Shorter vectors are left as they are rather than divided by ~0.
constexpr double kMinLength = 1e-8;
// Limit of the vertical disparity of the two rays for the 3D gaze point:
// 0.05 as the tracker stores it, in single precision.
constexpr double kMaxVerticalDisparity = 0.05000000074505806;
// Rays closer to parallel than this meet "at infinity", here.
constexpr double kMinDeterminant = 1e-7;
constexpr double kParallelDistance = 50000;
constexpr double kMinGazeDistance = 200;

double dot(const point& a, const point& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
point add(const point& a, const point& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
point scaled(const point& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
point along(const point& origin, const point& dir, double k) {
  return add(origin, scaled(dir, k));
}
point midpoint(const point& a, const point& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

point unit(const point& v) {
  double n = std::sqrt(dot(v, v));
  return n >= kMinLength ? point{v.x / n, v.y / n, v.z / n} : v;
}

// Whether the rays are close enough vertically to look at one point: the
// sine of the angle between them in the vertical, relative to their
// horizontal spread.  An undefined ratio (a ray along x) fails, like an
// infinite one.
bool vertically_close(const point& l, const point& r, double limit) {
  double v =
      (l.y * r.z - l.z * r.y) / std::sqrt((1 - l.x * l.x) * (1 - r.x * r.x));
  return std::fabs(v) <= limit;
}

// The closest points of the rays cl + s dl and cr + t dr are at s = S / D
// and t = T / D.
struct Closest {
  double D, S, T;
};

Closest closest(const point& dl, const point& dr, const point& cl,
                const point& cr) {
  const double k = dot(dl, dr);
  const point w{cl.x - cr.x, cl.y - cr.y, cl.z - cr.z};
  const double e = dot(dr, w);
  const double d = dot(dl, w);
  return {1 - k * k, k * e - d, e - d * k};
}

// The mean of the two ray parameters: how far ahead the rays meet.
double meeting_distance(const Closest& c) { return (c.S + c.T) * 0.5 / c.D; }

// A ray parameter; parallel rays have none, and 0 keeps their closest
// points at the eyes rather than at infinity.
double ray_parameter(double numerator, double determinant) {
  return determinant != 0 ? numerator / determinant : 0;
}

bool missing(const point& dir) { return dir.x == kGeomMissing; }

}  // namespace

extern "C" int vorsan_calc_gaze_vector(const FSAMPLE* sample, const HMATRIX m,
                                       const GEOMCONFIG* geom,
                                       point gaze[kGazeVectorCount]) {
  gaze[kGazeLeftCentre] = geom->eyecam_to_ecenter[0];
  gaze[kGazeRightCentre] = geom->eyecam_to_ecenter[1];
  gaze[kGazeMidpoint] =
      midpoint(geom->eyecam_to_ecenter[0], geom->eyecam_to_ecenter[1]);
  for (int e = 0; e < 2; ++e)
    gaze[kGazeLeftDir + e] = unit({sample->hx[e], sample->hy[e], kHrefPlane});
  gaze[kGazeZero] = {0, 0, 0};
  if (m == nullptr) return 0;
  for (int i : {kGazeLeftCentre, kGazeRightCentre, kGazeMidpoint})
    gaze[i] = hm_apply_position(m, gaze[i]);
  for (int i : {kGazeLeftDir, kGazeRightDir, kGazeZero})
    gaze[i] = hm_apply_direction(m, gaze[i]);
  return 0;
}

extern "C" int vorsan_calc_head_vector(const HMATRIX m, const GEOMCONFIG* geom,
                                       HEADVECTORS* out) {
  for (int i = 0; i < 3; ++i) out->dir[i] = geom->fixedEyeUVec[i];
  out->centre[0] = geom->eyecam_to_ecenter[0];
  out->centre[1] = geom->eyecam_to_ecenter[1];
  out->midpoint = midpoint(out->centre[0], out->centre[1]);
  if (m == nullptr) return 0;
  for (point& d : out->dir) d = hm_apply_direction(m, d);
  for (point& c : out->centre) c = hm_apply_position(m, c);
  out->midpoint = hm_apply_position(m, out->midpoint);
  return 0;
}

int calc_3D_gaze(const point gaze[kGazeVectorCount], GAZE3D* out,
                 double& kept_distance) {
  const point& dl = gaze[kGazeLeftDir];
  const point& dr = gaze[kGazeRightDir];
  const point& cl = gaze[kGazeLeftCentre];
  const point& cr = gaze[kGazeRightCentre];
  double s = 0, t = 0;
  if (missing(dl) || missing(dr)) {
    if (missing(dl) && missing(dr)) out->gaze.x = kGeomMissing;
  } else if (vertically_close(dl, dr, kMaxVerticalDisparity)) {
    const point cyclopean = unit(add(dl, dr));
    const Closest c = closest(dl, dr, cl, cr);
    if (std::fabs(c.D) < kMinDeterminant) {
      kept_distance = kParallelDistance;
    } else {
      // Rays that meet behind the eyes (or give no number) keep the last
      // distance.
      double n = meeting_distance(c);
      if (n >= 1) kept_distance = std::max(n, kMinGazeDistance);
    }
    out->gaze = along(midpoint(cl, cr), cyclopean, kept_distance);
    s = ray_parameter(c.S, c.D);
    t = ray_parameter(c.T, c.D);
  }
  out->left_closest = along(cl, dl, s);
  out->right_closest = along(cr, dr, t);
  out->s = s;
  out->t = t;
  return 0;
}

extern "C" int vorsan_calc_3D_gaze(const point gaze[kGazeVectorCount],
                                   GAZE3D* out) {
  // The last accepted distance, for rays that give none of their own.
  static double kept_distance = 0.0;
  return calc_3D_gaze(gaze, out, kept_distance);
}

int find_binoc_intercept(const point* left_origin, const point* right_origin,
                         const point* left_dir, const point* right_dir,
                         float min_distance, float max_vertical_disparity,
                         point* cyclopean, point* point3d, double* distance,
                         double* s, double* t) {
  if (missing(*left_dir) && missing(*right_dir)) {
    if (cyclopean != nullptr) cyclopean->x = kGeomMissing;
    if (point3d != nullptr) point3d->x = kGeomMissing;
    return kInterceptBothMissing;
  }
  if (missing(*left_dir) || missing(*right_dir)) return kInterceptOneMissing;
  *cyclopean = unit(add(*left_dir, *right_dir));
  if (!vertically_close(*left_dir, *right_dir, max_vertical_disparity))
    return kInterceptDisparity;

  const Closest c = closest(*left_dir, *right_dir, *left_origin, *right_origin);
  int result;
  if (std::fabs(c.D) < kMinDeterminant) {
    *distance = kParallelDistance;
    result = kInterceptParallel;
  } else {
    double n = meeting_distance(c);
    if (!(n >= 1)) {
      result = kInterceptBehind;
    } else if (n < min_distance) {
      *distance = min_distance;
      result = kInterceptRaised;
    } else {
      *distance = n;
      result = kInterceptAccepted;
    }
  }
  if (point3d != nullptr)
    *point3d =
        along(midpoint(*left_origin, *right_origin), *cyclopean, *distance);
  if (s != nullptr) *s = ray_parameter(c.S, c.D);
  if (t != nullptr) *t = ray_parameter(c.T, c.D);
  return result;
}

}  // namespace qvr2asc
