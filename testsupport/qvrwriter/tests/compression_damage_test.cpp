// The compressed item stream, deliberate damage and file output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "hex.h"
#include "qvr_writer.h"

namespace {

using qvrw::Bytes;
using qvrw::QvrWriter;

// A small recording with every kind of record, so that the stream is long
// enough to compress and to cut in interesting places.
QvrWriter small_recording(bool compressed) {
  QvrWriter w;
  // The flag is the only thing that differs between two recordings built here, which lets the
  // tests compare their item streams directly.
  w.first_line(qvrw::FileKind::Vorsan5200, compressed, qvrw::LineEnd::CRLF);
  w.tracker_preamble(qvrw::TrackerModel::MX);
  w.message(990, "TRIALID 1");
  qvrw::BlockSettings b;
  b.time = 1000;
  w.start_block(b);
  // 300 samples, 1000 to 1299, so the block end at 1300 comes one step after the last. Gaze x
  // cycles through 500 to 506, giving repetitive data that packs well.
  for (std::uint32_t t = 1000; t < 1300; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = s.gx[1] = 500.0f + static_cast<float>(t % 7);
    s.gy[0] = s.gy[1] = 300.0f;
    s.pa[0] = s.pa[1] = 800.0f;
    w.sample(s);
  }
  w.button(1100, 0x0101);
  w.end_block(1300);
  w.end_tag();
  return w;
}

TEST(Compression, HeaderStaysTextAndTheRestIsOneZlibStream) {
  QvrWriter w = small_recording(true);
  Bytes file = w.bytes();
  Bytes header = w.header_bytes();
  // Guards the index file[header.size()] below, which needs at least one byte after the header.
  ASSERT_GT(file.size(), header.size());
  EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  std::string text(header.begin(), header.end());
  // 26 is the length of the whole first line: 20 characters of name, 4 for " ZIP" and 2 for the
  // line end.
  EXPECT_EQ(text.substr(0, 26), "TORVANE_LAB_5200FILE ZIP\r\n");
  EXPECT_EQ(text.substr(text.size() - 6), "ENDP:\n");

  // RFC 1950 framing with the default 15-bit window: CMF 0x78.
  EXPECT_EQ(file[header.size()], 0x78);
  std::span<const std::uint8_t> packed(file.data() + header.size(),
                                       file.size() - header.size());
  bool complete = false;
  EXPECT_EQ(qvrw::inflate_bytes(packed, &complete), w.item_bytes());
  EXPECT_TRUE(complete);
  EXPECT_LT(packed.size(), w.item_bytes().size());
}

TEST(Compression, PlainAndCompressedCarryTheSameItems) {
  QvrWriter plain = small_recording(false);
  QvrWriter packed = small_recording(true);
  // item_bytes() gives the unpacked items in both cases, so the packing flag must not show in it.
  EXPECT_EQ(plain.item_bytes(), packed.item_bytes());
  Bytes file = plain.bytes();
  EXPECT_EQ(
      Bytes(file.begin() + static_cast<std::ptrdiff_t>(plain.header_size()),
            file.end()),
      plain.item_bytes());

  // set_compressed overrides the first line: a plain name over packed data.
  plain.set_compressed(true);
  // The two headers differ in length because their first lines differ, so each header is
  // subtracted and only the packed parts are compared.
  EXPECT_EQ(plain.bytes().size(), plain.header_size() + (packed.bytes().size() -
                                                         packed.header_size()));
}

TEST(Compression, ACutStreamInflatesToAPrefix) {
  QvrWriter w = small_recording(true);
  Bytes file = w.bytes();
  std::size_t packed_size = file.size() - w.header_size();
  // The cuts lose the last byte of the zlib checksum, lose half the stream, keep only the two-byte
  // zlib header, and keep nothing.
  for (std::size_t keep :
       {packed_size - 1, packed_size / 2, std::size_t{2}, std::size_t{0}}) {
    Bytes cut = qvrw::truncate(file, w.header_size() + keep);
    std::span<const std::uint8_t> rest(cut.data() + w.header_size(), keep);
    // Starts as true so that the check below proves inflate_bytes cleared it, even for empty
    // input.
    bool complete = true;
    Bytes inflated = qvrw::inflate_bytes(rest, &complete);
    EXPECT_FALSE(complete) << keep;
    // Must hold before std::equal, which would otherwise read past the end of the item bytes.
    ASSERT_LE(inflated.size(), w.item_bytes().size());
    EXPECT_TRUE(
        std::equal(inflated.begin(), inflated.end(), w.item_bytes().begin()))
        << keep;
  }
}

TEST(Damage, TruncateInjectOverwrite) {
  const Bytes file = {1, 2, 3, 4, 5};
  // Runs to one past the size: asking for 6 bytes of 5 must return the file whole.
  for (std::size_t n = 0; n <= file.size() + 1; ++n) {
    Bytes cut = qvrw::truncate(file, n);
    EXPECT_EQ(cut.size(), std::min(n, file.size()));
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), file.begin()));
  }
  const Bytes two = {0xAA, 0xBB};
  EXPECT_EQ(hex(qvrw::inject(file, 0, two)), "AA BB 01 02 03 04 05");
  EXPECT_EQ(hex(qvrw::inject(file, 3, two)), "01 02 03 AA BB 04 05");
  // An offset past the end appends, without padding.
  EXPECT_EQ(hex(qvrw::inject(file, 99, two)), "01 02 03 04 05 AA BB");
  EXPECT_EQ(hex(qvrw::overwrite(file, 1, two)), "01 AA BB 04 05");
  // Overwriting across the end lengthens the file, here from 5 bytes to 6.
  EXPECT_EQ(hex(qvrw::overwrite(file, 4, two)), "01 02 03 04 AA BB");
  // Starting beyond the end fills the gap with zeros: offset 6 in a 5-byte file leaves one 00 at
  // index 5.
  EXPECT_EQ(hex(qvrw::overwrite(file, 6, two)), "01 02 03 04 05 00 AA BB");
}

// A damaged message as a test would build it: its length word made larger
// than a reader accepts, found through the record's offset.
TEST(Damage, RecordOffsetsLocateBytesInThePlainFile) {
  QvrWriter w;
  w.message(1, "a");
  // The offset counts from the start of the item stream, so the header size is added to get a file
  // position. That holds only for an uncompressed file.
  std::size_t at = w.message(2, "hello");
  w.end_tag();
  Bytes file = w.bytes();
  std::size_t pos = w.header_size() + at;
  // Bytes 3 to 6 hold the time 2, high byte first, and bytes 8 and 9 the length 6, one more than
  // the five letters of "hello".
  EXPECT_EQ(hex(file, pos, 10), "18 00 21 00 00 00 02 5E 00 06");
  Bytes damaged = qvrw::overwrite(file, pos + 8, Bytes{0x01, 0xF3});  // 499
  EXPECT_EQ(hex(damaged, pos + 8, 2), "01 F3");
  EXPECT_EQ(damaged.size(), file.size());
}

TEST(Files, WriteAndReadBack) {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/qvrwriter_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/small.qvr";
  QvrWriter w = small_recording(true);
  ASSERT_TRUE(w.write_file(path));
  EXPECT_EQ(qvrw::read_bytes(path), w.bytes());
  EXPECT_TRUE(qvrw::read_bytes(std::string(dir) + "/missing.qvr").empty());
  EXPECT_FALSE(w.write_file(std::string(dir) + "/no/such/dir/x.qvr"));
  // rmdir removes only an empty directory, so the file has to go first.
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
