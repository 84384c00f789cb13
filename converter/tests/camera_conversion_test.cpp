// Whole conversions by the real qvr2asc program of recordings that carry
// the camera's raw values (packed and camera-window forms), of binocular
// gaze with HREF under a physical set-up, and of scene-camera recordings
// with display coordinate messages.  Recordings come from the project's
// writer; expected values were worked out from the camera values written.
#include <gtest/gtest.h>

#include <string>

#include "conversion_dir.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace {

constexpr std::uint16_t kPacked = qvrw::kSampleLeft | qvrw::kSampleRight |
                                  qvrw::kSamplePupilXY | qvrw::kSampleHrefXY |
                                  qvrw::kSampleGazeXY | qvrw::kSampleGazeRes |
                                  qvrw::kSamplePupilSize;

qvrw::CameraEye eye(double px, double py, int pa, double cx, double cy, int ca,
                    int pw = 0, int ph = 0) {
  qvrw::CameraEye c;
  c.pupil_x = px, c.pupil_y = py, c.pupil_area = pa;
  c.cr_x = cx, c.cr_y = cy, c.cr_area = ca;
  c.pupil_width = pw, c.pupil_height = ph;
  return c;
}

const qvrw::CameraEye kLeft =
    eye(312.25, 240.5, 1800, 330.75, 251.125, 40, 52, 47);
const qvrw::CameraEye kRight =
    eye(612.25, 18.5, 2600, 700.0, 90.25, 61, 30, 28);

// A binocular block whose first sample carries packed camera values (so
// the block is written in the raw layout), one without a left pupil, then
// a normal sample; a second block with a second corneal reflection per eye.
void write_packed_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1001;
  b.sample_content = kPacked;
  w.start_block(b);
  FSAMPLE s = qvrw::blank_sample(1001, kPacked);
  qvrw::pack_camera_eye(s, 0, kLeft, w.gaze_prescale());
  qvrw::pack_camera_eye(s, 1, kRight, w.gaze_prescale());
  w.sample(s);
  s.time = 1002;
  qvrw::CameraEye no_pupil = kLeft;
  no_pupil.pupil_area = 0;
  qvrw::pack_camera_eye(s, 0, no_pupil, w.gaze_prescale());
  w.sample(s);
  FSAMPLE normal = qvrw::blank_sample(1003, kPacked);
  normal.gx[0] = 100, normal.gy[0] = 200, normal.pa[0] = 900;
  normal.gx[1] = 110, normal.gy[1] = 210, normal.pa[1] = 950;
  w.sample(normal);
  w.end_block(1004);

  b.time = 2001;
  b.sample_content = kPacked | qvrw::kSampleHead;
  w.start_block(b);
  FSAMPLE cr2 = qvrw::blank_sample(2001, b.sample_content);
  qvrw::pack_camera_eye(cr2, 0, kLeft, w.gaze_prescale());
  qvrw::pack_camera_eye(cr2, 1, kRight, w.gaze_prescale());
  qvrw::put_second_cr(cr2, 0, 200, 401.25, 300.75, 22);
  qvrw::put_second_cr(cr2, 1, 200, 88.5, 99.0, 17);
  w.sample(cr2);
  w.end_block(2002);
  w.end_tag();
}

// A left-eye block whose samples keep the camera values in the window form
// (positive pupil sizes): written as normal lines.
void write_window_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1001;
  b.eye = 1;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                     qvrw::kSamplePupilSize | qvrw::kSampleInputs |
                     qvrw::kSampleHead;
  w.start_block(b);
  qvrw::CameraEye c = eye(101.5, 96.2, 2100, 90.8, 110.4, 35, 60, 200);
  c.cr_width = 9, c.cr_height = 7;
  for (int k = 0; k < 2; ++k) {
    FSAMPLE s = qvrw::blank_sample(1001 + k, b.sample_content);
    s.gx[0] = 100, s.gy[0] = 200;
    qvrw::put_camera_window(s, 0, c, 176, 190, 3, 1);
    if (k == 1) s.hdata[4] = 0;  // the pupil lost
    w.sample(s);
  }
  w.end_block(1003);
  w.end_tag();
}

// Both eyes gaze at the centre of a 1024 x 768 display; HREF as the
// screen's geometry puts it, then off to one side, then so far off that
// no estimate is possible, then as at first.
void write_setup_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1001;
  b.sample_content = qvrw::kSampleLeft | qvrw::kSampleRight |
                     qvrw::kSampleHrefXY | qvrw::kSampleGazeXY |
                     qvrw::kSamplePupilSize;
  w.start_block(b);
  const float hrefs[][2] = {{0, 0}, {-300, 0}, {0, 6000}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    FSAMPLE s = qvrw::blank_sample(1001 + k, b.sample_content);
    for (int e = 0; e < 2; ++e) {
      s.gx[e] = 511.5f, s.gy[e] = 383.5f;
      s.hx[e] = hrefs[k][0], s.hy[e] = hrefs[k][1];
      s.pa[e] = 900;
    }
    w.sample(s);
  }
  w.end_block(1005);
  w.end_tag();
}

FEVENT fixation_end(std::uint32_t st, std::uint32_t en) {
  FEVENT ev = qvrw::blank_event(ITEM_FIXATION_END, 0, st, en);
  ev.gavx = 511.5f;
  ev.gavy = 383.5f;
  ev.ava = 1000;
  return ev;
}

FSAMPLE scene_sample(std::uint32_t t, float x, float y) {
  FSAMPLE s =
      qvrw::blank_sample(t, qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                                qvrw::kSampleGazeRes | qvrw::kSamplePupilSize);
  s.gx[0] = x, s.gy[0] = y, s.pa[0] = 900;
  s.rx = 25, s.ry = 20;
  return s;
}

// A left-eye scene-camera block: the display and the tracker area are
// given before it (the area behind a viewer-command prefix); inside it a
// display message with three numbers, one with no width, and a complete
// one behind a prefix.
void write_scene_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  w.message(900, "DISPLAY_COORDS 0 0 1023 767");
  w.message(901, "!V DISPLAY_AREA_COORDS 100 50 900 650");
  qvrw::BlockSettings b;
  b.time = 1001;
  b.sample_rate = 500;
  b.eye = 1;
  b.sample_content = scene_sample(0, 0, 0).flags;
  w.start_block(b);
  w.sample(scene_sample(1001, 0, 0));
  w.sample(scene_sample(1003, 1023, 767));
  w.event(fixation_end(1001, 1003));
  w.message(1004, "DISPLAY_COORDS 0 0 1023");
  w.sample(scene_sample(1005, 0, 0));
  w.message(1006, "DISPLAY_COORDS 5 5 5 700");
  w.sample(scene_sample(1007, 0, 0));
  w.message(1008, "scene DISPLAY_COORDS 0 0 1023 767");
  w.sample(scene_sample(1009, 0, 0));
  w.end_block(1010);
  w.end_tag();
}

// A scene-camera block without display messages of its own.
void write_plain_scene_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1001;
  b.eye = 1;
  b.sample_content = scene_sample(0, 0, 0).flags;
  w.start_block(b);
  w.sample(scene_sample(1001, 0, 0));
  w.end_block(1002);
  w.end_tag();
}

class CameraConversion : public testing::Test {
 protected:
  void SetUp() override {
    write("packed", write_packed_recording);
    write("again", write_packed_recording);
    write("window", write_window_recording);
    write("setup", write_setup_recording);
    write("scene", write_scene_recording);
    write("plain", write_plain_scene_recording);
  }

  void write(const std::string& name, void (*recording)(qvrw::QvrWriter&)) {
    qvrw::QvrWriter w;
    recording(w);
    ASSERT_TRUE(dir_.write(w, name + ".qvr"));
  }

  // Runs the converter with `args` (options and names as on a command line).
  void run(const std::string& args) { dir_.run(args); }

  // The .asc text of `name` without the first line (the date of the
  // conversion).
  std::string asc(const std::string& name) {
    return dir_.asc_after_date(name + ".asc");
  }

  std::string convert(const std::string& name, const std::string& args) {
    run(args + " " + name + ".qvr");
    return asc(name);
  }

  ConversionDir dir_{"camera"};
};

const char kLeftRaw[] =
    "\t312.250\t240.500\t 1800.0\t330.750\t251.125\t   40.0\t-18.500\t-10.625";
const char kRightRaw[] =
    "\t612.250\t 18.500\t 2600.0\t700.000\t 90.250\t   61.0\t-87.750\t-71.750";

TEST_F(CameraConversion, RawLayoutWithItsLabelsOncePerRun) {
  const std::string labels =
      "LABELS:LPUP.X\tLPUP.Y\tLPUP.A\tLCR.X\tLCR.Y\tLCR.A\tLPCR.X\tLPCR.Y"
      "\tRPUP.X\tRPUP.Y\tRPUP.A\tRCR.X\tRCR.Y\tRCR.A\tRPCR.X\tRPCR.Y\n";
  const std::string lines =
      std::string("1001") + kLeftRaw + kRightRaw + "\n" +
      "1002\t   .\t   .\t    0.0\t330.750\t251.125\t   40.0\t   .\t   ." +
      kRightRaw + "\n" +
      // A normal sample after raw ones keeps the normal layout.
      "1003\t  100.0\t  200.0\t  900.0\t  110.0\t  210.0\t  950.0\n" +
      // The second block adds each eye's second CR (the LABELS line was
      // decided by the first raw sample of the run).
      "2001" + kLeftRaw + "\t401.250\t300.750\t   22.0" + kRightRaw +
      "\t 88.500\t 99.000\t   17.0\n";
  run("-s packed.qvr again.qvr");
  EXPECT_EQ(asc("packed"), labels + lines);
  EXPECT_EQ(asc("again"), lines);
  // The raw columns keep their form under "-t" and "-fp"; the areas follow
  // the number options.
  run("-s -t packed.qvr");
  std::string tabbed = asc("packed");
  EXPECT_NE(tabbed.find("\n1001\t312.250\t240.500\t1800.0\t330.750\t251."
                        "125\t40.0\t-18.500\t"),
            std::string::npos)
      << tabbed;
}

TEST_F(CameraConversion, RawPupilAndCrColumnsOfTheWindowForm) {
  EXPECT_EQ(convert("window", "-s -cl"),
            "1001\t  100.0\t  200.0\t 2100.0"
            "\t 101.500\t  96.200\t  90.800\t "
            "110.400\t2100\t35\t60\t-56\t9\t7\t100\t103"
            "\t   8.277\t -15.603\n"
            // Without a pupil its centre and the difference are missing;
            // these columns print the missing mark as a number.
            "1002\t  100.0\t  200.0\t 2100.0"
            "\t100000000.000\t100000000.000\t  90.800\t "
            "110.400\t0\t35\t0\t0\t9\t7\t100\t103"
            "\t100000000.000\t100000000.000\n");
  EXPECT_EQ(convert("window", "-s"),
            "1001\t  100.0\t  200.0\t 2100.0\n"
            "1002\t  100.0\t  200.0\t 2100.0\n");
}

TEST_F(CameraConversion, PixelsPerDegreeFromThePhysicalSetup) {
  const char* positions =
      "\t  511.5\t  383.5\t  900.0\t  511.5\t  383.5\t  900.0";
  const std::string flat =
      "-SEPRES 700,100000000,-200,150,200,-150,0,0,1023,767";
  EXPECT_EQ(convert("setup", "-s " + flat),
            std::string("1001") + positions +
                "\t  31.20\t  31.20\t  31.20\t  31.20\n" + "1002" + positions +
                "\t  21.30\t  21.80\t  21.30\t  21.80\n" +  // mean of two
                "1003" + positions +
                "\t   .\t   .\t   .\t   .\n" +  // history cleared
                "1004" + positions + "\t  31.20\t  31.20\t  31.20\t  31.20\n");
  // The screen tilted, its bottom edge 760 mm from the eye; the header
  // names the columns.
  std::string tilted =
      convert("setup", "-s -eh -SEPRES 700,760,-200,150,200,-150,0,0,1023,767");
  EXPECT_EQ(
      tilted.substr(0, tilted.find("1002")),
      std::string("** COLUMNS\n** "
                  "time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\t"
                  "left-rx\tleft-ry\tright-rx\tright-ry\t\n"
                  "1001") +
          positions + "\t  14.20\t   8.70\t  14.20\t   8.70\n");
  // A list that is not ten numbers leaves the set-up out.
  auto first_line = [](const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
  };
  for (const char* bad :
       {"-SEPRES 700,760,-200", "-SEPRES 700,760,-200,150,200,-150,0,0,1023,x",
        "-SEPRES nan,760,-200,150,200,-150,0,0,1023,767"})
    EXPECT_EQ(first_line(convert("setup", std::string("-s ") + bad)),
              std::string("1001") + positions + "\n")
        << bad;
  // Geometry without a screen gives missing values, never a number made of
  // a division by zero.
  EXPECT_EQ(first_line(
                convert("setup", "-s -SEPRES 0,0,-200,150,200,-150,0,0,0,767")),
            std::string("1001") + positions + "\t   .\t   .\t   .\t   .\n");
}

TEST_F(CameraConversion, ScenePositionsAndResolutionsMappedIntoTheDisplayArea) {
  const std::string mapped =
      "1001\t   57.9\t   18.4\t  900.0\t  21.61\t  17.29\n"
      "1003\t  942.1\t  681.6\t  900.0\t  21.61\t  17.29\n"
      // Three numbers, then a display without width: unmapped.
      "1005\t    0.0\t    0.0\t  900.0\t  25.00\t  20.00\n"
      "1007\t    0.0\t    0.0\t  900.0\t  25.00\t  20.00\n"
      // A complete message behind a prefix: mapped again.
      "1009\t   57.9\t   18.4\t  900.0\t  21.61\t  17.29\n";
  EXPECT_EQ(convert("scene", "-s -res -gazemap"), mapped);
  EXPECT_EQ(convert("scene", "-s -res -SCENECAM"), mapped);
  EXPECT_EQ(convert("scene", "-s -res"),
            "1001\t    0.0\t    0.0\t  900.0\t  25.00\t  20.00\n"
            "1003\t 1023.0\t  767.0\t  900.0\t  25.00\t  20.00\n"
            "1005\t    0.0\t    0.0\t  900.0\t  25.00\t  20.00\n"
            "1007\t    0.0\t    0.0\t  900.0\t  25.00\t  20.00\n"
            "1009\t    0.0\t    0.0\t  900.0\t  25.00\t  20.00\n");

  // Event positions are mapped as well.
  std::string events = convert("scene", "-e -gazemap");
  EXPECT_NE(events.find("EFIX L   1001\t1003\t4\t  500.0\t  350.0\t   1000\n"),
            std::string::npos)
      << events;
  events = convert("scene", "-e");
  EXPECT_NE(events.find("EFIX L   1001\t1003\t4\t  511.5\t  383.5\t   1000\n"),
            std::string::npos)
      << events;

  // The display and the area stay in force for the next file of the run.
  run("-s -gazemap scene.qvr plain.qvr");
  EXPECT_EQ(asc("plain"), "1001\t   57.9\t   18.4\t  900.0\n");
  run("-s -gazemap plain.qvr");
  EXPECT_EQ(asc("plain"), "1001\t    0.0\t    0.0\t  900.0\n");
}

}  // namespace

}  // namespace qvr2asc
