// The consistency pass on recordings from the project's writer, read back
// through the C interface: inserted blink starts, blinks merged inside a
// saccade, stray samples, the moved block end and configuration messages
// near close recordings.
#include <gtest/gtest.h>

#include <random>

#include "repair_test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;
using repairtest::Delivered;
using repairtest::event;
using repairtest::EventTimes;
using repairtest::sample;

constexpr float kMissing = MISSING_VALUE;

// A 500 Hz binocular block from 1000 to 1040 whose first blink item is the
// end of a blink that started before the block.
qvrw::QvrWriter blinkOpenAtBlockStart() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t <= 1040; t += 2) {
    sample(w, t);
    if (t == 1010) event(w, ITEM_BLINK_END, 0, 995, 1010);
    if (t == 1020) event(w, ITEM_BLINK_START, 0, 1020);
    if (t == 1030) event(w, ITEM_BLINK_END, 0, 1020, 1030);
  }
  w.end_block(1040);
  w.end_tag();
  return w;
}

TEST(ConsistencyFile, BlinkEndFirstInBlockGetsAStartAtTheBlockStart) {
  LogCapture log;
  auto o = repairtest::open(blinkOpenAtBlockStart(), repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr) << LogCapture::all();
  const auto all = repairtest::readAll(o->handle);
  EXPECT_EQ(repairtest::eventTimes(all, {ITEM_BLINK_START, ITEM_BLINK_END}),
            (EventTimes{{ITEM_BLINK_START, 0, 1000},
                        {ITEM_BLINK_END, 0, 1000},
                        {ITEM_BLINK_START, 0, 1020},
                        {ITEM_BLINK_END, 0, 1020}}));
  // The blink start made by the repair has no record in the file.
  const auto& items = o->qvr().getIndex().items;
  int made = 0;
  for (const auto& item : items)
    if (item.getType() == ITEM_BLINK_START && item.getFilePos() == -1) ++made;
  EXPECT_EQ(made, 1);
  // The left gaze of samples inside either blink is missing, the right
  // gaze is kept.
  for (const Delivered& d : all) {
    if (d.type != ITEM_SAMPLE) continue;
    const bool inside = (d.time >= 1000 && d.time <= 1010) ||
                        (d.time >= 1020 && d.time <= 1030);
    EXPECT_EQ(d.gx[0] == kMissing, inside) << d.time;
    EXPECT_NE(d.gx[1], kMissing) << d.time;
  }
}

TEST(ConsistencyFile, CheckOnlyInsertsTheStartButCorrectsNothing) {
  LogCapture log;
  auto o = repairtest::open(blinkOpenAtBlockStart(), repairtest::kCheckOnly);
  ASSERT_NE(o->handle, nullptr);
  const auto all = repairtest::readAll(o->handle);
  // Without repairs the index is not sorted again after the walk: the new
  // blink start stays where it was inserted, before the next blink start.
  EXPECT_EQ(repairtest::eventTimes(all, {ITEM_BLINK_START, ITEM_BLINK_END}),
            (EventTimes{{ITEM_BLINK_END, 0, 995},
                        {ITEM_BLINK_START, 0, 1000},
                        {ITEM_BLINK_START, 0, 1020},
                        {ITEM_BLINK_END, 0, 1020}}));
  for (const Delivered& d : all) {
    if (d.type == ITEM_SAMPLE) {
      EXPECT_NE(d.gx[0], kMissing) << d.time;
    }
  }
}

TEST(ConsistencyFile, TwoBlinksInsideOneSaccadeAreDeliveredAsOne) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t <= 1030; t += 2) {
    sample(w, t);
    if (t == 1010) event(w, ITEM_SACCADE_START, 0, 1010);
    if (t == 1012) event(w, ITEM_BLINK_START, 0, 1012);
    if (t == 1014) event(w, ITEM_BLINK_END, 0, 1012, 1014);
    if (t == 1016) event(w, ITEM_BLINK_START, 0, 1016);
    if (t == 1020) event(w, ITEM_BLINK_END, 0, 1016, 1020);
    if (t == 1022) event(w, ITEM_SACCADE_END, 0, 1010, 1022);
  }
  w.end_block(1030);
  w.end_tag();
  LogCapture log;
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  const auto all = repairtest::readAll(o->handle);
  EXPECT_EQ(repairtest::eventTimes(
                all, {ITEM_BLINK_START, ITEM_BLINK_END, ITEM_SACCADE_END}),
            (EventTimes{{ITEM_BLINK_START, 0, 1012},
                        {ITEM_BLINK_END, 0, 1012},
                        {ITEM_SACCADE_END, 0, 1010}}));
  for (const Delivered& d : all) {
    if (d.type == ITEM_SAMPLE) {
      EXPECT_EQ(d.gx[0] == kMissing, d.time >= 1012 && d.time <= 1020)
          << d.time;
    }
  }
}

TEST(ConsistencyFile, SamplesOutsideEveryBlockAreRemoved) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t <= 1010; t += 2) sample(w, t);
  w.end_block(1010);
  sample(w, 1020);
  sample(w, 1022);
  w.message(1025, "between blocks");
  w.start_block(coretest::block(1030, 500));
  for (uint32_t t = 1030; t <= 1036; t += 2) sample(w, t);
  w.end_block(1036);
  w.end_tag();

  auto plain = repairtest::open(w, 0);
  ASSERT_NE(plain->handle, nullptr);
  LogCapture log;
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_TRUE(LogCapture::has(
      "WARNING: QVR FILE MAY BE CORRUPTED. Sample at 1020 found without start "
      "recording. Skipping this sample \n"))
      << LogCapture::all();
  EXPECT_TRUE(LogCapture::has(
      "WARNING: QVR FILE MAY BE CORRUPTED. Sample at 1022 found without start "
      "recording. Skipping this sample \n"));
  // Exactly the two stray samples went; everything else stays.
  std::vector<int64_t> kept, expected;
  for (const auto& item : o->qvr().getIndex().items)
    kept.push_back(item.getFilePos());
  for (const auto& item : plain->qvr().getIndex().items)
    if (!(item.isSample() &&
          (item.getTimeStamp() == 2040 || item.getTimeStamp() == 2044)))
      expected.push_back(item.getFilePos());
  EXPECT_EQ(kept, expected);
}

TEST(ConsistencyFile, BlockEndWithItsStartTimeMovesInFrontOfTheBlock) {
  // A block whose end carries the time of its own start, and samples after
  // it: the samples belong to the block.
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 250));
  w.end_block(1000);
  sample(w, 1002);
  sample(w, 1006);
  w.end_tag();
  LogCapture log;
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_EQ(LogCapture::all().find("WARNING: QVR FILE MAY BE CORRUPTED"),
            std::string::npos)
      << LogCapture::all();
  EXPECT_EQ(
      coretest::types(o->qvr()),
      (std::vector<int>{ITEM_RECORDING, ITEM_RECORDING, ITEM_SAMPLES_START,
                        ITEM_EVENTS_START, ITEM_SAMPLES_END, ITEM_EVENTS_END,
                        ITEM_SAMPLE, ITEM_SAMPLE}));
  EXPECT_EQ(o->qvr().getIndex().items[0].getRecording()->getState(), 0);
  EXPECT_EQ(o->qvr().getIndex().items[1].getRecording()->getState(), 1);
  // The samples are delivered: a block is in force when they come.
  const auto all = repairtest::readAll(o->handle);
  EXPECT_EQ(all.back().type, ITEM_SAMPLE);
  EXPECT_EQ(all.back().time, 1006u);
}

TEST(ConsistencyFile, BlinkStartedBetweenBlocksStartsWithTheNextBlock) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t <= 1010; t += 2) sample(w, t);
  w.end_block(1010);
  event(w, ITEM_BLINK_START, 0, 1015);
  event(w, ITEM_FIXATION_END, 1, 1001, 1016);
  w.start_block(coretest::block(1020, 500));
  for (uint32_t t = 1020; t <= 1030; t += 2) {
    sample(w, t);
    if (t == 1024) event(w, ITEM_BLINK_END, 0, 1015, 1024);
  }
  w.end_block(1030);
  w.end_tag();
  LogCapture log;
  auto o = repairtest::open(w, repairtest::kRepair);
  ASSERT_NE(o->handle, nullptr);
  const auto all = repairtest::readAll(o->handle);
  // The blink starts with the block that holds its end; the fixation end
  // between the blocks is pulled back into the block before it.
  EXPECT_EQ(repairtest::eventTimes(
                all, {ITEM_BLINK_START, ITEM_BLINK_END, ITEM_FIXATION_END}),
            (EventTimes{{ITEM_FIXATION_END, 1, 1001},
                        {ITEM_BLINK_START, 0, 1020},
                        {ITEM_BLINK_END, 0, 1020}}));
  std::vector<int> order;
  for (const auto& d : all)
    if (d.type != ITEM_SAMPLE) order.push_back(d.type);
  // Start events of one moment have no order among themselves: the blink
  // start keeps its place in the file, before the block's start events.
  EXPECT_EQ(order, (std::vector<int>{
                       ITEM_RECORDING, ITEM_SAMPLES_START, ITEM_EVENTS_START,
                       ITEM_SAMPLES_END, ITEM_EVENTS_END, ITEM_FIXATION_END,
                       ITEM_RECORDING, ITEM_RECORDING, ITEM_BLINK_START,
                       ITEM_SAMPLES_START, ITEM_EVENTS_START, ITEM_BLINK_END,
                       ITEM_SAMPLES_END, ITEM_EVENTS_END, ITEM_RECORDING}));
}

qvrw::QvrWriter configMessagesBeforeBlockEnd(uint32_t nextBlock) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t <= 1010; t += 2) {
    sample(w, t);
    if (t == 1002) w.message(1003, "before");
    if (t == 1006) w.message(1006, "RECCFG CR 500 2 1 LR");
    if (t == 1008) w.message(1008, "after");
  }
  w.end_block(1010);
  w.start_block(coretest::block(nextBlock, 500));
  sample(w, nextBlock + 1);
  w.end_block(nextBlock + 9);
  w.end_tag();
  return w;
}

std::vector<std::string> textsAfterFirstBlockEnd(
    const std::vector<Delivered>& all) {
  std::vector<std::string> texts;
  bool after = false;
  for (const auto& d : all) {
    if (d.type == ITEM_RECORDING && !after) {
      after = d.time == 1010;
      continue;
    }
    if (after && d.type != ITEM_MESSAGE) break;
    if (after) texts.push_back(d.text);
  }
  return texts;
}

TEST(ConsistencyFile,
     ConfigurationMessagesFollowTheirBlockEndWhenBlocksAreClose) {
  for (int mode : {repairtest::kCheckOnly, repairtest::kRepair}) {
    LogCapture log;
    auto o = repairtest::open(configMessagesBeforeBlockEnd(1011), mode);
    ASSERT_NE(o->handle, nullptr);
    const auto all = repairtest::readAll(o->handle);
    EXPECT_EQ(textsAfterFirstBlockEnd(all),
              (std::vector<std::string>{"RECCFG CR 500 2 1 LR", "after"}))
        << "mode " << mode;
  }
  LogCapture log;
  auto o = repairtest::open(configMessagesBeforeBlockEnd(1020),
                            repairtest::kCheckOnly);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_TRUE(textsAfterFirstBlockEnd(repairtest::readAll(o->handle)).empty());
}

// Recordings whose blocks, eye events and samples come in any order: the
// pass and the delivery must stay within the index (the sanitizers watch).
TEST(ConsistencyFile, ItemsInAnyOrderAreRepairedWithinBounds) {
  int blinkReports = 0, strayReports = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    auto w = coretest::mxWriter();
    uint32_t clock = 1000;
    w.start_block(coretest::block(clock, 500));
    for (int i = 0; i < 400; ++i) {
      clock += pick(3);
      const uint32_t t = clock + pick(40) - 20;
      switch (pick(10)) {
        case 0:
          w.start_block(coretest::block(t, 500));
          break;
        case 1:
          w.end_block(t);
          break;
        case 2:
          w.message(t, pick(2) == 0 ? "RECCFG CR 500 2 1 LR" : "note");
          break;
        case 3:
        case 4:
        case 5: {
          const int type = ITEM_BLINK_START + static_cast<int>(pick(6));
          event(w, type, static_cast<int>(pick(2)), t, t + pick(20));
          break;
        }
        default:
          sample(w, t);
      }
    }
    w.end_tag();
    for (int mode : {repairtest::kCheckOnly, repairtest::kRepair}) {
      LogCapture log;
      auto o = repairtest::open(w, mode);
      ASSERT_NE(o->handle, nullptr) << "seed " << seed;
      const size_t count = o->qvr().getIndex().items.size();
      EXPECT_EQ(repairtest::readAll(o->handle).size(), count);
      for (const auto& line : LogCapture::lines()) {
        if (line.find("EBLINK") != std::string::npos) ++blinkReports;
        if (line.find("without start recording") != std::string::npos)
          ++strayReports;
      }
    }
  }
  // The recordings did exercise the repairs.
  EXPECT_GT(blinkReports, 0);
  EXPECT_GT(strayReports, 0);
}

}  // namespace

}  // namespace qvr
