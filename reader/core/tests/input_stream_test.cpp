// Streams: big-endian numbers, lines, position bookkeeping, short reads and
// inflation.
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "inflate_stream.h"
#include "input_stream.h"
#include "test_support.h"

namespace {

using coretest::Be;
using coretest::Bytes;
using coretest::LogCapture;
using coretest::TempFile;

// Runs `read` and returns the text of the QVRException it throws, or an empty string if it throws
// none, so a read that wrongly succeeds fails the caller's comparison. The guard takes over the
// thrown pointer, and the text is copied into the result before the guard goes.
std::string eofMessage(const std::function<void()>& read) {
  try {
    read();
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    return e->getMessage();
  }
  return "";
}

TEST(InputStream, ReadsBigEndianNumbers) {
  TempFile f(Be().w(0xFFFE).w(0x8000).l(0xC7000000).l(0x3F800000).l(0x80000001)
                 .u8(0xAB).b);
  FileInputStream s(f.c_str());
  EXPECT_EQ(s.getWord(), -2);
  EXPECT_EQ(s.getWord(), -32768);
  // 0xC7000000 is the bit pattern of -32768.0f, while 0x3F800000 below is that of 1.0f.
  EXPECT_EQ(s.getFloat(), MISSING_VALUE);  // -32768.0 reads as missing
  EXPECT_EQ(s.getFloat(), 1.0f);
  EXPECT_EQ(s.getInt(), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(s.getByte(), 0xAB);
  // Two words, three 4-byte values and one byte: 4 + 12 + 1 = 17.
  EXPECT_EQ(s.getFilePos(), 17);
}

// One case: the whole content of the file, the read that must run short on it, and the exact log
// line expected.
struct ShortRead {
  const char* name;
  Bytes bytes;
  std::function<void(InputStream&)> read;
  const char* line;
};

TEST(InputStream, ShortReadsLogTheirLineAndThrow) {
  const ShortRead cases[] = {
      {"word, one byte", {0x12}, [](InputStream& s) { s.getWord(); },
       "error reading qvr file 7a r = 1 \n"},
      {"word, none", {}, [](InputStream& s) { s.getWord(); },
       "error reading qvr file 7a r = 0 \n"},
      {"long", {1, 2, 3}, [](InputStream& s) { s.getInt(); },
       "error reading qvr file 9\n"},
      {"float", {1}, [](InputStream& s) { s.getFloat(); },
       "error reading qvr file 9\n"},
      {"byte", {}, [](InputStream& s) { s.getByte(); },
       "error reading qvr file 11\n"},
      {"data", {1, 2},
       [](InputStream& s) {
         char b[4];
         s.getData(b, 4);
       },
       "error reading qvr file 12\n"},
      {"line at end", {},
       [](InputStream& s) {
         char b[10];
         s.getString(b, 10);
       },
       "error reading qvr file 6\n"},
      {"line starting with NUL", {0, 'a', '\n'},
       [](InputStream& s) {
         // A line whose first byte is NUL is reported like the end of the file, although bytes
         // remain.
         char b[10];
         s.getString(b, 10);
       },
       "error reading qvr file 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile f(c.bytes);
    FileInputStream s(f.c_str());
    LogCapture log;
    EXPECT_EQ(eofMessage([&] { c.read(s); }), "End of file Exception");
    EXPECT_EQ(LogCapture::all(), c.line);
  }
}

TEST(InputStream, UnopenableFileIsReported) {
  LogCapture log;
  std::string msg = eofMessage([] { FileInputStream s("/nonexistent/x.qvr"); });
  EXPECT_EQ(msg, "File Could not be opened!");
  EXPECT_EQ(LogCapture::all(), "The file /nonexistent/x.qvr could not be opened\n");
}

// The position is the number of bytes consumed, also for a line that holds a
// NUL byte: every later index position depends on it.
TEST(InputStream, LinePositionCountsConsumedBytes) {
  TempFile f(Be().str("abc\n").u8('x').u8(0).str("yz\n").str("tail").b);
  FileInputStream s(f.c_str());
  char line[200];
  EXPECT_EQ(s.getTerminatedString(line, sizeof line), 4);
  EXPECT_EQ(s.getFilePos(), 4);
  EXPECT_EQ(s.getTerminatedString(line, sizeof line), 1);  // up to the NUL
  // The returned length is 1, but the whole line was consumed: x, NUL, y, z and the newline are
  // five bytes, 4 + 5 = 9.
  EXPECT_EQ(s.getFilePos(), 9);
  EXPECT_EQ(s.getTerminatedString(line, 3), 2);  // cut at size - 1
  EXPECT_STREQ(line, "ta");
  EXPECT_EQ(s.getFilePos(), 11);
}

TEST(InputStream, SeeksAcrossItsBuffer) {
  Bytes big(1 << 20);
  // Neighbouring bytes differ, and the pattern repeats only every 256 bytes, so a seek that lands
  // slightly off reads a wrong value.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  TempFile f(big);
  FileInputStream s(f.c_str());
  EXPECT_EQ(s.getFileSize(), static_cast<int64_t>(big.size()));
  // The positions go far forward, back, forward again, to the byte already next in line (300001),
  // to the last byte and to the start.
  for (int64_t p : {900000, 5, 300000, 300001, 1048575, 0}) {
    s.seek(p);
    EXPECT_EQ(s.getByte(), big[static_cast<size_t>(p)]) << p;
    EXPECT_EQ(s.getFilePos(), p + 1);
  }
  s.seek(static_cast<int64_t>(big.size()));
  // Standing at the end is not yet eof; the failed read below sets it.
  EXPECT_FALSE(s.eof());
  LogCapture log;
  EXPECT_EQ(eofMessage([&] { s.getByte(); }), "End of file Exception");
  EXPECT_TRUE(s.eof());
}

Bytes deflated(const Bytes& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  Bytes out(n);
  EXPECT_EQ(compress(out.data(), &n, data.data(), static_cast<uLong>(data.size())),
            Z_OK);
  // compress() replaced the upper bound in n with the real length, so the unused tail is cut off.
  out.resize(n);
  return out;
}

Bytes inflateFile(const Bytes& compressed, int* result) {
  TempFile src(compressed);
  FILE* in = std::fopen(src.c_str(), "rb");
  FILE* out = std::tmpfile();
  *result = do_uncompress(in, out);
  std::fclose(in);
  Bytes got;
  // The output was written through this same handle, so it must go back to the start before it is
  // read.
  std::rewind(out);
  // c is an int so that a data byte of 0xFF is not mistaken for EOF.
  for (int c; (c = std::fgetc(out)) != EOF;) got.push_back(static_cast<uint8_t>(c));
  std::fclose(out);
  return got;
}

TEST(Inflate, WholeStreamAndCutStream) {
  Bytes data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * i) >> 3);
  const Bytes z = deflated(data);
  int r;
  EXPECT_EQ(inflateFile(z, &r), data);
  EXPECT_EQ(r, 0);

  // A cut stream leaves exactly the bytes inflated before the cut.
  const Bytes cut(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
  const Bytes part = inflateFile(cut, &r);
  EXPECT_EQ(r, Z_DATA_ERROR);
  ASSERT_GT(part.size(), 0u);
  // These two bounds keep the prefix comparison meaningful: it is neither empty nor the complete
  // data, and it cannot run past the end of `data`.
  ASSERT_LT(part.size(), data.size());
  EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));

  Bytes damaged = z;
  // A zlib stream starts with a two-byte header, so byte 2 is the first byte of the deflate data.
  damaged[2] ^= 0xFF;
  // The comma makes the call finish before r is read.
  EXPECT_NE((inflateFile(damaged, &r), r), 0);
}

}  // namespace
