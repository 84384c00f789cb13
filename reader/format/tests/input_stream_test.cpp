// Streams: big-endian numbers, lines, position bookkeeping and short reads,
// the same for a file, for bytes in memory and for an inflated stream; and
// reads at any position of an inflated recording, damaged ones included.
#include "input_stream.h"

#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "inflate_stream.h"
#include "kept_records.h"
#include "memory_input_stream.h"
#include "qvr_exception.h"
#include "recording_support.h"

namespace qvr {

namespace {

using coretest::Be;
using coretest::Bytes;
using coretest::inflatedInSteps;
using coretest::LogCapture;
using coretest::TempFile;

std::string eofMessage(const std::function<void()>& read) {
  try {
    read();
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    return e->getMessage();
  }
  return "";
}

// A stream of every kind over the same bytes: a file of them, the bytes in
// memory, and an inflated stream of their deflated form (behind a few bytes
// that are not part of it, as a preamble is not).
class Streams {
 public:
  explicit Streams(const Bytes& bytes)
      : file(bytes), memory(bytes), zipped(Be().str("pre\n").b) {
    const Bytes z = qvrw::deflate_bytes(bytes);
    zipped.insert(zipped.end(), z.begin(), z.end());
  }
  template <typename Check>
  void each(Check check) {
    {
      SCOPED_TRACE("file");
      FileInputStream s(file.c_str());
      check(s);
    }
    {
      SCOPED_TRACE("memory");
      MemoryInputStream s(memory.data(), memory.size());
      check(s);
    }
    {
      SCOPED_TRACE("inflated");
      auto source =
          std::make_unique<MemoryInputStream>(zipped.data(), zipped.size());
      source->seek(4);
      InflateInputStream s(std::move(source));
      check(s);
    }
  }

 private:
  TempFile file;
  Bytes memory;
  Bytes zipped;
};

TEST(InputStream, ReadsBigEndianNumbers) {
  Streams(Be().w(0xFFFE)
              .w(0x8000)
              .l(0xC7000000)
              .l(0x3F800000)
              .l(0x80000001)
              .u8(0xAB)
              .b)
      .each([](InputStream& s) {
        EXPECT_EQ(s.getWord(), -2);
        EXPECT_EQ(s.getWord(), -32768);
        EXPECT_EQ(s.getFloat(), MISSING_VALUE);  // -32768.0 reads as missing
        EXPECT_EQ(s.getFloat(), 1.0f);
        EXPECT_EQ(s.getInt(), static_cast<int32_t>(0x80000001u));
        EXPECT_EQ(s.getByte(), 0xAB);
        EXPECT_EQ(s.getFilePos(), 17);
      });
}

struct ShortRead {
  const char* name;
  Bytes bytes;
  std::function<void(InputStream&)> read;
  const char* line;
};

TEST(InputStream, ShortReadsLogTheirLineAndThrow) {
  const ShortRead cases[] = {
      {"word, one byte",
       {0x12},
       [](InputStream& s) { s.getWord(); },
       "error reading qvr file 7a r = 1 \n"},
      {"word, none",
       {},
       [](InputStream& s) { s.getWord(); },
       "error reading qvr file 7a r = 0 \n"},
      {"long",
       {1, 2, 3},
       [](InputStream& s) { s.getInt(); },
       "error reading qvr file 9\n"},
      {"float",
       {1},
       [](InputStream& s) { s.getFloat(); },
       "error reading qvr file 9\n"},
      {"byte",
       {},
       [](InputStream& s) { s.getByte(); },
       "error reading qvr file 11\n"},
      {"data",
       {1, 2},
       [](InputStream& s) {
         char b[4];
         s.getData(b, 4);
       },
       "error reading qvr file 12\n"},
      {"line at end",
       {},
       [](InputStream& s) {
         char b[10];
         s.getString(b, 10);
       },
       "error reading qvr file 6\n"},
      {"line starting with NUL",
       {0, 'a', '\n'},
       [](InputStream& s) {
         char b[10];
         s.getString(b, 10);
       },
       "error reading qvr file 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Streams(c.bytes).each([&](InputStream& s) {
      LogCapture log;
      EXPECT_EQ(eofMessage([&] { c.read(s); }), "End of file Exception");
      EXPECT_EQ(LogCapture::all(), c.line);
    });
  }
}

TEST(InputStream, UnopenableFileIsReported) {
  LogCapture log;
  std::string msg = eofMessage([] { FileInputStream s("/nonexistent/x.qvr"); });
  EXPECT_EQ(msg, "File Could not be opened!");
  EXPECT_EQ(LogCapture::all(),
            "The file /nonexistent/x.qvr could not be opened\n");
}

// The position is the number of bytes consumed, also for a line that holds a
// NUL byte: every later index position depends on it.
TEST(InputStream, LinePositionCountsConsumedBytes) {
  Streams(Be().str("abc\n").u8('x').u8(0).str("yz\n").str("tail").b)
      .each([](InputStream& s) {
        char line[200];
        EXPECT_EQ(s.getTerminatedString(line, sizeof line), 4);
        EXPECT_EQ(s.getFilePos(), 4);
        EXPECT_EQ(s.getTerminatedString(line, sizeof line),
                  1);  // up to the NUL
        EXPECT_EQ(s.getFilePos(), 9);
        EXPECT_EQ(s.getTerminatedString(line, 3), 2);  // cut at size - 1
        EXPECT_STREQ(line, "ta");
        EXPECT_EQ(s.getFilePos(), 11);
        EXPECT_EQ(s.getTerminatedString(line, sizeof line), 2);  // the end
        EXPECT_TRUE(s.eof());
        EXPECT_EQ(s.getTerminatedString(line, sizeof line), -1);
        EXPECT_EQ(s.getFilePos(), 13);
      });
}

TEST(InputStream, SeeksAcrossItsBuffer) {
  Bytes big(1 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  Streams(big).each([&](InputStream& s) {
    EXPECT_EQ(s.getFileSize(), static_cast<int64_t>(big.size()));
    for (int64_t p : {900000, 5, 300000, 300001, 1048575, 0}) {
      s.seek(p);
      EXPECT_EQ(s.getByte(), big[static_cast<size_t>(p)]) << p;
      EXPECT_EQ(s.getFilePos(), p + 1);
    }
    for (int64_t p :
         {int64_t{1} << 20, int64_t{5} << 20}) {  // at, past the end
      s.seek(p);
      EXPECT_FALSE(s.eof());
      LogCapture log;
      EXPECT_EQ(eofMessage([&] { s.getByte(); }), "End of file Exception");
      EXPECT_TRUE(s.eof());
      EXPECT_EQ(s.getFilePos(), p);
    }
  });
}

// A compressed recording long enough for several access points and moves
// of the window.
qvrw::QvrWriter longRecording() {
  auto w = coretest::mxWriter(true);
  w.start_block(coretest::block(1000));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> gaze(0.0f, 1000.0f);
  for (uint32_t t = 1000; t < 151000; ++t) {
    w.sample(coretest::gazeSample(t, gaze(rng), gaze(rng)));
    if (t % 1000 == 0) w.message(t, "TRIALID " + std::to_string(t));
  }
  w.end_block(151000);
  w.end_tag();
  return w;
}

using ReadAhead = InflateInputStream::ReadAhead;

// The inflated stream of `zipped`, whose zlib stream starts at `start`.
std::unique_ptr<InflateInputStream> inflating(
    const Bytes& zipped, size_t start,
    ReadAhead readAhead = ReadAhead::WhenLong) {
  auto source =
      std::make_unique<MemoryInputStream>(zipped.data(), zipped.size());
  source->seek(static_cast<int64_t>(start));
  return std::make_unique<InflateInputStream>(std::move(source), readAhead);
}

// Reads at `count` random positions, mostly near the one before (as
// delivery reads) and sometimes anywhere, and compares them with `plain`.
void expectRandomReads(InputStream& s, const Bytes& plain, int count) {
  std::mt19937 rng(1);
  const auto size = static_cast<int64_t>(plain.size());
  auto anywhere = [&] {
    return std::uniform_int_distribution<int64_t>(0, size)(rng);
  };
  Bytes got(70000);
  int64_t p = 0;
  for (int i = 0; i < count; ++i) {
    p = i % 4 == 0
            ? anywhere()
            : std::clamp<int64_t>(p + std::uniform_int_distribution<int64_t>(
                                          -300000, 300000)(rng),
                                  0, size);
    const auto n = std::uniform_int_distribution<size_t>(1, got.size())(rng);
    s.seek(p);
    const size_t r = s.getRawData(got.data(), n);
    ASSERT_EQ(r, std::min<size_t>(n, static_cast<size_t>(size - p))) << p;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(r),
                           plain.begin() + p))
        << p;
    EXPECT_EQ(s.eof(), r < n) << p;
  }
}

// Every inflating test runs with the pass inflating ahead on its thread and
// without: the bytes, and where a damaged stream ends, must not differ.
class Inflate : public testing::TestWithParam<ReadAhead> {};
INSTANTIATE_TEST_SUITE_P(Pass, Inflate,
                         testing::Values(ReadAhead::Never, ReadAhead::Always),
                         [](const auto& info) {
                           return info.param == ReadAhead::Never ? "InPlace"
                                                                 : "Ahead";
                         });

TEST_P(Inflate, ReadsAtAnyPositionGiveThePlainBytes) {
  const qvrw::QvrWriter w = longRecording();
  const Bytes& plain = w.item_bytes();
  ASSERT_GT(plain.size(), 3u * InflateInputStream::kAccessPointSpacing);
  const Bytes file = w.bytes();
  auto s = inflating(file, w.header_size(), GetParam());
  // A first pass in order, as the scan reads, that marks stretches of 40
  // bytes for reading again; reads that begin in one are served from its
  // copy, and may run on past it.
  Bytes piece(40);
  for (int64_t p = 0; s->getRawData(piece.data(), piece.size()) == piece.size();
       p += 40)
    if (p % 3000 == 0) s->markForRereading(p, p + 40);
  expectRandomReads(*s, plain, 400);
  EXPECT_EQ(s->getFileSize(), static_cast<int64_t>(plain.size()));
}

TEST(KeptRecords, WithinTheirLimits) {
  KeptRecords kept;
  const Bytes data(KeptRecords::kLongest + 1, 7);
  kept.add(100, data.data(), 10);
  kept.add(105, data.data(), 10);  // overlaps the last
  kept.add(50, data.data(), 10);   // out of order
  kept.add(200, data.data(), KeptRecords::kLongest + 1);
  kept.add(300, data.data(), 0);
  kept.add(400, data.data(), 1);
  const std::pair<int64_t, size_t> found[] = {{99, 0},  {100, 10}, {109, 1},
                                              {110, 0}, {55, 0},   {200, 0},
                                              {300, 0}, {400, 1},  {401, 0}};
  for (const auto& [position, size] : found)
    EXPECT_EQ(kept.find(position).size(), size) << position;
  KeptRecords full;
  for (int64_t p = 0;
       p <= static_cast<int64_t>(KeptRecords::kLimit / KeptRecords::kLongest);
       ++p)
    full.add(p * 5000, data.data(), KeptRecords::kLongest);
  EXPECT_EQ(full.find(0).size(), KeptRecords::kLongest);
  EXPECT_TRUE(full.find(static_cast<int64_t>(KeptRecords::kLimit /
                                             KeptRecords::kLongest) *
                        5000)
                  .empty());
}

// A damaged or cut stream ends where it always ended, however it is read.
TEST_P(Inflate, DamagedStreamsEndWhereTheyAlwaysDid) {
  const qvrw::QvrWriter w = longRecording();
  const Bytes& plain = w.item_bytes();
  const Bytes z = qvrw::deflate_bytes(plain);
  auto cut = [&](size_t n) {
    return Bytes(z.begin(), z.begin() + static_cast<long>(n));
  };
  auto flipped = [&](size_t at) {
    Bytes d = z;
    d[at] ^= 0x55;
    return d;
  };
  Bytes trailing = z;
  trailing.insert(trailing.end(), 100, 0xAB);
  const struct {
    const char* name;
    Bytes zipped;
    bool damaged;  // bytes before the damage may inflate to other bytes
  } cases[] = {
      {"whole", z, false},
      {"bytes after the end", trailing, false},
      {"empty", {}, false},
      {"header only", cut(2), false},
      {"cut at a block of input", cut(3 * 16384), false},
      {"cut in the middle", cut(z.size() / 2), false},
      {"cut in the trailer", cut(z.size() - 2), false},
      {"damaged header", flipped(0), true},
      {"damaged at 40%", flipped(z.size() * 2 / 5), true},
      {"damaged trailer", flipped(z.size() - 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes expected = inflatedInSteps(c.zipped);
    auto s = inflating(c.zipped, 0, GetParam());
    Bytes all(expected.size() + 10);
    EXPECT_EQ(s->getRawData(all.data(), all.size()), expected.size());
    all.resize(expected.size());
    EXPECT_EQ(all, expected);
    if (!c.damaged) {
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), plain.begin()));
    }
    EXPECT_EQ(s->getFileSize(), static_cast<int64_t>(expected.size()));
    expectRandomReads(*s, expected, 40);
  }
}

// A stored (uncompressed) zlib stream of `plain` (at most 65,535 bytes),
// whose byte counts are exact: where its trailer lies is chosen by the length.
Bytes storedStream(const Bytes& plain) {
  const auto n = static_cast<uint16_t>(plain.size());
  Bytes z = {0x78,
             0x01,
             0x01,
             static_cast<uint8_t>(n),
             static_cast<uint8_t>(n >> 8),
             static_cast<uint8_t>(~n),
             static_cast<uint8_t>(~n >> 8)};
  z.insert(z.end(), plain.begin(), plain.end());
  const auto check = static_cast<uint32_t>(
      adler32(1, plain.data(), static_cast<uInt>(plain.size())));
  for (int shift : {24, 16, 8, 0})
    z.push_back(static_cast<uint8_t>(check >> shift));
  return z;
}

// The check value is compared with a trailer that the last two reads of
// input brought in half each.
TEST_P(Inflate, ATrailerSplitBetweenTwoReadsIsChecked) {
  Bytes plain(2 * InflateCursor::kChunk - 9);
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const Bytes z = storedStream(plain);
  ASSERT_EQ(z.size() - 4, 2 * InflateCursor::kChunk - 2);
  for (size_t damaged : {size_t{0}, z.size() - 4, z.size() - 1}) {
    SCOPED_TRACE(damaged);
    Bytes zipped = z;
    if (damaged != 0) zipped[damaged] ^= 0x10;
    const Bytes expected = inflatedInSteps(zipped);
    if (damaged == 0) {
      EXPECT_EQ(expected, plain);
    }
    auto s = inflating(zipped, 0, GetParam());
    Bytes all(plain.size() + 10);
    EXPECT_EQ(s->getRawData(all.data(), all.size()), expected.size());
    all.resize(expected.size());
    EXPECT_EQ(all, expected);
  }
}

// Compressed bytes in memory whose reads fail once, by throwing the
// library's exception, when they first reach `failAt`.
class FailingOnce final : public InputStream {
 public:
  FailingOnce(const Bytes& bytes, int64_t failAt)
      : memory(bytes.data(), bytes.size()), failAt(failAt) {}
  int64_t getFileSize() override { return memory.getFileSize(); }
  bool eof() override { return memory.eof(); }
  size_t getRawData(void* buffer, size_t count) override {
    const int64_t at = memory.getFilePos();
    if (!failed && at + static_cast<int64_t>(count) > failAt) {
      failed = true;
      throw new QVRException("read failed");
    }
    const size_t n = memory.getRawData(buffer, count);
    pos = memory.getFilePos();
    return n;
  }
  void seek(int64_t position) override {
    memory.seek(position);
    pos = memory.getFilePos();
  }
  int getTerminatedString(char* buffer, int size) override {
    return memory.getTerminatedString(buffer, size);
  }

 private:
  MemoryInputStream memory;
  const int64_t failAt;
  bool failed = false;
};

// A read that fails in the pass reaches the reader as it was thrown, from
// the thread too, and the next read takes the pass up where it stood.
TEST_P(Inflate, AFailedReadIsThrownToTheReaderAndTheNextGoesOn) {
  const qvrw::QvrWriter w = longRecording();
  const Bytes& plain = w.item_bytes();
  const Bytes z = qvrw::deflate_bytes(plain);
  InflateInputStream s(
      std::make_unique<FailingOnce>(z, static_cast<int64_t>(z.size() / 2)),
      GetParam());
  Bytes all(plain.size());
  size_t got = 0;
  try {
    got = s.getRawData(all.data(), all.size());
    ADD_FAILURE() << "no exception";
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    EXPECT_STREQ(e->getMessage(), "read failed");
  }
  // The bytes before the failure stay readable, and reading on gives the
  // rest.
  s.seek(0);
  got = s.getRawData(all.data(), all.size());
  EXPECT_EQ(got, plain.size());
  EXPECT_EQ(all, plain);
}

}  // namespace

}  // namespace qvr
