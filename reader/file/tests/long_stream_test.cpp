// A stream of more than 4 GiB is read whole: the records past 2^31 and past
// 2^32 are indexed at their own positions and delivered as themselves.
//
// The stream is generated as it is read.  Between the recording blocks lie
// records that the scan reads and leaves out of the index (events of type
// 0, each a long list of counted strings), so that the gigabytes are
// decoded once, by the scan, and delivery reads only the few records of
// the blocks.  The first sample past 2^32 stands exactly 2^32 bytes after
// the stream's first sample: a position cut to 32 bits anywhere would
// deliver that one instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generated_stream.h"
#include "qvr_exception.h"
#include "qvr_file.h"
#include "qvr_writer.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::Be;
using coretest::GeneratedStream;
using coretest::LogCapture;

constexpr int64_t k2G = int64_t{1} << 31;
constexpr int64_t k4G = int64_t{1} << 32;

// One counted string of `len` text bytes (the last a NUL) as a field.
Be& textField(Be& b, size_t len) {
  b.u8(0x5E).w(static_cast<int>(len));
  for (size_t i = 0; i + 1 < len; ++i) b.u8('p');
  return b.u8(0);
}

// An event record of type 0 of exactly `size` bytes (more than 1,010): its
// tag, a time field, counted strings and the end of its field list.
void appendSkippedRecord(GeneratedStream& s, int64_t size) {
  constexpr int64_t kField = 3 + 498;
  const int64_t fields = size - 8;  // all but tag, time field and end code
  const int64_t full = (fields + kField - 1) / kField - 2;
  Be head;
  head.w(0x0002).u8('!').l(0);
  s.append(head.b);
  Be unit;
  s.appendRepeated(textField(unit, 498).b, static_cast<uint64_t>(full));
  // The rest in two strings, each of at most 498 bytes.
  const auto rest = static_cast<size_t>(fields - full * kField - 6);
  Be tail;
  textField(tail, rest / 2);
  textField(tail, rest - rest / 2).u8(0);
  s.append(tail.b);
}

struct Block {
  uint32_t time;
  float x;  // the first sample's gaze; each later one 1 more
  std::string message;
};

struct Expected {
  std::vector<std::string> delivered;  // samples and messages
  std::vector<int64_t> samplePositions;
};

TEST(LongStream, RecordsPast4GiBAreIndexedAndDeliveredAtTheirPositions) {
  const Block blocks[] = {{1000, 100.0f, "first block"},
                          {5000, 300.0f, "past two gigabytes"},
                          {9000, 500.0f, "past four gigabytes"}};
  auto w = coretest::mxWriter();
  std::vector<size_t> firstSample, cuts;
  std::vector<std::vector<size_t>> sampleOffsets(3);
  Expected want;
  for (int b = 0; b < 3; ++b) {
    const Block& k = blocks[b];
    w.start_block(coretest::block(k.time));
    for (uint32_t i = 0; i < 10; ++i) {
      if (i == 4) {
        w.message(k.time + i, k.message);
        want.delivered.push_back("M " + std::to_string(k.time + i) + " " +
                                 k.message);
      }
      const float x = k.x + static_cast<float>(i);
      sampleOffsets[b].push_back(w.sample(coretest::gazeSample(k.time + i, x),
                                          coretest::absoluteTime()));
      want.delivered.push_back("S " + std::to_string(k.time + i) + " " +
                               std::to_string(static_cast<int>(x)));
    }
    w.end_block(k.time + 10);
    cuts.push_back(w.item_offset());
  }
  w.end_tag();

  // Skipped records after the first two blocks: the second block starts
  // past 2^31, the third one's first sample 2^32 after the first one's.
  const int64_t header = static_cast<int64_t>(w.header_size());
  const int64_t gap1 = k2G + 4096;
  const int64_t gap2 = k4G + static_cast<int64_t>(sampleOffsets[0][0]) -
                       static_cast<int64_t>(sampleOffsets[2][0]) - gap1;
  const int64_t gaps[3] = {0, gap1, gap1 + gap2};
  for (int b = 0; b < 3; ++b)
    for (size_t o : sampleOffsets[b])
      want.samplePositions.push_back(header + static_cast<int64_t>(o) + 2 +
                                     gaps[b]);
  ASSERT_EQ(want.samplePositions[20] - want.samplePositions[0], k4G);
  ASSERT_GT(want.samplePositions[10], k2G);

  const coretest::Bytes all = w.bytes();
  auto stream = std::make_unique<GeneratedStream>();
  const auto upTo = [&](size_t o) { return all.begin() + header + o; };
  stream->append(coretest::Bytes(all.begin(), upTo(cuts[0])));
  appendSkippedRecord(*stream, gap1);
  stream->append(coretest::Bytes(upTo(cuts[0]), upTo(cuts[1])));
  appendSkippedRecord(*stream, gap2);
  stream->append(coretest::Bytes(upTo(cuts[1]), all.end()));
  ASSERT_GT(stream->size(), k4G);

  LogCapture log;
  std::unique_ptr<QVRFile> f;
  try {
    f = std::make_unique<QVRFile>(std::move(stream), 0, 1, 1, nullptr);
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    FAIL() << e->getMessage() << LogCapture::all();
  }
  EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();

  std::vector<int64_t> positions;
  for (const QVRItem& item : f->getIndex().items)
    if (item.isSample()) positions.push_back(item.getFilePos());
  EXPECT_EQ(positions, want.samplePositions);

  std::vector<std::string> got;
  for (int type = f->getNextData(); type != 0; type = f->getNextData()) {
    const ALLF_DATA* d = f->getFloatData();
    ASSERT_NE(d, nullptr);
    if (type == ITEM_SAMPLE)
      got.push_back("S " + std::to_string(d->fs.time) + " " +
                    std::to_string(static_cast<int>(d->fs.gx[0])));
    if (type == ITEM_MESSAGE)
      got.push_back("M " + std::to_string(d->fe.sttime) + " " +
                    std::string(&d->fe.message->c));
  }
  EXPECT_EQ(got, want.delivered);
  EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();
}

}  // namespace

}  // namespace qvr
