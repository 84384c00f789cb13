// The C interface: opening and closing, walking, typed views, preamble and
// the log routine.
#include <cstring>

#include "test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;
using coretest::TempFile;

// Builds a recording in memory, writes it to a temporary file and walks it through the C calls.
// The counts are asked for before the first step and must agree with what the walk then delivers.
TEST(CInterface, WalksARecordingToItsEnd) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 1000));
  for (uint32_t t = 1000; t < 1010; ++t) w.sample(coretest::gazeSample(t));
  w.message(1005, "TRIALID 1");
  w.end_block(1010);
  w.end_tag();
  TempFile f(w.bytes());
  // Neither result of an opening, so the 0 checked below must have been written by the call.
  int rv = -5;
  QVRFILE* ef = qvr_open_file(f.c_str(), 0, 1, 1, &rv);
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(rv, 0);
  EXPECT_EQ(qvr_get_float_data(ef), nullptr);  // no current item yet
  EXPECT_EQ(qvr_get_event_data(ef), nullptr);
  // The block's start gives 3 items and its end 3 more, around 10 samples and 1 message: 17 in
  // all, known before the walk begins.
  EXPECT_EQ(qvr_get_element_count(ef), 3 + 10 + 1 + 3);
  EXPECT_EQ(qvr_get_sample_count(ef), 10);
  std::vector<int> seen;
  for (int t; (t = qvr_get_next_data(ef)) != ITEM_NONE;) {
    seen.push_back(t);
    ALLF_DATA* d = qvr_get_float_data(ef);
    ASSERT_NE(d, nullptr);
    // For each item exactly one of the three typed views is non-null; the event view covers
    // whatever is neither a sample nor a recording.
    EXPECT_EQ(qvr_get_sample_data(ef) != nullptr, t == ITEM_SAMPLE);
    EXPECT_EQ(qvr_get_recording_data(ef) != nullptr, t == ITEM_RECORDING);
    EXPECT_EQ(qvr_get_event_data(ef) != nullptr,
              t != ITEM_SAMPLE && t != ITEM_RECORDING);
    // Asked only at samples, which lie inside the block: 1000 samples per second make an interval
    // of 1 ms.
    if (t == ITEM_SAMPLE) {
      EXPECT_EQ(qvr_get_sample_per_second(ef), 1000.0f);
      EXPECT_EQ(qvr_get_sample_interval(ef), 1);
    }
    if (t == ITEM_MESSAGE) {
      EXPECT_STREQ(&d->fe.message->c, "TRIALID 1");
    }
  }
  EXPECT_EQ(seen.size(), 17u);
  EXPECT_EQ(seen.front(), ITEM_RECORDING);
  // Stepping again past the end stays at the end: the index remains 17, the number of items
  // delivered.
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
  EXPECT_EQ(qvr_get_element_index(ef), 17);
  EXPECT_EQ(qvr_get_sample_per_second(ef), 0.0f);  // the block has ended
  EXPECT_EQ(qvr_close_file(ef), 0);
  EXPECT_EQ(qvr_close_file(nullptr), 0);
}

TEST(CInterface, FailedOpeningLogsTheReason) {
  // Must exist before the opening, whose lines it collects.
  LogCapture log;
  int rv = 0;
  EXPECT_EQ(qvr_open_file_ex("/nonexistent/a.qvr", 0, 1, 1, nullptr, &rv),
            nullptr);
  EXPECT_EQ(rv, -1);
  EXPECT_EQ(LogCapture::lines(),
            (std::vector<std::string>{
                "The file /nonexistent/a.qvr could not be opened\n",
                "File Could not be opened!\n"}));
}

// With only a preamble and the end tag the file still opens, but no item ever becomes current, so
// the record stays null after the walk as well.
TEST(CInterface, EmptyIndexAndPreamble) {
  qvrw::QvrWriter w;
  w.preamble_line("DATE: x");
  w.preamble_line("VERSION: VORSAN Q 3");
  w.end_tag();
  TempFile f(w.bytes());
  int rv;
  QVRFILE* ef = qvr_open_file_ex(f.c_str(), 0, 1, 1, nullptr, &rv);
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
  EXPECT_EQ(qvr_get_float_data(ef), nullptr);
  const std::string text = "** DATE: x\n** VERSION: VORSAN Q 3\n";
  // The length includes the terminating zero: 34 characters of text give 35.
  EXPECT_EQ(qvr_get_preamble_text_length(ef),
            static_cast<int>(text.size()) + 1);
  char buf[100];
  // The filler shows which bytes a call left alone.
  std::memset(buf, 'z', sizeof buf);
  // The size counts the terminating zero too, and a text that does not fit is cut without an
  // error: size 1 leaves an empty string, size 6 leaves five characters.
  EXPECT_EQ(qvr_get_preamble_text(ef, buf, 1), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], 'z');
  EXPECT_EQ(qvr_get_preamble_text(ef, buf, 6), 0);
  EXPECT_STREQ(buf, "** DA");
  EXPECT_EQ(qvr_get_preamble_text(ef, buf, sizeof buf), 0);
  EXPECT_EQ(buf, text);
  EXPECT_EQ(qvr_get_revision(ef), 3);
  EXPECT_EQ(qvr_get_vorsan_revision(ef), 4);
  EXPECT_EQ(qvr_get_trial_count(ef), 0);
  EXPECT_EQ(qvr_goto_previous_bookmark(ef), -1);
  qvr_close_file(ef);
}

TEST(CInterface, LogLinesAreCutAt499Characters) {
  LogCapture log;
  // Longer than the limit, so the first 499 characters must arrive as one line and the other 201
  // must be dropped, not carried into a second line.
  const std::string longText(700, 'q');
  print_log("%s", longText.c_str());
  ASSERT_EQ(LogCapture::lines().size(), 1u);
  EXPECT_EQ(LogCapture::lines()[0], std::string(499, 'q'));
}

TEST(CInterface, UnionViewsByTheWordAtOffsetFour) {
  // No file is needed: the views look only at the type word, set here through the event member,
  // and return the address of a member of this same union, not a copy.
  ALLF_DATA d{};
  d.fe.type = ITEM_SAMPLE;
  EXPECT_EQ(qvr_get_event(&d), nullptr);
  EXPECT_EQ(qvr_get_sample(&d), &d.fs);
  d.fe.type = ITEM_RECORDING;
  EXPECT_EQ(qvr_get_recording(&d), &d.rec);
  d.fe.type = ITEM_MESSAGE;
  EXPECT_EQ(qvr_get_event(&d), &d.fe);
  EXPECT_EQ(qvr_get_sample(&d), nullptr);
  EXPECT_EQ(qvr_get_event(nullptr), nullptr);
}

// What a converter does with a recording: open, walk every item with its
// record, close; plain and compressed give the same walk.
TEST(CInterface, PlainAndCompressedWalksAgree) {
  std::vector<std::vector<int>> walks;
  std::vector<std::vector<uint32_t>> times;
  for (bool compressed : {false, true}) {
    auto w = coretest::mxWriter(compressed);
    w.start_block(coretest::block(2000, 500));
    // From 2000 up to 2398 in steps of 2 ms, matching the rate of 500: 200 samples.
    for (uint32_t t = 2000; t < 2400; t += 2) w.sample(coretest::gazeSample(t));
    w.event(qvrw::blank_event(ITEM_SACCADE_START, 0, 2100, 2100));
    w.event(qvrw::blank_event(ITEM_SACCADE_END, 0, 2100, 2130));
    w.long_message(2200, "5", std::string(1200, 'x'));
    w.button(2300, 0x0101);
    w.end_block(2400);
    w.end_tag();
    TempFile f(w.bytes());
    int rv;
    QVRFILE* ef = qvr_open_file_ex(f.c_str(), 0, 1, 1, nullptr, &rv);
    ASSERT_NE(ef, nullptr);
    walks.emplace_back();
    times.emplace_back();
    for (int t; (t = qvr_get_next_data(ef)) != ITEM_NONE;) {
      walks.back().push_back(t);
      ALLF_DATA* d = qvr_get_float_data(ef);
      ASSERT_NE(d, nullptr);
      // The time sits in a different member for each kind of record, so the item's type picks the
      // one to read.
      times.back().push_back(t == ITEM_SAMPLE      ? d->fs.time
                             : t == ITEM_RECORDING ? d->rec.time
                                                   : d->fe.sttime);
    }
    qvr_close_file(ef);
  }
  EXPECT_EQ(walks[0], walks[1]);
  EXPECT_EQ(times[0], times[1]);
  // Two empty walks would agree as well, so the size is pinned: 210 items, with the 1200-character
  // message counted as one.
  EXPECT_EQ(walks[0].size(), 3u + 200u + 2u + 1u + 1u + 3u);
}

}  // namespace

}  // namespace qvr
