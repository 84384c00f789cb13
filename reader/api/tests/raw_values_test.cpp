// Raw camera values unfolded from samples in both storage forms, built by
// the project's writer: centres, areas, sizes, the camera window, the
// second corneal reflection and the pupil-minus-CR vector with its overlap
// correction.
#include "raw_values.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "nav_test_support.h"
#include "qvr.h"
#include "qvr_writer.h"

namespace qvr {

// Defined in the C client. It fills centres with the pupil, CR and pupil-minus-CR pairs in that
// order, and sizes with the pupil area, CR area, pupil width and height, CR width and height, and
// window x and y. The result is the OR of the status codes, so 0 means that no call failed.
extern "C" int raw_values_from_c(QVRFILE* ef, FSAMPLE* s, int eye,
                                 float centres[6], UINT32 sizes[8]);

namespace {

constexpr float M = MISSING_VALUE;
// The integer counterpart of MISSING_VALUE: sizes are unsigned words, yet carry the same 100000000
// when they cannot be read. A size of 0 is different: it goes with an absent pupil.
constexpr UINT32 kNoSize = 100000000;

FSAMPLE blank() {
  return qvrw::blank_sample(1000, qvrw::kSampleLeft | qvrw::kSampleRight);
}

// Width and height default to 0, so cases that leave them out expect a pupil size of {0, 0}.
qvrw::CameraEye eye(double px, double py, int pa, double cx, double cy, int ca,
                    int pw = 0, int ph = 0) {
  qvrw::CameraEye c;
  c.pupil_x = px, c.pupil_y = py, c.pupil_area = pa;
  c.cr_x = cx, c.cr_y = cy, c.cr_area = ca;
  c.pupil_width = pw, c.pupil_height = ph;
  return c;
}

// What the raw functions give for one eye of a sample.
struct Unfolded {
  UINT32 pupil_area;
  float pupil[2];
  UINT32 cr_area;
  float cr[2];
  UINT32 pupil_size[2];
  float pupil_cr[2];
};

// Runs the per-eye functions on one sample, so that a case checks in one go which values survive
// when others are missing.
Unfolded unfold(const FSAMPLE& s, int e, const CameraSettings& cam) {
  Unfolded u{};
  u.pupil_area = pupilArea(s, e);
  rawPupil(s, e, cam, u.pupil);
  u.cr_area = crArea(s, e, cam);
  rawCr(s, e, cam, u.cr);
  pupilDimension(s, e, cam, u.pupil_size);
  pupilMinusCr(s, e, cam, u.pupil_cr);
  return u;
}

// The prescaler in cam must equal the one that build packs with, or the packed words unfold to
// other numbers. Window-form cases pass default settings, as their values need no prescaler.
struct FormCase {
  std::string name;
  std::function<FSAMPLE()> build;
  int eye;
  CameraSettings cam;
  Unfolded want;
};

// Only the prescaler changes; the window keeps its default size of 176 x 190.
CameraSettings prescaled(float p) {
  CameraSettings c;
  c.gazePrescaler = p;
  return c;
}

const CameraSettings kP10 = prescaled(10.0f);

std::vector<FormCase> formCases() {
  return {
      {"packed left, prescaler 10",
       [] {
         FSAMPLE s = blank();
         // The CR is scaled by 1.02 before it is subtracted: 312.25 - 330.75 * 1.02 = -25.115. The
         // expected -24.01063 is 1.104 higher because the overlap correction first moves the pupil
         // centre towards the CR.
         qvrw::pack_camera_eye(
             s, 0, eye(312.25, 240.5, 1800, 330.75, 251.125, 40, 52, 47), 10);
         return s;
       },
       0,
       kP10,
       // The CR overlaps the pupil: the difference is corrected.
       {1800,
        {312.25f, 240.5f},
        40,
        {330.75f, 251.125f},
        {52, 47},
        {-24.01063f, -15.01323f}}},
      {"packed right eye keeps its CR area in ry",
       [] {
         FSAMPLE s = blank();
         // The left eye gets a CR area of 30, so a right-eye read that took rx instead of ry would
         // not give the expected 61.
         qvrw::pack_camera_eye(s, 0, eye(10, 10, 500, 50, 50, 30), 4);
         qvrw::pack_camera_eye(
             s, 1, eye(612.0625, 18.5, 2600, 700, 90.25, 61, 255, 1), 4);
         return s;
       },
       1,
       prescaled(4),
       {2600,
        {612.0625f, 18.5f},
        61,
        {700.0f, 90.25f},
        {255, 1},
        {612.0625f - 700.0f * 1.02f, 18.5f - 1.02f * 90.25f}}},
      {"packed, no pupil at pa -32700: area 0, centre missing, size 0",
       [] {
         FSAMPLE s = blank();
         // A size of 52 x 47 is packed all the same; the zero area must blank the pupil's centre,
         // size and difference while the CR stays readable.
         qvrw::pack_camera_eye(
             s, 0, eye(312.25, 240.5, 0, 330.75, 251.125, 40, 52, 47), 10);
         return s;
       },
       0,
       kP10,
       {0, {M, M}, 40, {330.75f, 251.125f}, {0, 0}, {M, M}}},
      {"packed, gaze and HREF groups absent: nothing can be unfolded",
       [] {
         FSAMPLE s = blank();
         // The packed area is offset by 32700: -31000 + 32700 = 1700. It needs no other field, so
         // it survives here.
         s.pa[0] = -31000;
         s.px[0] = s.py[0] = 100;
         s.gx[0] = s.gy[0] = s.hx[0] = s.hy[0] =
             static_cast<float>(NOT_RECORDED);
         // The CR area is rx times the prescaler, 4 * 10 = 40, and does not depend on the gaze or
         // HREF words.
         s.rx = 4;
         return s;
       },
       0,
       kP10,
       {1700, {M, M}, 40, {M, M}, {kNoSize, kNoSize}, {M, M}}},
      {"packed fields out of the 16-bit range are missing, not wrapped",
       [] {
         FSAMPLE s = blank();
         qvrw::pack_camera_eye(
             s, 0, eye(312.25, 240.5, 1800, 330.75, 251.125, 40), 10);
         // 5000 * 10 + 32700 = 82700, more than the 65535 that 16 bits hold; wrapping it would
         // give a plausible but false centre.
         s.gx[0] = 5000;  // G = 82700
         s.hx[0] = -40000;
         // A negative product reads as area 0, whereas the pupil area still comes from pa as 1800.
         s.rx = -3;  // a negative area
         return s;
       },
       0,
       kP10,
       {1800, {M, M}, 0, {M, M}, {kNoSize, kNoSize}, {M, M}}},
      {"window form, 176 x 190 window at (12, 8)",
       [] {
         FSAMPLE s = blank();
         // The pupil height of 200 does not fit a signed byte and reads back as 200 - 256 = -56,
         // widened to an unsigned word. The width of 60 is unchanged.
         qvrw::CameraEye c = eye(101.5, 96.2, 2100, 90.8, 110.4, 35, 60, 200);
         c.cr_width = 9, c.cr_height = 7;
         // The last two arguments are window steps, 3 * 4 = 12 across and 1 * 8 = 8 down. The
         // expected centres are the ones passed in, without that offset.
         qvrw::put_camera_window(s, 0, c, 176, 190, 3, 1);
         return s;
       },
       0,
       CameraSettings{},
       {2100,
        {101.5f, 96.2f},
        35,
        {90.8f, 110.4f},
        {60, static_cast<UINT32>(-56)},
        {8.27748f, -15.60308f}}},
      {"window form with a negative area word: no pupil",
       [] {
         FSAMPLE s = blank();
         qvrw::put_camera_window(s, 0, eye(101.5, 96.2, 2100, 90.8, 110.4, 35),
                                 176, 190, 3, 1);
         // In window form hdata[4] holds the pupil area. Overwriting it after the window is
         // written leaves the other words valid, so only the pupil's values may disappear.
         s.hdata[4] = -5;
         return s;
       },
       0,
       CameraSettings{},
       {0, {M, M}, 35, {90.8f, 110.4f}, {0, 0}, {M, M}}},
      // Overlap: the pupil centre is drawn towards the CR, its area grows.
      // Expected values of the correction computed separately in double
      // precision.
      {"CR inside the pupil: the correction takes the combined disc",
       [] {
         FSAMPLE s = blank();
         // The pupil's radius is sqrt(1000 / pi) = 17.8, so a CR 3 away lies well inside. The
         // centre moves to 100.39916, and 100.39916 - 103 * 1.02 = -4.66084.
         qvrw::pack_camera_eye(s, 0, eye(100, 100, 1000, 103, 100, 50), 10);
         return s;
       },
       0,
       kP10,
       {1000, {100, 100}, 50, {103, 100}, {0, 0}, {-4.66084f, -2.0f}}},
      {"CR at the pupil's edge: a partial blend",
       [] {
         FSAMPLE s = blank();
         // At distance 18 the CR's centre is just outside the radius of 17.8. The centre moves to
         // 101.59421, giving 101.59421 - 120.36 = -18.76579.
         qvrw::pack_camera_eye(s, 0, eye(100, 100, 1000, 118, 100, 50), 10);
         return s;
       },
       0,
       kP10,
       {1000, {100, 100}, 50, {118, 100}, {0, 0}, {-18.76579f, -2.0f}}},
      {"CR far from the pupil: the plain difference",
       [] {
         FSAMPLE s = blank();
         // The radii, 17.8 and 4.0, do not span a distance of 40, so x is the uncorrected 100 -
         // 142.8 = -42.8.
         qvrw::pack_camera_eye(s, 0, eye(100, 100, 1000, 140, 100, 50), 10);
         return s;
       },
       0,
       kP10,
       {1000,
        {100, 100},
        50,
        {140, 100},
        {0, 0},
        {100.0f - 140.0f * 1.02f, -2.0f}}},
  };
}

class StorageForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(StorageForms, UnfoldEveryValue) {
  const FormCase& c = GetParam();
  const Unfolded u = unfold(c.build(), c.eye, c.cam);
  EXPECT_EQ(u.pupil_area, c.want.pupil_area);
  EXPECT_FLOAT_EQ(u.pupil[0], c.want.pupil[0]);
  EXPECT_FLOAT_EQ(u.pupil[1], c.want.pupil[1]);
  EXPECT_EQ(u.cr_area, c.want.cr_area);
  EXPECT_FLOAT_EQ(u.cr[0], c.want.cr[0]);
  EXPECT_FLOAT_EQ(u.cr[1], c.want.cr[1]);
  EXPECT_EQ(u.pupil_size[0], c.want.pupil_size[0]);
  EXPECT_EQ(u.pupil_size[1], c.want.pupil_size[1]);
  // The corrected differences are written to five decimals, hence a fixed tolerance instead of the
  // float comparison used above.
  EXPECT_NEAR(u.pupil_cr[0], c.want.pupil_cr[0], 2e-4);
  EXPECT_NEAR(u.pupil_cr[1], c.want.pupil_cr[1], 2e-4);
}

INSTANTIATE_TEST_SUITE_P(Raw, StorageForms, ::testing::ValuesIn(formCases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, and names must be unique. Two cases whose names
                           // differ only in punctuation would therefore collide.
                           std::string n;
                           for (char ch : info.param.name)
                             n += std::isalnum(static_cast<unsigned char>(ch))
                                      ? ch
                                      : '_';
                           return n;
                         });

// The low nine bits of input count steps of 4 across and the top seven count steps of 8 down, both
// added to half the window size. 0x0203 splits into 3 and 1, and 0xFFFF into the largest steps,
// 511 and 127.
TEST(RawValues, WindowPositionIsTheWindowCentreOnTheSensor) {
  struct Case {
    UINT16 input;
    CameraSettings cam;
    UINT32 x, y;
  } cases[] = {
      {0x0203, CameraSettings{}, 100, 103},  // 88 + 3 * 4, 95 + 1 * 8
      {0x0000, CameraSettings{0, 320, 240}, 160, 120},
      {0xFFFF, CameraSettings{}, 88 + 511 * 4, 95 + 127 * 8},
  };
  for (const Case& c : cases) {
    FSAMPLE s = blank();
    s.input = c.input;
    UINT32 rv[2];
    windowPosition(s, c.cam, rv);
    EXPECT_EQ(rv[0], c.x) << c.input;
    EXPECT_EQ(rv[1], c.y) << c.input;
  }
}

TEST(RawValues, SecondCornealReflection) {
  struct Case {
    const char* name;
    int htype;
    int eye;
    bool packed;
    UINT32 area;
    float x, y;
  } cases[] = {
      {"196, left", 196, 0, true, 22, 401.25f, 300.75f},
      {"196, right reads the same words", 196, 1, true, 22, 401.25f, 300.75f},
      {"200, right has its own words", 200, 1, true, 17, 88.5f, 99.0f},
      {"200, left", 200, 0, true, 22, 401.25f, 300.75f},
      {"other head data: none", 0x08, 0, true, 0, M, M},
      {"window form: none", 196, 0, false, 0, M, M},
  };
  for (const Case& c : cases) {
    FSAMPLE s = blank();
    // The pupil area word selects the form: -30000 makes the sample read as packed, 1500 as window
    // form, where no second CR may be reported even with type 196.
    s.pa[c.eye] = c.packed ? -30000 : 1500;
    qvrw::put_second_cr(s, 0, c.htype, 401.25, 300.75, 22);
    // Type 200 has separate words per eye, so the right eye gets different numbers, 17 against 22,
    // to expose a mix-up.
    if (c.htype == 200) qvrw::put_second_cr(s, 1, 200, 88.5, 99.0, 17);
    // Set after the words are written, so the readers see the type of the case whatever the writer
    // left there.
    s.htype = static_cast<INT16>(c.htype);
    float rv[2];
    rawCr2(s, c.eye, rv);
    EXPECT_EQ(cr2Area(s, c.eye), c.area) << c.name;
    EXPECT_FLOAT_EQ(rv[0], c.x) << c.name;
    EXPECT_FLOAT_EQ(rv[1], c.y) << c.name;
  }
}

TEST(RawValues, CrDimensionFromTheLastHeadWord) {
  FSAMPLE s = blank();
  // The low byte 0x0C is the width and the high byte 0xFE the height, sign-extended; the cast
  // below turns the unsigned word back into -2.
  s.hdata[7] = static_cast<INT16>(0xFE0C);  // width 12, height -2
  s.htype = 0x08;
  UINT32 rv[2];
  crDimension(s, rv);
  EXPECT_EQ(rv[0], 12u);
  EXPECT_EQ(static_cast<int>(rv[1]), -2);
  s.htype = 200;  // that layout keeps the second CR of the right eye there
  crDimension(s, rv);
  EXPECT_EQ(rv[0], kNoSize);
  EXPECT_EQ(rv[1], kNoSize);
}

// The function changes centre and area in place. Rows that must not be corrected expect their
// inputs back exactly, including the missing x.
TEST(RawValues, OverlapCorrectionMovesPupilAndArea) {
  struct Case {
    float px, py;
    UINT32 pa;
    float cx, cy, ca;
    float wx, wy;
    UINT32 wa;
  } cases[] = {
      // Computed separately in double precision.
      {100, 100, 1000, 103, 100, 50, 100.39916f, 100.0f, 1153},
      {100, 100, 1000, 118, 100, 50, 101.59421f, 100.0f, 1102},
      {100, 100, 1000, 112, 109, 80, 101.86577f, 101.39933f, 1187},
      // No overlap, no pupil, no CR, a missing centre: unchanged.
      {100, 100, 1000, 140, 100, 50, 100, 100, 1000},
      {100, 100, 0, 103, 100, 50, 100, 100, 0},
      {100, 100, 1000, 103, 100, 0.5f, 100, 100, 1000},
      {M, 100, 1000, 103, 100, 50, M, 100, 1000},
  };
  for (const Case& c : cases) {
    float x = c.px, y = c.py;
    UINT32 a = c.pa;
    // The 3 widens the CR's radius. In the first row it grows from 3.99 to 6.99, an area of 153.5,
    // so the combined area is 1153 and the centre moves by 3 * 153.5 / 1153.5 = 0.399. In the
    // third row the shift keeps the 12 : 9 direction towards the CR.
    do_pupil_cr_fixup(&x, &y, &a, c.cx, c.cy, c.ca, 3.0f, 5);
    EXPECT_NEAR(x, c.wx, 1e-3) << c.cx;
    EXPECT_NEAR(y, c.wy, 1e-3) << c.cx;
    EXPECT_EQ(a, c.wa) << c.cx;
  }
}

TEST(RawValues, CInterfaceRefusesBadArgumentsWithoutStoring) {
  FSAMPLE s = blank();
  qvrw::pack_camera_eye(s, 0, eye(312.25, 240.5, 1800, 330.75, 251.125, 40),
                        10);
  // The 7s are markers: they must still be there after the refused calls.
  float f[2] = {7, 7};
  UINT32 u[2] = {7, 7};
  EXPECT_EQ(qvr_get_uncorrected_raw_pupil(nullptr, nullptr, 0, f), -1);
  EXPECT_EQ(qvr_get_uncorrected_raw_pupil(nullptr, &s, 2, f), -1);
  EXPECT_EQ(qvr_get_uncorrected_raw_cr(nullptr, &s, -1, f), -1);
  EXPECT_EQ(qvr_get_uncorrected_raw_cr2(nullptr, &s, 0, nullptr), -1);
  EXPECT_EQ(qvr_get_pupil_cr(nullptr, &s, 5, f), -1);
  EXPECT_EQ(qvr_get_pupil_dimension(nullptr, &s, 0, nullptr), -1);
  EXPECT_EQ(qvr_get_cr_dimension(nullptr, nullptr, u), -1);
  EXPECT_EQ(qvr_get_window_position(nullptr, &s, nullptr), -1);
  EXPECT_EQ(f[0], 7.0f);
  EXPECT_EQ(u[0], 7u);
  // The area functions have no status to return, so a bad argument gives 0, the same as an absent
  // pupil.
  EXPECT_EQ(qvr_get_uncorrected_pupil_area(nullptr, &s, 3), 0u);
  EXPECT_EQ(qvr_get_uncorrected_cr_area(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(qvr_get_uncorrected_cr2_area(nullptr, &s, -1), 0u);
  // Without a file the recording is unknown: prescaler 0, so the packed
  // gaze words cannot be unfolded, but the pupil area can.
  EXPECT_EQ(qvr_get_uncorrected_pupil_area(nullptr, &s, 0), 1800u);
  // Success means that the arguments were accepted, not that a centre was found. This call comes
  // after the marker checks because it may store into f.
  EXPECT_EQ(qvr_get_uncorrected_raw_pupil(nullptr, &s, 0, f), 0);
}

// The C interface finds the gaze prescaler of each sample's own block.  A
// client that has not asked for the trials gets them collected by its first
// call, and reads on from where it was.
TEST(RawValues, PrescalerOfTheBlockThatHoldsTheSample) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  const std::uint16_t content = qvrw::kSampleLeft | qvrw::kSamplePupilXY |
                                qvrw::kSampleHrefXY | qvrw::kSampleGazeXY |
                                qvrw::kSampleGazeRes | qvrw::kSamplePupilSize;
  const float prescalers[] = {10, 4};
  for (int b = 0; b < 2; ++b) {
    qvrw::BlockSettings bs;
    bs.time = 1000 + 1000 * b;
    bs.eye = 1;
    bs.sample_content = content;
    bs.gaze_prescale = static_cast<std::int16_t>(prescalers[b]);
    w.start_block(bs);
    FSAMPLE s = qvrw::blank_sample(bs.time + 1, content);
    // Pupil x and CR area rise by one per block, so the values identify their block. An area of 41
    // packed at prescaler 4 is 10.25 in rx; with the first block's 10 it would read 102.5.
    qvrw::pack_camera_eye(
        s, 0, eye(312.25 + b, 240.5, 1800, 330.75, 251.125, 40 + b, 52, 47),
        w.gaze_prescale());
    w.sample(s);
    w.end_block(bs.time + 2);
  }
  w.end_tag();
  for (bool trialsFirst : {true, false}) {
    SCOPED_TRACE(trialsFirst ? "trials collected first"
                             : "trials not collected");
    // The file is opened anew for each pass, so the second pass starts without collected trials.
    auto o = navtest::open(w);
    ASSERT_TRUE(o->qvr) << o->error;
    QVRFILE* h = o->handle();
    if (trialsFirst) qvr_get_trial_count(h);
    int seen = 0;
    for (int t = qvr_get_next_data(h); t != ITEM_NONE;
         t = qvr_get_next_data(h)) {
      ALLF_DATA* d = qvr_get_float_data(h);  // every item, as a converter does
      if (t != ITEM_SAMPLE) continue;
      FSAMPLE* s = &d->fs;
      // Through a client written in C.
      float c[6];
      UINT32 u[8];
      // Taken before the client's calls and compared after them, since collecting the trials must
      // not move the reader or change the current recording.
      const int position = qvr_get_element_index(h);
      const float rate = qvr_get_sample_per_second(h);
      ASSERT_EQ(raw_values_from_c(h, s, 0, c, u), 0);
      EXPECT_EQ(qvr_get_element_index(h), position);
      EXPECT_EQ(qvr_get_sample_per_second(h), rate);
      EXPECT_FLOAT_EQ(c[0], 312.25f + static_cast<float>(seen));
      EXPECT_FLOAT_EQ(c[1], 240.5f);
      EXPECT_FLOAT_EQ(c[2], 330.75f);
      EXPECT_FLOAT_EQ(c[3], 251.125f);
      EXPECT_EQ(u[0], 1800u);
      EXPECT_EQ(u[1], 40u + static_cast<UINT32>(seen));
      EXPECT_EQ(u[2], 52u);
      EXPECT_EQ(u[3], 47u);
      // 0x8000 has its low nine bits clear, so x is just half of 176, while its top seven bits
      // give the 64 steps in y.
      EXPECT_EQ(u[6], 88u);           // the window of a recording: 176 x 190
      EXPECT_EQ(u[7], 95u + 64 * 8);  // input 0x8000: not recorded
      ++seen;
    }
    // Without this count the test would pass even if the loop met no sample at all.
    EXPECT_EQ(seen, 2);
  }
}

}  // namespace

}  // namespace qvr
