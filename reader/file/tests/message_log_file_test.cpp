// A recording opened with its message log: where the log is looked for,
// what a missing or damaged log does, the element count, and the merged
// stream as a client walks it through the C interface (trials included).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "message_log_writer.h"
#include "nav_test_support.h"

namespace qvr {

extern "C" int merged_walk_from_c(QVRFILE* ef, char* out, int size);

namespace {

namespace fs = std::filesystem;
using coretest::LogCapture;
using qvrw::MessageLogWriter;

// One block from 1000 to 1100 with a sample every 10 ms and a message of
// its own at 1041.
qvrw::QvrWriter recording() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 100.0f));
  for (uint32_t t = 1000; t < 1100; t += 10) {
    navtest::sample(w, t);
    if (t == 1040) w.message(1041, "recorded message");
  }
  w.end_block(1100);
  w.end_tag();
  return w;
}

// The log's clock runs 500 ms behind the tracker's.
MessageLogWriter log() {
  MessageLogWriter w;
  w.line("experiment log")
      .sync(400, 900)
      .message_at(1025, "TRIAL_START")
      .message_at(1065, "TRIAL_STOP");
  w.message_at(1500, "after the recording");
  return w;
}

// A directory of its own for each recording, as its log lies beside it.
class Recorded {
 public:
  explicit Recorded(const qvrw::QvrWriter& w) {
    static int counter = 0;
    dir_ =
        fs::path(testing::TempDir()) / ("msglog_" + std::to_string(::getpid()) +
                                        "_" + std::to_string(counter++));
    fs::create_directories(dir_);
    EXPECT_TRUE(w.write_file(path()));
  }
  ~Recorded() { fs::remove_all(dir_); }
  std::string path() const { return (dir_ / "run.qvr").string(); }
  std::string logPath() const { return qvrw::message_log_beside(path()); }
  void writeLog(const MessageLogWriter& w) const {
    EXPECT_TRUE(w.write_file(logPath()));
  }

  // Opens through the C interface; the console output is kept.
  QVRFILE* open(int loadevents = 3) {
    testing::internal::CaptureStdout();
    int rv = 0;
    QVRFILE* ef = qvr_open_file(path().c_str(), 0, loadevents, 1, &rv);
    console = testing::internal::GetCapturedStdout();
    return ef;
  }
  std::string console;

 private:
  fs::path dir_;
};

std::string walk(QVRFILE* ef, int* elements = nullptr) {
  std::vector<char> out(20000);
  const int n =
      merged_walk_from_c(ef, out.data(), static_cast<int>(out.size()));
  if (elements != nullptr) *elements = n;
  return out.data();
}

// The block boundary, then its samples and events start (or end).
const std::string kBlockStart = "REC 1000\n15 1000\n17 1000\n";
const std::string kBlockEnd = "16 1100\n18 1100\nREC 1100\n";

std::string samples(uint32_t from, uint32_t to) {
  std::string s;
  for (uint32_t t = from; t <= to; t += 10)
    s += "SAMPLE " + std::to_string(t) + "\n";
  return s;
}

const std::string kRecordingAlone = kBlockStart + samples(1000, 1040) +
                                    "MSG 1041 recorded message\n" +
                                    samples(1050, 1090) + kBlockEnd;

TEST(MessageLogFile, MergedWalkThroughTheCInterface) {
  Recorded r(recording());
  r.writeLog(log().end(2000));
  LogCapture logged;
  QVRFILE* ef = r.open();
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(LogCapture::lines(),
            std::vector<std::string>{"Log file name " + r.logPath() + " \n"});
  const int items =
      static_cast<int>(static_cast<QVRFile*>(ef)->getIndex().items.size());
  EXPECT_EQ(qvr_get_element_count(ef), items + 4);
  int elements = 0;
  EXPECT_EQ(walk(ef, &elements),
            "MSG 900  TRACKER_TIME 0 900\n" + kBlockStart +
                samples(1000, 1020) + "MSG 1025  TRIAL_START\n" +
                samples(1030, 1040) + "MSG 1041 recorded message\n" +
                samples(1050, 1060) + "MSG 1065  TRIAL_STOP\n" +
                samples(1070, 1090) + kBlockEnd +
                "MSG 1500  after the recording\n");
  EXPECT_EQ(elements, items + 4);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
  qvr_close_file(ef);
}

TEST(MessageLogFile, WithoutBit1TheLogIsNotRead) {
  Recorded r(recording());
  r.writeLog(log().end(2000));
  LogCapture logged;
  QVRFILE* ef = r.open(1);
  ASSERT_NE(ef, nullptr);
  EXPECT_TRUE(LogCapture::lines().empty());
  EXPECT_EQ(
      qvr_get_element_count(ef),
      static_cast<int>(static_cast<QVRFile*>(ef)->getIndex().items.size()));
  EXPECT_EQ(walk(ef), kRecordingAlone);
  qvr_close_file(ef);
}

TEST(MessageLogFile, FailuresLeaveTheRecordingAlone) {
  struct Case {
    const char* name;
    bool writeLog;
    MessageLogWriter log;
    int counted;  // log messages in the element count
    const char* console;
  };
  const Case cases[] = {
      {"a missing log", false, MessageLogWriter(), 0, ""},
      {"a log without an end line is counted, not merged", true, log(), 4, ""},
      {"a log with only an end line", true, MessageLogWriter().end(5), 0, ""},
      {"a sync line that does not parse", true,
       MessageLogWriter()
           .line("400 TRACKER_TIME")
           .message(410, "no clock")
           .end(420),
       0, "ERROR: incorrect TRACKER_TIME format\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded r(recording());
    if (c.writeLog) r.writeLog(c.log);
    LogCapture logged;
    QVRFILE* ef = r.open();
    ASSERT_NE(ef, nullptr);
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(LogCapture::lines(),
              std::vector<std::string>{"Log file name " + r.logPath() + " \n"});
    const int items =
        static_cast<int>(static_cast<QVRFile*>(ef)->getIndex().items.size());
    EXPECT_EQ(static_cast<QVRFile*>(ef)->getNumOfLogMsg(),
              c.writeLog ? c.counted : -1);
    EXPECT_EQ(qvr_get_element_count(ef), items + c.counted);
    EXPECT_EQ(walk(ef), kRecordingAlone);
    qvr_close_file(ef);
  }
}

TEST(MessageLogFile, NameFromTheInterface) {
  Recorded r(recording());
  r.writeLog(MessageLogWriter().sync(0, 10).message(1, "beside").end(2));
  Recorded other(recording());
  other.writeLog(MessageLogWriter().sync(0, 20).message(2, "named").end(3));
  qvr_set_extra_message_file(other.logPath().c_str());
  LogCapture logged;
  QVRFILE* ef = r.open();
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(
      LogCapture::lines(),
      std::vector<std::string>{"Log file name " + other.logPath() + " \n"});
  EXPECT_EQ(walk(ef).substr(0, 44),
            "MSG 20  TRACKER_TIME 0 20\nMSG 22  named\nREC ");
  qvr_close_file(ef);

  // An empty name changes nothing: no log is read.
  qvr_set_extra_message_file("");
  LogCapture again;
  ef = r.open();
  ASSERT_NE(ef, nullptr);
  EXPECT_TRUE(LogCapture::lines().empty());
  EXPECT_EQ(static_cast<QVRFile*>(ef)->getNumOfLogMsg(), -1);
  qvr_close_file(ef);
  qvr_set_extra_message_file(nullptr);
}

TEST(MessageLogFile, ReadBeforeTheItemStream) {
  // The log is named and read before the data file is opened.
  LogCapture logged;
  int rv = 0;
  const std::string missing = testing::TempDir() + "no_such_dir/run.qvr";
  EXPECT_EQ(qvr_open_file(missing.c_str(), 0, 3, 1, &rv), nullptr);
  ASSERT_GE(LogCapture::lines().size(), 2u);
  EXPECT_EQ(LogCapture::lines()[0], "Log file name " + testing::TempDir() +
                                        "no_such_dir/qk_messages.log \n");
  EXPECT_EQ(LogCapture::lines()[1],
            "The file " + missing + " could not be opened\n");
}

TEST(MessageLogFile, TrialsOverTheMergedStream) {
  Recorded r(recording());
  r.writeLog(log().end(2000));
  QVRFILE* ef = r.open();
  ASSERT_NE(ef, nullptr);
  QVRFile& f = *static_cast<QVRFile*>(ef);
  char start[] = "TRIAL_START", stop[] = "TRIAL_STOP";
  qvr_set_trial_identifier(ef, start, stop);
  // Log markers open and close trials at the item that follows them.
  const int s1030 = navtest::indexOf(f, ITEM_SAMPLE, 3),
            s1070 = navtest::indexOf(f, ITEM_SAMPLE, 7);
  ASSERT_EQ(qvr_get_trial_count(ef), 2);
  EXPECT_EQ(f.getTrials().list()[0].start, navtest::indexOf(f, ITEM_RECORDING));
  EXPECT_EQ(f.getTrials().list()[0].end, s1030);
  EXPECT_EQ(f.getTrials().list()[0].endtime, 1030u);
  EXPECT_EQ(f.getTrials().list()[1].start, s1030);
  EXPECT_EQ(f.getTrials().list()[1].end, s1070 + 1);
  EXPECT_EQ(f.getTrials().list()[1].starttime, 1030u);
  EXPECT_EQ(f.getTrials().list()[1].endtime, 1070u);
  // Collecting put the position and the log back at the start.
  EXPECT_EQ(walk(ef).substr(0, 37), "MSG 900  TRACKER_TIME 0 900\nREC 1000\n");

  // After a jump the log is found again by time: the messages before the
  // trial's first item are not delivered.
  ASSERT_EQ(qvr_jump_to_trial(ef, 1), 0);
  EXPECT_EQ(walk(ef), samples(1030, 1040) + "MSG 1041 recorded message\n" +
                          samples(1050, 1060) + "MSG 1065  TRIAL_STOP\n" +
                          samples(1070, 1090) + kBlockEnd +
                          "MSG 1500  after the recording\n");
  qvr_close_file(ef);
}

TEST(MessageLogFile, LateClockShiftsALogMessageOnce) {
  // Past 2^30 ms the delivered times are shifted down to the file's first
  // time; a log message read twice (its record, then its typed view) is
  // shifted once, as an item of the recording is.
  const uint32_t t0 = 0x40000000u + 1000u;
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(t0, 100.0f));
  for (uint32_t t = t0; t < t0 + 40; t += 10) navtest::sample(w, t);
  w.end_block(t0 + 40);
  w.end_tag();
  Recorded r(w);
  r.writeLog(
      MessageLogWriter().sync(0, t0 + 3).message_at(t0 + 17, "late").end(100));
  QVRFILE* ef = r.open();
  ASSERT_NE(ef, nullptr);
  const UINT32 minTime = static_cast<QVRFile*>(ef)->getIndex().minTime;
  std::vector<UINT32> logTimes;
  for (int type; (type = qvr_get_next_data(ef)) != ITEM_NONE;) {
    if (type != ITEM_MESSAGE) continue;
    const ALLF_DATA* d = qvr_get_float_data(ef);
    ASSERT_NE(d, nullptr);
    const FEVENT* ev = qvr_get_event_data(ef);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->sttime, d->fe.sttime);
    logTimes.push_back(ev->sttime);
  }
  EXPECT_EQ(logTimes,
            (std::vector<UINT32>{t0 + 3 - minTime, t0 + 17 - minTime}));
  qvr_close_file(ef);
}

}  // namespace

}  // namespace qvr
