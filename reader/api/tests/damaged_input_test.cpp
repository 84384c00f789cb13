// Damaged recordings: cut at every byte, wrong first lines, unknown field
// codes, over-long strings, missing end tags, damaged compressed data.  Each
// gets its log lines and a clean failure (or, failsafe, a partial index),
// never a crash, hang or read out of bounds (these run under the sanitizers).
#include <algorithm>
#include <functional>
#include <regex>

#include "memory_open.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::Be;
using coretest::Bytes;
using coretest::LogCapture;
using coretest::TempFile;

constexpr int kFailsafe = 4;

Bytes smallRecording(bool compressed) {
  auto w = coretest::mxWriter(compressed);
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t < 1006; t += 2) w.sample(coretest::gazeSample(t));
  FEVENT fix = qvrw::blank_event(ITEM_FIXATION_END, 0, 1000, 1004);
  w.event(fix);
  w.message(1004, "!V LONGMS_ST_3 ab");
  w.message(1005, "!V LONGMS_CONT_3 cd");
  w.button(1005, 0x0101);
  w.end_block(1006);
  w.end_tag();
  return w.bytes();
}

// Opens (plain, then failsafe) and walks what opened.  Returns whether the
// plain opening succeeded.
bool openAndWalk(const std::string& path, int options) {
  int rv = 0;
  QVRFILE* f = qvr_open_file_ex(path.c_str(), options, 1, 1, nullptr, &rv);
  if (f == nullptr) {
    EXPECT_EQ(rv, -1);
    return false;
  }
  EXPECT_EQ(rv, 0);
  int guard = 0;
  while (qvr_get_next_data(f) != ITEM_NONE && ++guard < 1000)
    qvr_get_float_data(f);
  EXPECT_LT(guard, 1000);
  qvr_close_file(f);
  return true;
}

// The line a failed inflation logs, for a stream that starts at file offset
// `header`.
std::string inflationLine(size_t at, size_t header, const char* why) {
  return "Error inflating the item stream at byte " + std::to_string(at) +
         " of its compressed data (file offset " + std::to_string(at + header) +
         "): " + why + " \n";
}

constexpr const char* kEndsEarly =
    "the compressed data ends before the stream does";

TEST(DamagedInput, CutAtEveryByte) {
  for (bool compressed : {false, true}) {
    const Bytes whole = smallRecording(compressed);
    const size_t header = coretest::mxWriter(compressed).header_size();
    TempFile f;
    LogCapture log;
    for (size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE(n);
      f.write(qvrw::truncate(whole, n));
      LogCapture::lines().clear();
      // Only the whole file holds the end tag, and the end of the zlib
      // stream with its check value.
      EXPECT_FALSE(openAndWalk(f.path(), 0));
      ASSERT_FALSE(LogCapture::lines().empty());
      const std::string last = LogCapture::lines().back();
      EXPECT_TRUE(last == "End of file Exception\n" ||
                  last == "Bad magic.  Corrupt qvr file. \n\n" ||
                  (compressed && last == "Damaged compressed data\n"))
          << last;
      if (compressed && n >= header) {
        EXPECT_EQ(LogCapture::lines().front(),
                  inflationLine(n - header, header, kEndsEarly));
      }
      openAndWalk(f.path(), kFailsafe);
    }
    EXPECT_TRUE(openAndWalk((f.write(whole), f.path()), 0));
  }
}

Bytes withItems(const Bytes& items) {
  auto w = coretest::mxWriter();
  w.put_bytes(items);
  return w.bytes();
}

struct Damage {
  const char* name;
  Bytes file;
  std::vector<std::string> lines;  // the log lines of a normal opening
};

TEST(DamagedInput, DamagedRecordsFailWithTheirLines) {
  const Damage cases[] = {
      {"missing end tag",
       withItems(Be().w(0x1800).u8(0x21).l(5).u8(0).b),
       {"error reading qvr file 7a r = 0 \n", "End of file Exception\n"}},
      {"over-long counted string",
       withItems(Be().w(0x1800).u8(0x21).l(5).u8(0x5E).w(499).b),
       {"error reading qvr file 1\n", "Error reading event - type(preScan)\n"}},
      {"string cut short",
       withItems(Be().w(0x1800).u8(0x5E).w(10).str("abc").b),
       {"error reading qvr file 12\n", "End of file Exception\n"}},
      {"unknown field codes up to the end",
       withItems(Be().w(0x1800).u8(0x7F).u8(0x7E).b),
       {"error reading qvr file 11\n", "End of file Exception\n"}},
      {"wrong first line",
       Be().str("TORVANE_LAB_5200FILE  \nENDP:\n").w(0).b,
       {"Bad magic.  Corrupt qvr file. \n\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile f(c.file);
    LogCapture log;
    ::testing::internal::CaptureStdout();
    int rv = 0;
    EXPECT_EQ(qvr_open_file_ex(f.c_str(), 0, 1, 1, nullptr, &rv), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rv, -1);
    EXPECT_EQ(LogCapture::lines(), c.lines);
  }
}

TEST(DamagedInput, FailsafeReportsAndKeepsThePartialIndex) {
  Bytes items = Be().w(0x1800)
                    .u8(0x21)
                    .l(5)
                    .u8(0x5E)
                    .w(2)
                    .str("a")
                    .u8(0)
                    .u8(0)
                    .w(0x1800)
                    .u8(0x21)
                    .l(6)
                    .u8(0x5E)
                    .w(499)
                    .b;
  TempFile f(withItems(items));
  LogCapture log;
  std::string error;
  auto file = coretest::open(f.path(), kFailsafe, 1, 1, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(coretest::types(*file), (std::vector<int>{ITEM_MESSAGE}));
  EXPECT_EQ(LogCapture::lines(),
            (std::vector<std::string>{
                "error reading qvr file 1\n",
                "Unexpected file read error while reading event; simulating "
                "end reached. \n"}));
}

// What a client sees of an opening and a walk of every item: the log lines
// and standard output, the result, and each item's type and time.
std::vector<std::string> trace(const std::function<QVRFILE*(int*)>& open) {
  LogCapture::lines().clear();
  ::testing::internal::CaptureStdout();
  int rv = 0;
  QVRFILE* f = open(&rv);
  std::vector<std::string> seen{"rv " + std::to_string(rv)};
  while (f != nullptr && seen.size() < 10000) {
    const int t = qvr_get_next_data(f);
    if (t == ITEM_NONE) break;
    const ALLF_DATA* d = qvr_get_float_data(f);
    seen.push_back(std::to_string(t) + " " +
                   (d == nullptr          ? "-"
                    : t == ITEM_SAMPLE    ? std::to_string(d->fs.time)
                    : t == ITEM_RECORDING ? std::to_string(d->rec.time)
                                          : std::to_string(d->fe.sttime)));
  }
  if (f != nullptr) qvr_close_file(f);
  seen.push_back(::testing::internal::GetCapturedStdout());
  seen.insert(seen.end(), LogCapture::lines().begin(),
              LogCapture::lines().end());
  return seen;
}

std::vector<std::string> traceFile(const Bytes& bytes, int options) {
  TempFile f(bytes);
  return trace([&](int* rv) {
    return qvr_open_file_ex(f.c_str(), options, 1, 1, nullptr, rv);
  });
}

std::vector<std::string> traceMemory(const Bytes& bytes, int options) {
  // An exact-size copy, so that a read past its end is seen.
  const auto copy = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return trace([&](int* rv) {
    return openRecordingInMemory(copy.get(), bytes.size(), options, 1, 1,
                                 nullptr, rv);
  });
}

// A damaged compressed stream is a damaged recording: its inflation error is
// logged once, with the position in the compressed data, and it opens only
// failsafe, as the plain recording of the bytes inflated before the error
// (several calls' worth, so that damage past the first leaves items).
TEST(DamagedInput, DamagedCompressedStream) {
  auto w = coretest::mxWriter(true);
  w.start_block(coretest::block(1000));
  for (uint32_t t = 1000; t < 4000; ++t) {
    w.sample(coretest::gazeSample(t, static_cast<float>(t % 97),
                                  static_cast<float>(t % 89)));
    if (t % 500 == 0) w.message(t, "TRIALID " + std::to_string(t));
  }
  w.end_block(4000);
  w.end_tag();
  const Bytes whole = w.bytes();
  const size_t header = w.header_size();
  const size_t z = whole.size() - header;  // compressed bytes
  const Bytes plainHeader = coretest::mxWriter(false).header_bytes();
  auto flipped = [&](size_t at, uint8_t mask) {
    Bytes d = whole;
    d[header + at] ^= mask;
    return d;
  };
  struct Case {
    const char* name;
    Bytes file;
    // The line's reason and the range of its position.
    std::vector<std::string> reasons;
    size_t from, to;
  };
  const std::string invalid = "the data is invalid";
  const std::string check = "the check value does not match the data";
  // The first deflate block header (after zlib's two bytes) with the
  // reserved block type: invalid as soon as its byte is read.
  Bytes reservedType = whole;
  reservedType[header + 2] |= 0x07;
  const Case cases[] = {
      {"reserved block type", reservedType, {invalid}, 3, 3},
      {"flipped byte in the deflate data",
       flipped(z / 2, 0x5A),
       {invalid, check},
       z / 2,
       z - 4},
      {"flipped byte near the start",
       flipped(4, 0x01),
       {invalid, check},
       4,
       z - 4},
      {"cut stream",
       qvrw::truncate(whole, header + z / 2),
       {kEndsEarly},
       z / 2,
       z / 2},
      {"cut in the check value",
       qvrw::truncate(whole, whole.size() - 2),
       {kEndsEarly},
       z - 2,
       z - 2},
      {"wrong check value", flipped(z - 1, 0x01), {check}, z - 4, z - 4},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes plain = plainHeader;
    const Bytes inflated = coretest::inflatedInSteps(
        Bytes(c.file.begin() + static_cast<long>(header), c.file.end()));
    plain.insert(plain.end(), inflated.begin(), inflated.end());
    for (int options : {0, kFailsafe, kFailsafe | 2}) {
      SCOPED_TRACE(options);
      std::vector<std::string> seen = traceFile(c.file, options);
      // The one inflation line: its reason, and a position within range.
      const std::regex form(
          "Error inflating the item stream at byte ([0-9]+) of its compressed "
          "data \\(file offset ([0-9]+)\\): (.*) \n");
      std::smatch m;
      const auto line = std::find_if(seen.begin(), seen.end(), [&](auto& l) {
        return std::regex_match(l, m, form);
      });
      ASSERT_NE(line, seen.end());
      const size_t at = std::stoul(m[1]);
      EXPECT_GE(at, c.from);
      EXPECT_LE(at, c.to);
      EXPECT_EQ(std::stoul(m[2]), at + header);
      EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), m[3].str()),
                c.reasons.end())
          << m[3];
      seen.erase(line);
      EXPECT_EQ(
          std::find_if(seen.begin(), seen.end(),
                       [&](auto& l) { return std::regex_match(l, form); }),
          seen.end());
      if (options == 0) {
        EXPECT_EQ(seen.front(), "rv -1");
        EXPECT_TRUE(seen.back() == "End of file Exception\n" ||
                    seen.back() == "Damaged compressed data\n")
            << seen.back();
      } else {
        // What was inflated before the error, as a cut plain recording.
        EXPECT_EQ(seen, traceFile(plain, options));
      }
    }
  }
}

// Opening from memory takes the steps of opening a file: the same walk and
// the same messages, for every cut and every damaged byte.
TEST(DamagedInput, OpeningFromMemoryMatchesTheFile) {
  LogCapture log;
  for (bool compressed : {false, true}) {
    const Bytes whole = smallRecording(compressed);
    std::vector<Bytes> inputs;
    for (size_t n = 0; n <= whole.size(); ++n)
      inputs.push_back(qvrw::truncate(whole, n));
    for (size_t at = 0; compressed && at < whole.size(); ++at) {
      inputs.push_back(whole);
      inputs.back()[at] ^= 0x5A;
    }
    for (const Bytes& input : inputs)
      for (int options : {0, kFailsafe | 2}) {
        SCOPED_TRACE(testing::Message()
                     << compressed << " " << input.size() << " " << options);
        ASSERT_EQ(traceMemory(input, options), traceFile(input, options));
      }
  }
}

// Random bytes overwritten anywhere in the item stream, in both scan modes
// and with repairs on: whatever the scan and the delivery make of them, they
// must end cleanly.
TEST(DamagedInput, OverwrittenBytes) {
  const Bytes whole = smallRecording(false);
  const size_t header = coretest::mxWriter().header_size();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  TempFile f;
  LogCapture log;
  ::testing::internal::CaptureStdout();
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = whole;
    const int count = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < count; ++i)
      damaged[header + next() % (whole.size() - header)] =
          static_cast<uint8_t>(next());
    f.write(damaged);
    for (int options : {0, kFailsafe, kFailsafe | 2})
      openAndWalk(f.path(), options);
  }
  ::testing::internal::GetCapturedStdout();
}

}  // namespace

}  // namespace qvr
