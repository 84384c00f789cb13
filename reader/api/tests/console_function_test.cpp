// The console sink: the lines the library writes to standard output reach
// the client's function instead, whole and with the client's context, and
// standard output again once the sink is taken back; replacing the sink
// while another thread opens files hands every line to exactly one sink.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qvr.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;

// A block whose fixation ends before it starts (the scan reports it, the
// repairs move it) and whose message carries two field codes the decoder
// does not know (reported each time the message is decoded).
coretest::TempFile reportingRecording() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1500));
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 2000, 2000));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 1800, 1990));
  w.put_word(qvrw::event_tag(ITEM_MESSAGE, 0, 0));
  w.put_u8(qvrw::kStartTime).put_long(2050);
  const std::string text("TRIAL_END");
  w.put_u8(qvrw::kString).put_word(static_cast<std::uint16_t>(text.size() + 1));
  w.put_bytes(text).put_u8(0);
  w.put_u8(0x7F).put_u8(0xEE).put_u8(qvrw::kFieldEnd);
  w.end_block(2100);
  w.end_tag();
  return coretest::TempFile(w.bytes());
}

const char* const kOpeningLines[] = {
    "ORIGINAL SFIX time is later than end fix time sfix.sttime=2000 "
    "efix.entime=1990 efix.sttime=1800 rec_start_time=1500\n",
    "ERROR: Do not know how to handle 127\n",
    "ERROR: Do not know how to handle 238\n",
    "FIXING: SFIX later than endfix sfix_index=3 sfix.sttime=2000 "
    "efix.entime=1990\n",
    "FIXED (A - Inside of recoding block): SFIX later than endfix "
    "sfix_index=3 sfix.sttime=1800 efix.entime=1990\n",
};

// Opens and closes the recording with repairs; true when it opened.
bool openOnce(const coretest::TempFile& file) {
  int rv = 0;
  QVRFILE* ef = qvr_open_file(file.c_str(), 2, 1, 1, &rv);
  if (ef == nullptr) return false;
  qvr_close_file(ef);
  return true;
}

struct Lines {
  std::vector<std::string> lines;
};

void collect(const char* line, void* context) {
  static_cast<Lines*>(context)->lines.emplace_back(line);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

TEST(ConsoleFunction, TheSinkTakesTheConsoleLinesAndStandardOutputNone) {
  coretest::TempFile file = reportingRecording();
  Lines got;
  LogCapture log;
  ASSERT_EQ(qvr_set_console_function(collect, &got), 0);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(openOnce(file));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(qvr_set_console_function(nullptr, nullptr), 0);
  EXPECT_EQ(out, "");
  for (const char* line : kOpeningLines)
    EXPECT_NE(joined(got.lines).find(line), std::string::npos) << line;
  // Each line whole, none in the log.
  for (const std::string& line : got.lines)
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  for (const std::string& line : LogCapture::lines())
    EXPECT_EQ(line.find("FIX"), std::string::npos) << line;
}

TEST(ConsoleFunction, WithoutASinkTheLinesGoToStandardOutputAsBefore) {
  coretest::TempFile file = reportingRecording();
  Lines got;
  ASSERT_EQ(qvr_set_console_function(collect, &got), 0);
  ASSERT_TRUE(openOnce(file));
  ASSERT_EQ(qvr_set_console_function(nullptr, &got), 0);  // context ignored
  LogCapture log;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(openOnce(file));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, joined(got.lines));
}

// One thread opens the recording again and again while the other replaces
// the sink, each time with a new context that it frees at once: a line
// handed to a sink after its replacement returned would reach freed memory
// (the address sanitizer's runs catch that), and a line lost or doubled
// shows in the count.
TEST(ConsoleFunction, ReplacingTheSinkWhileAnotherThreadReportsIsSafe) {
  coretest::TempFile file = reportingRecording();
  Lines once;
  ASSERT_EQ(qvr_set_console_function(collect, &once), 0);
  ASSERT_TRUE(openOnce(file));
  const std::size_t perOpen = once.lines.size();
  ASSERT_GT(perOpen, 0u);

  struct Counter {
    std::atomic<std::size_t>* total;
  };
  std::atomic<std::size_t> total{0};
  auto count = [](const char*, void* context) {
    static_cast<Counter*>(context)->total->fetch_add(1);
  };
  Counter steady{&total};
  constexpr int kOpens = 40;
  LogCapture log;
  // Counted from the first open on: the reader may report before the loop
  // below first replaces the sink.
  ASSERT_EQ(qvr_set_console_function(count, &steady), 0);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int i = 0; i < kOpens; ++i) EXPECT_TRUE(openOnce(file));
    done = true;
  });
  while (!done) {
    auto context = std::make_unique<Counter>(Counter{&total});
    ASSERT_EQ(qvr_set_console_function(count, context.get()), 0);
    std::this_thread::yield();
    auto next = std::make_unique<Counter>(Counter{&total});
    ASSERT_EQ(qvr_set_console_function(count, next.get()), 0);
    context.reset();
    ASSERT_EQ(qvr_set_console_function(count, &steady), 0);
    next.reset();
  }
  reader.join();
  ASSERT_EQ(qvr_set_console_function(nullptr, nullptr), 0);
  EXPECT_EQ(total.load(), kOpens * perOpen);
}

}  // namespace

}  // namespace qvr
