// The physical display set-up and pixels per degree: flat and tilted
// screens, the ten-slot history per eye, and geometry that gives no screen.
// Expected values were computed separately from the set-up's geometry in
// double precision.
#include "physical_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qvr.h"
#include "qvr_writer.h"

namespace qvr {

namespace {

constexpr double kNoPpd = 100000000.0;
// A missing HREF value reads as its stored word; a missing gaze value as
// MISSING_VALUE.
constexpr float kMissingHref = static_cast<float>(NOT_RECORDED);

// A 400 x 300 mm screen of 1024 x 768 pixels, 700 mm from the eye, flat
// or with its bottom edge 760 mm away.
void flatScreen() {
  qvr_compute_physical_setup(700, MISSING_VALUE, -200, 150, 200, -150, 0, 0,
                             1023, 767);
}
void tiltedScreen() {
  qvr_compute_physical_setup(700, 760, -200, 150, 200, -150, 0, 0, 1023, 767);
}

// Gaze at the screen centre (511.5, 383.5) of both eyes with the given
// HREF position.
FSAMPLE atCentre(float hx, float hy) {
  FSAMPLE s =
      qvrw::blank_sample(1000, qvrw::kSampleLeft | qvrw::kSampleRight |
                                   qvrw::kSampleGazeXY | qvrw::kSampleHrefXY);
  for (int e = 0; e < 2; ++e) {
    s.gx[e] = 511.5f;
    s.gy[e] = 383.5f;
    s.hx[e] = hx;
    s.hy[e] = hy;
  }
  return s;
}

struct Ppd {
  double x, y;
};

Ppd ppd(FSAMPLE s, int eye = 0) {
  Ppd p{-1, -1};
  EXPECT_EQ(qvr_calculate_ppd(1023, 767, &s, eye, &p.x, &p.y), 0);
  return p;
}

void expectPpd(const Ppd& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
}

TEST(PhysicalSetup, PixelsPerDegreeAtTheScreenCentre) {
  struct Case {
    const char* name;
    void (*setup)();
    float hx, hy;  // HREF of the sample
    double x, y;
  } cases[] = {
      {"flat, HREF where the gaze maps", flatScreen, 0, 0, 31.2, 31.2},
      {"tilted, HREF where the gaze maps", tiltedScreen, 0, 338.709f, 31.9,
       32.7},
      {"tilted, HREF away from the gaze", tiltedScreen, 0, 0, 14.2, 8.7},
      {"flat, HREF to one side", flatScreen, -300, 0, 11.4, 12.3},
  };
  for (const Case& c : cases) {
    c.setup();
    expectPpd(ppd(atCentre(c.hx, c.hy)), c.x, c.y, c.name);
    expectPpd(ppd(atCentre(c.hx, c.hy), 1), c.x, c.y, c.name);
  }
}

TEST(PhysicalSetup, TenSlotHistoryPerEye) {
  flatScreen();
  const FSAMPLE a = atCentre(0, 0);       // 31.247, 31.236
  const FSAMPLE b = atCentre(-300, 0);    // 11.370, 12.319
  const FSAMPLE bad = atCentre(0, 6000);  // below one pixel per degree
  for (int i = 0; i < 10; ++i) expectPpd(ppd(a), 31.2, 31.2, "ten of a");
  // The eleventh replaces the oldest: (9a + b) / 10, not (10a + b) / 11.
  expectPpd(ppd(b), 29.3, 29.3, "eleventh");
  for (int i = 0; i < 9; ++i) ppd(b);
  expectPpd(ppd(b), 11.4, 12.3, "a all replaced");
  // The other eye has its own history.
  expectPpd(ppd(a, 1), 31.2, 31.2, "right eye");

  // A sample without HREF gives no estimate and keeps the history.
  FSAMPLE noHref = a;
  noHref.flags = static_cast<UINT16>(noHref.flags & ~SAMPLE_HREFXY);
  expectPpd(ppd(noHref), kNoPpd, kNoPpd, "no HREF");
  expectPpd(ppd(b), 11.4, 12.3, "history kept");

  // An estimate below one pixel per degree clears the eye's history.
  const int errors = physicalSetupMathErrors();
  expectPpd(ppd(bad), kNoPpd, kNoPpd, "too small");
  EXPECT_EQ(physicalSetupMathErrors(), errors);
  expectPpd(ppd(a), 31.2, 31.2, "history cleared");

  // A new set-up clears both histories.
  ppd(b);
  flatScreen();
  expectPpd(ppd(a), 31.2, 31.2, "new set-up");
}

// A run of samples with one odd sample in it: ten steady samples, the odd
// one, then ten that alternate between two gaze positions (so that every
// one of them shows whether the history before the odd sample still counts).
// The ten after the odd one are compared sample by sample with the same ten
// after a fresh set-up (history cleared) or after no odd sample at all
// (history kept).  The right eye, left alone, keeps its history throughout.
TEST(PhysicalSetup, LostEyeClearsTheHistoryOfThatEye) {
  const FSAMPLE a = atCentre(0, 0), b = atCentre(-300, 0);
  auto after = [&](int i) { return i % 3 == 0 ? b : a; };
  auto run = [&](const FSAMPLE* odd) {
    flatScreen();
    std::vector<Ppd> out;
    for (int i = 0; i < 10; ++i) ppd(a), ppd(b, 1);
    if (odd != nullptr) {
      expectPpd(ppd(*odd), kNoPpd, kNoPpd, "the odd sample itself");
      ppd(b, 1);
    }
    for (int i = 0; i < 10; ++i) {
      out.push_back(ppd(after(i)));
      out.push_back(ppd(b, 1));
    }
    return out;
  };
  const std::vector<Ppd> kept = run(nullptr);
  std::vector<Ppd> cleared;
  flatScreen();
  for (int i = 0; i < 10; ++i) {
    cleared.push_back(ppd(after(i)));
    cleared.push_back(kept[2 * i + 1]);  // the right eye as without it
  }

  struct Case {
    const char* name;
    void (*change)(FSAMPLE&);
    bool clears;
  } cases[] = {
      {"gaze x missing", [](FSAMPLE& s) { s.gx[0] = MISSING_VALUE; }, true},
      {"gaze y missing", [](FSAMPLE& s) { s.gy[0] = MISSING_VALUE; }, true},
      {"HREF x missing", [](FSAMPLE& s) { s.hx[0] = kMissingHref; }, true},
      {"HREF y missing", [](FSAMPLE& s) { s.hy[0] = kMissingHref; }, true},
      {"gaze and HREF missing (a blink)",
       [](FSAMPLE& s) {
         s.gx[0] = s.gy[0] = MISSING_VALUE;
         s.hx[0] = s.hy[0] = kMissingHref;
         s.pa[0] = 0;
       },
       true},
      {"gaze x and HREF y missing",
       [](FSAMPLE& s) { s.gx[0] = MISSING_VALUE, s.hy[0] = kMissingHref; },
       true},
      {"HREF x and gaze y missing",
       [](FSAMPLE& s) { s.hx[0] = kMissingHref, s.gy[0] = MISSING_VALUE; },
       true},
      {"gaze not a number", [](FSAMPLE& s) { s.gx[0] = NAN; }, true},
      {"HREF not recorded",
       [](FSAMPLE& s) {
         s.flags = static_cast<UINT16>(s.flags & ~SAMPLE_HREFXY);
       },
       false},
      {"gaze not recorded, its values missing",
       [](FSAMPLE& s) {
         s.flags = static_cast<UINT16>(s.flags & ~SAMPLE_GAZEXY);
         s.gx[0] = s.gy[0] = MISSING_VALUE;
       },
       false},
  };
  for (const Case& c : cases) {
    FSAMPLE odd = a;
    c.change(odd);
    const std::vector<Ppd> got = run(&odd);
    const std::vector<Ppd>& want = c.clears ? cleared : kept;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-9)
          << c.name << ", " << (i % 2 ? "right" : "left") << " eye, sample "
          << i / 2 + 1 << " after";
      EXPECT_NEAR(got[i].y, want[i].y, 1e-9)
          << c.name << ", " << (i % 2 ? "right" : "left") << " eye, sample "
          << i / 2 + 1 << " after";
    }
  }
  // The two references differ on all but the last of the ten.
  for (int i = 0; i < 9; ++i) EXPECT_NE(kept[2 * i].x, cleared[2 * i].x) << i;
}

TEST(PhysicalSetup, GeometryWithoutAScreenGivesNoEstimate) {
  struct Case {
    const char* name;
    float d, dbot, l, t, r, b, pl, pt, pr, pb;
  } cases[] = {
      {"zero distance", 0, MISSING_VALUE, -200, 150, 200, -150, 0, 0, 1023,
       767},
      {"zero distances, tilted", 0, 0, -200, 150, 200, -150, 0, 0, 1023, 767},
      {"no physical width", 700, MISSING_VALUE, 100, 150, 100, -150, 0, 0, 1023,
       767},
      {"no pixel height", 700, 760, -200, 150, 200, -150, 0, 300, 1023, 300},
      {"bottom edge out of reach", 700, 10, -200, 150, 200, -150, 0, 0, 1023,
       767},
      {"not a number", NAN, MISSING_VALUE, -200, 150, 200, -150, 0, 0, 1023,
       767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvr_compute_physical_setup(c.d, c.dbot, c.l, c.t, c.r, c.b, c.pl,
                                         c.pt, c.pr, c.pb),
              0)
        << c.name;
    const int errors = physicalSetupMathErrors();
    FSAMPLE s = atCentre(0, 0);
    double x = 0, y = 0;
    EXPECT_EQ(qvr_calculate_ppd(c.pr - c.pl, c.pb - c.pt, &s, 0, &x, &y), 0);
    EXPECT_EQ(x, kNoPpd) << c.name;
    EXPECT_EQ(y, kNoPpd) << c.name;
    EXPECT_GT(physicalSetupMathErrors(), errors) << c.name;
  }
}

TEST(PhysicalSetup, BadArgumentsStoreNothing) {
  flatScreen();
  FSAMPLE s = atCentre(0, 0);
  double x = 7, y = 7;
  EXPECT_EQ(qvr_calculate_ppd(1023, 767, nullptr, 0, &x, &y), -1);
  EXPECT_EQ(qvr_calculate_ppd(1023, 767, &s, 2, &x, &y), -1);
  EXPECT_EQ(qvr_calculate_ppd(1023, 767, &s, 0, nullptr, &y), -1);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, 7.0);
}

}  // namespace

}  // namespace qvr
