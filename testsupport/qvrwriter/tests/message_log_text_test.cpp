// Message log text: the lines the writer lays down, compared with the text
// the log format asks for.
#include <gtest/gtest.h>

#include <string>

#include "message_log_writer.h"

namespace {

// Each test chains calls on a fresh log writer and compares the whole text, line endings included.
// Clock times are mapped through the latest sync: 2000600 against the pair 1000 and 2000000 gives
// 1600.
TEST(MessageLogText, LinesAndClockOffset) {
  qvrw::MessageLogWriter log;
  log.line("session notes")
      .sync(1000.0, 2000000.0, 1)
      .message(1500.25, "stimulus shown")
      .message_at(2000600.0, "response given")
      .sync(5000.5, 2010000.0, 2)
      .message_at(2010003.0, "after the second pairing")
      .end(9000);
  // The second sync replaces the first: 2010003 lies 3 past 2010000, so the line reads 5000.5 + 3
  // = 5003.5.
  EXPECT_EQ(log.text(),
            "session notes\n"
            "1000 TRACKER_TIME 1 2000000\n"
            "1500.25 stimulus shown\n"
            "1600 response given\n"
            "5000.5 TRACKER_TIME 2 2010000\n"
            "5003.5 after the second pairing\n"
            "9000 Quit logger\n");
}

TEST(MessageLogText, DamagedAndCrlfLines) {
  qvrw::MessageLogWriter log;
  // The raw piece comes last because it gets no line end.
  log.crlf().sync(0, 10).line("12 TRACKER_TIME broken").raw("7 no line end");
  EXPECT_EQ(log.text(),
            "0 TRACKER_TIME 0 10\r\n12 TRACKER_TIME broken\r\n7 no line end");
}

TEST(MessageLogText, NameBesideTheDataFile) {
  EXPECT_EQ(qvrw::message_log_beside("/data/run1.qvr"),
            "/data/qk_messages.log");
  EXPECT_EQ(qvrw::message_log_beside("run1.qvr"), "qk_messages.log");
}

}  // namespace
