// Trials by recording blocks, by start and end messages and by input-port
// values; moving between them; per-trial recording properties.
#include "nav_test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;
using navtest::indexOf;
using navtest::indexOfMessage;
using qvrw::QvrWriter;

// The compared part of a QVRTrial. `end` is one past the last item when an end item closes the
// trial, but the index of the start message or input itself when that closes it.
struct Span {
  int start, end;
  UINT32 starttime, endtime;
  bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "{" << s.start << ", " << s.end << ", " << s.starttime << ", "
            << s.endtime << "}";
}

// list() does not collect, so a test must first ask for the count, set markers or move to a trial;
// otherwise the result is empty.
std::vector<Span> spans(const QVRFile& f) {
  std::vector<Span> out;
  for (const QVRTrial& t : f.getTrials().list()) {
    out.push_back({t.start, t.end, t.starttime, t.endtime});
    // Duration is checked here for each trial, so Span need not hold it.
    EXPECT_EQ(t.duration, t.endtime - t.starttime);
  }
  return out;
}

// Two recording blocks, 1000-1003 and 2000-2002, with a message in the
// first.
QvrWriter twoBlocks() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  for (uint32_t t : {1000u, 1001u, 1002u}) navtest::sample(w, t);
  // Written after the sample at 1002 although its time is 1001. Without markers it divides
  // nothing.
  w.message(1001, "TRIALID 1");
  w.end_block(1003);
  w.start_block(coretest::block(2000));
  for (uint32_t t : {2000u, 2001u}) navtest::sample(w, t);
  w.end_block(2002);
  w.end_tag();
  return w;
}

TEST(Trials, OneTrialPerRecordingBlockWithoutMarkers) {
  auto o = navtest::open(twoBlocks());
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFile& f = *o->qvr;
  // Block starts and block ends are both recording items, so occurrences 0 and 2 are the starts, 1
  // and 3 the ends.
  const int s0 = indexOf(f, ITEM_RECORDING, 0),
            e0 = indexOf(f, ITEM_RECORDING, 1);
  const int s1 = indexOf(f, ITEM_RECORDING, 2),
            e1 = indexOf(f, ITEM_RECORDING, 3);
  // Collecting walks the stream and puts the position back at its start.
  qvr_get_next_data(o->handle());
  // Two reads move the client off index 0; without them the position check below would pass even
  // if collecting did not rewind.
  qvr_get_next_data(o->handle());
  // The first request for the count collects the list that spans() reads below.
  EXPECT_EQ(qvr_get_trial_count(o->handle()), 2);
  EXPECT_EQ(qvr_get_element_index(o->handle()), 0);
  EXPECT_EQ(spans(f), (std::vector<Span>{{s0, e0 + 1, 1000, 1003},
                                         {s1, e1 + 1, 2000, 2002}}));
  EXPECT_EQ(f.getTrials().list()[0].rec, f.getIndex().recordings[0].get());
  // The index holds starts and ends alike, so the second block's start is entry 2, not 1.
  EXPECT_EQ(f.getTrials().list()[1].rec, f.getIndex().recordings[2].get());
  EXPECT_EQ(qvr_get_start_trial_identifier(o->handle()), nullptr);
  EXPECT_EQ(qvr_get_end_trial_identifier(o->handle()), nullptr);
}

TEST(Trials, MovingBetweenTrials) {
  auto o = navtest::open(twoBlocks());
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFILE* ef = o->handle();
  QVRFile& f = *o->qvr;
  TRIAL header{};
  // The current trial starts at 0xFFFFFFFF, which is beyond any list size, so the header request
  // fails although it has already collected the list.
  EXPECT_EQ(qvr_get_trial_header(ef, &header), -1);  // no current trial yet
  EXPECT_EQ(qvr_goto_next_trial(ef), 0);             // the first trial
  EXPECT_EQ(f.getTrials().getCurrentTrial(), 0u);
  EXPECT_EQ(qvr_goto_next_trial(ef), 0);
  EXPECT_EQ(qvr_get_element_index(ef), f.getTrials().list()[1].start);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_RECORDING);
  EXPECT_EQ(qvr_get_sample_per_second(ef), 1000.0f);  // the block is in force
  ASSERT_EQ(qvr_get_trial_header(ef, &header), 0);
  EXPECT_EQ(header.starttime, 2000u);
  EXPECT_EQ(header.endtime, 2002u);
  EXPECT_EQ(header.duration, 2u);
  EXPECT_EQ(header.rec, f.getIndex().recordings[2].get());
  EXPECT_EQ(qvr_get_trial_header(ef, nullptr), -1);

  // Each failing move below must leave both the position and the current trial alone:
  // jumpToTrial() checks the range before it changes either.
  const int position = qvr_get_element_index(ef);
  EXPECT_EQ(qvr_goto_next_trial(ef), -1);
  EXPECT_EQ(qvr_jump_to_trial(ef, -1), -1);
  // Start times must match exactly; 1500 lies between the blocks and is not rounded to a
  // neighbour.
  EXPECT_EQ(qvr_goto_trial_with_start_time(ef, 1500), -1);
  EXPECT_EQ(qvr_get_element_index(ef), position);

  // Trial 1 is still current after the failed moves, so one step back reaches trial 0, and a
  // second asks for -1 and fails.
  EXPECT_EQ(qvr_goto_previous_trial(ef), 0);
  EXPECT_EQ(f.getTrials().getCurrentTrial(), 0u);
  EXPECT_EQ(qvr_goto_previous_trial(ef), -1);
  EXPECT_EQ(qvr_goto_trial_with_end_time(ef, 2002), 0);
  EXPECT_EQ(f.getTrials().getCurrentTrial(), 1u);
  EXPECT_EQ(qvr_goto_trial_with_start_time(ef, 1000), 0);
  EXPECT_EQ(qvr_get_element_index(ef), f.getTrials().list()[0].start);

  // Moving to the first item of a trial makes it the current one.
  f.gotoIndex(f.getTrials().list()[1].start);
  // The last jump left trial 0 current, so the 1 comes from the move by index.
  EXPECT_EQ(f.getTrials().getCurrentTrial(), 1u);
  f.gotoIndex(-1);
  EXPECT_EQ(qvr_get_element_index(ef), f.getTrials().list()[1].start);
}

TEST(Trials, StartAndEndMessagesDivideABlock) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  w.message(1005, "TRIALID 7");
  w.message(1006, "!V TRIALID 8");  // viewer commands never count
  // If viewer commands counted, the one at 1006 would close the trial at 1006 and open another,
  // and this one would end that at 1007.
  w.message(1007, "!V TRIAL_END");
  w.message(1010, "TRIAL_END 7");
  w.end_block(1020);
  w.end_tag();
  auto o = navtest::open(w);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFile& f = *o->qvr;
  // The markers are kept as pointers, not copied, so these arrays must outlive every use of the
  // trials.
  char start[] = "TRIALID", end[] = "TRIAL_END";
  LogCapture log;
  // Setting markers collects at once, so spans() needs no earlier request for the count.
  EXPECT_EQ(qvr_set_trial_identifier(o->handle(), start, end), 0);
  // Compares addresses, not text: the getter returns the caller's own pointer.
  EXPECT_EQ(qvr_get_start_trial_identifier(o->handle()), start);
  EXPECT_EQ(qvr_get_end_trial_identifier(o->handle()), end);
  const int blockStart = indexOf(f, ITEM_RECORDING);
  const int s = indexOfMessage(*o, "TRIALID 7");
  const int e = indexOfMessage(*o, "TRIAL_END 7");
  // The block start opens a trial that the start message closes; the start
  // message opens the one that its end message closes just after itself.
  EXPECT_EQ(spans(f), (std::vector<Span>{{blockStart, s, 1000, 1005},
                                         {s, e + 1, 1005, 1010}}));
  // Closing the first trial clears the walk's record; it is filled again from the last block
  // start, so both trials share one block.
  EXPECT_EQ(f.getTrials().list()[1].rec, f.getIndex().recordings[0].get());
  EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();
}

// Trials by recording blocks need no message: collecting them decodes none,
// so a long message over its limit reports its truncation once, when it is
// read.  With markers every message is decoded while collecting as well.
TEST(Trials, MessagesAreDecodedForTrialsOnlyWithMarkers) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  w.long_message(1005, "3", std::string(70000, 'q'));
  w.end_block(1020);
  w.end_tag();
  for (const bool markers : {false, true}) {
    SCOPED_TRACE(markers);
    auto o = navtest::open(w);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    char start[] = "TRIALID", end[] = "TRIAL_END";
    LogCapture log;
    if (markers) qvr_set_trial_identifier(o->handle(), start, end);
    // One trial in both modes. With markers no message matches, so the trial opened by the block
    // start stays open until finish() closes it at 1020.
    EXPECT_EQ(qvr_get_trial_count(o->handle()), 1);
    while (qvr_get_next_data(o->handle()) != ITEM_NONE)
      qvr_get_float_data(o->handle());
    const auto& lines = LogCapture::lines();
    // Reading the stream reports the truncation once; the collecting walk, with a cursor of its
    // own, adds a second report when markers are set.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                              return l.starts_with("Long message is longer");
                            }),
              markers ? 2 : 1)
        << LogCapture::all();
  }
}

TEST(Trials, InputValuesDivideABlock) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  w.input(1005, 1);
  // Matches neither marker, so the walk passes over it; it is also why the closing input below is
  // occurrence 2.
  w.input(1007, 3);
  w.input(1010, 2);
  w.end_block(1020);
  w.end_tag();
  auto o = navtest::open(w);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFile& f = *o->qvr;
  // The start marker is what follows the 11 characters of the prefix, here "1"; the end marker is
  // a bare number.
  char start[] = "inPut_type_1", end[] = "2";
  LogCapture log;
  qvr_set_trial_identifier(o->handle(), start, end);
  EXPECT_STREQ(qvr_get_start_trial_identifier(o->handle()), "1");
  EXPECT_EQ(
      LogCapture::lines(),
      (std::vector<std::string>{"Input Split option found :inPut_type_1  1\n",
                                "Start Input: 1\n End Input: 2\n"}));
  const int blockStart = indexOf(f, ITEM_RECORDING);
  const int s = indexOf(f, ITEM_INPUT, 0), e = indexOf(f, ITEM_INPUT, 2);
  EXPECT_EQ(spans(f), (std::vector<Span>{{blockStart, s, 1000, 1005},
                                         {s, e + 1, 1005, 1010}}));
}

TEST(Trials, ATrialLeftOpenIsClosedAtTheLastBlockEndOrRemoved) {
  // Opened after the block start by its message, never ended: it closes at
  // the block end.
  {
    auto w = coretest::mxWriter();
    w.start_block(coretest::block(1000));
    w.end_block(1001);
    w.start_block(coretest::block(1100));
    w.message(1105, "TRIALID 1");
    w.end_block(1120);
    w.end_tag();
    auto o = navtest::open(w);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    char start[] = "TRIALID";
    LogCapture log;
    // Without an end marker a block start counts as an open trial. The walk gives 1000-1001,
    // closed when the next block starts, then 1100-1105, closed by the message, then 1105-1120.
    qvr_set_trial_identifier(o->handle(), start, nullptr);
    EXPECT_TRUE(LogCapture::has("Set TrialEndMesage Empty\n"));
    ASSERT_FALSE(o->qvr->getTrials().list().empty());
    EXPECT_EQ(o->qvr->getTrials().list().back().endtime, 1120u);
    EXPECT_FALSE(LogCapture::has("removed last trial\n"));
  }
  // Outside any block there is nothing to close it at.
  {
    auto w = coretest::mxWriter();
    w.message(10, "TRIALID 1");
    // The end marker cannot close the trial, because no block start has given it a record;
    // finish() finds no block end either and drops it.
    w.message(20, "TRIAL_END 1");
    w.end_tag();
    auto o = navtest::open(w);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    char start[] = "TRIALID", end[] = "TRIAL_END";
    LogCapture log;
    qvr_set_trial_identifier(o->handle(), start, end);
    EXPECT_EQ(qvr_get_trial_count(o->handle()), 0);
    EXPECT_TRUE(LogCapture::has("removed last trial\n"));
  }
}

TEST(Trials, RecordingPropertiesOfTheTrialCoveringATime) {
  auto o = navtest::open(twoBlocks());
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFile& f = *o->qvr;
  // Trials point to the records of the index, so changes made here show in the lookups below.
  Recording& second = *f.getIndex().recordings[2];
  second.gaze_prescaler = 4.0f;
  second.window_width = 640;
  second.window_height = 480;
  EXPECT_EQ(f.getGazePrescaler(1001),
            f.getIndex().recordings[0]->getPrescaler());
  // A span includes both its ends, so the block end's own time 2002 still belongs to the second
  // trial.
  EXPECT_EQ(f.getGazePrescaler(2002), 4.0f);
  EXPECT_EQ(f.getGazePrescaler(1500), 0.0f);
  // Presets that show whether getWindowSize() wrote anything: at 1500 no trial covers the time and
  // both stay -1.
  int32_t w = -1, h = -1;
  f.getWindowSize(1500, w, h);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  f.getWindowSize(1003, w, h);
  EXPECT_EQ(w, 176);
  EXPECT_EQ(h, 190);
  f.getWindowSize(2000, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

}  // namespace

}  // namespace qvr
