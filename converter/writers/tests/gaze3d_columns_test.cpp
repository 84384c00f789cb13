// The 3D gaze columns against damaged samples and degenerate geometries:
// the missing text where nothing can be computed, never "nan" or "inf".
#include "gaze3d_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "geom_config.h"
#include "options.h"
#include "options_setup.h"

namespace qvr2asc {

namespace {

// The geometry of the conversion test: eyes at (-+300, 0, 600) of the eye
// camera, the reference frame moved by (1, 2, 3), the cyclopean direction
// (0, 3, 4) / 5 (the mid-eye frame is derived from it as a complete
// "screen_phys" message would).
GeomState geometry() {
  GeomState geom;
  GEOMCONFIG& calGeom = geom.calGeom;
  const HMATRIX to_ref = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}};
  const HMATRIX to_mid = {
      {1, 0, 0, 0}, {0, 0.8, -0.6, 360}, {0, 0.6, 0.8, -480}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      calGeom.hm_eyecam_to_ref[i][j] = to_ref[i][j];
      calGeom.hm_eyecam_to_midEye[i][j] = to_mid[i][j];
    }
  calGeom.eyecam_to_ecenter[0] = {-300, 0, 600};
  calGeom.eyecam_to_ecenter[1] = {300, 0, 600};
  const double pixel[4] = {1919, 0, 0, 1079}, phys[4] = {260, -260, 160, -160};
  for (int i = 0; i < 4; ++i) {
    calGeom.screen_pixel[i] = pixel[i];
    calGeom.screen_phys[i] = phys[i];
  }
  geom.vsq_report_geom_config = 1;
  return geom;
}

// Both eyes converging 500 ahead, the head turned 90 degrees about y at
// (10, 20, 30).
FSAMPLE head_sample() {
  FSAMPLE s{};
  s.hx[0] = 11250;
  s.hx[1] = -11250;
  const float rotation[] = {0, 90, 0};
  const float position[] = {10, 20, 30};
  for (int i = 0; i < 3; ++i) {
    s.headRotation[i] = rotation[i];
    s.headPosition[i] = position[i];
  }
  return s;
}

std::string columns(GeomState& geom, const FSAMPLE& s) {
  char line[4096];
  return std::string(line, put_gaze_3d_columns(geom, line, s));
}

std::string missing(int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += "\t   .";
  return r;
}

TEST(Gaze3dColumns, DamagedSamplesAndDegenerateGeometries) {
  const float nan = std::nanf("");
  const std::string screen =
      "\t  613.0\t   22.0\t  329.0\t  613.0\t   22.0\t "
      "-271.0\t0.8000000000\t0.0000000000"
      "\t-0.6000000000\t0.8000000000\t0.0000000000\t0.6000000000\t 1113.0\t   "
      "22.0\t   29.0";
  const std::string mid_eye =
      "\t -300.0\t    0.0\t    0.0\t  300.0\t    0.0\t    "
      "0.0\t0.6000000000\t-0.4800000000"
      "\t0.6400000000\t-0.6000000000\t-0.4800000000\t0.6400000000\t    0.0\t "
      "-300.0\t  400.0";
  struct Case {
    const char* name;
    bool screen_frame;
    std::function<void(FSAMPLE&)> damage;
    std::string expected;
  };
  const Case cases[] = {
      {"sound sample", true, [](FSAMPLE&) {}, screen},
      {"head pose all missing", true,
       [](FSAMPLE& s) {
         for (int i = 0; i < 3; ++i)
           s.headRotation[i] = s.headPosition[i] = MISSING_VALUE;
       },
       missing(15)},
      {"one head angle missing", true,
       [](FSAMPLE& s) { s.headRotation[2] = MISSING_VALUE; }, missing(15)},
      {"head position not a number", true,
       [&](FSAMPLE& s) { s.headPosition[0] = nan; }, missing(15)},
      // The mid-eye frame does not use the head pose.
      {"head pose missing, mid-eye frame", false,
       [](FSAMPLE& s) {
         for (int i = 0; i < 3; ++i)
           s.headRotation[i] = s.headPosition[i] = MISSING_VALUE;
       },
       mid_eye},
      {"right HREF not recorded", true,
       [](FSAMPLE& s) { s.hy[1] = NOT_RECORDED; }, missing(15)},
      {"left HREF missing", false, [](FSAMPLE& s) { s.hx[0] = MISSING_VALUE; },
       missing(15)},
      // Only a damaged record gives this; the directions and the point
      // cannot be computed, the eye centres can.
      {"HREF not a number", false, [&](FSAMPLE& s) { s.hx[0] = nan; },
       "\t -300.0\t    0.0\t    0.0\t  300.0\t    0.0\t    0.0" + missing(3) +
           "\t-0.6000000000\t-0.4800000000\t0.6400000000" + missing(3)},
  };
  init_options();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeomState geom = geometry();
    mutable_options().gaze_3d_output = 1;
    mutable_options().gaze_3d_screen = c.screen_frame;
    mutable_options().gaze_3d_eye = !c.screen_frame;
    FSAMPLE s = head_sample();
    c.damage(s);
    EXPECT_EQ(columns(geom, s), c.expected);
  }
}

// Geometries that cannot be right still give text without "nan" or "inf":
// a reference frame of zeros maps everything to the origin, one of extreme
// numbers overflows to the missing text; no complete screen, no 3D gaze.
TEST(Gaze3dColumns, DegenerateGeometries) {
  init_options();
  mutable_options().gaze_3d_output = 1;
  mutable_options().gaze_3d_screen = 1;
  const FSAMPLE s = head_sample();

  GeomState zeros = geometry();
  HMATRIX& to_ref = zeros.calGeom.hm_eyecam_to_ref;
  to_ref[0][0] = to_ref[1][1] = to_ref[2][2] = 0;
  to_ref[0][3] = to_ref[1][3] = to_ref[2][3] = 0;
  const std::string origin = "\t    0.0\t    0.0\t    0.0";
  const std::string no_direction = "\t0.0000000000\t0.0000000000\t0.0000000000";
  EXPECT_EQ(columns(zeros, s),
            origin + origin + no_direction + no_direction + origin);

  GeomState huge = geometry();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) huge.calGeom.hm_eyecam_to_ref[i][j] = 1e300;
  std::string extreme = columns(huge, s);
  EXPECT_EQ(extreme.find("nan"), std::string::npos) << extreme;
  EXPECT_EQ(extreme.find("inf"), std::string::npos) << extreme;
  EXPECT_NE(extreme.find("\t   ."), std::string::npos) << extreme;

  GeomState incomplete = geometry();
  incomplete.vsq_report_geom_config = -1;
  EXPECT_EQ(columns(incomplete, s), missing(15));
}

}  // namespace

}  // namespace qvr2asc
