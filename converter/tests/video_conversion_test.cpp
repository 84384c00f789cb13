// Whole conversions by the real qvr2asc program with video frame messages:
// recordings made by the project's writer, frame tables made by its table
// writer, compared with the lines they must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "conversion_dir.h"
#include "ett_writer.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kLeftGaze =
    qvrw::kSampleLeft | qvrw::kSampleGazeXY | qvrw::kSampleGazeRes |
    qvrw::kSamplePupilSize | qvrw::kSampleStatus;

// A left-eye block at 250 Hz: `count` samples from `start`, 4 ms apart,
// whose x position is the sample's number, ended 4 ms after the last.
void write_block(qvrw::QvrWriter& w, std::uint32_t start, int count) {
  qvrw::BlockSettings b;
  b.time = start;
  b.sample_rate = 250;
  b.eye = 1;
  b.sample_content = kLeftGaze;
  w.start_block(b);
  for (int k = 0; k < count; ++k) {
    FSAMPLE s = qvrw::blank_sample(start + 4 * static_cast<std::uint32_t>(k),
                                   kLeftGaze);
    s.gx[0] = static_cast<float>(k);
    s.gy[0] = 50;
    s.pa[0] = 800;
    s.rx = 25;
    s.ry = 20;
    s.errors = 0;
    w.sample(s);
  }
  w.end_block(start + 4 * static_cast<std::uint32_t>(count));
}

// rec.qvr: block 0 with samples 1000 to 1020, block 1 with 2000 to 2012.
// late.qvr: one block whose samples cross 2^31 ms.  other.qvr: one block at
// 3000 with no frame tables beside it.
void write_recordings(const fs::path& dir) {
  qvrw::QvrWriter rec;
  rec.tracker_preamble(qvrw::TrackerModel::MX, 4);
  write_block(rec, 1000, 6);
  write_block(rec, 2000, 4);
  rec.end_tag();
  ASSERT_TRUE(rec.write_file((dir / "rec.qvr").string()));
  qvrw::QvrWriter late;
  late.tracker_preamble(qvrw::TrackerModel::MX, 4);
  write_block(late, 2147483640u, 6);
  late.end_tag();
  ASSERT_TRUE(late.write_file((dir / "late.qvr").string()));
  qvrw::QvrWriter other;
  other.tracker_preamble(qvrw::TrackerModel::MX, 4);
  write_block(other, 3000, 3);
  other.end_tag();
  ASSERT_TRUE(other.write_file((dir / "other.qvr").string()));
}

using qvrw::ett_frame;

// Block 0: frame 0 at 1001, frame 1 as a pair (1010, 1009), frame 2 at a
// sample's time, frame 3 after the block, frame 4 in block 1's time.
qvrw::Bytes table0() {
  return qvrw::ett_table({ett_frame(0, 1001), ett_frame(1, 1010),
                          ett_frame(1, 1009), ett_frame(2, 1016),
                          ett_frame(3, 1030), ett_frame(4, 2006)});
}
// Block 1: frames 0 to 2 at 2002, 2004, 2005 (the last shares a sample
// interval with the one before it), frame 9 after the block.
qvrw::Bytes table1() {
  return qvrw::ett_table({ett_frame(0, 2002), ett_frame(1, 2004),
                          ett_frame(2, 2005), ett_frame(9, 3002)});
}

// Block lines without sample lines ("-ns").
std::string block_start(long long time) {
  return "START\t" + std::to_string(time) +
         " \tLEFT\tSAMPLES\tEVENTS\n"
         "PRESCALER\t1\n"
         "VPRESCALER\t1\n"
         "PUPIL\tAREA\n"
         "EVENTS\tGAZE\tLEFT\tRATE\t 250.00\tTRACKING\tCR\tFILTER\t2\n";
}
std::string block_end(long long time) {
  return "END\t" + std::to_string(time) +
         " \tSAMPLES\tEVENTS\tRES\t   .\t   .\n";
}
const char kBlock0Frames[] =
    "MSG\t1001 VFRAME 0 rec0.avi\n"
    "MSG\t1009 VFRAME 1 rec0.avi\n"
    "MSG\t1016 VFRAME 2 rec0.avi\n";

std::string events_only(const std::string& block0_frames,
                        const std::string& block1_frames) {
  return block_start(1000) + block0_frames + block_end(1024) +
         block_start(2000) + block1_frames + block_end(2016);
}

class VideoConversion : public testing::Test {
 protected:
  void SetUp() override { write_recordings(dir_.path()); }

  // Runs the program on `names` with `args`; returns the text of `asc`
  // after its header.
  std::string convert(const std::string& args, const std::string& names,
                      const std::string& asc) {
    dir_.run(args + " " + names);
    return dir_.asc_after_header(asc);
  }

  ConversionDir dir_{"vframes"};
};

TEST_F(VideoConversion, FrameMessagesPerBlock) {
  struct Case {
    const char* name;
    const char* args;
    std::vector<std::pair<const char*, qvrw::Bytes>> tables;
    std::string expected;
    const char* console;  // a line the console must show ("" none)
  };
  const Case cases[] = {
      // Nor are samples read then: the block lines do not name them.
      {"without the option no table is read",
       "-ns",
       {{"rec0.ett", table0()}},
       std::regex_replace(events_only("", ""), std::regex("\tSAMPLES\tEVENTS"),
                          "\tEVENTS"),
       ""},
      {"both tables",
       "-ns -i",
       {{"rec0.ett", table0()}, {"rec1.ett", table1()}},
       events_only(kBlock0Frames,
                   "MSG\t2002 VFRAME 0 rec1.avi\n"
                   "MSG\t2004 VFRAME 1 rec1.avi\n"),
       "Done Loading ett file rec1.ett \n"},
      {"-SCENECAM asks for frames too",
       "-ns -SCENECAM",
       {{"rec0.ett", table0()}, {"rec1.ett", table1()}},
       events_only(kBlock0Frames,
                   "MSG\t2002 VFRAME 0 rec1.avi\n"
                   "MSG\t2004 VFRAME 1 rec1.avi\n"),
       "Done Loading ett file rec0.ett \n"},
      {"a missing table keeps the last block's table",
       "-ns -i",
       {{"rec0.ett", table0()}},
       events_only(kBlock0Frames, "MSG\t2006 VFRAME 4 rec1.avi\n"),
       "could not open or create lookup table file. The avi files may not be "
       "found or renamed "
       "or DirectX 9 is not installed!\n"},
      {"a cut table gives its block no frames",
       "-ns -i",
       {{"rec0.ett", table0()}, {"rec1.ett", qvrw::truncate(table1(), 30)}},
       events_only(kBlock0Frames, ""),
       "ett file rec1.ett announces 4 entries but holds 1; not loaded \n"},
      {"a negative count gives its block no frames",
       "-ns -i",
       {{"rec0.ett", table0()}, {"rec1.ett", qvrw::ett_header(-4)}},
       events_only(kBlock0Frames, ""),
       "ett file rec1.ett announces a negative number of entries (-4); not "
       "loaded \n"},
      {"frame times going backwards",
       "-ns -i",
       {{"rec0.ett", qvrw::ett_table({ett_frame(0, 1013), ett_frame(1, 1003),
                                      ett_frame(2, 1001), ett_frame(3, 1018)})},
        {"rec1.ett", table1()}},
       // Frame 0 waits for the samples to reach it; the frames before it
       // are passed over one per sample, frame 3 is not reached.
       events_only("MSG\t1013 VFRAME 0 rec0.avi\n",
                   "MSG\t2002 VFRAME 0 rec1.avi\n"
                   "MSG\t2004 VFRAME 1 rec1.avi\n"),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* old : {"rec0.ett", "rec1.ett"}) fs::remove(dir_ / old);
    for (const auto& [name, bytes] : c.tables)
      ASSERT_TRUE(qvrw::write_bytes((dir_ / name).string(), bytes));
    EXPECT_EQ(convert(c.args, "rec.qvr", "rec.asc"), c.expected);
    EXPECT_NE(dir_.console().find(c.console), std::string::npos)
        << dir_.console();
    if (std::string(c.args).find("-i") == std::string::npos &&
        std::string(c.args).find("-SCENECAM") == std::string::npos) {
      EXPECT_EQ(dir_.console().find("ett file"), std::string::npos)
          << dir_.console();
    }
  }
}

// Frame messages take their place among the sample lines: each one before
// the first sample at or after its time.
TEST_F(VideoConversion, FrameMessagesBetweenSamples) {
  ASSERT_TRUE(qvrw::write_bytes((dir_ / "rec0.ett").string(), table0()));
  std::string asc = convert("-i", "rec.qvr", "rec.asc");
  std::string block0 = asc.substr(0, asc.find("END\t1024"));
  EXPECT_EQ(block0,
            block_start(1000) +
                "SAMPLES\tGAZE\tLEFT\tRATE\t 250.00\tTRACKING\tCR\tFILTER\t2\n"
                "1000\t    0.0\t   50.0\t  800.0\t...\n"
                "MSG\t1001 VFRAME 0 rec0.avi\n"
                "1004\t    1.0\t   50.0\t  800.0\t...\n"
                "1008\t    2.0\t   50.0\t  800.0\t...\n"
                "MSG\t1009 VFRAME 1 rec0.avi\n"
                "1012\t    3.0\t   50.0\t  800.0\t...\n"
                "MSG\t1016 VFRAME 2 rec0.avi\n"
                "1016\t    4.0\t   50.0\t  800.0\t...\n"
                "1020\t    5.0\t   50.0\t  800.0\t...\n");
}

// A frame whose time lies past 2^31 ms on the recording clock (the times
// are kept as they are, without the reader's fix of large times).
TEST_F(VideoConversion, FrameTimesPastTheSigned32BitRange) {
  qvrw::EttEntry late = ett_frame(7, 2147483640);
  late.recording_time = 2147483650;
  ASSERT_TRUE(qvrw::write_bytes((dir_ / "late0.ett").string(),
                                qvrw::ett_table({late})));
  std::string asc = convert("-ns -i -ntime_check", "late.qvr", "late.asc");
  EXPECT_EQ(asc, block_start(2147483640) +
                     "MSG\t2147483650 VFRAME 7 late0.avi\n" +
                     block_end(2147483664));
}

// The last table of one file does not carry over to the next file.
TEST_F(VideoConversion, TablesDoNotCarryOverToTheNextFile) {
  ASSERT_TRUE(qvrw::write_bytes((dir_ / "rec0.ett").string(), table0()));
  ASSERT_TRUE(qvrw::write_bytes((dir_ / "rec1.ett").string(), table1()));
  std::string asc = convert("-ns -i", "rec.qvr other.qvr", "other.asc");
  EXPECT_EQ(asc.find("VFRAME"), std::string::npos) << asc;
  EXPECT_NE(dir_.console().find("Loading ett file other0.ett \n"),
            std::string::npos)
      << dir_.console();
}

}  // namespace

}  // namespace qvr2asc
