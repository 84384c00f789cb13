// The 3D gaze columns of whole conversions by the real qvr2asc program, of
// a head-tracking recording with its "!GEOM" geometry made by the project's
// writer.  The expected numbers are worked out by hand below.
#include <gtest/gtest.h>

#include <string>

#include "conversion_dir.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace {

// The geometry: eye centres 600 in front of the eye camera, 600 apart; the
// tracker's reference frame is the eye camera's moved by (1, 2, 3); the
// cyclopean direction (0, 3, 4) / 5.  Two messages that are cut short or
// garbled change nothing, and an incomplete screen does not complete the
// geometry.
const char* const kGeomMessages[] = {
    "!GEOM pose_output_ref_type 1",
    "!GEOM hm_eyecam_to_ref:  1 0 0 1  0 1 0 2  0 0 1 3",
    "!GEOM eyecam_to_ecenter 0:  -300 0 600",
    "!GEOM eyecam_to_ecenter 1:  300 0 600",
    "!GEOM fixedEyeUVec 2:  0 3 4",
    "!GEOM screen_pixel r 1919 l 0 t 0 b 1079",
    "!GEOM screen_phys r 260 l -260 t 160 b -160",
    "!GEOM eyecam_to_ecenter 0:  -50 0",
    "!GEOM eyecam_to_ecenter 1:  50 nan 600",
    "!GEOM screen_phys r 260 l -260 t 160",
};

constexpr std::uint16_t kContent = qvrw::kSampleLeft | qvrw::kSampleRight |
                                   qvrw::kSampleGazeXY | qvrw::kSampleHrefXY |
                                   qvrw::kSamplePupilSize | qvrw::kSampleHead;

// A sample with the head turned 90 degrees about y and moved to
// (10, 20, 30), and the head-referenced gaze (hx, hy) of each eye.  The
// pose reaches the reader only with the head words' extension block;
// written without it, the sample has no head pose.
FSAMPLE q_sample(std::uint32_t time, float lhx, float lhy, float rhx,
                 float rhy) {
  FSAMPLE s = qvrw::blank_sample(time, kContent);
  s.gx[0] = 100;
  s.gy[0] = 200;
  s.gx[1] = 110;
  s.gy[1] = 210;
  s.pa[0] = 900;
  s.pa[1] = 950;
  s.hx[0] = lhx;
  s.hy[0] = lhy;
  s.hx[1] = rhx;
  s.hy[1] = rhy;
  const float rotation[] = {0, 90, 0};
  const float position[] = {10, 20, 30};
  for (int i = 0; i < 3; ++i) {
    s.headRotation[i] = rotation[i];
    s.headPosition[i] = position[i];
  }
  s.headMarkerFlags = 0;
  qvrw::encode_head_data(s);
  return s;
}

// (11250, 0, 15000) is a 3-4-5 triangle: the left eye looks along
// (0.6, 0, 0.8), the right one along (-0.6, 0, 0.8); they meet 500 ahead.
//   4999  placeholder the reader makes before the first sample: no gaze
//   5000  both eyes
//   5001  left HREF missing
//   5002  the right eye looks up along (0, 0.6, 0.8): too far apart
//         vertically for a 3D gaze point
//   5003  as 5000, without a head pose
void write_head_recording(qvrw::QvrWriter& w) {
  w.first_line(qvrw::FileKind::VorsanQ);
  w.tracker_preamble(qvrw::TrackerModel::Q, 4);
  std::uint32_t t = 4000;
  for (const char* text : kGeomMessages) w.message(t++, text);
  qvrw::BlockSettings b;
  b.time = 4999;
  b.sample_content = kContent;
  w.start_block(b);
  qvrw::SampleExtras head;
  head.ext.push_back({});  // head words: the pose
  w.sample(q_sample(5000, 11250, 0, -11250, 0), head);
  w.sample(q_sample(5001, MISSING_VALUE, 0, -11250, 0), head);
  w.sample(q_sample(5002, 11250, 0, 0, 11250), head);
  w.sample(q_sample(5003, 11250, 0, -11250, 0));
  w.end_block(5004);
  w.end_tag();
}

class Gaze3dConversion : public testing::Test {
 protected:
  void SetUp() override {
    qvrw::QvrWriter w;
    write_head_recording(w);
    ASSERT_TRUE(dir_.write(w, "head.qvr"));
  }

  // Converts head.qvr with `args` and returns the .asc text without its
  // first line (which carries the date of the conversion).
  std::string convert(const std::string& args) {
    dir_.run(args + " head.qvr");
    return dir_.asc_after_date("head.asc");
  }

  ConversionDir dir_{"gaze3d"};
};

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

const std::string kMiss = "\t   .";
const std::string kEyes =
    "\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0";
const std::string kNoEyes = "\t   .\t   .\t    0.0\t   .\t   .\t    0.0";
const std::string kPose =
    "\t  0.000\t 90.000\t  0.000\t 10.000\t 20.000\t 30.000";
const std::string kMarkers = "\t....";
const std::string kNo3d = repeat(kMiss, 15);

// In the screen's frame a point x of the eye camera is R (x + (1, 2, 3)) +
// (10, 20, 30) with R the turn about y, (x, y, z) -> (z, y, -x): the eyes
// (-+300, 0, 600) are at (613, 22, 329) and (613, 22, -271), the directions
// (+-0.6, 0, 0.8) turn to (0.8, 0, -+0.6) and (0, 0.6, 0.8) to (0.8, 0.6, 0).
// The rays meet 500 from the eyes' midpoint (613, 22, 29) along the
// cyclopean direction (1, 0, 0).
const std::string kScreenEyes =
    "\t  613.0\t   22.0\t  329.0\t  613.0\t   22.0\t "
    "-271.0\t0.8000000000\t0.0000000000"
    "\t-0.6000000000";
const std::string kScreen5000 =
    kScreenEyes +
    "\t0.8000000000\t0.0000000000\t0.6000000000\t 1113.0\t   22.0\t   29.0";
const std::string kScreen5002 = kScreenEyes +
                                "\t0.8000000000\t0.6000000000\t0.0000000000" +
                                repeat(kMiss, 3);

// In the mid-eye frame (origin (0, 0, 600) of the eye camera, turned about
// x so that (0, 0.6, 0.8) becomes (0, 0, 1)) the eyes are at (-+300, 0, 0),
// the directions (+-0.6, 0, 0.8) turn to (+-0.6, -0.48, 0.64) and
// (0, 0.6, 0.8) to (0, 0, 1).  The cyclopean direction (0, -0.6, 0.8)
// times 500 is the 3D gaze point.
const std::string kMidEyeEyes =
    "\t -300.0\t    0.0\t    0.0\t  300.0\t    0.0\t    "
    "0.0\t0.6000000000\t-0.4800000000"
    "\t0.6400000000";
const std::string kMidEye5000 =
    kMidEyeEyes +
    "\t-0.6000000000\t-0.4800000000\t0.6400000000\t    0.0\t -300.0\t  400.0";
const std::string kMidEye5002 = kMidEyeEyes +
                                "\t0.0000000000\t0.0000000000\t1.0000000000" +
                                repeat(kMiss, 3);

TEST_F(Gaze3dConversion, SampleLinesInBothFrames) {
  struct Case {
    const char* args;
    std::string expected;
  };
  // The geometry line comes first, from the messages before the block.
  const std::string geometry = "new vsq_report_geom_config 1 \n";
  const Case cases[] = {
      {"-s -ned -g3DScr",
       geometry + "4999" + kNoEyes + kNo3d + "\n" +                  //
           "5000" + kEyes + kPose + kMarkers + kScreen5000 + "\n" +  //
           "5001" + kEyes + kPose + kMarkers + kNo3d + "\n" +        //
           "5002" + kEyes + kPose + kMarkers + kScreen5002 + "\n" +  //
           "5003" + kEyes + kNo3d + "\n"},
      {"-s -ned -g3DEye",
       geometry + "4999" + kNoEyes + kNo3d + "\n" +                  //
           "5000" + kEyes + kPose + kMarkers + kMidEye5000 + "\n" +  //
           "5001" + kEyes + kPose + kMarkers + kNo3d + "\n" +        //
           "5002" + kEyes + kPose + kMarkers + kMidEye5002 + "\n" +  //
           "5003" + kEyes + kMidEye5000 + "\n"},
      // Both asked for: the screen's frame.
      {"-s -ned -g3DEye -g3DScr",
       geometry + "4999" + kNoEyes + kNo3d + "\n" +                  //
           "5000" + kEyes + kPose + kMarkers + kScreen5000 + "\n" +  //
           "5001" + kEyes + kPose + kMarkers + kNo3d + "\n" +        //
           "5002" + kEyes + kPose + kMarkers + kScreen5002 + "\n" +  //
           "5003" + kEyes + kNo3d + "\n"},
      // The head pose columns left out still give the 3D gaze.
      {"-s -ned -nht -g3DScr",
       geometry + "4999" + kNoEyes + kNo3d + "\n" +          //
           "5000" + kEyes + kMarkers + kScreen5000 + "\n" +  //
           "5001" + kEyes + kMarkers + kNo3d + "\n" +        //
           "5002" + kEyes + kMarkers + kScreen5002 + "\n" +  //
           "5003" + kEyes + kNo3d + "\n"},
      // Full marker flags and head resolutions come before the 3D gaze.
      {"-s -hr -sfhmf -g3DScr",
       geometry + "4999" + kNoEyes + kNo3d + "\n" +  //
           "5000" + kEyes + kPose + kMarkers + "\t" + std::string(32, '0') +
           repeat(kMiss, 16) + kScreen5000 + "\n" +  //
           "5001" + kEyes + kPose + kMarkers + "\t" + std::string(32, '0') +
           repeat(kMiss, 16) + kNo3d + "\n" +  //
           "5002" + kEyes + kPose + kMarkers + "\t" + std::string(32, '0') +
           repeat(kMiss, 16) + kScreen5002 + "\n" +  //
           "5003" + kEyes + kNo3d + "\n"},
      // Without a 3D option: no 3D columns.
      {"-s -ned",
       "4999" + kNoEyes + "\n" +                       //
           "5000" + kEyes + kPose + kMarkers + "\n" +  //
           "5001" + kEyes + kPose + kMarkers + "\n" +  //
           "5002" + kEyes + kPose + kMarkers + "\n" +  //
           "5003" + kEyes + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(convert(c.args), c.expected);
  }
}

// The geometry line goes into the .asc file where the screen completes the
// geometry, before that message's own line; "-geom" shows the messages.
TEST_F(Gaze3dConversion, GeometryMessagesAndHeader) {
  std::string got = convert("-g3DEye -geom -eh -ned");
  std::string messages;
  std::uint32_t t = 4000;
  for (const char* text : kGeomMessages) {
    if (t == 4006) messages += "new vsq_report_geom_config 1 \n";
    messages += "MSG\t" + std::to_string(t++) + " " + text + "\n";
  }
  std::string::size_type from = got.find("MSG\t4000");
  ASSERT_NE(from, std::string::npos) << got;
  EXPECT_EQ(got.substr(from, messages.size()), messages);

  // The 3D gaze columns have no names of their own.
  const std::string header =
      "** COLUMNS\n** time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\t"
      "head-rotation-x\thead-rotation-y\thead-rotation-z\thead-position-x\t"
      "head-position-y\thead-position-z\thead-marker-flags\t"
      "\n** HEAD_MARKER_FLAGS:\tHEAD_MARKER_IMU_ONLY\tHEAD_MARKER_AGE3\t"
      "HEAD_MARKER_MISSING\tHEAD_MARKER_WARNING\t\n";
  EXPECT_NE(got.find(header + "4999" + kNoEyes + kNo3d + "\n"),
            std::string::npos)
      << got;

  // Without a 3D option the geometry is not read.
  got = convert("-geom");
  EXPECT_EQ(got.find("vsq_report_geom_config"), std::string::npos);
}

// A recording without a complete geometry gives missing 3D columns.
TEST_F(Gaze3dConversion, NoGeometryNoGaze) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::VorsanQ);
  w.tracker_preamble(qvrw::TrackerModel::Q, 4);
  w.message(4000, "!GEOM screen_pixel r 1919 l 0 t 0 b 1079");
  qvrw::BlockSettings b;
  b.time = 5000;
  b.sample_content = kContent;
  w.start_block(b);
  qvrw::SampleExtras head;
  head.ext.push_back({});
  w.sample(q_sample(5000, 11250, 0, -11250, 0), head);
  w.end_block(5001);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "head.qvr"));
  EXPECT_EQ(convert("-s -ned -g3DScr"),
            "5000" + kEyes + kPose + kMarkers + kNo3d + "\n");
}

}  // namespace

}  // namespace qvr2asc
