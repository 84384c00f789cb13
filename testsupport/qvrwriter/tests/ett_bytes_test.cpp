// Byte-exact frame tables: entries and headers compared with the bytes the
// table file format lays down (little-endian).
#include <gtest/gtest.h>

#include "ett_writer.h"
#include "hex.h"

namespace {

using qvrw::EttEntry;

EttEntry entry(std::uint32_t frame, bool flag, std::int32_t key,
               std::int64_t time, bool a, bool b) {
  EttEntry e;
  e.frame_number = frame;
  e.frame_flag = flag;
  e.key_time = key;
  e.recording_time = time;
  e.flag_a = a;
  e.flag_b = b;
  return e;
}

TEST(EttBytes, Entries) {
  struct Case {
    const char* name;
    EttEntry e;
    std::string expected;
  };
  // The last four bytes hold the distance between the times in the low 13 bits and 0x2000 as sign.
  // 995 against 1000 gives 0x2005; equal times also set the sign. In the last case 8189 - (-2) =
  // 8191 = 0x1FFF, and the two flags add 0xC000, giving 0xDFFF. The frame flag is the top bit of
  // the frame number.
  const Case cases[] = {
      {"time before the key: sign bit",
       entry(5, false, 1000, 995, false, false),
       "05 00 00 00 E8 03 00 00 05 20 00 00"},
      {"time after the key", entry(5, false, 1000, 1005, false, false),
       "05 00 00 00 E8 03 00 00 05 00 00 00"},
      {"equal times: negative zero", entry(5, false, 1000, 1000, false, false),
       "05 00 00 00 E8 03 00 00 00 20 00 00"},
      {"frame flag and both flags",
       entry(0x7FFFFFFF, true, -2, 8189, true, true),
       "FF FF FF FF FE FF FF FF FF DF 00 00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hex(qvrw::ett_entry_bytes(c.e)), c.expected) << c.name;
}

TEST(EttBytes, HeaderTableAndName) {
  EXPECT_EQ(hex(qvrw::ett_header(-1)), "FF FF FF FF 00 10 5A AE");
  // The count comes first, then the constant bytes, then one 12-byte entry whose key 256 reads 00
  // 01 00 00.
  EXPECT_EQ(hex(qvrw::ett_table({qvrw::ett_frame(1, 256)})),
            "01 00 00 00 00 10 5A AE 01 00 00 00 00 01 00 00 00 20 00 00");
  // The number goes before the extension, which is replaced; the directory is kept.
  EXPECT_EQ(qvrw::ett_file_name("dir/Test.qvr", 2), "dir/Test2.ett");
}

}  // namespace
