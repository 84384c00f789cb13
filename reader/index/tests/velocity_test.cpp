// The two velocity models and the velocity of one position pair, against
// values worked out by hand.
#include "velocity.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace qvr {

namespace {

constexpr float M = MISSING_VALUE;
constexpr int kMid = 19;

using Window = std::array<float, 39>;

// An accelerating movement around the middle, so that every form of the
// plain model gives a different value at 100 samples per second and a
// resolution of 1:
//   five-point 100 * (60 + (-0 - 10) + 136) / 6 = 3100
//   three-point 100 * (60 - 10) * 0.5 = 2500
//   backward 100 * (30 - 10) = 2000, forward 100 * (60 - 30) = 3000
Window accelerating() {
  Window x{};
  for (int i = 0; i < 39; ++i) x[i] = -1000.0f + i;  // present, far away
  x[17] = 0, x[18] = 10, x[19] = 30, x[20] = 60, x[21] = 136;
  return x;
}

// Steady movement of one unit per sample around 100.
Window steady() {
  Window x{};
  for (int i = 0; i < 39; ++i) x[i] = 100.0f + float(i - kMid);
  return x;
}

Window without(Window x, std::initializer_list<int> missing) {
  for (int i : missing) x[i] = M;
  return x;
}

struct PlainCase {
  const char* name;
  bool fast;
  std::vector<int> missing;
  float expected;
};

TEST(PlainVelocityModel, ChoosesTheFormByWhatIsPresent) {
  const PlainCase cases[] = {
      {"five-point", false, {}, 3100},
      {"five-point without its own position", false, {19}, 3100},
      {"x[m+2] missing: three-point", false, {21}, 2500},
      {"x[m+1] missing: backward", false, {20}, 2000},
      {"x[m+1] and x[m+2] missing: backward", false, {20, 21}, 2000},
      {"x[m-1] missing: forward", false, {18}, 3000},
      {"x[m-2] missing: three-point", false, {17}, 2500},
      {"x[m-2] and x[m-1] missing: forward", false, {17, 18}, 3000},
      {"x[m-2] and x[m+1] missing: backward", false, {17, 20}, 2000},
      {"backward without x[m]", false, {19, 20}, M},
      {"forward without x[m]", false, {18, 19}, M},
      {"fast: three-point", true, {}, 2500},
      {"fast, x[m+1] missing: backward", true, {20}, 2000},
      {"fast, x[m-1] missing: forward", true, {18}, 3000},
      {"fast, both neighbours missing", true, {18, 20}, M},
  };
  for (const PlainCase& c : cases) {
    Window x = accelerating();
    for (int i : c.missing) x[i] = M;
    EXPECT_EQ(calcVelocity_non_vs5200(c.fast, x.data(), 39, 1.0f, 100.0f),
              c.expected)
        << c.name;
  }
}

// Both neighbours missing: the backward form would compute with the missing
// marker as a number, 100 * (30 - 1e8), unless its operands are checked.
TEST(PlainVelocityModel, BothNeighboursMissingGiveMissing) {
  const Window x = without(accelerating(), {18, 20});
  EXPECT_EQ(calcVelocity_non_vs5200(false, x.data(), 39, 1.0f, 100.0f), M);
  const Window lone = without(accelerating(), {17, 18, 20, 21});
  EXPECT_EQ(calcVelocity_non_vs5200(false, lone.data(), 39, 1.0f, 100.0f), M);
}

TEST(PlainVelocityModel, FastAt1000IsTheCentralDifferenceTimes500) {
  const Window x = accelerating();
  // 500 * (60 - 10) / 2
  EXPECT_EQ(calcVelocity_non_vs5200(true, x.data(), 39, 2.0f, 1000.0f),
            12500.0f);
}

TEST(PlainVelocityModel, ShortWindowUsesTheNeighbours) {
  const float five[5] = {0, 10, 30, 60, 136};
  // Five values are not enough for the five-point form.
  EXPECT_EQ(calcVelocity_non_vs5200(false, five, 5, 1.0f, 100.0f), 2500.0f);
  const float one[1] = {30};
  EXPECT_EQ(calcVelocity_non_vs5200(false, one, 1, 1.0f, 100.0f), M);
}

// The plain model computes in single precision throughout.  Each form on
// this window, worked out in float, differs in its last bits from the same
// formula in double rounded at the end (36.1533241, 37.9114914, -61.8986931,
// 137.72168).
TEST(PlainVelocityModel, SinglePrecisionThroughout) {
  Window x = steady();
  x[17] = 102.861f, x[18] = 107.412994f, x[19] = 104.478996f;
  x[20] = 111.007004f, x[21] = 109.548996f;
  const struct {
    const char* name;
    int missing;  // -1 none
    float expected;
  } cases[] = {
      {"five-point", -1, 36.1533508f},
      {"three-point", 21, 37.9114876f},
      {"backward", 20, -61.8986893f},
      {"forward", 18, 137.721664f},
  };
  for (const auto& c : cases) {
    Window w = x;
    if (c.missing >= 0) w[c.missing] = M;
    EXPECT_EQ(calcVelocity_non_vs5200(false, w.data(), 39, 23.7f, 500.0f),
              c.expected)
        << c.name;
  }
}

struct SmoothedCase {
  const char* name;
  float rate;
  bool fast;
  std::vector<int> missing;
  float expected;
};

TEST(SmoothedVelocityModel, SteadyMotionAtEveryRate) {
  // One unit per sample at resolution 1.  Normal: the weighted group
  // difference (6, 10, 22 or 46 units) * 0.167 * factor * 250.  Fast: half
  // the difference of the inner groups * factor * 250.
  const SmoothedCase cases[] = {
      {"250 normal", 250, false, {}, 6 * 0.167f * 250},
      {"500 normal", 500, false, {}, 10 * 0.167f * 1.2f * 250},
      {"1000 normal", 1000, false, {}, 22 * 0.167f * 1.0909091f * 250},
      {"2000 normal", 2000, false, {}, 46 * 0.167f * 1.0434783f * 250},
      {"250 fast", 250, true, {}, 250},
      {"500 fast", 500, true, {}, 1.5f * 1.2f * 250},
      {"1000 fast", 1000, true, {}, 3.5f * 1.0909091f * 250},
      {"2000 fast", 2000, true, {}, 7.5f * 1.0434783f * 250},
      {"499 uses the 250 groups", 499, false, {}, 6 * 0.167f * 250},
      {"999 uses the 500 groups", 999, false, {}, 10 * 0.167f * 1.2f * 250},
      {"value outside the span",
       1000,
       false,
       {9},
       22 * 0.167f * 1.0909091f * 250},
      {"250: outside the span", 250, false, {16, 22}, 6 * 0.167f * 250},
  };
  for (const SmoothedCase& c : cases) {
    Window x = steady();
    for (int i : c.missing) x[i] = M;
    EXPECT_NEAR(calcVelocity_vs5200(c.fast, x.data(), 39, 1.0f, c.rate),
                c.expected, 0.01)
        << c.name;
  }
}

TEST(SmoothedVelocityModel, AnyMissingValueInTheSpanGivesMissing) {
  const SmoothedCase cases[] = {
      {"250, x[m-2]", 250, false, {17}, M},
      {"250, x[m+2]", 250, true, {21}, M},
      {"250, the middle itself", 250, false, {19}, M},
      {"500, x[m+4]", 500, false, {23}, M},
      {"1000, x[m-9]", 1000, false, {10}, M},
      {"1000, x[m+1] (unused, in the span)", 1000, true, {20}, M},
      {"2000, x[m-19]", 2000, false, {0}, M},
      {"2000, x[m+19]", 2000, true, {38}, M},
  };
  for (const SmoothedCase& c : cases) {
    Window x = steady();
    for (int i : c.missing) x[i] = M;
    EXPECT_EQ(calcVelocity_vs5200(c.fast, x.data(), 39, 1.0f, c.rate),
              c.expected)
        << c.name;
  }
}

TEST(SmoothedVelocityModel, At250WithTwoNeighboursEachSide) {
  const Window x = accelerating();
  // (60 + 136 - 0 - 10) * 0.167 * 250 / 10
  EXPECT_NEAR(calcVelocity_vs5200(false, x.data(), 39, 10.0f, 250.0f), 776.55,
              1e-3);
  // (60 - 10) * 0.5 * 250 / 10
  EXPECT_EQ(calcVelocity_vs5200(true, x.data(), 39, 10.0f, 250.0f), 625.0f);
}

TEST(SmoothedVelocityModel, WindowTooShortForTheRate) {
  const Window x = steady();
  EXPECT_EQ(calcVelocity_vs5200(false, x.data() + 15, 9, 1.0f, 1000.0f), M);
  EXPECT_EQ(calcVelocity_vs5200(false, x.data() + 1, 38, 1.0f, 2000.0f), M);
  EXPECT_NEAR(calcVelocity_vs5200(false, x.data() + 15, 9, 1.0f, 500.0f),
              10 * 0.167f * 1.2f * 250, 0.01);
}

// ---- one velocity pair over a window of samples ----

constexpr UINT16 kBoth = SAMPLE_LEFT | SAMPLE_RIGHT;
constexpr UINT16 kAllGroups = SAMPLE_GAZEXY | SAMPLE_HREFXY | SAMPLE_PUPILXY |
                              SAMPLE_GAZERES | SAMPLE_PUPILSIZE |
                              SAMPLE_PRESENT;

// 39 samples whose gaze, HREF and raw positions of both eyes follow `x`
// (y twice x), with resolution 10 and pupil size 800.
struct SampleWindow {
  std::array<FSAMPLE, 39> samples{};
  std::array<const FSAMPLE*, 39> ptrs{};

  explicit SampleWindow(const Window& x, UINT16 flags = kBoth | kAllGroups) {
    for (int i = 0; i < 39; ++i) {
      FSAMPLE& s = samples[i];
      s.flags = flags;
      for (int e = 0; e < 2; ++e) {
        s.gx[e] = s.hx[e] = s.px[e] = x[i];
        s.gy[e] = s.hy[e] = s.py[e] = 2 * x[i];
        s.pa[e] = 800;
      }
      s.rx = s.ry = 10;
      ptrs[i] = &s;
    }
  }
  VelocityPair velocity(int type, int eye = 0, int revision = 2,
                        float defRx = M, float defRy = M, int rate = 100,
                        bool fast = false) const {
    return getVelocity(fast, type, rate, defRx, defRy, ptrs.data(), 39, eye,
                       revision);
  }
};

TEST(GetVelocity, UsesTheSampleResolution) {
  const SampleWindow w(accelerating());
  for (int type : {kGazePosition, kRawPosition}) {
    const VelocityPair v = w.velocity(type);
    EXPECT_EQ(v.x, 310.0f) << type;  // 3100 / 10
    EXPECT_EQ(v.y, 620.0f) << type;
  }
}

TEST(GetVelocity, DefaultResolutionWins) {
  const SampleWindow w(accelerating());
  const VelocityPair v = w.velocity(kGazePosition, 0, 2, 20.0f, 40.0f);
  EXPECT_EQ(v.x, 155.0f);
  EXPECT_EQ(v.y, 155.0f);
  // A default without its vertical half leaves that half missing.
  const VelocityPair half = w.velocity(kGazePosition, 0, 2, 20.0f, M);
  EXPECT_EQ(half.x, 155.0f);
  EXPECT_EQ(half.y, M);
}

TEST(GetVelocity, HrefResolutionFromThePlane) {
  // Middle HREF position (3000, 4000): rx = 281.06625 and ry = 285.23925
  // units per degree; steady motion of 10 and 20 units per sample at 250.
  Window x{};
  for (int i = 0; i < 39; ++i) x[i] = 3000.0f + 10.0f * float(i - kMid);
  SampleWindow w(x);
  for (int i = 0; i < 39; ++i)
    w.samples[i].hy[1] = 4000.0f + 20.0f * float(i - kMid);
  const VelocityPair v = w.velocity(kHrefPosition, 1, 2, M, M, 250);
  EXPECT_NEAR(v.x, 250 * 10 / 281.06625, 1e-4);
  EXPECT_NEAR(v.y, 250 * 20 / 285.23925, 1e-4);
  // Gaze does not use the plane: the sample's own resolution of 10.
  EXPECT_EQ(w.velocity(kGazePosition, 1, 2, M, M, 250).x, 250.0f);
}

TEST(GetVelocity, ImplausibleResolutionGivesMissing) {
  for (float r : {0.005f, 20000.0f, M}) {
    SampleWindow w(accelerating());
    w.samples[kMid].rx = r;
    const VelocityPair v = w.velocity(kGazePosition);
    EXPECT_EQ(v.x, M) << r;
    EXPECT_EQ(v.y, M) << r;
  }
}

TEST(GetVelocity, SmallPupilMakesANeighbourMissing) {
  SampleWindow w(accelerating());
  w.samples[kMid + 1].pa[0] = 14.9f;                  // left eye only
  EXPECT_EQ(w.velocity(kGazePosition, 0).x, 200.0f);  // backward form
  EXPECT_EQ(w.velocity(kGazePosition, 1).x, 310.0f);  // five-point
  // Without the pupil-size group the size is not looked at.
  w.samples[kMid + 1].flags &= ~SAMPLE_PUPILSIZE;
  EXPECT_EQ(w.velocity(kGazePosition, 0).x, 310.0f);
}

TEST(GetVelocity, NeighboursWithoutTheEyeOrGroupAreMissing) {
  SampleWindow w(accelerating());
  w.samples[kMid - 1].flags &= ~SAMPLE_LEFT;          // right eye only
  w.samples[kMid + 1].flags &= ~SAMPLE_HREFXY;        // no HREF
  EXPECT_EQ(w.velocity(kGazePosition, 0).x, 300.0f);  // forward form
  EXPECT_EQ(w.velocity(kGazePosition, 1).x, 310.0f);
  EXPECT_EQ(w.velocity(kHrefPosition, 1, 2, 10, 10).x, 200.0f);  // backward
  w.ptrs[kMid - 1] = nullptr;
  w.ptrs[kMid + 1] = nullptr;
  EXPECT_EQ(w.velocity(kGazePosition, 1).x, M);
}

TEST(GetVelocity, TrackerGenerationChoosesTheModel) {
  const SampleWindow w(accelerating());
  for (int revision : {1, 2}) {
    EXPECT_EQ(w.velocity(kGazePosition, 0, revision, M, M, 250).x, 775.0f)
        << revision;  // 250 * 186 / 6 / 10
  }
  for (int revision : {3, 4}) {
    EXPECT_NEAR(w.velocity(kGazePosition, 0, revision, M, M, 250).x, 776.55,
                1e-3)
        << revision;  // 186 * 0.167 * 250 / 10
  }
  // The fast forms: plain three-point against the smoothed inner groups.
  EXPECT_EQ(w.velocity(kGazePosition, 0, 2, M, M, 250, true).x, 625.0f);
  EXPECT_EQ(w.velocity(kGazePosition, 0, 3, M, M, 250, true).x, 625.0f);
}

}  // namespace

}  // namespace qvr
