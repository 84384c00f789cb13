// A recording that changes while it is read: a file cut short after it was
// opened stops the walk at the first read that fails, with one log line, and
// the read status tells the client.  Plain and compressed recordings, cut
// before the walk and part way through it.
#include <fcntl.h>
#include <unistd.h>

#include "test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;
using coretest::TempFile;

constexpr const char* kChangedLine =
    "The recording changed while it was read: the file is shorter than when "
    "it was opened \n";

// Long enough that neither the plain file's read buffer nor the inflating
// stream's window holds what the walk reads first: 150,000 samples with
// noisy positions, which compress to more than a megabyte.
coretest::Bytes longRecording(bool compressed) {
  auto w = coretest::mxWriter(compressed);
  w.start_block(coretest::block(1000));
  uint32_t noise = 1;
  for (uint32_t t = 1000; t < 151000; ++t) {
    noise = noise * 1103515245u + 12345u;
    w.sample(coretest::gazeSample(t, static_cast<float>(noise >> 20),
                                  static_cast<float>((noise >> 8) & 0x3FF)));
    if (t % 1000 == 0) w.message(t, "TRIALID " + std::to_string(t));
  }
  w.end_block(151000);
  w.end_tag();
  return w.bytes();
}

void cutFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(ChangedFile, CutWhileReadStopsTheWalk) {
  for (bool compressed : {false, true}) {
    const coretest::Bytes bytes = longRecording(compressed);
    ASSERT_GT(bytes.size(), 1u << 20);
    for (int readFirst : {0, 5000}) {
      SCOPED_TRACE(testing::Message() << compressed << " " << readFirst);
      TempFile f(bytes);
      LogCapture log;
      int rv = 0;
      QVRFILE* ef = qvr_open_file_ex(f.c_str(), 2, 1, 1, nullptr, &rv);
      ASSERT_NE(ef, nullptr);
      const int total = qvr_get_element_count(ef);
      int delivered = 0;
      for (; delivered < readFirst; ++delivered) {
        ASSERT_NE(qvr_get_next_data(ef), ITEM_NONE);
        ASSERT_NE(qvr_get_float_data(ef), nullptr);
      }
      EXPECT_EQ(qvr_get_read_status(ef), 0);
      cutFile(f.path(), static_cast<off_t>(bytes.size() / 3));
      LogCapture::lines().clear();
      // Every item up to the cut is delivered whole (those the read buffers
      // held too); then the walk ends.
      while (qvr_get_next_data(ef) != ITEM_NONE) {
        if (qvr_get_float_data(ef) == nullptr) break;
        ++delivered;
      }
      EXPECT_GT(delivered, readFirst);
      EXPECT_LT(delivered, total * 2 / 3);
      EXPECT_EQ(LogCapture::lines(), std::vector<std::string>{kChangedLine});
      EXPECT_EQ(qvr_get_read_status(ef), -1);
      EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
      EXPECT_EQ(qvr_get_float_data(ef), nullptr);
      EXPECT_EQ(LogCapture::lines().size(), 1u);
      qvr_close_file(ef);
    }
  }
}

// The status of a whole walk, and of a null handle.
TEST(ChangedFile, WholeWalkReadsAsOpened) {
  const coretest::Bytes bytes = longRecording(true);
  TempFile f(bytes);
  LogCapture log;
  int rv = 0;
  QVRFILE* ef = qvr_open_file_ex(f.c_str(), 2, 1, 1, nullptr, &rv);
  ASSERT_NE(ef, nullptr);
  int delivered = 0;
  while (qvr_get_next_data(ef) != ITEM_NONE)
    delivered += qvr_get_float_data(ef) != nullptr;
  EXPECT_EQ(delivered, qvr_get_element_count(ef));
  EXPECT_EQ(qvr_get_read_status(ef), 0);
  EXPECT_TRUE(LogCapture::lines().empty());
  qvr_close_file(ef);
  EXPECT_EQ(qvr_get_read_status(nullptr), -1);
}

}  // namespace

}  // namespace qvr
