// Corrections at delivery: start times of end events from the start-time
// slots, the half-millisecond sample flag, and the time shift of recordings
// whose clock runs near the 32-bit limit.
#include "delivery_times.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "repair_test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;
using repairtest::event;
using repairtest::EventTimes;
using repairtest::sample;

// Writes one 500 Hz block with a sample every 2 ms and calls `at` behind each sample, so an event
// lands after the sample of that moment whatever times it carries itself. `to` must be an even
// distance from `from` for the last sample to fall on the block end.
qvrw::QvrWriter withBlock(
    uint32_t from, uint32_t to,
    const std::function<void(qvrw::QvrWriter&, uint32_t)>& at) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(from, 500));
  for (uint32_t t = from; t <= to; t += 2) {
    sample(w, t);
    at(w, t);
  }
  w.end_block(to);
  w.end_tag();
  return w;
}

// The end written with start 1007 is delivered with 1006, the time of the start before it. That
// start is then used up, so the next end keeps 1011 and does not reach back to 1006.
TEST(DeliveryTimes, FixationEndTakesItsStartTimeOnlyFromItsOwnStart) {
  // A block that begins inside a fixation: the first end has no start and
  // keeps its own time, as does an end that follows another end.
  auto w = withBlock(1000, 1020, [](qvrw::QvrWriter& w, uint32_t t) {
    if (t == 1004) event(w, ITEM_FIXATION_END, 0, 990, 1004);
    if (t == 1006) event(w, ITEM_FIXATION_START, 0, 1006);
    if (t == 1010) event(w, ITEM_FIXATION_END, 0, 1007, 1010);
    if (t == 1014) event(w, ITEM_FIXATION_END, 0, 1011, 1014);
  });
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_EQ(repairtest::eventTimes(repairtest::readAll(o->handle),
                                   {ITEM_FIXATION_START, ITEM_FIXATION_END}),
            (EventTimes{{ITEM_FIXATION_END, 0, 990},
                        {ITEM_FIXATION_START, 0, 1006},
                        {ITEM_FIXATION_END, 0, 1006},
                        {ITEM_FIXATION_END, 0, 1011}}));
}

// The start claims 2000 although its fixation ran from 1980 to 1990. The repair gives it the end's
// start time, 1980, and the pair is still delivered start first.
TEST(DeliveryTimes, FixationStartAfterItsEndIsDeliveredAtTheEndsStart) {
  auto w = withBlock(1500, 2010, [](qvrw::QvrWriter& w, uint32_t t) {
    if (t == 1990) {
      event(w, ITEM_FIXATION_START, 0, 2000);
      event(w, ITEM_FIXATION_END, 0, 1980, 1990);
    }
  });
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_EQ(repairtest::eventTimes(repairtest::readAll(o->handle),
                                   {ITEM_FIXATION_START, ITEM_FIXATION_END}),
            (EventTimes{{ITEM_FIXATION_START, 0, 1980},
                        {ITEM_FIXATION_END, 0, 1980}}));
}

// Unlike a fixation end, a saccade end takes its start's time only if a blink came between the
// two. The second saccade is written with 1023 and delivered with 1020, while the third keeps 1031
// although its start was at 1030.
TEST(DeliveryTimes, SaccadeEndAfterABlinkTakesTheSaccadeStartWhenItWasSeen) {
  auto w = withBlock(1000, 1040, [](qvrw::QvrWriter& w, uint32_t t) {
    // Without its saccade start: the end keeps its own start time.
    if (t == 1004) event(w, ITEM_BLINK_START, 0, 1004);
    if (t == 1006) event(w, ITEM_BLINK_END, 0, 1004, 1006);
    if (t == 1008) event(w, ITEM_SACCADE_END, 0, 1002, 1008);
    // With it: the end takes the saccade start's time.
    if (t == 1020) event(w, ITEM_SACCADE_START, 0, 1020);
    if (t == 1022) event(w, ITEM_BLINK_START, 0, 1022);
    if (t == 1024) event(w, ITEM_BLINK_END, 0, 1022, 1024);
    if (t == 1028) event(w, ITEM_SACCADE_END, 0, 1023, 1028);
    // No blink in between: the end keeps its own time.
    if (t == 1030) event(w, ITEM_SACCADE_START, 0, 1030);
    if (t == 1034) event(w, ITEM_SACCADE_END, 0, 1031, 1034);
  });
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_EQ(repairtest::eventTimes(repairtest::readAll(o->handle),
                                   {ITEM_SACCADE_END}),
            (EventTimes{{ITEM_SACCADE_END, 0, 1002},
                        {ITEM_SACCADE_END, 0, 1020},
                        {ITEM_SACCADE_END, 0, 1031}}));
}

TEST(DeliveryTimes, WithoutRepairsEveryEventKeepsItsTimes) {
  auto w = withBlock(1500, 2010, [](qvrw::QvrWriter& w, uint32_t t) {
    if (t == 1990) {
      event(w, ITEM_FIXATION_START, 0, 2000);
      event(w, ITEM_FIXATION_END, 0, 1980, 1990);
    }
  });
  // Checking without repairing has to leave event times alone just as an open with neither does.
  for (int mode : {0, repairtest::kCheckOnly}) {
    auto o = repairtest::open(w, mode);
    ASSERT_NE(o->handle, nullptr);
    auto times =
        repairtest::eventTimes(repairtest::readAll(o->handle),
                               {ITEM_FIXATION_START, ITEM_FIXATION_END});
    // Only the times matter here, so the events are sorted to make the comparison independent of
    // the order in which they are delivered.
    std::sort(times.begin(), times.end());
    EXPECT_EQ(times, (EventTimes{{ITEM_FIXATION_START, 0, 2000},
                                 {ITEM_FIXATION_END, 0, 1980}}))
        << mode;
  }
}

// The remembered start belongs to an unbroken walk. After a move the items in between may not have
// been seen, so the end falls back on its own 1005 instead of taking 1004.
TEST(DeliveryTimes, MovingThePositionForgetsTheStartTimesSeen) {
  auto w = withBlock(1000, 1020, [](qvrw::QvrWriter& w, uint32_t t) {
    if (t == 1004) event(w, ITEM_FIXATION_START, 0, 1004);
    if (t == 1010) event(w, ITEM_FIXATION_END, 0, 1005, 1010);
  });
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  QVRFile& f = o->qvr();
  // The assertion inside each loop ends the test if the walk runs out before the wanted item,
  // which would otherwise loop forever.
  int type;
  while ((type = f.getNextData()) != ITEM_FIXATION_START) ASSERT_NE(type, 0);
  // Moving to the current position leaves the walk where it was, so the changed start time below
  // can only come from the move itself.
  f.gotoIndex(qvr_get_element_index(o->handle));  // a move that stays put
  while ((type = f.getNextData()) != ITEM_FIXATION_END) ASSERT_NE(type, 0);
  EXPECT_EQ(f.getFloatData()->fe.sttime, 1005u);
}

// A client may read the current record more than once (the record and then
// its typed view); an end event must give the same start time every time.
TEST(DeliveryTimes, ReadingAnEndTwiceGivesTheSameStartTime) {
  auto w = withBlock(1000, 1040, [](qvrw::QvrWriter& w, uint32_t t) {
    if (t == 1004) event(w, ITEM_FIXATION_START, 0, 1004);
    if (t == 1010) event(w, ITEM_FIXATION_END, 0, 1005, 1010);
    if (t == 1020) event(w, ITEM_SACCADE_START, 0, 1020);
    if (t == 1022) event(w, ITEM_BLINK_START, 0, 1022);
    if (t == 1024) event(w, ITEM_BLINK_END, 0, 1022, 1024);
    if (t == 1028) event(w, ITEM_SACCADE_END, 0, 1023, 1028);
  });
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  std::vector<std::pair<int, uint32_t>> seen;
  for (int type = qvr_get_next_data(o->handle); type != ITEM_NONE;
       type = qvr_get_next_data(o->handle)) {
    // The starts and blinks are stepped over without reading their records, yet the ends below
    // still get 1004 and 1020. Start times must therefore be noted while stepping, not when a
    // record is read.
    if (type != ITEM_FIXATION_END && type != ITEM_SACCADE_END) continue;
    const ALLF_DATA* d = qvr_get_float_data(o->handle);
    ASSERT_NE(d, nullptr);
    seen.emplace_back(type, d->fe.sttime);
    // The second read goes through the typed view of the same item. If the first read used up the
    // remembered start, this one would give the end's own time, 1005 or 1023.
    const FEVENT* again = qvr_get_event_data(o->handle);
    ASSERT_NE(again, nullptr);
    seen.emplace_back(type, again->sttime);
  }
  EXPECT_EQ(seen,
            (std::vector<std::pair<int, uint32_t>>{{ITEM_FIXATION_END, 1004},
                                                   {ITEM_FIXATION_END, 1004},
                                                   {ITEM_SACCADE_END, 1020},
                                                   {ITEM_SACCADE_END, 1020}}));
}

TEST(DeliveryTimes, SecondSampleOfAMillisecondIsFlaggedHalf) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(500, 2000));
  // At 2000 Hz two samples share each millisecond, and the recorded time cannot tell them apart.
  // The second one at 500 gets the flag, and the one at 501 starts a new millisecond without it.
  for (uint32_t t : {500u, 500u, 501u}) sample(w, t);
  w.end_block(501);
  w.end_tag();
  // The flag does not depend on the repairs, so both modes must give the same result.
  for (int mode : {0, repairtest::kRepair}) {
    auto o = repairtest::open(w, mode);
    ASSERT_NE(o->handle, nullptr);
    std::vector<bool> half;
    for (const auto& d : repairtest::readAll(o->handle))
      if (d.type == ITEM_SAMPLE)
        half.push_back((d.flags & SAMPLE_HALF_MS) != 0);
    EXPECT_EQ(half, (std::vector<bool>{false, true, false})) << mode;
  }
}

TEST(DeliveryTimes, ClockNearTheLimitIsShiftedToTheFirstRecord) {
  // Doubled to half milliseconds, this base is 0xA0000000, which still fits an unsigned 32-bit
  // number but not a signed one.
  constexpr uint32_t kBase = 0x50000000u;
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(kBase + 100, 500));
  sample(w, kBase + 100);
  event(w, ITEM_FIXATION_START, 0, kBase + 102);
  sample(w, kBase + 102);
  w.end_block(kBase + 104);
  w.end_tag();
  LogCapture log;
  // No repair is asked for, so the shift has to happen on a plain open too.
  auto o = repairtest::open(w, 0);
  ASSERT_NE(o->handle, nullptr);
  const auto all = repairtest::readAll(o->handle);
  // The amount taken off is the time of the first record, kBase + 100, and not kBase. The block
  // end at kBase + 104 therefore comes out as 4, and distances between records stay as they were.
  std::vector<std::pair<int, uint32_t>> times;
  for (const auto& d : all)
    if (d.type == ITEM_RECORDING || d.type == ITEM_SAMPLE ||
        d.type == ITEM_FIXATION_START)
      times.emplace_back(d.type,
                         d.type == ITEM_FIXATION_START ? d.sttime : d.time);
  EXPECT_EQ(times,
            (std::vector<std::pair<int, uint32_t>>{{ITEM_RECORDING, 0},
                                                   {ITEM_SAMPLE, 0},
                                                   {ITEM_FIXATION_START, 2},
                                                   {ITEM_SAMPLE, 2},
                                                   {ITEM_RECORDING, 4}}));
  // Several records are shifted, but the line announcing it may appear only once. rfind with
  // position 0 matches only at the beginning of a line.
  int enabling = 0;
  for (const auto& line : LogCapture::lines())
    if (line.rfind("Enabling time offset fixup", 0) == 0) ++enabling;
  EXPECT_EQ(enabling, 1) << LogCapture::all();
  EXPECT_TRUE(LogCapture::has("Enabling time offset fixup\n"));

  // A kind that no record has is reported and changes nothing.
  TimeShift shift(false, kBase + 100, kBase + 104);
  // The kind is passed beside the record and decides which fields are adjusted, so the zeroed type
  // inside the record plays no part.
  ALLF_DATA data{};
  data.fs.time = kBase;
  shift.adjustTimes(&data, 99);
  EXPECT_EQ(data.fs.time, kBase);
  EXPECT_TRUE(LogCapture::has("Unknown type 99\n"));
}

TEST(DeliveryTimes, SmallClockIsNeverShifted) {
  auto w = withBlock(1000, 1004, [](qvrw::QvrWriter&, uint32_t) {});
  LogCapture log;
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  const auto all = repairtest::readAll(o->handle);
  // front() on an empty vector is undefined, so an empty walk has to end the test here.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().time, 1000u);
  EXPECT_EQ(LogCapture::all().find("Enabling"), std::string::npos);
}

}  // namespace

}  // namespace qvr
