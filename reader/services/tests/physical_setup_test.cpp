// The physical display set-up and pixels per degree: flat and tilted
// screens, the ten-slot history per eye, and geometry that gives no screen.
// Expected values were computed separately from the set-up's geometry in
// double precision.
#include "physical_setup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qvr.h"
#include "qvr_writer.h"

namespace {

constexpr double kNoPpd = 100000000.0;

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
  FSAMPLE missingGaze = a;
  missingGaze.gx[0] = MISSING_VALUE;
  expectPpd(ppd(missingGaze), kNoPpd, kNoPpd, "missing gaze");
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
