#include "screen_intercept.h"

#include <cmath>

namespace qvr2asc {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// A ray must run towards the plane at least this steeply ...
constexpr double kMinIncidence = 1e-6;
// ... from at least this far behind it (an eye right at the screen, or in
// front of it, sees nothing on it).
constexpr double kMinDepth = -10;

double dot(const point& a, const point& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

point column(const HMATRIX m, int j) { return {m[0][j], m[1][j], m[2][j]}; }

// A ray met with a plane: a = (d.e0) lambda and b = (d.e1) lambda are the
// ray's run along the plane's axes, c the origin's depth along the normal
// (negative: behind the plane).
struct Hit {
  double u, v, lambda, a, b, c;
};

// False when the ray does not meet the plane.  The conditions are written
// so that a value that is not a number means no meeting.
bool meet(const point& d, const point& origin, const HMATRIX plane, Hit& hit) {
  const point e0 = column(plane, 0), e1 = column(plane, 1),
              n = column(plane, 2);
  const point o = column(plane, 3);
  const double dn = dot(d, n);
  if (!(dn >= kMinIncidence)) return false;
  const point rel{origin.x - o.x, origin.y - o.y, origin.z - o.z};
  hit.c = dot(rel, n);
  if (!(hit.c <= kMinDepth)) return false;
  hit.lambda = -hit.c / dn;
  hit.a = dot(d, e0) * hit.lambda;
  hit.b = dot(d, e1) * hit.lambda;
  hit.u = dot(rel, e0) + hit.a;
  hit.v = dot(rel, e1) + hit.b;
  return true;
}

point pixel_of(const Hit& hit, const GEOMCONFIG& g) {
  const double* px = g.screen_pixel;  // r, l, t, b
  const double* ph = g.screen_phys;
  return {(px[0] - px[1]) * hit.u / (ph[0] - ph[1]) + g.pixel_centre_x,
          (px[2] - px[3]) * hit.v / (ph[2] - ph[3]) + g.pixel_centre_y,
          hit.lambda};
}

bool has_missing(const point& d) {
  return d.x == kGeomMissing || d.y == kGeomMissing || d.z == kGeomMissing;
}

}  // namespace

int ggem_solve_screen_intercept(const point* dir, const point* origin,
                                const GEOMCONFIG* geom, const HMATRIX plane,
                                point* pixel, point* plane_point, double* hres,
                                double* vres) {
  Hit hit;
  if (has_missing(*dir) || !meet(*dir, *origin, plane, hit)) return -1;
  *pixel = pixel_of(hit, *geom);
  if (plane_point != nullptr) *plane_point = {hit.u, hit.v, 0};
  // Pixels per degree at the point: the ray's sideways run per radian, seen
  // at its slant, in pixels.
  const double r2 = hit.a * hit.a + hit.c * hit.c + hit.b * hit.b;
  if (hres != nullptr)
    *hres = r2 * (kRadiansPerDegree * geom->pixels_per_unit_x) /
            std::sqrt(hit.b * hit.b + hit.c * hit.c);
  if (vres != nullptr)
    *vres = r2 * (kRadiansPerDegree * geom->pixels_per_unit_y) /
            std::sqrt(hit.a * hit.a + hit.c * hit.c);
  return 0;
}

extern "C" int vorsan_calc_plane_gaze(const HEADVECTORS* rays,
                                      const GEOMCONFIG* geom,
                                      const HMATRIX plane, PLANEGAZE* out) {
  const point* origins[3] = {&rays->centre[0], &rays->centre[1],
                             &rays->midpoint};
  for (int i = 0; i < 3; ++i) {
    Hit hit;
    if (has_missing(rays->dir[i]) ||
        !meet(rays->dir[i], *origins[i], plane, hit)) {
      out->plane[i] = {0, 0, 0};
      out->pixel[i] = {0, 0, kGeomMissing};
      out->length[i] = kGeomMissing;
      continue;
    }
    out->plane[i] = {hit.u, hit.v, 0};
    out->pixel[i] = pixel_of(hit, *geom);
    out->length[i] = hit.lambda;
  }
  return 0;
}

}  // namespace qvr2asc
