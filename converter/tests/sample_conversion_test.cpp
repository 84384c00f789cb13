// Whole conversions by the real qvr2asc program of recordings made by the
// project's writer, compared with the text they must give under the main
// option combinations.
#include <gtest/gtest.h>

#include <string>

#include "conversion_dir.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace {

// A binocular gaze block at 1000 Hz with six samples whose positions climb
// by half a pixel per millisecond (the right eye by one pixel down and
// half a pixel per millisecond), then a left-eye block at 2000 Hz with two
// samples at one millisecond (the second lies half a millisecond later).
// Sample 1003 is interpolated, 1004 has the left eye missing and in
// recovery, 1005 a left pupil too small to trust, 1006 no left gaze.
void write_gaze_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  w.message(900, "TRIALID 1");
  qvrw::BlockSettings b;
  b.time = 1001;
  w.start_block(b);
  for (int k = 0; k < 6; ++k) {
    FSAMPLE s = qvrw::blank_sample(1001 + k, qvrw::kDefaultSampleContent);
    s.gx[0] = 100.0f + 0.5f * static_cast<float>(k);
    s.gy[0] = 200.0f;
    s.gx[1] = 110.0f + static_cast<float>(k);
    s.gy[1] = 210.0f - 0.5f * static_cast<float>(k);
    s.pa[0] = 900;
    s.pa[1] = 950;
    s.rx = 25;
    s.ry = 20;
    s.errors = k == 2 ? 0x1000 : k == 3 ? 0x0500 : 0;
    s.input = static_cast<UINT16>(k);
    s.buttons = k == 3 ? 0x0001 : 0;
    if (k == 4) s.pa[0] = 10;
    if (k == 5) s.gx[0] = s.gy[0] = MISSING_VALUE;
    w.sample(s);
  }
  w.end_block(1007);
  w.message(1500, "TRIAL_END");

  qvrw::BlockSettings left;
  left.time = 2001;
  left.sample_rate = 2000;
  left.eye = 1;
  left.sample_content = qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                        qvrw::kSampleGazeRes | qvrw::kSamplePupilSize |
                        qvrw::kSampleStatus;
  w.start_block(left);
  const float xs[] = {300.0f, 300.5f, 301.0f};
  const std::uint32_t ts[] = {2001, 2001, 2002};
  for (int k = 0; k < 3; ++k) {
    FSAMPLE s = qvrw::blank_sample(ts[k], left.sample_content);
    s.gx[0] = xs[k];
    s.gy[0] = 400;
    s.pa[0] = 800;
    s.rx = 25;
    s.ry = 20;
    s.errors = 0;
    w.sample(s);
  }
  w.end_block(2003);
  w.end_tag();
}

// One binocular block carrying gaze, HREF and raw pupil positions, for the
// choice of the sample kind and for velocities.
void write_three_kind_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1001;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleRight |
                     qvrw::kSamplePupilXY | qvrw::kSampleHrefXY |
                     qvrw::kSampleGazeXY | qvrw::kSampleGazeRes |
                     qvrw::kSamplePupilSize;
  w.start_block(b);
  for (int k = 0; k < 5; ++k) {
    float f = static_cast<float>(k);
    FSAMPLE s = qvrw::blank_sample(1001 + k, b.sample_content);
    s.gx[0] = 100.0f + 0.5f * f;
    s.gy[0] = 200.0f;
    s.gx[1] = 110.0f + f;
    s.gy[1] = 210.0f - 0.5f * f;
    s.hx[0] = 1000.0f + 2.0f * f;
    s.hy[0] = -500.0f;
    s.hx[1] = 1100.0f + 2.0f * f;
    s.hy[1] = -480.0f;
    s.px[0] = 3000.0f + 10.0f * f;
    s.py[0] = 2000.0f;
    s.px[1] = 3100.0f;
    s.py[1] = 2100.0f - 10.0f * f;
    s.pa[0] = 900;
    s.pa[1] = 950;
    s.rx = 25;
    s.ry = 20;
    w.sample(s);
  }
  w.end_block(1006);
  w.end_tag();
}

class SampleConversion : public testing::Test {
 protected:
  void SetUp() override {
    qvrw::QvrWriter gaze;
    write_gaze_recording(gaze);
    ASSERT_TRUE(dir_.write(gaze, "gaze.qvr"));
    qvrw::QvrWriter kinds;
    write_three_kind_recording(kinds);
    ASSERT_TRUE(dir_.write(kinds, "kinds.qvr"));
    qvrw::QvrWriter zipped;
    zipped.first_line(qvrw::FileKind::Vorsan5200, true);
    write_gaze_recording(zipped);
    ASSERT_TRUE(dir_.write(zipped, "zipped.qvr"));
  }

  // Converts `name`.qvr with `args` and returns the .asc text without its
  // first line (which carries the date of the conversion).
  std::string convert(const std::string& name, const std::string& args) {
    dir_.run(args + " " + name + ".qvr");
    return dir_.asc_after_date(name + ".asc");
  }

  ConversionDir dir_{"samples"};
};

const char kGazeSamples[] =
    "1001\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\t.....\n"
    "1002\t  100.5\t  200.0\t  900.0\t  111.0\t  209.5\t  950.0\t.....\n"
    "1003\t  101.0\t  200.0\t  900.0\t  112.0\t  209.0\t  950.0\tI....\n"
    "1004\t  101.5\t  200.0\t  900.0\t  113.0\t  208.5\t  950.0\t.CR..\n"
    "1005\t   .\t   .\t   10.0\t  114.0\t  208.0\t  950.0\t.....\n"
    "1006\t   .\t   .\t    0.0\t  115.0\t  207.5\t  950.0\t.....\n"
    "2001\t  300.0\t  400.0\t  800.0\t...\n"
    "2001\t  300.5\t  400.0\t  800.0\t...\n"
    "2002\t  301.0\t  400.0\t  800.0\t...\n";

TEST_F(SampleConversion, SamplesOnly) {
  EXPECT_EQ(convert("gaze", "-s"), kGazeSamples);
  // The compressed form of the same recording gives the same text.
  EXPECT_EQ(convert("zipped", "-s"), kGazeSamples);
}

TEST_F(SampleConversion, SampleOptionCombinations) {
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"-s -t",
       "1001\t100.0\t200.0\t900.0\t110.0\t210.0\t950.0\t.....\n"
       "1002\t100.5\t200.0\t900.0\t111.0\t209.5\t950.0\t.....\n"
       "1003\t101.0\t200.0\t900.0\t112.0\t209.0\t950.0\tI....\n"
       "1004\t101.5\t200.0\t900.0\t113.0\t208.5\t950.0\t.CR..\n"
       "1005\t   .\t   .\t10.0\t114.0\t208.0\t950.0\t.....\n"
       "1006\t   .\t   .\t0.0\t115.0\t207.5\t950.0\t.....\n"
       "2001\t300.0\t400.0\t800.0\t...\n"
       "2001\t300.5\t400.0\t800.0\t...\n"
       "2002\t301.0\t400.0\t800.0\t...\n"},
      {"-s -l",
       "1001\t  100.0\t  200.0\t  900.0\t...\n"
       "1002\t  100.5\t  200.0\t  900.0\t...\n"
       "1003\t  101.0\t  200.0\t  900.0\tI..\n"
       "1004\t  101.5\t  200.0\t  900.0\t.CR\n"
       "1005\t   .\t   .\t   10.0\t...\n"
       "1006\t   .\t   .\t    0.0\t...\n"
       "2001\t  300.0\t  400.0\t  800.0\t...\n"
       "2001\t  300.5\t  400.0\t  800.0\t...\n"
       "2002\t  301.0\t  400.0\t  800.0\t...\n"},
      {"-s -r",
       "1001\t  110.0\t  210.0\t  950.0\t...\n"
       "1002\t  111.0\t  209.5\t  950.0\t...\n"
       "1003\t  112.0\t  209.0\t  950.0\tI..\n"
       "1004\t  113.0\t  208.5\t  950.0\t...\n"
       "1005\t  114.0\t  208.0\t  950.0\t...\n"
       "1006\t  115.0\t  207.5\t  950.0\t...\n"
       "2001\t.\n"
       "2001\t.\n"
       "2002\t.\n"},
      {"-s -miss NaN",
       "1001\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\t.....\n"
       "1002\t  100.5\t  200.0\t  900.0\t  111.0\t  209.5\t  950.0\t.....\n"
       "1003\t  101.0\t  200.0\t  900.0\t  112.0\t  209.0\t  950.0\tI....\n"
       "1004\t  101.5\t  200.0\t  900.0\t  113.0\t  208.5\t  950.0\t.CR..\n"
       "1005\t    NaN\t    NaN\t   10.0\t  114.0\t  208.0\t  950.0\t.....\n"
       "1006\t    NaN\t    NaN\t    0.0\t  115.0\t  207.5\t  950.0\t.....\n"
       "2001\t  300.0\t  400.0\t  800.0\t...\n"
       "2001\t  300.5\t  400.0\t  800.0\t...\n"
       "2002\t  301.0\t  400.0\t  800.0\t...\n"},
      {"-s -fp 2",
       "1001\t100.000\t200.000\t900.000\t110.000\t210.000\t950.000\t.....\n"
       "1002\t100.500\t200.000\t900.000\t111.000\t209.500\t950.000\t.....\n"
       "1003\t101.000\t200.000\t900.000\t112.000\t209.000\t950.000\tI....\n"
       "1004\t101.500\t200.000\t900.000\t113.000\t208.500\t950.000\t.CR..\n"
       "1005\t   .\t   .\t 10.000\t114.000\t208.000\t950.000\t.....\n"
       "1006\t   .\t   .\t  0.000\t115.000\t207.500\t950.000\t.....\n"
       "2001\t300.000\t400.000\t800.000\t...\n"
       "2001\t300.500\t400.000\t800.000\t...\n"
       "2002\t301.000\t400.000\t800.000\t...\n"},
      {"-s -npa_check -nflags -input -buttons",
       "1001\t  100.0\t  200.0\t    0.0\t  110.0\t  210.0\t    0.0\t    0.0\t  "
       "  0.0\n"
       "1002\t  100.5\t  200.0\t    0.0\t  111.0\t  209.5\t    0.0\t    1.0\t  "
       "  0.0\n"
       "1003\t  101.0\t  200.0\t    0.0\t  112.0\t  209.0\t    0.0\t    2.0\t  "
       "  0.0\n"
       "1004\t  101.5\t  200.0\t    0.0\t  113.0\t  208.5\t    0.0\t    3.0\t  "
       "  1.0\n"
       "1005\t  102.0\t  200.0\t    0.0\t  114.0\t  208.0\t    0.0\t    4.0\t  "
       "  0.0\n"
       "1006\t   .\t   .\t    0.0\t  115.0\t  207.5\t    0.0\t    5.0\t    "
       "0.0\n"
       "2001\t  300.0\t  400.0\t    0.0\t32768.0\t    0.0\n"
       "2001\t  300.5\t  400.0\t    0.0\t32768.0\t    0.0\n"
       "2002\t  301.0\t  400.0\t    0.0\t32768.0\t    0.0\n"},
      {"-s -avg -res",
       "1001\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\t  25.00\t  "
       "20.00\t.....\t  105.0"
       "\t  205.0\n"
       "1002\t  100.5\t  200.0\t  900.0\t  111.0\t  209.5\t  950.0\t  25.00\t  "
       "20.00\t.....\t  105.8"
       "\t  204.8\n"
       "1003\t  101.0\t  200.0\t  900.0\t  112.0\t  209.0\t  950.0\t  25.00\t  "
       "20.00\tI....\t  106.5"
       "\t  204.5\n"
       "1004\t  101.5\t  200.0\t  900.0\t  113.0\t  208.5\t  950.0\t  25.00\t  "
       "20.00\t.CR..\t  107.2"
       "\t  204.2\n"
       "1005\t   .\t   .\t   10.0\t  114.0\t  208.0\t  950.0\t  25.00\t  "
       "20.00\t.....\t   .\t   .\n"
       "1006\t   .\t   .\t    0.0\t  115.0\t  207.5\t  950.0\t  25.00\t  "
       "20.00\t.....\t   .\t   .\n"
       "2001\t  300.0\t  400.0\t  800.0\t  25.00\t  20.00\t...\n"
       "2001\t  300.5\t  400.0\t  800.0\t  25.00\t  20.00\t...\n"
       "2002\t  301.0\t  400.0\t  800.0\t  25.00\t  20.00\t...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(convert("gaze", c.args), c.expected);
  }
}

const char kFloatTimes[] =
    "1001.0  \t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\t.....\n"
    "1002.0  \t  100.5\t  200.0\t  900.0\t  111.0\t  209.5\t  950.0\t.....\n"
    "1003.0  \t  101.0\t  200.0\t  900.0\t  112.0\t  209.0\t  950.0\tI....\n"
    "1004.0  \t  101.5\t  200.0\t  900.0\t  113.0\t  208.5\t  950.0\t.CR..\n"
    "1005.0  \t   .\t   .\t   10.0\t  114.0\t  208.0\t  950.0\t.....\n"
    "1006.0  \t   .\t   .\t    0.0\t  115.0\t  207.5\t  950.0\t.....\n"
    "2001.0  \t  300.0\t  400.0\t  800.0\t...\n"
    "2001.5  \t  300.5\t  400.0\t  800.0\t...\n"
    "2002.0  \t  301.0\t  400.0\t  800.0\t...\n";

// "-ftime": every time with one decimal, left-justified in eight places;
// the second sample at 2001 lies half a millisecond later.
TEST_F(SampleConversion, FloatTime) {
  EXPECT_EQ(convert("gaze", "-s -ftime"), kFloatTimes);
}

// Velocities of the plain model: the positions climb steadily, so every
// sample has the same velocity (degrees per second = pixels per ms * 1000
// / resolution): left x 0.5 * 1000 / 25, right x 1 * 1000 / 25, right y
// -0.5 * 1000 / 20.
TEST_F(SampleConversion, VelocityAndResolution) {
  std::string expected;
  const char* positions[] = {
      "1001\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0",
      "1002\t  100.5\t  200.0\t  900.0\t  111.0\t  209.5\t  950.0",
      "1003\t  101.0\t  200.0\t  900.0\t  112.0\t  209.0\t  950.0",
      "1004\t  101.5\t  200.0\t  900.0\t  113.0\t  208.5\t  950.0",
      "1005\t  102.0\t  200.0\t  900.0\t  114.0\t  208.0\t  950.0"};
  for (const char* p : positions)
    expected += std::string(p) +
                "\t   20.0\t    0.0\t   40.0\t  -25.0\t  25.00\t  20.00\n";
  EXPECT_EQ(convert("kinds", "-s -res -vel"), expected);
}

// The preferred kind is the one the block offers: HREF with its own
// resolution from the mean HREF position, raw pupil with the default one.
// The mean HREF position of sample 1001 is (1050, -490): with the HREF
// plane at 15000 units, rx = (1050^2 + 490^2 + 15000^2) /
// sqrt(490^2 + 15000^2) / 57.2958 = 263.22 and ry likewise 262.72.
TEST_F(SampleConversion, HrefAndPupilKinds) {
  EXPECT_EQ(convert("kinds", "-s -sh -res"),
            "1001\t 1000.0\t -500.0\t  900.0\t 1100.0\t -480.0\t  950.0\t"
            " 263.22\t 262.72\n"
            "1002\t 1002.0\t -500.0\t  900.0\t 1102.0\t -480.0\t  950.0\t"
            " 263.23\t 262.72\n"
            "1003\t 1004.0\t -500.0\t  900.0\t 1104.0\t -480.0\t  950.0\t"
            " 263.23\t 262.72\n"
            "1004\t 1006.0\t -500.0\t  900.0\t 1106.0\t -480.0\t  950.0\t"
            " 263.24\t 262.73\n"
            "1005\t 1008.0\t -500.0\t  900.0\t 1108.0\t -480.0\t  950.0\t"
            " 263.24\t 262.73\n");
  EXPECT_EQ(convert("kinds", "-s -sp -res"),
            "1001\t 3000.0\t 2000.0\t  900.0\t 3100.0\t 2100.0\t  950.0\t"
            "   .\t   .\n"
            "1002\t 3010.0\t 2000.0\t  900.0\t 3100.0\t 2090.0\t  950.0\t"
            "   .\t   .\n"
            "1003\t 3020.0\t 2000.0\t  900.0\t 3100.0\t 2080.0\t  950.0\t"
            "   .\t   .\n"
            "1004\t 3030.0\t 2000.0\t  900.0\t 3100.0\t 2070.0\t  950.0\t"
            "   .\t   .\n"
            "1005\t 3040.0\t 2000.0\t  900.0\t 3100.0\t 2060.0\t  950.0\t"
            "   .\t   .\n");
}

// Whole files with events, messages and block lines around the samples.
TEST_F(SampleConversion, WholeFile) {
  std::string got = convert("gaze", "");
  const std::string block1 =
      "MSG\t900 TRIALID 1\n"
      "START\t1001 \tLEFT\tRIGHT\tSAMPLES\tEVENTS\n"
      "PRESCALER\t1\n"
      "VPRESCALER\t1\n"
      "PUPIL\tAREA\n"
      "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
      "SAMPLES\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
      "1001\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\t.....\n"
      "1002\t  100.5\t  200.0\t  900.0\t  111.0\t  209.5\t  950.0\t.....\n"
      "1003\t  101.0\t  200.0\t  900.0\t  112.0\t  209.0\t  950.0\tI....\n"
      "1004\t  101.5\t  200.0\t  900.0\t  113.0\t  208.5\t  950.0\t.CR..\n"
      "1005\t   .\t   .\t   10.0\t  114.0\t  208.0\t  950.0\t.....\n"
      "1006\t   .\t   .\t    0.0\t  115.0\t  207.5\t  950.0\t.....\n"
      "END\t1007 \tSAMPLES\tEVENTS\tRES\t  25.00\t  20.00\n"
      "MSG\t1500 TRIAL_END\n";
  const std::string block2 =
      "START\t2001 \tLEFT\tSAMPLES\tEVENTS\n"
      "PRESCALER\t1\n"
      "VPRESCALER\t1\n"
      "PUPIL\tAREA\n"
      "EVENTS\tGAZE\tLEFT\tRATE\t2000.00\tTRACKING\tCR\tFILTER\t2\n"
      "SAMPLES\tGAZE\tLEFT\tRATE\t2000.00\tTRACKING\tCR\tFILTER\t2\n"
      "2001\t  300.0\t  400.0\t  800.0\t...\n"
      "2001\t  300.5\t  400.0\t  800.0\t...\n"
      "2002\t  301.0\t  400.0\t  800.0\t...\n"
      "END\t2003 \tSAMPLES\tEVENTS\tRES\t  25.00\t  20.00\n";
  const std::string header_end = "** ARGUMENTS USED: -q -y \n**\n\n";
  ASSERT_NE(got.find(header_end), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.find(header_end) + header_end.size()),
            block1 + block2);

  // "-e": events only.  The reader then leaves the samples out of its
  // index, block starts of samples included, so the blocks show events
  // only.
  got = convert("gaze", "-e");
  const std::string events_header_end = "** ARGUMENTS USED: -q -y -e \n**\n\n";
  ASSERT_NE(got.find(events_header_end), std::string::npos) << got;
  EXPECT_EQ(
      got.substr(got.find(events_header_end) + events_header_end.size()),
      "MSG\t900 TRIALID 1\n"
      "START\t1001 \tLEFT\tRIGHT\tEVENTS\n"
      "PRESCALER\t1\n"
      "VPRESCALER\t1\n"
      "PUPIL\tAREA\n"
      "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
      "END\t1007 \tEVENTS\tRES\t   .\t   .\n"
      "MSG\t1500 TRIAL_END\n"
      "START\t2001 \tLEFT\tEVENTS\n"
      "PRESCALER\t1\n"
      "VPRESCALER\t1\n"
      "PUPIL\tAREA\n"
      "EVENTS\tGAZE\tLEFT\tRATE\t2000.00\tTRACKING\tCR\tFILTER\t2\n"
      "END\t2003 \tEVENTS\tRES\t   .\t   .\n");
}

// A block that starts before its first sample gets placeholder samples
// from the reader: lines with the eyes of the block and nothing known.
TEST_F(SampleConversion, PlaceholderSamplesAtABlockStart) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1000;
  w.start_block(b);
  FSAMPLE s = qvrw::blank_sample(1002, qvrw::kDefaultSampleContent);
  s.gx[0] = s.gx[1] = 100;
  s.gy[0] = s.gy[1] = 200;
  s.pa[0] = s.pa[1] = 900;
  s.rx = s.ry = 25;
  s.errors = 0;
  w.sample(s);
  w.end_block(1003);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "late.qvr"));
  EXPECT_EQ(
      convert("late", "-s"),
      "1000\t   .\t   .\t    0.0\t   .\t   .\t    0.0\n"
      "1001\t   .\t   .\t    0.0\t   .\t   .\t    0.0\n"
      "1002\t  100.0\t  200.0\t  900.0\t  100.0\t  200.0\t  900.0\t.....\n");
}

// Two blocks that meet at 1006: the first block's end and the second's start
// share the time of the second block's first sample.  The ordering rules
// leave these three items without one order (a sample goes before a block
// end, a block end before a block start, nothing before a block start), so
// the stable sort's result decides which block that sample falls in, and so
// its velocity.
TEST_F(SampleConversion, BlocksMeetingAtASample) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.eye = 1;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                     qvrw::kSampleGazeRes | qvrw::kSamplePupilSize;
  for (int block = 0; block < 2; ++block) {
    b.time = 1001 + 5 * block;
    w.start_block(b);
    for (int k = 0; k < 5; ++k) {
      FSAMPLE s = qvrw::blank_sample(b.time + k, b.sample_content);
      s.gx[0] = (block == 0 ? 500.0f : 100.0f) + 2.0f * static_cast<float>(k);
      s.gy[0] = 200.0f;
      s.pa[0] = 900;
      s.rx = s.ry = 25;
      w.sample(s);
    }
    w.end_block(b.time + 5);
  }
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "meet.qvr"));
  // The stable sort keeps the scan's order for them: the block end, the
  // block start, then the sample.  The sample opens the second block, with
  // the velocity of its own block's next sample (2 pixels per ms at 25 pixels
  // per degree), not one across the jump from 508 to 100.
  const std::string got = convert("meet", "-vel");
  const std::string block_head =
      "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
      "EVENTS\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
      "SAMPLES\tGAZE\tLEFT\tVEL\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n";
  ASSERT_NE(got.find("START"), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.find("START")),
            "START\t1001 \tLEFT\tSAMPLES\tEVENTS\n" + block_head +
                "1001\t  500.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1002\t  502.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1003\t  504.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1004\t  506.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1005\t  508.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "END\t1006 \tSAMPLES\tEVENTS\tRES\t  25.00\t  25.00\n"
                "START\t1006 \tLEFT\tSAMPLES\tEVENTS\n" +
                block_head +
                "1006\t  100.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1007\t  102.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1008\t  104.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1009\t  106.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "1010\t  108.0\t  200.0\t  900.0\t   80.0\t    0.0\n"
                "END\t1011 \tSAMPLES\tEVENTS\tRES\t  25.00\t  25.00\n");
}

// A block whose samples start and events start both carry the time 0 (and
// whose two ends share one time) is one block: one START and one END line,
// and no warning about trials that do not start or end properly.
TEST_F(SampleConversion, BlockAtTimeZero) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 0;
  b.eye = 1;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                     qvrw::kSampleGazeRes | qvrw::kSamplePupilSize;
  w.start_block(b);
  for (std::uint32_t t = 0; t < 3; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, b.sample_content);
    s.gx[0] = 100.0f;
    s.gy[0] = 200.0f;
    s.pa[0] = 900;
    s.rx = s.ry = 25;
    w.sample(s);
  }
  w.end_block(3);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "zero.qvr"));
  for (const char* args :
       {"", "-e", "-ns", "-ftime", "-vel -res", "-sh -nflags", "-z"}) {
    SCOPED_TRACE(args);
    dir_.run_with(std::string("-y ") + args + " zero.qvr");
    const std::string& console = dir_.console();
    EXPECT_NE(console.find("1 blocks."), std::string::npos) << console;
    EXPECT_EQ(console.find("There are trials"), std::string::npos) << console;
    const std::string asc = dir_.read("zero.asc");
    auto count = [&asc](const std::string& what) {
      size_t n = 0;
      for (size_t at = asc.find(what); at != std::string::npos;
           at = asc.find(what, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count("\nSTART\t"), 1u) << asc;
    EXPECT_EQ(count("\nEND\t"), 1u) << asc;
  }
}

// A Vorsan Q recording: head pose, head-in-space and eye-in-head angles,
// resolutions and pupil ellipses from the extension blocks, and the
// calibration-warning flag.
TEST_F(SampleConversion, VorsanQHeadPose) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::VorsanQ);
  w.tracker_preamble(qvrw::TrackerModel::Q, 4);
  qvrw::BlockSettings b;
  b.time = 5000;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleRight |
                     qvrw::kSampleGazeXY | qvrw::kSampleGazeRes |
                     qvrw::kSamplePupilSize | qvrw::kSampleStatus |
                     qvrw::kSampleHead;
  w.start_block(b);
  FSAMPLE s = qvrw::blank_sample(5000, b.sample_content);
  s.gx[0] = 100;
  s.gy[0] = 200;
  s.gx[1] = 110;
  s.gy[1] = 210;
  s.pa[0] = 900;
  s.pa[1] = 950;
  s.rx = 25;
  s.ry = 20;
  s.errors = 0x0002;                             // calibration warning
  const float rotation[] = {1.5f, -2.0f, 0.5f};  // whole 1/182 degrees
  const float position[] = {10.5f, 20.5f, 600.0f};
  for (int i = 0; i < 3; ++i) {
    s.headRotation[i] = rotation[i];
    s.headPosition[i] = position[i];
  }
  s.headMarkerFlags = 0x5;
  qvrw::encode_head_data(s);
  s.headInSpaceX = 3.5f;
  s.headInSpaceY = -1.5f;  // head words hold tenths
  const float eih_x[] = {1.0f, 2.0f, 1.5f};
  const float eih_y[] = {-1.0f, -2.0f, -1.5f};
  for (int i = 0; i < 3; ++i) {
    s.eyeInHeadX[i] = eih_x[i];
    s.eyeInHeadY[i] = eih_y[i];
  }
  s.hrgx = 30;
  s.hrgy = 31;
  s.ergx = 32;
  s.ergy = 33;
  for (int e = 0; e < 2; ++e) {
    s.ex[e] = 10.0f + static_cast<float>(e);
    s.ey[e] = 20.0f + static_cast<float>(e);
    s.emajor[e] = 5.0f + static_cast<float>(e);
    s.eminor[e] = 4.0f - static_cast<float>(e);
    s.eangle[e] = e == 0 ? 0.5f : 0.25f;
  }
  qvrw::SampleExtras extras;
  extras.ext.push_back({});  // head words
  qvrw::ExtBlock ellipse;
  ellipse.form = qvrw::ExtBlock::Form::Ellipse;
  extras.ext.push_back(ellipse);
  w.sample(s, extras);
  w.end_block(5001);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "q.qvr"));

  const std::string pose =
      "\t  1.500\t -2.000\t  0.500\t 10.500\t 20.500\t600.000\t.X.X"
      "\t  3.500\t -1.500\t  1.000\t  2.000\t  1.500\t -1.000\t -2.000\t "
      "-1.500";
  const std::string line =
      "5000\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\t.W....";
  EXPECT_EQ(convert("q", "-s"), line + pose + "\n");

  std::string got = convert("q", "-s -eh -hr -pe");
  EXPECT_EQ(
      got,
      "** COLUMNS\n** "
      "time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\tCR-flags\t"
      "head-rotation-x\thead-rotation-y\thead-rotation-z\thead-position-x\t"
      "head-position-y\thead-position-z\thead-marker-flags\thead-in-space-x\t"
      "head-in-space-y\teye-in-head-left-x\teye-in-head-right-x\teye-in-head-"
      "cyclopean-x\t"
      "eye-in-head-left-y\teye-in-head-right-y\teye-in-head-cyclopean-y\t"
      "head-in-space-resolution-x\thead-in-space-resolution-y\t"
      "eye-in-head-resolution-x\teye-in-head-resolution-y\t"
      "pupil-ellipse-left-x\tpupil-ellipse-left-y\tpupil-ellipse-major-left-"
      "axis\t"
      "pupil-ellipse-minor-left-axis\tpupil-ellipse-left-angle\t"
      "pupil-ellipse-right-x\tpupil-ellipse-right-y\tpupil-ellipse-major-right-"
      "axis\t"
      "pupil-ellipse-minor-right-axis\tpupil-ellipse-angle-right\t\n"
      "** "
      "CR_FLAGS:\tinterpolated\tcalibration-warning\tleft-missing\tleft-"
      "recovery\t"
      "right-missing\tright-recovery\n"
      "\n** HEAD_MARKER_FLAGS:\tHEAD_MARKER_IMU_ONLY\tHEAD_MARKER_AGE3\t"
      "HEAD_MARKER_MISSING\tHEAD_MARKER_WARNING\t\n" +
          line + pose +
          "\t 30.000\t 31.000\t 32.000\t 33.000"
          "\t 10.000\t 20.000\t  5.000\t  4.000\t  0.500"
          "\t 11.000\t 21.000\t  6.000\t  3.000\t  0.250\n");

  // "-nht -ned": only the head marker flags stay.
  EXPECT_EQ(convert("q", "-s -nht -ned"), line + "\t.X.X\n");
}

// A Vorsan LT recording with target data: the block's head data bit makes
// the target columns and their flags appear.
TEST_F(SampleConversion, VorsanLTTarget) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::LT, 4);
  qvrw::BlockSettings b;
  b.time = 7000;
  b.sample_content = qvrw::kDefaultSampleContent | qvrw::kSampleHead;
  w.start_block(b);
  const INT16 words[2][7] = {{100, -50, 6053, 0x4001, 0, 0, 0x9},
                             {-32768, 75, -32768, 0, 0, 0, 0}};
  for (int k = 0; k < 2; ++k) {
    FSAMPLE s = qvrw::blank_sample(7000 + k, b.sample_content);
    s.gx[0] = s.gx[1] = 100;
    s.gy[0] = s.gy[1] = 200;
    s.pa[0] = s.pa[1] = 900;
    s.rx = s.ry = 25;
    s.errors = 0;
    s.input = 0;
    s.htype = 183;  // binocular target data: seven words
    for (int i = 0; i < 7; ++i) s.hdata[i] = words[k][i];
    w.sample(s);
  }
  w.end_block(7002);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "lt.qvr"));

  const std::string eyes =
      "\t  100.0\t  200.0\t  900.0\t  100.0\t  200.0\t  900.0\t.....";
  EXPECT_EQ(convert("lt", "-s"),
            "7000" + eyes + " \t  100.0\t  -50.0\t  605.3 M...........RT..R\n" +
                "7001" + eyes + " \t   .\t   75.0\t   . .................\n");
  EXPECT_EQ(convert("lt", "-s -nflags"),
            "7000\t  100.0\t  200.0\t  900.0\t  100.0\t  200.0\t  900.0 \t  "
            "100.0\t  -50.0\t  605.3\n"
            "7001\t  100.0\t  200.0\t  900.0\t  100.0\t  200.0\t  900.0 \t   "
            ".\t   75.0\t   .\n");
  EXPECT_EQ(convert("lt", "-s -ntarget"),
            "7000" + eyes + "\n7001" + eyes + "\n");

  std::string got = convert("lt", "-s -eh");
  EXPECT_EQ(
      got.substr(0, got.find("7000\t")),
      "** COLUMNS\n** "
      "time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\tCR-flags\t"
      "target-x\ttarget-y\ttarget-dist\ttarget-flags\t\n"
      "** CR_FLAGS:\tinterpolated\tleft-missing\tleft-recovery\tright-missing\t"
      "right-recovery\n"
      "\n** TARGET_FLAGS:\ttarget\tmissing\textreme-angle\ttarget-near-eye\t"
      "too-close, "
      "too-far\ttarget-top-edge\tbottom-edge\tleft-edge\tright-edge\t"
      "left-eye-top\tleft-eye-bottom\tleft-eye-left\tleft-eye-right\t"
      "right-eye-top\tright-eye-bottom\tright-eye-left\tright-eye-right\n"
      "\n");
}

// "-hpos" on a recording with head marker words: eight marker columns.
TEST_F(SampleConversion, HeadMarkers) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 3000;
  b.eye = 1;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                     qvrw::kSamplePupilSize | qvrw::kSampleHead;
  w.start_block(b);
  FSAMPLE s = qvrw::blank_sample(3000, b.sample_content);
  s.gx[0] = 100;
  s.gy[0] = 200;
  s.pa[0] = 900;
  s.htype = 8;
  for (int i = 0; i < 8; ++i) s.hdata[i] = static_cast<INT16>(1000 * i - 3000);
  w.sample(s);
  s.time = 3001;
  s.htype = 4;  // fewer than eight words: the markers are missing
  w.sample(s);
  w.end_block(3002);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "markers.qvr"));

  EXPECT_EQ(convert("markers", "-s -hpos -eh"),
            "** COLUMNS\n** "
            "time\tleft-x\tleft-y\tleft-p\tmarker_1\tmarker_2\tmarker_3\t"
            "marker_4\tmarker_5\tmarker_6\tmarker_7\tmarker_8\t\n"
            "3000\t  100.0\t  200.0\t  900.0\t  -3000\t  -2000\t  -1000\t      "
            "0\t   1000"
            "\t   2000\t   3000\t   4000\n"
            "3001\t  100.0\t  200.0\t  900.0\t   .\t   .\t   .\t   .\t   .\t   "
            ".\t   .\t   .\n");
  EXPECT_EQ(
      convert("markers", "-s"),
      "3000\t  100.0\t  200.0\t  900.0\n3001\t  100.0\t  200.0\t  900.0\n");
}

// "-eh" writes the column header once, from the first sample of the file.
TEST_F(SampleConversion, ColumnHeader) {
  std::string got = convert("gaze", "-s -eh -vel");
  EXPECT_EQ(
      got.substr(0, got.find("1001\t")),
      "** COLUMNS\n** time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\t"
      "left-xvel\tleft-yvel\tright-xvel\tright-yvel\tCR-flags\t\n"
      "** CR_FLAGS:\tinterpolated\tleft-missing\tleft-recovery\tright-missing\t"
      "right-recovery\n\n");
  EXPECT_EQ(got.find("** COLUMNS", 10), std::string::npos);
}

}  // namespace

}  // namespace qvr2asc
