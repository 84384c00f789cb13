// The current frame table: opening the table of a block by the data file's
// name, what stays current after each kind of failure, the sequential frame
// reader and the frame-number queries.
#include "video_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ett_writer.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

// Runs the current-table functions on one FrameLookup against real ".ett" files in a directory of
// the test's own. SetUp() makes that directory current, so tests can write and open tables by
// relative name, and TearDown() closes the table before leaving and deleting it. open() pairs the
// result with the console text, and all_frames() drains the sequential reader from wherever it
// stands. The lookup keeps its table, session name and reading position between calls, and several
// tests depend on what an earlier open left behind, so the order of their steps matters.
class VideoLookup : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           ("qvr2asc_video_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Must be saved before the change of directory, since TearDown() returns to it.
    old_dir_ = fs::current_path();
    fs::current_path(dir_);  // names without a directory are tried here
  }
  void TearDown() override {
    closeLookupTable(lookup);
    // The process has to step out of the directory before it is removed; some platforms refuse to
    // delete the current one.
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  static void write_table(const std::string& name, const qvrw::Bytes& bytes) {
    // A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(qvrw::write_bytes(name, bytes));
  }
  // openLookupTable with the console text it writes.
  int open(const std::string& name, int session, int create,
           std::string* console) {
    testing::internal::CaptureStdout();
    int r = openLookupTable(lookup, name.c_str(), session, create);
    *console = testing::internal::GetCapturedStdout();
    return r;
  }
  std::vector<std::pair<long long, int>> all_frames() {
    std::vector<std::pair<long long, int>> out;
    // A time of -1 marks the end of the table. The frame number is asked for after each time
    // because it belongs to the frame delivered last.
    for (long long t = getNextFrameTime(lookup); t != -1;
         t = getNextFrameTime(lookup))
      out.emplace_back(t, getLastFrameNumber(lookup));
    // The closing pair records the frame number reported once the end is reached, which is why
    // every expected list ends in {-1, -1}.
    out.emplace_back(-1, getLastFrameNumber(lookup));
    return out;
  }

  FrameLookup lookup;  // as a conversion starts: no table
  fs::path dir_, old_dir_;
};

TEST_F(VideoLookup, OpensTheTableNamedAfterTheDataFileAndBlock) {
  write_table("a0.ett", qvrw::ett_table({qvrw::ett_frame(4, 10)}));
  write_table("Test2.ett", qvrw::ett_table({qvrw::ett_frame(5, 20)}));
  fs::create_directories("sub/dir");
  write_table("sub/dir/rec1.ett", qvrw::ett_table({qvrw::ett_frame(6, 30)}));
  struct Case {
    std::string name;
    int session;
    int result;
    std::string console;
    std::string session_name;
    long long first_frame;
  };
  // The order of the cases matters. The two invalid names come last and must leave the table of
  // "sub/dir/rec.qvr" current: its session name is still "rec", and the next time is -1 only
  // because its single frame was read in the case before.
  const Case cases[] = {
      {"a.qvr", 0, 0,
       "Loading ett file a0.ett \nDone Loading ett file a0.ett \n", "a", 10},
      {"Test.QVR", 2, 0,
       "Loading ett file Test2.ett \nDone Loading ett file Test2.ett \n",
       "Test", 20},
      {"sub/dir/rec.qvr", 1, 0,
       "Loading ett file sub/dir/rec1.ett \nDone Loading ett file "
       "sub/dir/rec1.ett \n",
       "rec", 30},
      {"x.qv", 0, -1, "given qvr file is not valid x.qv \n", "rec", -1},
      {"qvr", 0, -1, "given qvr file is not valid qvr \n", "rec", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string console;
    EXPECT_EQ(open(c.name, c.session, 1, &console), c.result);
    EXPECT_EQ(console, c.console);
    EXPECT_STREQ(getCurrentSessionName(lookup), c.session_name.c_str());
    EXPECT_EQ(getNextFrameTime(lookup), c.first_frame);
  }
}

// A missing table file leaves the last table current; a table that cannot
// be read, or whose names do not fit, leaves none.
TEST_F(VideoLookup, WhatStaysCurrentAfterAFailure) {
  write_table("rec0.ett", qvrw::ett_table({qvrw::ett_frame(1, 100),
                                           qvrw::ett_frame(2, 133)}));
  // 19 bytes are the 8 of the header and 11 of the 12 of the entry, so one entry is announced and
  // no whole one is held.
  write_table("rec1.ett",
              qvrw::truncate(qvrw::ett_table({qvrw::ett_frame(1, 100)}), 19));
  std::string console;
  ASSERT_EQ(open("rec.qvr", 0, 1, &console), 0);
  // Taking one frame moves the reader, so the 133 expected after the failed opens proves that the
  // position was kept as well as the table.
  EXPECT_EQ(getNextFrameTime(lookup), 100);

  // Block 5 has no file. The create argument changes only the message here; the result is -1
  // either way.
  EXPECT_EQ(open("rec.qvr", 5, 1, &console), -1);
  EXPECT_EQ(
      console,
      "Loading ett file rec5.ett \n"
      "On non Windows, ett file can not be created if it doesn't exist.\n");
  EXPECT_EQ(open("rec.qvr", 5, 0, &console), -1);
  EXPECT_EQ(console, "Loading ett file rec5.ett \nCannot read file rec5.ett\n");
  EXPECT_EQ(getNextFrameTime(lookup), 133);  // the block 0 table reads on
  EXPECT_STREQ(getCurrentSessionName(lookup), "rec");

  EXPECT_EQ(open("rec.qvr", 1, 1, &console), -1);
  EXPECT_EQ(console,
            "Loading ett file rec1.ett \n"
            "ett file rec1.ett announces 1 entries but holds 0; not loaded \n");
  // The file was found but could not be read, so unlike above the block 0 table is gone, and every
  // query must answer as if nothing had been opened.
  EXPECT_EQ(getNextFrameTime(lookup), -1);
  EXPECT_EQ(getLastFrameNumber(lookup), -1);
  EXPECT_STREQ(getCurrentSessionName(lookup), "");
  EXPECT_EQ(findFrameNumberForQVRTimeInCurrentLookupTable(lookup, 100), -1);
  EXPECT_EQ(findFrameNumberForQVRTime(lookup, 0, 100), -1);
}

TEST_F(VideoLookup, RefusesNamesThatDoNotFitTheTable) {
  const std::string base19 = "nineteen_characters";
  const std::string base20 = "twenty_characters_xx";
  // Both files exist and hold a good table, so the refusal of the second can only come from the
  // length of its name.
  write_table(base19 + "0.ett", qvrw::ett_table({qvrw::ett_frame(1, 100)}));
  write_table(base20 + "0.ett", qvrw::ett_table({qvrw::ett_frame(1, 100)}));
  std::string console;
  ASSERT_EQ(open(base19 + ".qvr", 0, 1, &console), 0);
  EXPECT_STREQ(getCurrentSessionName(lookup), base19.c_str());

  EXPECT_EQ(open(base20 + ".qvr", 0, 1, &console), -1);
  EXPECT_EQ(console, "Loading ett file " + base20 + "0.ett \nett file " +
                         base20 + "0.ett: base name " + base20 +
                         " is too long (at most 19 characters); not loaded \n");
  EXPECT_EQ(getNextFrameTime(lookup),
            -1);  // no table: the block gets no frames

  // A good table is opened again first; otherwise the empty session name at the end would prove
  // nothing about the failure in between.
  ASSERT_EQ(open(base19 + ".qvr", 0, 1, &console), 0);
  std::string long_name = std::string(1019, 'd') + "/r.qvr";  // 1025 characters
  EXPECT_EQ(open(long_name, 0, 1, &console), -1);
  EXPECT_NE(console.find(
                "data file name of 1025 characters is too long (at most 1023); "
                "not loaded \n"),
            std::string::npos);
  EXPECT_STREQ(getCurrentSessionName(lookup), "");
}

TEST_F(VideoLookup, ReadsFramesInOrderTakingTheEarlierOfAPair) {
  struct Case {
    const char* name;
    std::vector<qvrw::EttEntry> entries;
    std::vector<std::pair<long long, int>> frames;  // time, frame; ends at -1
  };
  // The key time fits 32 signed bits, but the recording time, 10 later, lies 3 beyond 2147483647.
  // It must come through unwrapped.
  qvrw::EttEntry late = qvrw::ett_frame(7, 2147483640);
  late.recording_time = 2147483650;  // past the top of a signed 32-bit time
  // Neighbours with the same frame number form a pair that yields one frame: 100 and 90 for frame
  // 1 give 90. A pair is two entries at most, so in the second case 100 and 100 are used up
  // together and 80 follows as a frame of its own. Different frame numbers are never paired and
  // keep the order of the file, even when times fall.
  const Case cases[] = {
      {"pairs",
       {qvrw::ett_frame(1, 100), qvrw::ett_frame(1, 90),
        qvrw::ett_frame(2, 133)},
       {{90, 1}, {133, 2}, {-1, -1}}},
      {"pair of equal times: the first",
       {qvrw::ett_frame(1, 100), qvrw::ett_frame(1, 100),
        qvrw::ett_frame(1, 80)},
       {{100, 1}, {80, 1}, {-1, -1}}},
      {"times going backwards",
       {qvrw::ett_frame(1, 300), qvrw::ett_frame(2, 200)},
       {{300, 1}, {200, 2}, {-1, -1}}},
      {"empty table", {}, {{-1, -1}}},
      {"near the 32-bit limit", {late}, {{2147483650, 7}, {-1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, and the open that follows must replace the drained table
    // of the previous case.
    write_table("rec0.ett", qvrw::ett_table(c.entries));
    std::string console;
    ASSERT_EQ(open("rec.qvr", 0, 1, &console), 0);
    EXPECT_EQ(all_frames(), c.frames);
  }
  closeLookupTable(lookup);
  EXPECT_EQ(getNextFrameTime(lookup), -1);
  EXPECT_EQ(getLastFrameNumber(lookup), -1);
}

// The frame at a time, in the current table or in the table of another
// block of the same data file, which is opened through "/".
TEST_F(VideoLookup, FindsFrameNumbersAcrossBlocks) {
  // The tables lie in a subdirectory, so opening another block works only if the directory of the
  // data file is remembered with the table.
  fs::create_directories("d");
  write_table("d/rec0.ett", qvrw::ett_table({qvrw::ett_frame(1, 100),
                                             qvrw::ett_frame(2, 200)}));
  write_table("d/rec1.ett", qvrw::ett_table({qvrw::ett_frame(8, 1000)}));
  EXPECT_EQ(findFrameNumberForQVRTime(lookup, 0, 100), -1);  // no table yet
  std::string console;
  ASSERT_EQ(open("d/rec.qvr", 0, 1, &console), 0);
  // 190 is more than 30 from 100 but within 30 of 200, so frame 2 answers.
  EXPECT_EQ(findFrameNumberForQVRTimeInCurrentLookupTable(lookup, 190), 2);
  EXPECT_EQ(findFrameNumberForQVRTime(lookup, 0, 110), 1);

  testing::internal::CaptureStdout();
  // Block 1 is not the current one, so the query itself has to load the table, as the captured
  // console lines show.
  EXPECT_EQ(findFrameNumberForQVRTime(lookup, 1, 1000), 8);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "Loading ett file d/rec1.ett \nDone Loading ett file d/rec1.ett \n");

  // Block 2 has no table: block 1's table stays current but does not answer
  // for block 2.
  testing::internal::CaptureStdout();
  EXPECT_EQ(findFrameNumberForQVRTime(lookup, 2, 1000), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading ett file d/rec2.ett \nCannot read file d/rec2.ett\n");
  // This query takes no block number, so it is answered from block 1's table, which the failed
  // open left in place.
  EXPECT_EQ(findFrameNumberForQVRTimeInCurrentLookupTable(lookup, 1000), 8);
}

}  // namespace

}  // namespace qvr2asc
