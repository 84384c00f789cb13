// The demo program: runs, writes the same recording every time, and the
// recording decodes to its end with the trials it promises and with blocks
// that start at their first samples.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "mini_decoder.h"
#include "qvr_writer.h"

namespace {

int run(const std::string& args) {
  std::string cmd = std::string(QVRDEMO_PATH) + " " + args + " > /dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

qvrw::Bytes items_of(const qvrw::Bytes& file, bool compressed) {
  std::string text(file.begin(), file.end());
  std::size_t end = text.find("ENDP:\n");
  if (end == std::string::npos) return {};
  qvrw::Bytes rest(file.begin() + static_cast<std::ptrdiff_t>(end + 6),
                   file.end());
  return compressed ? qvrw::inflate_bytes(rest) : rest;
}

TEST(Demo, WritesADeterministicRecordingThatDecodesToItsEnd) {
  char dir[] = "/tmp/qvrdemo_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string plain = std::string(dir) + "/a.qvr",
                    again = std::string(dir) + "/b.qvr",
                    packed = std::string(dir) + "/z.qvr";
  ASSERT_EQ(run(plain), 0);
  ASSERT_EQ(run(again), 0);
  ASSERT_EQ(run(packed + " -z"), 0);
  EXPECT_EQ(run(""), 2);  // usage

  qvrw::Bytes file = qvrw::read_bytes(plain);
  EXPECT_EQ(file, qvrw::read_bytes(again));
  std::string head(file.begin(), file.begin() + 21);
  EXPECT_EQ(head, "TORVANE_LAB_5200FILE\n");
  qvrw::Bytes items = items_of(file, false);
  EXPECT_EQ(items_of(qvrw::read_bytes(packed), true), items);

  MiniDecoder d(items, 2);
  std::map<int, int> count;
  std::uint32_t last_sample = 0;
  std::uint32_t block_start = 0;  // until the block's first sample
  for (std::uint16_t tag = d.next_tag(); tag != 0; tag = d.next_tag()) {
    if (tag & 1) {
      FSAMPLE s = d.sample(tag);
      EXPECT_GT(+s.time, last_sample);  // 1000 Hz: one sample per millisecond
      // A block starts with its first sample, as a tracker writes it: the
      // converter has no missing samples to repair and report.
      if (block_start != 0) {
        EXPECT_EQ(+s.time, block_start);
        block_start = 0;
      }
      last_sample = s.time;
      ++count[ITEM_SAMPLE];
    } else {
      const FEVENT e = d.event(tag);
      if (e.type == ITEM_SAMPLES_START) block_start = e.sttime;
      ++count[e.type];
    }
  }
  EXPECT_TRUE(d.at_end());
  EXPECT_EQ(count[ITEM_SAMPLES_START], 3);
  EXPECT_EQ(count[ITEM_EVENTS_END], 3);
  EXPECT_GT(count[ITEM_SAMPLE], 3000);
  EXPECT_EQ(count[ITEM_BLINK_START], 6);  // one per trial and eye
  EXPECT_EQ(count[ITEM_FIXATION_START], count[ITEM_FIXATION_END]);
  EXPECT_EQ(count[ITEM_SACCADE_START], count[ITEM_SACCADE_END]);
  EXPECT_GT(count[ITEM_MESSAGE], 15);
  EXPECT_EQ(count[ITEM_BUTTON], 6);

  for (const std::string& p : {plain, again, packed}) std::remove(p.c_str());
  rmdir(dir);
}

}  // namespace
