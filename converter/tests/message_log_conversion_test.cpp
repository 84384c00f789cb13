// Whole conversions by the real qvr2asc program with "-logmsg": recordings
// made by the project's writer with the experiment's message log beside
// them, made by its log writer, compared with the lines they must give.
#include <gtest/gtest.h>

#include <string>

#include "conversion_dir.h"
#include "message_log_writer.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace {

constexpr std::uint16_t kLeftGaze =
    qvrw::kSampleLeft | qvrw::kSampleGazeXY | qvrw::kSampleGazeRes |
    qvrw::kSamplePupilSize | qvrw::kSampleStatus;

// One left-eye block at 250 Hz from 2000480 to 2000520, a sample every
// 4 ms whose x is its number, and a message of the recording at 2000510.
void write_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 2000480;
  b.sample_rate = 250;
  b.eye = 1;
  b.sample_content = kLeftGaze;
  w.start_block(b);
  for (int k = 0; k < 10; ++k) {
    const std::uint32_t t = 2000480 + 4 * static_cast<std::uint32_t>(k);
    if (t == 2000512) w.message(2000510, "recorded cue");
    FSAMPLE s = qvrw::blank_sample(t, kLeftGaze);
    s.gx[0] = static_cast<float>(k);
    s.gy[0] = 50;
    s.pa[0] = 800;
    s.rx = 25;
    s.ry = 20;
    s.errors = 0;
    w.sample(s);
  }
  w.end_block(2000520);
  w.end_tag();
}

const std::string kLongText(300, 'z');

// The log's clock runs 1999000 ms behind the tracker's: its message at
// 1500.25 is at tracker time 2000500.
qvrw::MessageLogWriter experiment_log() {
  qvrw::MessageLogWriter log;
  log.line("experiment log, version 2")
      .sync(1000.0, 2000000.0)
      .message_at(2000470, "before the block")
      .message(1500.25, "stimulus on")
      .line("continued without a time")
      .message_at(2000509, "1 ms before the cue")
      .message_at(2000511, "1 ms after the cue")
      .message_at(2000516, kLongText)
      .message_at(2000600, "after the recording");
  return log;
}

std::string block_start(bool samples) {
  const std::string kinds = samples ? "\tSAMPLES\tEVENTS" : "\tEVENTS";
  return "START\t2000480 \tLEFT" + kinds +
         "\n"
         "PRESCALER\t1\n"
         "VPRESCALER\t1\n"
         "PUPIL\tAREA\n"
         "EVENTS\tGAZE\tLEFT\tRATE\t 250.00\tTRACKING\tCR\tFILTER\t2\n" +
         (samples
              ? "SAMPLES\tGAZE\tLEFT\tRATE\t 250.00\tTRACKING\tCR\tFILTER\t2\n"
              : "");
}
std::string block_end(bool samples) {
  return samples ? "END\t2000520 \tSAMPLES\tEVENTS\tRES\t  25.00\t  20.00\n"
                 : "END\t2000520 \tEVENTS\tRES\t   .\t   .\n";
}

std::string sample(int k) {
  return std::to_string(2000480 + 4 * k) + "\t    " + std::to_string(k) +
         ".0\t   50.0\t  800.0\t...\n";
}

class MessageLogConversion : public testing::Test {
 protected:
  void SetUp() override {
    qvrw::QvrWriter w;
    write_recording(w);
    ASSERT_TRUE(dir_.write(w, "rec.qvr"));
  }
  void write_log(const qvrw::MessageLogWriter& log) {
    ASSERT_TRUE(
        log.write_file(qvrw::message_log_beside((dir_ / "rec.qvr").string())));
  }
  // Converts rec.qvr with `args`; returns the .asc text after its header.
  std::string convert(const std::string& args) {
    dir_.run(args + " rec.qvr");
    return dir_.asc_after_header("rec.asc");
  }
  const std::string& console() const { return dir_.console(); }

  ConversionDir dir_{"logmsg"};
};

// The lines of experiment_log() merged into the conversion, with or
// without the sample lines.
std::string merged(bool samples) {
  auto at = [samples](int k) { return samples ? sample(k) : std::string(); };
  return "MSG\t2000000  TRACKER_TIME 0 2000000\n"
         "MSG\t2000470  before the block\n" +
         block_start(samples) + at(0) + at(1) + at(2) + at(3) + at(4) +
         "MSG\t2000500  stimulus on\n"
         "MSG\t2000500 continued without a time\n" +
         at(5) + at(6) + at(7) +
         "MSG\t2000509  1 ms before the cue\n"
         "MSG\t2000510 recorded cue\n"
         "MSG\t2000511  1 ms after the cue\n" +
         at(8) + "MSG\t2000516  " + std::string(259, 'z') + "\n" + at(9) +
         block_end(samples) + "MSG\t2000600  after the recording\n";
}

const std::string kRecordingAlone =
    block_start(false) + "MSG\t2000510 recorded cue\n" + block_end(false);

TEST_F(MessageLogConversion, MessagesMergedInTimeOrder) {
  write_log(experiment_log().end(3000));
  struct Case {
    const char* args;
    std::string expected;
    const char* console;
  };
  const Case cases[] = {
      {"-e -logmsg", merged(false), "Log file name qk_messages.log \n"},
      {"-e -LOGMSG", merged(false), "Log file name qk_messages.log \n"},
      {"-logmsg", merged(true), "Log file name qk_messages.log \n"},
      {"-e", kRecordingAlone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.args), c.expected) << c.args;
    EXPECT_EQ(console(), c.console) << c.args;
  }
}

TEST_F(MessageLogConversion, LogsThatAreNotMerged) {
  const std::string& alone = kRecordingAlone;
  // No log beside the recording.
  EXPECT_EQ(convert("-e -logmsg"), alone);
  EXPECT_EQ(console(), "Log file name qk_messages.log \n");
  // A log without its end line.
  write_log(experiment_log());
  EXPECT_EQ(convert("-e -logmsg"), alone);
  // A log whose only synchronisation line does not parse.
  write_log(qvrw::MessageLogWriter()
                .line("1000 TRACKER_TIME")
                .message(1500, "lost")
                .end(3000));
  EXPECT_EQ(convert("-e -logmsg"), alone);
  EXPECT_EQ(
      console(),
      "Log file name qk_messages.log \nERROR: incorrect TRACKER_TIME format\n");
}

TEST_F(MessageLogConversion, SyncMessagesOfBothWithinTwoMsAreLeftOut) {
  // The recording's own synchronisation message and the log's line for the
  // same moment: neither is written.
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  w.message(999, "TRACKER_TIME 7");
  w.message(1010, "kept");
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "rec.qvr"));
  write_log(qvrw::MessageLogWriter()
                .sync(0, 1000, 7)
                .message(5, "from the log")
                .end(20));
  EXPECT_EQ(convert("-e -logmsg"), "MSG\t1005  from the log\nMSG\t1010 kept\n");
}

}  // namespace

}  // namespace qvr2asc
