// Reading the experiment's message log: logs from the project's log writer,
// read into messages with tracker times and the texts they point at; and
// the record that a log message is delivered as.
#include "message_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_message_record.h"
#include "message_log_writer.h"
#include "recording_support.h"

namespace qvr {

namespace {

using qvrw::MessageLogWriter;

// One message as the tests compare it. The text keeps the blank after the time and the line end,
// so the expectations spell out both.
struct Message {
  UINT64 time;
  std::string text;  // the rest of the line from the text position
  bool operator==(const Message&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Message. It makes a failed comparison show time and text.
void PrintTo(const Message& m, std::ostream* os) {
  *os << m.time << " \"" << m.text << "\"";
}

class LogFile {
 public:
  explicit LogFile(const MessageLogWriter& w) {
    // A constructor cannot use the ASSERT_ macros, which return from the function, so a failed
    // write is recorded here and the test goes on.
    EXPECT_TRUE(w.write_file(file_.path()));
  }
  const std::string& path() const { return file_.path(); }
  // Reads the log, keeping what it writes on standard output.
  std::unique_ptr<MessageLog> read(std::string* console = nullptr) const {
    // GoogleTest allows one capture of standard output at a time, so this must be closed by
    // GetCapturedStdout() before another read starts. Without a console argument the captured text
    // is dropped.
    testing::internal::CaptureStdout();
    auto log = MessageLog::read(file_.path());
    std::string out = testing::internal::GetCapturedStdout();
    if (console != nullptr) *console = out;
    return log;
  }

 private:
  coretest::TempFile file_;
};

std::vector<Message> messagesOf(const MessageLog& log) {
  std::vector<Message> out;
  // One more than the longest line, for the closing zero. The buffer is used again for each
  // message, so its text is copied into the string before the next call.
  char text[MessageLog::kLineLength + 1];
  for (std::size_t i = 0; i < log.messages().size(); ++i) {
    log.readText(i, text);
    out.push_back({log.messages()[i].time, text});
  }
  return out;
}

// A message's tracker time is the sync line's tracker time plus the log time passed since. In the
// first case 1500.25 is 500.25 ms after the sync line at 1000, which gives 2000500.25 and is
// stored as 2000500. In the second, 101.4 and 101.5 fall on either side of the rounding: 5101 and
// 5102.
TEST(MessageLog, ReadsLinesIntoTrackerTimes) {
  // Has to be longer than MessageLog::kLineLength for the case of the cut line. There the text
  // kept is kLineLength characters, its leading blank included, and has no line end.
  const std::string longText(5000, 'x');
  struct Case {
    const char* name;
    MessageLogWriter log;
    // A line whose time cannot be used keeps its number as part of the text. With log time 5000 at
    // tracker time 1000, a message at 10 works out at -3990, so it takes the previous time 1000
    // and reads "10 before the tracker started". Empty lines and lines of blanks give no message
    // at all.
    std::vector<Message> expected;
    // What loadEyeLog() should answer. It is true only in the cases where an end line follows a
    // sync line; an end line ahead of the first sync line does not count.
    bool merged;
  };
  // The case with two sync lines shows two roundings. The sync line's own time is rounded, 1000.5
  // to 1001, but the lines after it count from the whole milliseconds, 1000, so log time 10 gives
  // 1010 and not 1011. In the same way 9000.75 is listed as 9001 and the message 10 ms later as
  // 9010.
  const Case cases[] = {
      {"the worked conversion; the sync line is a message at its tracker time",
       MessageLogWriter()
           .sync(1000.0, 2000000.0, 1)
           .message(1500.25, "stimulus shown")
           .end(2000),
       {{2000000, " TRACKER_TIME 1 2000000\n"}, {2000500, " stimulus shown\n"}},
       true},
      {"lines before the first sync line are ignored, an end line among them "
       "too",
       MessageLogWriter()
           .line("experiment started")
           .message(10, "too early")
           .end(20)
           .sync(100, 5100)
           .message(101.4, "rounded down")
           .message(101.5, "rounded up")
           .end(200),
       {{5100, " TRACKER_TIME 0 5100\n"},
        {5101, " rounded down\n"},
        {5102, " rounded up\n"}},
       true},
      {"each sync line places the lines after it; its tracker time counts "
       "whole ms",
       MessageLogWriter()
           .sync(0, 1000.5)
           .message(10, "first clock")
           .sync(500, 9000.75, 2)
           .message(510, "second clock")
           .end(600),
       {{1001, " TRACKER_TIME 0 1000.5\n"},
        {1010, " first clock\n"},
        {9001, " TRACKER_TIME 2 9000.75\n"},
        {9010, " second clock\n"}},
       true},
      {"a line without a leading number keeps the previous time and its whole "
       "text",
       MessageLogWriter()
           .sync(0, 1000)
           .message(40, "first")
           .line("continued without a time")
           .line("   ")
           .line("")
           .message(50, "next")
           .end(60),
       {{1000, " TRACKER_TIME 0 1000\n"},
        {1040, " first\n"},
        {1040, "continued without a time\n"},
        {1050, " next\n"}},
       true},
      {"a time that works out negative or not finite is treated the same way",
       MessageLogWriter()
           .sync(5000, 1000)
           .message(10, "before the tracker started")
           .line("nan not a number")
           .line("1e400 beyond every clock")
           .message(5020, "placed")
           .end(6000),
       {{1000, " TRACKER_TIME 0 1000\n"},
        {1000, "10 before the tracker started\n"},
        {1000, "nan not a number\n"},
        {1000, "1e400 beyond every clock\n"},
        {1020, " placed\n"}},
       true},
      {"without an end line the messages are counted but not merged",
       MessageLogWriter().sync(0, 100).message(1, "one").message(2, "two"),
       {{100, " TRACKER_TIME 0 100\n"}, {101, " one\n"}, {102, " two\n"}},
       false},
      {"a log with only an end line has no messages",
       MessageLogWriter().end(5),
       {},
       false},
      {"a line longer than the longest line is cut; its rest is no line of its "
       "own",
       MessageLogWriter()
           .sync(0, 100)
           .message(1, longText)
           .message(2, "after")
           .end(3),
       {{100, " TRACKER_TIME 0 100\n"},
        {101, " " + std::string(MessageLog::kLineLength - 1, 'x')},
        {102, " after\n"}},
       true},
      {"times going backwards stay in file order",
       MessageLogWriter()
           .sync(0, 100)
           .message(9, "later")
           .message(3, "earlier")
           .end(10),
       {{100, " TRACKER_TIME 0 100\n"}, {109, " later\n"}, {103, " earlier\n"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFile file(c.log);
    auto log = file.read();
    // Stops this test before the pointer is used, since read() gives null when there is no log.
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(messagesOf(*log), c.expected);
    EXPECT_EQ(log->loadEyeLog(), c.merged);
  }
}

TEST(MessageLog, SynchronisationPointsAndCursors) {
  LogFile file(MessageLogWriter()
                   .sync(1000, 2000000.75, 7)
                   .message(1001, "a")
                   .message(1002, "b")
                   .sync(3000, 4000000, 8)
                   .end(4000));
  auto log = file.read();
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->trackerTimes().size(), 2u);
  const TrackerT& first = log->trackerTimes()[0];
  const TrackerT& second = log->trackerTimes()[1];
  // An index into the messages. The sync line is a message itself, so the first point starts at 0
  // and, after "a" and "b", the second starts at 3.
  EXPECT_EQ(first.startIdx, 0);
  EXPECT_EQ(first.order, 7);
  // The point keeps the fraction that the times of the messages leave out.
  EXPECT_EQ(first.timeStamp, 2000000.75);
  // Holds the log time of the sync line, 1000, not its distance from the tracker time.
  EXPECT_EQ(first.timeDiff, 1000.0);
  EXPECT_EQ(second.startIdx, 3);
  EXPECT_EQ(second.order, 8);
  EXPECT_EQ(log->getVtIdx(), 0);
  EXPECT_EQ(log->getCurTrackerIdx(), 0);
  // This is a message index, the start of the second point, and not a place in trackerTimes().
  EXPECT_EQ(log->getNextTrackerIdx(), 3);
}

TEST(MessageLog, SyncLineThatDoesNotParse) {
  // It is reported, adds no clock, and still counts as a sync line: the
  // messages after it have no clock and are passed over, and the end line
  // after it ends the reading without a merge.
  LogFile broken(MessageLogWriter()
                     .line("12 TRACKER_TIME")
                     .message(13, "no clock yet")
                     .end(14)
                     .sync(20, 1000)
                     .message(21, "never read"));
  std::string console;
  auto log = broken.read(&console);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(console, "ERROR: incorrect TRACKER_TIME format\n");
  EXPECT_TRUE(log->messages().empty());
  EXPECT_FALSE(log->loadEyeLog());
  // With no messages the cursor is -1; in a log that has some it starts at 0.
  EXPECT_EQ(log->getVtIdx(), -1);

  // After a sync line that parsed, the broken one leaves the clock as it is.
  LogFile later(MessageLogWriter()
                    .sync(0, 1000)
                    .line("5 TRACKER_TIME word notanumber 7")
                    .message(6, "still on the first clock")
                    .end(7));
  log = later.read(&console);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(console, "ERROR: incorrect TRACKER_TIME format\n");
  // The message at log time 6 still counts from the first clock, 1000 + 6, and the line that
  // failed to parse is not a message itself.
  EXPECT_EQ(messagesOf(*log),
            (std::vector<Message>{{1000, " TRACKER_TIME 0 1000\n"},
                                  {1006, " still on the first clock\n"}}));
  EXPECT_TRUE(log->loadEyeLog());
}

// The directory does not exist, so the file cannot be opened. The result is null, unlike a log
// that opens but holds no messages.
TEST(MessageLog, MissingFileIsNoLog) {
  EXPECT_EQ(
      MessageLog::read(testing::TempDir() + "no_such_dir/qk_messages.log"),
      nullptr);
}

// The first log has the times 100, 150, 110 and 130. A search that expects rising times promises
// no particular place there, only an index no greater than the number of messages.
TEST(MessageLog, LowerBoundStaysInRangeWhateverTheOrder) {
  LogFile file(MessageLogWriter()
                   .sync(0, 100)
                   .message(50, "a")
                   .message(10, "b")
                   .message(30, "c")
                   .end(60));
  auto log = file.read();
  ASSERT_NE(log, nullptr);
  const std::size_t n = log->messages().size();
  for (UINT64 t : {0ull, 101ull, 112ull, 131ull, 152ull, 1000ull})
    EXPECT_LE(log->lowerBound(t), n);
  // In order: the first message less than 2 ms before the time or after it.
  LogFile sorted(
      MessageLogWriter().sync(0, 100).message(10, "a").message(20, "b").end(
          30));
  log = sorted.read();
  // The sorted times are 100, 110 and 120, and a message counts while its time plus 2 is greater
  // than the time asked for. For 101, 102 is greater and the answer is 0; for 102 it is not, so
  // the answer moves on to 1. At 122 no message is left and the result is 3, the size, which must
  // not be used as an index.
  EXPECT_EQ(log->lowerBound(101), 0u);
  EXPECT_EQ(log->lowerBound(102), 1u);
  EXPECT_EQ(log->lowerBound(111), 1u);
  EXPECT_EQ(log->lowerBound(112), 2u);
  EXPECT_EQ(log->lowerBound(122), 3u);
}

TEST(LogMessageRecord, RecordAndTextLine) {
  const std::string longText(300, 'y');
  LogFile file(MessageLogWriter()
                   .sync(1000.0, 2000000.0)
                   .message(1500.25, "stimulus shown")
                   .message(1501, longText)
                   .crlf()
                   .message(1502, "written with a carriage return")
                   .end(1600));
  auto log = file.read();
  ASSERT_NE(log, nullptr);
  LogMessageRecord record;

  // Message 0 is the sync line, so the first written message is number 1. The call returns the
  // line and also fills the record, which the next call fills anew; the checks on each message
  // therefore come before the next call.
  EXPECT_STREQ(record.getEyeLogMsg(*log, 1), "2000500 stimulus shown\n");
  const FEVENT& fe = record.data()->fe;
  EXPECT_EQ(fe.type, ITEM_MESSAGE);
  EXPECT_EQ(fe.sttime, 2000500u);
  EXPECT_EQ(fe.time, 0u);
  EXPECT_EQ(fe.entime, 0u);
  ASSERT_NE(fe.message, nullptr);
  // The record's text drops the line end that the returned line keeps.
  EXPECT_STREQ(&fe.message->c, " stimulus shown");
  // Counts the leading blank but no closing zero: " stimulus shown" has 15 characters.
  EXPECT_EQ(fe.message->len, 15);

  // A long text is cut to what the record carries; its count says so.
  EXPECT_EQ(record.getEyeLogMsg(*log, 2), "2000501 " + longText + "\n");
  EXPECT_EQ(std::strlen(&record.data()->fe.message->c),
            LogMessageRecord::kTextCopied);
  // Uncut, the count would be 301, the blank and 300 letters.
  EXPECT_EQ(record.data()->fe.message->len, 260);

  // A carriage return stays in the returned line, while the record's text loses it together with
  // the newline.
  EXPECT_STREQ(record.getEyeLogMsg(*log, 3),
               "2000502 written with a carriage return\r\n");
  EXPECT_STREQ(&record.data()->fe.message->c,
               " written with a carriage return");
}

}  // namespace

}  // namespace qvr
