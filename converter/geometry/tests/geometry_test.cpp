// The head pose and gaze geometry against rotations, rays and planes whose
// results are known from geometry: elementary rotations, quaternions of
// half angles, rays of 3-4-5 triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "gaze_rays.h"
#include "head_pose.h"
#include "screen_intercept.h"

namespace qvr2asc {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kM = 1e8;  // a missing coordinate

FSAMPLE pose_sample(float a0, float a1, float a2, float px = 0, float py = 0,
                    float pz = 0) {
  FSAMPLE s{};
  const float angles[3] = {a0, a1, a2};
  const float position[3] = {px, py, pz};
  for (int i = 0; i < 3; ++i) {
    s.headRotation[i] = angles[i];
    s.headPosition[i] = position[i];
  }
  return s;
}

void expect_near(const point& got, const point& want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Rotations about the axes one at a time and together: R is
// Ry(a1) Rx(a0) Rz(a2) of right-handed rotations.  Mode 0 is the inverse
// pose [R^T | -R^T p], mode 1 [R | t] with t's third component negated.
TEST(HeadPose, MatrixOfBothModes) {
  struct Case {
    const char* name;
    FSAMPLE sample;
    double mode0[3][4];
    double mode1[3][4];
  };
  const Case cases[] = {
      {"no rotation",
       pose_sample(0, 0, 0, 10, 20, 30),
       {{1, 0, 0, -10}, {0, 1, 0, -20}, {0, 0, 1, -30}},
       {{1, 0, 0, -10}, {0, 1, 0, -20}, {0, 0, 1, 30}}},
      {"90 about x",
       pose_sample(90, 0, 0),
       {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}},
       {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}}},
      {"90 about y, moved",
       pose_sample(0, 90, 0, 1, 2, 3),
       {{0, 0, -1, 3}, {0, 1, 0, -2}, {1, 0, 0, -1}},
       {{0, 0, 1, 3}, {0, 1, 0, -2}, {-1, 0, 0, 1}}},
      {"90 about z",
       pose_sample(0, 0, 90),
       {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}},
       {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}},
      // Ry(90) Rx(90): x is applied before y.
      {"90 about x then y",
       pose_sample(90, 90, 0),
       {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}},
       {{0, 1, 0, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int mode = 0; mode < 2; ++mode) {
      HMATRIX m;
      ASSERT_EQ(vorsan_calc_pose_mat(&c.sample, mode, m), 0);
      const auto& want = mode == 0 ? c.mode0 : c.mode1;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
          EXPECT_NEAR(m[i][j], want[i][j], 1e-6) << mode << i << j;
    }
  }
}

// The sine and cosine are rounded to single precision before the matrix
// is formed: cos 30 degrees is the float nearest sqrt(3)/2, not the double.
TEST(HeadPose, RotationIsFormedInSinglePrecision) {
  const FSAMPLE s = pose_sample(30, 0, 0);
  HMATRIX m;
  vorsan_calc_pose_mat(&s, 1, m);
  EXPECT_EQ(m[1][1], 0.866025388240814208984375);  // float(sqrt(3)/2)
  EXPECT_EQ(m[1][2], -0.5);
}

// Quaternion (w, x, y, z) = (cos a/2, axis sin a/2); mode 1 describes the
// transposed rotation, the conjugate.  The position follows unrotated with
// its third component negated.  Each branch of the conversion is reached:
// positive trace, and a half turn about each axis.
TEST(HeadPose, QuaternionAndAxisAngle) {
  const double h = std::sqrt(0.5);
  const double diagonal = 0.57735027;
  struct Case {
    const char* name;
    FSAMPLE sample;
    int mode;
    double quat[4];
    double ax_angle[4];
  };
  const Case cases[] = {
      {"identity",
       pose_sample(0, 0, 0),
       0,
       {1, 0, 0, 0},
       {0, diagonal, diagonal, diagonal}},
      {"identity, mode 1",
       pose_sample(0, 0, 0),
       1,
       {1, 0, 0, 0},
       {0, diagonal, diagonal, diagonal}},
      {"90 about y",
       pose_sample(0, 90, 0),
       0,
       {h, 0, h, 0},
       {kPi / 2, 0, 1, 0}},
      {"90 about y, mode 1",
       pose_sample(0, 90, 0),
       1,
       {h, 0, -h, 0},
       {kPi / 2, 0, -1, 0}},
      {"half turn about x",
       pose_sample(180, 0, 0),
       0,
       {0, 1, 0, 0},
       {kPi, 1, 0, 0}},
      {"half turn about y",
       pose_sample(0, 180, 0),
       0,
       {0, 0, 1, 0},
       {kPi, 0, 1, 0}},
      {"half turn about z",
       pose_sample(0, 0, 180),
       0,
       {0, 0, 0, 1},
       {kPi, 0, 0, 1}},
      // 200 degrees about x: w = cos 100 < 0, reported as -160 degrees.
      {"200 about x",
       pose_sample(200, 0, 0),
       0,
       {std::cos(100 * kPi / 180), std::sin(100 * kPi / 180), 0, 0},
       {-160 * kPi / 180, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FSAMPLE s = c.sample;
    s.headPosition[0] = 4;
    s.headPosition[1] = 5;
    s.headPosition[2] = 6;
    double q[7];
    ASSERT_EQ(vorsan_calc_pose_quat(&s, c.mode, q), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.quat[i], 1e-6) << i;
    EXPECT_EQ(q[4], 4);
    EXPECT_EQ(q[5], 5);
    EXPECT_EQ(q[6], -6);
    double a[4];
    ASSERT_EQ(vorsan_calc_pose_axAngle(&s, c.mode, a), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], c.ax_angle[i], 1e-6) << i;
  }
}

// The left-handed quaternion of a rotation is the conjugate of the
// right-handed one.
TEST(HeadPose, LeftHandedQuaternionIsTheConjugate) {
  const FSAMPLE s = pose_sample(30, 20, 10);
  HMATRIX pose;
  vorsan_calc_pose_mat(&s, 1, pose);  // R itself
  const double r[3][3] = {{pose[0][0], pose[0][1], pose[0][2]},
                          {pose[1][0], pose[1][1], pose[1][2]},
                          {pose[2][0], pose[2][1], pose[2][2]}};
  double right[7], left[4];
  vorsan_calc_pose_quat(&s, 0, right);
  ASSERT_EQ(matrix_to_quat_lh(left, r), 0);
  EXPECT_DOUBLE_EQ(left[0], right[0]);
  for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(left[i], -right[i]) << i;
}

TEST(HeadPose, OtherModesWriteNothing) {
  const FSAMPLE s = pose_sample(10, 20, 30, 1, 2, 3);
  for (int mode : {-1, 2, 3}) {
    HMATRIX m = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
    double q[7] = {7, 7, 7, 7, 7, 7, 7};
    double a[4] = {7, 7, 7, 7};
    EXPECT_EQ(vorsan_calc_pose_mat(&s, mode, m), -1);
    EXPECT_EQ(vorsan_calc_pose_quat(&s, mode, q), -1);
    EXPECT_EQ(vorsan_calc_pose_axAngle(&s, mode, a), -1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i / 4][i % 4], 7);
    for (double v : q) EXPECT_EQ(v, 7);
    for (double v : a) EXPECT_EQ(v, 7);
  }
}

GEOMCONFIG eye_geometry() {
  GEOMCONFIG g{};
  g.eyecam_to_ecenter[0] = {-30, 0, 600};
  g.eyecam_to_ecenter[1] = {30, 10, 600};
  g.fixedEyeUVec[0] = {0, 0, 1};
  g.fixedEyeUVec[1] = {0.6, 0, 0.8};
  g.fixedEyeUVec[2] = {0, 0.6, 0.8};
  return g;
}

// (hx, hy) is a point on the plane 15000 in front of the eye: (0, 0) looks
// straight ahead, (11250, 0) along a 3-4-5 triangle.  A transform moves the
// positions and turns the directions (here 90 degrees about z, moved by
// (1, 2, 3)); the zero vector stays zero.
TEST(GazeRays, GazeVectorsWithAndWithoutATransform) {
  const GEOMCONFIG g = eye_geometry();
  FSAMPLE s{};
  s.hx[0] = 0;
  s.hy[0] = 0;
  s.hx[1] = 11250;
  s.hy[1] = 0;
  point v[kGazeVectorCount];
  ASSERT_EQ(vorsan_calc_gaze_vector(&s, nullptr, &g, v), 0);
  const point plain[kGazeVectorCount] = {{0, 0, 1},     {0.6, 0, 0.8},
                                         {0, 0, 0},     {-30, 0, 600},
                                         {30, 10, 600}, {0, 5, 600}};
  for (int i = 0; i < kGazeVectorCount; ++i) expect_near(v[i], plain[i], 1e-12);

  const HMATRIX turn = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};
  vorsan_calc_gaze_vector(&s, turn, &g, v);
  const point turned[kGazeVectorCount] = {{0, 0, 1},     {0, 0.6, 0.8},
                                          {0, 0, 0},     {1, -28, 603},
                                          {-9, 32, 603}, {-4, 2, 603}};
  for (int i = 0; i < kGazeVectorCount; ++i)
    expect_near(v[i], turned[i], 1e-12);

  HEADVECTORS h;
  ASSERT_EQ(vorsan_calc_head_vector(turn, &g, &h), 0);
  expect_near(h.dir[0], {0, 0, 1}, 1e-12);
  expect_near(h.dir[1], {0, 0.6, 0.8}, 1e-12);
  expect_near(h.dir[2], {-0.6, 0, 0.8}, 1e-12);
  expect_near(h.centre[0], {1, -28, 603}, 1e-12);
  expect_near(h.centre[1], {-9, 32, 603}, 1e-12);
  expect_near(h.midpoint, {-4, 2, 603}, 1e-12);
}

// Eyes at (-a, 0, 0) and (a, 0, 0) looking inwards along (+-0.6, 0, 0.8)
// meet at a / 0.6 along each ray.
struct Rays {
  point left_dir, right_dir, left_centre, right_centre;
};

Rays converging(double a) {
  return {{0.6, 0, 0.8}, {-0.6, 0, 0.8}, {-a, 0, 0}, {a, 0, 0}};
}
Rays diverging(double a) {
  return {{-0.6, 0, 0.8}, {0.6, 0, 0.8}, {-a, 0, 0}, {a, 0, 0}};
}
Rays parallel() { return {{0, 0, 1}, {0, 0, 1}, {-30, 0, 0}, {30, 0, 0}}; }

// The 3D gaze point over a run of samples: the distance carries from one
// call to the next.  A point the rays do not give is left as it was
// (here the marker 7).
TEST(GazeRays, ThreeDimensionalGazeKeepsItsDistance) {
  struct Step {
    const char* name;
    Rays rays;
    point gaze;  // expected 3D gaze point
    double s, t;
  };
  const point kUnwritten{7, 7, 7};
  const std::vector<Step> steps = {
      {"parallel rays: 50000", parallel(), {0, 0, 50000}, 0, 0},
      {"meeting behind the eyes keeps 50000",
       diverging(30),
       {0, 0, 50000},
       -50,
       -50},
      {"meeting 150 ahead is raised to 200",
       converging(90),
       {0, 0, 200},
       150,
       150},
      {"meeting 700 ahead", converging(420), {0, 0, 700}, 700, 700},
      {"left direction missing",
       {{kM, 0, 0}, {0, 0, 1}, {-30, 0, 0}, {30, 0, 0}},
       kUnwritten,
       0,
       0},
      {"both missing: x marked",
       {{kM, 0, 0}, {kM, 0, 0}, {-30, 0, 0}, {30, 0, 0}},
       {kM, 7, 7},
       0,
       0},
      {"vertical disparity",
       {{0, 0, 1}, {0, 0.6, 0.8}, {-30, 0, 0}, {30, 0, 0}},
       kUnwritten,
       0,
       0},
      {"still 700 behind the eyes", diverging(30), {0, 0, 700}, -50, -50},
  };
  double held = 0.0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const Rays& r = step.rays;
    point v[kGazeVectorCount] = {r.left_dir,    r.right_dir,    {0, 0, 0},
                                 r.left_centre, r.right_centre, {0, 0, 0}};
    GAZE3D out{};
    out.gaze = kUnwritten;
    ASSERT_EQ(vorsan_calc_3D_gaze(v, &out), 0);
    expect_near(out.gaze, step.gaze, 1e-9);
    EXPECT_NEAR(out.s, step.s, 1e-9);
    EXPECT_NEAR(out.t, step.t, 1e-9);
    const point lc{r.left_centre.x + step.s * r.left_dir.x,
                   r.left_centre.y + step.s * r.left_dir.y,
                   r.left_centre.z + step.s * r.left_dir.z};
    const point rc{r.right_centre.x + step.t * r.right_dir.x,
                   r.right_centre.y + step.t * r.right_dir.y,
                   r.right_centre.z + step.t * r.right_dir.z};
    expect_near(out.left_closest, lc, 1e-9);
    expect_near(out.right_closest, rc, 1e-9);
    // The same run with the distance held by the caller.
    GAZE3D held_out{};
    held_out.gaze = kUnwritten;
    ASSERT_EQ(calc_3D_gaze(v, &held_out, held), 0);
    EXPECT_EQ(std::memcmp(&held_out, &out, sizeof out), 0);
  }
}

// Every result of the binocular intercept, with the caller's distance
// (in: 321) and limits (minimum 200, vertical disparity 0.05).
TEST(GazeRays, BinocularInterceptResults) {
  struct Case {
    const char* name;
    Rays rays;
    int result;
    double distance;  // afterwards
    point cyclopean;  // kUnwritten: not written
    point point3d;
    double s;
  };
  const point kUnwritten{7, 7, 7};
  const Case cases[] = {
      {"accepted",
       converging(420),
       kInterceptAccepted,
       700,
       {0, 0, 1},
       {0, 0, 700},
       700},
      {"raised to the minimum",
       converging(90),
       kInterceptRaised,
       200,
       {0, 0, 1},
       {0, 0, 200},
       150},
      {"behind the eyes",
       diverging(30),
       kInterceptBehind,
       321,
       {0, 0, 1},
       {0, 0, 321},
       -50},
      {"parallel",
       parallel(),
       kInterceptParallel,
       50000,
       {0, 0, 1},
       {0, 0, 50000},
       0},
      {"vertical disparity",
       {{0, 0, 1}, {0, 0.6, 0.8}, {-30, 0, 0}, {30, 0, 0}},
       kInterceptDisparity,
       321,
       {0, 0.6 / std::sqrt(3.6), 1.8 / std::sqrt(3.6)},
       kUnwritten,
       7},
      {"one missing",
       {{0, 0, 1}, {kM, 0, 0}, {-30, 0, 0}, {30, 0, 0}},
       kInterceptOneMissing,
       321,
       kUnwritten,
       kUnwritten,
       7},
      {"both missing",
       {{kM, 0, 0}, {kM, 0, 0}, {-30, 0, 0}, {30, 0, 0}},
       kInterceptBothMissing,
       321,
       {kM, 7, 7},
       {kM, 7, 7},
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    point cyclopean = kUnwritten, p3d = kUnwritten;
    double distance = 321, s = 7, t = 7;
    const Rays& r = c.rays;
    EXPECT_EQ(find_binoc_intercept(&r.left_centre, &r.right_centre, &r.left_dir,
                                   &r.right_dir, 200.0f, 0.05f, &cyclopean,
                                   &p3d, &distance, &s, &t),
              c.result);
    EXPECT_NEAR(distance, c.distance, 1e-9);
    expect_near(cyclopean, c.cyclopean, 1e-12);
    expect_near(p3d, c.point3d, 1e-9);
    EXPECT_NEAR(s, c.s, 1e-9);
    EXPECT_NEAR(t, c.s, 1e-9);  // symmetric rays
  }
  // A lower minimum accepts the nearer meeting as it is; the optional
  // outputs may be left out.
  const Rays r = converging(90);
  point cyclopean;
  double distance = 0;
  EXPECT_EQ(find_binoc_intercept(&r.left_centre, &r.right_centre, &r.left_dir,
                                 &r.right_dir, 100.0f, 0.05f, &cyclopean,
                                 nullptr, &distance, nullptr, nullptr),
            kInterceptAccepted);
  EXPECT_NEAR(distance, 150, 1e-9);
}

// A screen 1000 x 500 pixels of 1000 x 500 units in the plane z = 0 with
// its axes along x and y; pixel y runs downwards.
GEOMCONFIG screen_geometry() {
  GEOMCONFIG g{};
  const double pixel[4] = {1000, 0, 0, 500};  // r, l, t, b
  const double phys[4] = {500, -500, 250, -250};
  for (int i = 0; i < 4; ++i) {
    g.screen_pixel[i] = pixel[i];
    g.screen_phys[i] = phys[i];
  }
  g.pixels_per_unit_x = 1001.0 / 1000;
  g.pixels_per_unit_y = 501.0 / 500;
  g.pixel_centre_x = 500;
  g.pixel_centre_y = 250;
  return g;
}

const HMATRIX kScreenPlane = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

TEST(ScreenIntercept, RaysWithTheScreenPlane) {
  const GEOMCONFIG g = screen_geometry();
  const double nan = std::nan("");
  const HMATRIX zero = {};
  const HMATRIX not_a_number = {
      {nan, nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan}};
  struct Case {
    const char* name;
    point dir, origin;
    const HMATRIX* plane;
    int result;
    point pixel, plane_point;
  };
  const Case cases[] = {
      {"straight on",
       {0, 0, 1},
       {0, 0, -100},
       &kScreenPlane,
       0,
       {500, 250, 100},
       {0, 0, 0}},
      {"to the right",
       {0.6, 0, 0.8},
       {0, 0, -100},
       &kScreenPlane,
       0,
       {575, 250, 125},
       {75, 0, 0}},
      {"upwards",
       {0, 0.6, 0.8},
       {0, 0, -100},
       &kScreenPlane,
       0,
       {500, 175, 125},
       {0, 75, 0}},
      {"from off centre",
       {0, 0, 1},
       {-100, 50, -100},
       &kScreenPlane,
       0,
       {400, 200, 100},
       {-100, 50, 0}},
      {"exactly 10 behind",
       {0, 0, 1},
       {0, 0, -10},
       &kScreenPlane,
       0,
       {500, 250, 10},
       {0, 0, 0}},
      {"less than 10 behind", {0, 0, 1}, {0, 0, -9}, &kScreenPlane, -1, {}, {}},
      {"in front", {0, 0, 1}, {0, 0, 100}, &kScreenPlane, -1, {}, {}},
      {"along the plane", {1, 0, 0}, {0, 0, -100}, &kScreenPlane, -1, {}, {}},
      {"away from it", {0, 0, -1}, {0, 0, -100}, &kScreenPlane, -1, {}, {}},
      {"missing direction",
       {0, kM, 1},
       {0, 0, -100},
       &kScreenPlane,
       -1,
       {},
       {}},
      {"zero plane", {0, 0, 1}, {0, 0, -100}, &zero, -1, {}, {}},
      {"plane not a number",
       {0, 0, 1},
       {0, 0, -100},
       &not_a_number,
       -1,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const point kUnwritten{7, 7, 7};
    point pixel = kUnwritten, plane_point = kUnwritten;
    EXPECT_EQ(ggem_solve_screen_intercept(&c.dir, &c.origin, &g, *c.plane,
                                          &pixel, &plane_point),
              c.result);
    expect_near(pixel, c.result == 0 ? c.pixel : kUnwritten, 1e-9);
    expect_near(plane_point, c.result == 0 ? c.plane_point : kUnwritten, 1e-9);
  }
}

// Pixels per degree where a ray meets the screen: straight on, one degree
// spans distance * pi / 180 units; a slanted ray of length r at depth d
// spans r^2 / d of them across its slant and r along the other axis.
TEST(ScreenIntercept, ResolutionAtTheIntercept) {
  const GEOMCONFIG g = screen_geometry();
  const point origin{0, 0, -100};
  struct Case {
    point dir;
    double hres, vres;  // in units per degree
  } cases[] = {
      {{0, 0, 1}, 100 * kPi / 180, 100 * kPi / 180},
      {{0.6, 0, 0.8}, 125.0 * 125 / 100 * kPi / 180, 125 * kPi / 180},
      {{0, 0.6, 0.8}, 125 * kPi / 180, 125.0 * 125 / 100 * kPi / 180},
  };
  for (const Case& c : cases) {
    point pixel;
    double hres = 0, vres = 0;
    ASSERT_EQ(ggem_solve_screen_intercept(&c.dir, &origin, &g, kScreenPlane,
                                          &pixel, nullptr, &hres, &vres),
              0);
    EXPECT_NEAR(hres, c.hres * 1.001, 1e-9);
    EXPECT_NEAR(vres, c.vres * 1.002, 1e-9);
  }
}

// The three fixed rays with the screen: a ray that misses it gets zeros and
// the missing length.
TEST(ScreenIntercept, FixedRaysWithAPlane) {
  const GEOMCONFIG g = screen_geometry();
  HEADVECTORS h{};
  h.dir[0] = {0, 0, 1};   // hits straight on
  h.dir[1] = {1, 0, 0};   // along the plane
  h.dir[2] = {kM, 0, 1};  // missing
  h.centre[0] = {-100, 50, -100};
  h.centre[1] = {100, 0, -100};
  h.midpoint = {0, 25, -100};
  PLANEGAZE out;
  ASSERT_EQ(vorsan_calc_plane_gaze(&h, &g, kScreenPlane, &out), 0);
  expect_near(out.plane[0], {-100, 50, 0}, 1e-9);
  expect_near(out.pixel[0], {400, 200, 100}, 1e-9);
  EXPECT_NEAR(out.length[0], 100, 1e-9);
  for (int i = 1; i < 3; ++i) {
    expect_near(out.plane[i], {0, 0, 0}, 0);
    expect_near(out.pixel[i], {0, 0, kM}, 0);
    EXPECT_EQ(out.length[i], kM);
  }
}

}  // namespace

}  // namespace qvr2asc
