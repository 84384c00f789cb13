// The frame table over byte tables: reading whole, damaged and cut files,
// the decoding of entries, and the searches, including searches of tables
// whose times do not ascend.
#include "frame_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "ett_writer.h"

namespace qvr2asc {

namespace {

using qvrw::Bytes;
using qvrw::EttEntry;

// Reads `bytes` as a table file into `table`; returns the console text.
std::string read_table(AVIQVRTimeLookupTime& table, const Bytes& bytes,
                       bool* ok) {
  std::FILE* f = std::tmpfile();
  // An empty vector may have a null data(), so nothing is written for it and the file stays empty.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  // read() starts at the current position, which is behind the bytes just written.
  std::rewind(f);
  // The capture spans the read() call alone, so the returned text holds nothing but what the table
  // itself printed.
  testing::internal::CaptureStdout();
  *ok = table.read(f, "t3.ett");
  std::string console = testing::internal::GetCapturedStdout();
  std::fclose(f);
  return console;
}

AVIQVRTimeLookupTime table_of(const std::vector<EttEntry>& entries) {
  AVIQVRTimeLookupTime table(0);
  bool ok = false;
  read_table(table, qvrw::ett_table(entries), &ok);
  // A fatal ASSERT needs a void function, so this helper can only record the failure and still
  // return the table.
  EXPECT_TRUE(ok);
  return table;
}

Bytes append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Frames 1, 2, 3 at 100, 133, 166.
Bytes three_frames() {
  return qvrw::ett_table({qvrw::ett_frame(1, 100), qvrw::ett_frame(2, 133),
                          qvrw::ett_frame(3, 166)});
}

TEST(FrameTable, ReadsWholeAndRefusesDamagedFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    int entries;  // entries in the table afterwards
    std::string console;
  };
  // The console text is compared whole, so each refusal must print exactly its one line and each
  // success nothing. The two cases that run out of entries also fix what remains in the table: the
  // entries read before the end.
  const Case cases[] = {
      {"three entries", three_frames(), true, 3, ""},
      {"bytes after the entries are ignored",
       append(three_frames(), Bytes{1, 2, 3}), true, 3, ""},
      {"count 0 is an empty table", qvrw::ett_header(0), true, 0, ""},
      {"empty file", Bytes{}, false, 0,
       "Read Error. Cannot read the number of records\n"},
      {"magic bytes in the wrong order", qvrw::ett_header(0, 0x00105AAE), false,
       0, "Bad magic! aborting read!!! \n"},
      {"negative count", qvrw::ett_header(-1), false, 0,
       "ett file t3.ett announces a negative number of entries (-1); not "
       "loaded \n"},
      {"three announced, two held",
       append(qvrw::ett_header(3),
              append(qvrw::ett_entry_bytes(qvrw::ett_frame(1, 100)),
                     qvrw::ett_entry_bytes(qvrw::ett_frame(2, 133)))),
       false, 2,
       "ett file t3.ett announces 3 entries but holds 2; not loaded \n"},
      {"largest count, one entry held",
       append(qvrw::ett_header(INT_MAX),
              qvrw::ett_entry_bytes(qvrw::ett_frame(1, 100))),
       false, 1,
       "ett file t3.ett announces 2147483647 entries but holds 1; not loaded "
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AVIQVRTimeLookupTime table(3);
    // Starts as the opposite of the expected result, so a result that was never stored would show
    // up as a failure.
    bool ok = !c.ok;
    EXPECT_EQ(read_table(table, c.bytes, &ok), c.console);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(table.entry_count(), c.entries);
  }
}

// A table cut at any byte is refused with the line for the part it lost.
TEST(FrameTable, RefusesATableCutAtEveryByte) {
  const Bytes whole = three_frames();
  // The whole table has 8 + 3 * 12 = 44 bytes, and the loop stops at 43, the last size that is
  // still cut.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    AVIQVRTimeLookupTime table(3);
    bool ok = true;
    std::string console = read_table(table, qvrw::truncate(whole, size), &ok);
    EXPECT_FALSE(ok);
    // The first four bytes are the count and the next four the magic. Past them only whole entries
    // count: at 31 bytes (31 - 8) / 12 is 1, although 11 bytes of the second entry are there.
    if (size < 4)
      EXPECT_EQ(console, "Read Error. Cannot read the number of records\n");
    else if (size < 8)
      EXPECT_EQ(console, "Bad magic! aborting read!!! \n");
    else
      EXPECT_EQ(console, "ett file t3.ett announces 3 entries but holds " +
                             std::to_string((size - 8) / 12) +
                             "; not loaded \n");
  }
}

// Entries as the file lays them down: frame word, key time, offset word.
TEST(FrameTable, DecodesEntries) {
  struct Case {
    std::uint32_t frame_word;
    std::int32_t key_time;
    std::uint16_t offset_word;
    int frame_number, frame_flag;
    long long qvr_time;
    int flag_a, flag_b;
  };
  // In 0x2005 bit 13 says subtract and the low bits hold 5, giving 1000 - 5 = 995. 0xDFFF has both
  // flags and the full magnitude 8191 with bit 13 clear, so it adds. 0x6014 has flag a and bit 13
  // set with magnitude 20, so -20 becomes -40.
  const Case cases[] = {
      {5, 1000, 0x2005, 5, 0, 995, 0, 0},
      {5, 1000, 0x0005, 5, 0, 1005, 0, 0},
      {5, 1000, 0x2000, 5, 0, 1000, 0, 0},  // zero offset, stored as -0
      {0x80000007, 1000, 0xDFFF, 7, 1, 1000 + 8191, 1, 1},
      {0x7FFFFFFF, -20, 0x6014, INT_MAX, 0, -40, 1, 0},
      // Beyond the 32-bit signed range: the time is not wrapped.
      {1, INT_MAX, 0x1FFF, 1, 0, 2147483647LL + 8191, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset_word);
    // The entry is laid down byte by byte here instead of through the writer's entry type, so the
    // decoder is checked against the file layout itself.
    Bytes bytes = qvrw::ett_header(1);
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(c.frame_word >> (8 * i)));
    // The key time is made unsigned before the shifts, so that -20 is stored as EC FF FF FF, its
    // two's complement bytes.
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(
          static_cast<std::uint32_t>(c.key_time) >> (8 * i)));
    bytes.push_back(static_cast<std::uint8_t>(c.offset_word));
    bytes.push_back(static_cast<std::uint8_t>(c.offset_word >> 8));
    // These two bytes must be present or the entry would be cut short. Being nonzero, they would
    // spoil the result if the decoder mixed them into the offset word.
    bytes.push_back(0xAB);  // unused
    bytes.push_back(0xCD);
    AVIQVRTimeLookupTime table(0);
    bool ok = false;
    read_table(table, bytes, &ok);
    // Fatal, because entry(0) below must not be called on an empty table.
    ASSERT_TRUE(ok);
    const AVIQVRTime& e = table.entry(0);
    EXPECT_EQ(e.frame_number(), c.frame_number);
    EXPECT_EQ(e.frame_flag(), c.frame_flag);
    EXPECT_EQ(e.key_time, c.key_time);
    EXPECT_EQ(e.qvr_time(), c.qvr_time);
    EXPECT_EQ(e.flag_a(), c.flag_a);
    EXPECT_EQ(e.flag_b(), c.flag_b);
  }
}

TEST(FrameTable, PrintsEveryEntryAsText) {
  EttEntry e = qvrw::ett_frame(9, 2000);
  e.frame_flag = true;
  // A recording time 10 below the key time makes the key and time columns differ, so a swap of the
  // two would show in the printed text.
  e.recording_time = 1990;
  e.flag_b = true;
  AVIQVRTimeLookupTime table = table_of({qvrw::ett_frame(8, 1000), e});
  std::FILE* out = std::tmpfile();
  table.print(out);
  std::rewind(out);
  // The buffer is zeroed and one byte is held back from the read, which keeps the text terminated.
  char text[128] = {};
  std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  EXPECT_STREQ(text, "8\t0\t1000\t1000\t0\t0\n9\t1\t2000\t1990\t0\t1\n");
}

int frame_at(const AVIQVRTimeLookupTime& t, long long time) {
  const AVIQVRTime* e = t.findFrameForQVRTime(time);
  return e != nullptr ? e->frame_number() : -1;
}

TEST(FrameTable, FindsTheFrameWithin30OfATime) {
  AVIQVRTimeLookupTime table =
      table_of({qvrw::ett_frame(1, 900), qvrw::ett_frame(2, 1000),
                qvrw::ett_frame(3, 1100)});
  // Both edges of the window count as inside. For 970 the first probe is 1000, which is not above
  // 970 + 30, so frame 2 matches. For 969 that limit is 999; the search moves left to 900, which
  // lies below 939, and ends with none.
  const std::pair<long long, int> cases[] = {
      {970, 2},
      {1000, 2},
      {1030, 2},
      {1031, -1},
      {969, -1},
      {900, 1},
      {1100, 3},
      {1070, 3},
      // The tolerance does not reach beyond the first and last entries.
      {1110, -1},
      {890, -1},
  };
  for (auto [time, frame] : cases)
    EXPECT_EQ(frame_at(table, time), frame) << time;

  AVIQVRTimeLookupTime empty = table_of({});
  EXPECT_EQ(frame_at(empty, 0), -1);
}

// Whatever the order of the times, and whatever bounds are asked, the
// searches stay inside the table (the sanitizers watch the reads).
TEST(FrameTable, SearchesOfUnorderedTablesStayInside) {
  std::vector<EttEntry> entries;
  // The range test looks only at the first and last times, here 500 and 1000, so searches below
  // 500 end at once although smaller times are in the table. Those from 500 to 1000 enter the
  // loop.
  const int times[] = {500, 100, 900, 50, 1000, 20, 1000};
  for (int i = 0; i < 7; ++i)
    entries.push_back(qvrw::ett_frame(static_cast<std::uint32_t>(i), times[i]));
  AVIQVRTimeLookupTime table = table_of(entries);
  for (long long time = -100; time <= 1200; time += 10) {
    // The bounds -5 and 99 lie outside the valid indexes 0 to 6 on purpose and must be clamped
    // before the first probe.
    const AVIQVRTime* e = table.findFrameForQVRTime(-5, 99, time);
    if (e != nullptr) {
      // Disorder may make a search miss an entry, but one that is returned must still satisfy the
      // tolerance.
      EXPECT_LE(std::llabs(e->qvr_time() - time), 30);
    }
    e = table.findAVIQVREntry(static_cast<int>(time), 1);
    if (e != nullptr) {
      EXPECT_EQ(e->key_time, time);
    }
    // The result is dropped because only the reads made on the way matter here.
    table.binfindAVIQVREntry(-3, 50, static_cast<int>(time), 0);
  }
}

TEST(FrameTable, FindsEntriesByKeyTimeAndFlag) {
  // Key times 10, 20, 20, 20, 30; frame flags 0, 0, 0, 1, 0.
  std::vector<EttEntry> entries;
  const int keys[] = {10, 20, 20, 20, 30};
  for (int i = 0; i < 5; ++i) {
    EttEntry e = qvrw::ett_frame(static_cast<std::uint32_t>(i), keys[i]);
    e.frame_flag = i == 3;
    entries.push_back(e);
  }
  AVIQVRTimeLookupTime table = table_of(entries);
  struct Case {
    int time, flag, index;  // index -1: none
  };
  // For time 20 the first probe is index 2, and the search has to walk back to index 1. Time 15
  // fails inside the loop, while 5 and 35 are turned away by the range test. For 30 with flag 1
  // there is no next entry, so the only match is returned despite its flag.
  const Case cases[] = {
      {10, -1, 0},
      {20, -1, 1},
      {20, 0, 1},
      // Only the entry right after the first of a key time is looked at.
      {20, 1, 1},
      {30, 1, 4},
      {15, -1, -1},
      {5, -1, -1},
      {35, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " flag " << c.flag);
    // Addresses are compared, not contents, so the test tells apart entries that share a key time.
    const AVIQVRTime* want = c.index < 0 ? nullptr : &table.entry(c.index);
    EXPECT_EQ(table.findAVIQVREntry(c.time, c.flag), want);
    EXPECT_EQ(table.secfindAVIQVREntry(c.time, c.flag), want);
  }
  // Key times 20, 20 with flags 0, 1: the second answers for flag 1.
  EttEntry a = qvrw::ett_frame(1, 20), b = qvrw::ett_frame(2, 20);
  b.frame_flag = true;
  AVIQVRTimeLookupTime pair = table_of({a, b});
  EXPECT_EQ(pair.findAVIQVREntry(20, 1), &pair.entry(1));
  EXPECT_EQ(pair.secfindAVIQVREntry(20, 1), &pair.entry(1));
  EXPECT_EQ(pair.findAVIQVREntry(20, 0), &pair.entry(0));
}

TEST(FrameTable, SequentialCursor) {
  AVIQVRTimeLookupTime table =
      table_of({qvrw::ett_frame(1, 100), qvrw::ett_frame(2, 133)});
  // At 0 the cursor stays put instead of going negative.
  EXPECT_EQ(table.stepBack(), 0);
  EXPECT_EQ(table.getNextEntry(), &table.entry(0));
  EXPECT_EQ(table.getNextEntry(), &table.entry(1));
  // Reading at the end returns null without moving the cursor from 2, so the stepBack() that
  // follows gives 1 and the last entry is read again.
  EXPECT_EQ(table.getNextEntry(), nullptr);
  EXPECT_EQ(table.stepBack(), 1);
  EXPECT_EQ(table.getNextEntry(), &table.entry(1));
}

TEST(FrameTable, SessionFieldsTakeOnlyWhatFits) {
  AVIQVRTimeLookupTime table(4);
  // 19 characters and the terminator fill the 20-byte field exactly. The refused name of 20 must
  // leave this one in place.
  EXPECT_TRUE(table.setSessionName("nineteen_characters"));
  EXPECT_FALSE(table.setSessionName("twenty_characters_xx"));
  EXPECT_STREQ(table.session_name(), "nineteen_characters");
  // The temporary string lives only until the end of this statement, so the later comparison also
  // shows that the table keeps its own copy.
  EXPECT_TRUE(table.setSessionPath(std::string(1023, 'p').c_str()));
  EXPECT_FALSE(table.setSessionPath(std::string(1024, 'q').c_str()));
  EXPECT_EQ(std::string(table.session_path()), std::string(1023, 'p'));
  EXPECT_EQ(table.session_number(), 4);
}

}  // namespace

}  // namespace qvr2asc
