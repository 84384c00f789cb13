// The 3D gaze columns.  The gaze rays come from the eye camera; in the
// screen's frame they go through the head pose (screen -> tracker reference
// -> eye camera, inverted), in the mid-eye frame through the fixed frame
// the geometry derives from the cyclopean direction.
#include "gaze3d_columns.h"

#include <cmath>

#include "gaze_rays.h"
#include "geom_config.h"
#include "head_pose.h"
#include "options.h"
#include "rigid_transform.h"
#include "value_printer.h"

namespace qvr2asc {

namespace {

constexpr int kGaze3dColumns = 15;

// A head-referenced gaze value the tracker did not record, or the reader
// filled in for a sample it had to make up.
bool usable_href(float v) { return v != NOT_RECORDED && v != MISSING_VALUE; }

bool has_gaze_of_both_eyes(const FSAMPLE& s) {
  return usable_href(s.hx[0]) && usable_href(s.hy[0]) && usable_href(s.hx[1]) &&
         usable_href(s.hy[1]);
}

// Angles or a position of 1e8 would make a rotation and a screen position
// that look real.
bool has_head_pose(const FSAMPLE& s) {
  for (int i = 0; i < 3; ++i) {
    for (float v : {s.headRotation[i], s.headPosition[i]})
      if (v == MISSING_VALUE || !std::isfinite(v)) return false;
  }
  return true;
}

// The screen's scale and centre in pixels, from its edges.
void complete_screen(GEOMCONFIG& g) {
  const double* pixel = g.screen_pixel;  // r, l, t, b
  const double* phys = g.screen_phys;
  g.pixels_per_unit_x =
      std::fabs((pixel[0] - pixel[1] + 1) / (phys[0] - phys[1]));
  g.pixels_per_unit_y =
      std::fabs((pixel[2] - pixel[3] + 1) / (phys[2] - phys[3]));
  g.pixel_centre_x = (pixel[1] + pixel[0]) / 2;
  g.pixel_centre_y = (pixel[3] + pixel[2]) / 2;
}

// The transform from the eye camera into the frame of the columns.  False
// when the sample cannot give it.
bool output_frame(const GEOMCONFIG& calGeom, const FSAMPLE& s, HMATRIX m) {
  if (!options.gaze_3d_screen) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = calGeom.hm_eyecam_to_midEye[i][j];
    return true;
  }
  if (!has_head_pose(s)) return false;
  HMATRIX screen_to_ref, ref_to_eyecam, screen_to_eyecam;
  vorsan_calc_pose_mat(&s, 0, screen_to_ref);
  hm_invert_rigid(calGeom.hm_eyecam_to_ref, ref_to_eyecam);
  hm_compose(ref_to_eyecam, screen_to_ref, screen_to_eyecam);
  hm_invert_rigid(screen_to_eyecam, m);
  return true;
}

// The rays and the 3D gaze point of one sample; false when there are none.
// A 3D gaze point the rays do not give stays missing: it must not be an
// earlier sample's.
bool compute(GeomState& geom, const FSAMPLE& s, point gaze[kGazeVectorCount],
             GAZE3D& g3) {
  if (geom.vsq_report_geom_config < 1 || !has_gaze_of_both_eyes(s))
    return false;
  complete_screen(geom.calGeom);
  HMATRIX m;
  if (!output_frame(geom.calGeom, s, m)) return false;
  vorsan_calc_gaze_vector(&s, m, &geom.calGeom, gaze);
  g3.gaze = {kGeomMissing, kGeomMissing, kGeomMissing};
  calc_3D_gaze(gaze, &g3, geom.gaze_distance);
  return true;
}

// A number that is not finite (from a geometry of extreme values) is shown
// as missing, never as "nan" or "inf".
char* put_coordinate(char* out, int precision, double v) {
  return std::isfinite(v) ? put_value(out, precision, v) : put_missing(out);
}

char* put_point(char* out, int precision, const point& p) {
  out = put_coordinate(out, precision, p.x);
  out = put_coordinate(out, precision, p.y);
  return put_coordinate(out, precision, p.z);
}

}  // namespace

char* put_gaze_3d_columns(GeomState& geom, char* out, const FSAMPLE& sample) {
  point gaze[kGazeVectorCount];
  GAZE3D g3;
  if (!compute(geom, sample, gaze, g3)) {
    for (int i = 0; i < kGaze3dColumns; ++i) out = put_missing(out);
    return out;
  }
  out = put_point(out, 1, gaze[kGazeLeftCentre]);
  out = put_point(out, 1, gaze[kGazeRightCentre]);
  out = put_point(out, 10, gaze[kGazeLeftDir]);
  out = put_point(out, 10, gaze[kGazeRightDir]);
  return put_point(out, 1, g3.gaze);
}

}  // namespace qvr2asc
