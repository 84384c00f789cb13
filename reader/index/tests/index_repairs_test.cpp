// The repair walks of the consistency pass on hand-made indexes: eye events
// pulled into blocks, blink pairing, blinks merged inside a saccade and the
// marks on samples inside blinks.
#include "index_repairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "recording.h"
#include "recording_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;

// Side values as ev() packs them. The per-eye marks on samples count from 0 instead, so L pairs
// with index 0 and R with index 1 in the last test.
constexpr int L = 1, R = 2;

// Packs the side into the high byte and the type into the low byte of one 16-bit word, and doubles
// the time. Stamps in this file's expectations are therefore twice the milliseconds written in the
// scripts: an event at 1015 starts with stamp 2030, and an expected 2020 means 1010 ms. The side
// uses bits 8 and 9 and so leaves the mark bits 0x3000 clear.
QVRItem ev(int type, int side, uint32_t time, int64_t pos) {
  return QVRItem(pos, static_cast<uint16_t>((side << 8) | type), 1,
                 2ull * time);
}
// No side bits are set, so an unmarked sample's detailed type equals ITEM_SAMPLE exactly; the
// first test relies on that to show that a sample was not touched.
QVRItem smp(uint32_t time, int64_t pos) {
  return QVRItem(pos, ITEM_SAMPLE, 1, 2ull * time);
}

// Recordings for the items of one test; they live as long as the fixture.
class Repairs : public ::testing::Test {
 protected:
  // Block starts and ends are the same item type, ITEM_RECORDING, and differ only in the state of
  // their Recording: 1 for a start, 0 for an end. Their file position reads as 0.
  QVRItem start(uint32_t time) { return QVRItem(make(time, 1)); }
  QVRItem end(uint32_t time) { return QVRItem(make(time, 0)); }

  // Drops side and marks and keeps the order. A block start and a block end look alike here, so a
  // test that depends on which is which must also look at the recording's state.
  static std::vector<int> types(const ItemVector& items) {
    std::vector<int> t;
    for (const auto& i : items) t.push_back(i.getType());
    return t;
  }

 private:
  Recording* make(uint32_t time, int state) {
    recs.push_back(std::make_unique<Recording>(time, static_cast<byte>(state),
                                               3, 0, 1, 2, 500.0f, 192));
    return recs.back().get();
  }
  // Owns the recordings that the items point to. Each one is allocated on its own, so a pointer
  // handed out earlier stays valid when the vector grows.
  std::vector<std::unique_ptr<Recording>> recs;
};

// The gap runs from the block end at 1010 to the next start at 1030. Ends go back to 2020 and
// starts go forward to 2060, so the right blink that lay at 1020 to 1024 now has an end stamped
// before its start. Only stamps and marks change; the items keep their indexes.
TEST_F(Repairs, EyeEventsBetweenBlocksMoveToTheBlockBoundaries) {
  ItemVector items = {start(1000),
                      smp(1002, 10),
                      end(1010),
                      ev(ITEM_FIXATION_END, L, 1015, 20),
                      ev(ITEM_FIXATION_START, L, 1016, 30),
                      ev(ITEM_BLINK_START, R, 1020, 40),
                      ev(ITEM_BLINK_END, R, 1024, 50),
                      start(1030),
                      smp(1030, 60),
                      ev(ITEM_BLINK_END, R, 1040, 70)};
  MergeEyeEventsOutsideOfTrials(items);
  // The fixation end takes the block end's time, the starts the next block
  // start's time; all three are marked.
  EXPECT_EQ(items[3].getTimeStamp(), 2020u);
  EXPECT_TRUE(items[3].getFixedTimeStamp());
  EXPECT_EQ(items[4].getTimeStamp(), 2060u);
  EXPECT_TRUE(items[4].getFixedTimeStamp());
  EXPECT_EQ(items[5].getTimeStamp(), 2060u);
  EXPECT_TRUE(items[5].getFixedTimeStamp());
  // The blink end between blocks is pulled back to the block end, and as
  // the next blink end after a moved blink start also takes bit 13.
  EXPECT_EQ(items[6].getTimeStamp(), 2020u);
  EXPECT_TRUE(items[6].getFixedTimeStamp());
  EXPECT_TRUE(items[6].getFixedTimeStamp2());
  // Items inside blocks are untouched.
  EXPECT_EQ(items[9].getTimeStamp(), 2080u);
  // This is a right blink end too, but the moved start marks just one end: item 6 took that mark,
  // so this one stays clear.
  EXPECT_FALSE(items[9].getFixedTimeStamp());
  EXPECT_FALSE(items[9].getFixedTimeStamp2());
  EXPECT_EQ(items[1].getDetailedType(), ITEM_SAMPLE);
}

// The blink start at 990 lies outside a block, yet no block end comes before it, so it is not
// pulled forward to the start at 1000.
TEST_F(Repairs, EyeEventsBeforeTheFirstBlockEndAreLeftAlone) {
  ItemVector items = {ev(ITEM_BLINK_START, L, 990, 5), start(1000),
                      ev(ITEM_BLINK_END, L, 1004, 6), end(1010)};
  MergeEyeEventsOutsideOfTrials(items);
  EXPECT_EQ(items[0].getTimeStamp(), 1980u);
  // The mask covers bits 12 and 13 together, so no repair mark may be set; the side bits lie below
  // it.
  EXPECT_EQ(items[0].getDetailedType() & 0x3000, 0);
  EXPECT_EQ(items[2].getDetailedType() & 0x3000, 0);
}

TEST_F(Repairs, BlinkEndFirstInItsBlockGetsAStartAtTheBlockStart) {
  ItemVector items = {start(1000),
                      smp(1000, 5),
                      ev(ITEM_BLINK_END, L, 1010, 10),
                      smp(1012, 15),
                      ev(ITEM_BLINK_START, L, 1020, 20),
                      ev(ITEM_BLINK_END, L, 1030, 30),
                      end(1040)};
  LogCapture log;
  // The result stays false although an item is inserted and another marked. Of the results checked
  // in this file, only the moved block end gives true.
  EXPECT_FALSE(checkBlinkPairs(items, true));
  // The made start does not go in front of the end it belongs to. It lands at index 4, directly
  // before the next left blink start, with the block start's stamp 2000, so the repaired vector is
  // not in time order.
  ASSERT_EQ(types(items),
            (std::vector<int>{ITEM_RECORDING, ITEM_SAMPLE, ITEM_BLINK_END,
                              ITEM_SAMPLE, ITEM_BLINK_START, ITEM_BLINK_START,
                              ITEM_BLINK_END, ITEM_RECORDING}));
  EXPECT_TRUE(items[2].getFixedTimeStamp2());
  const QVRItem& made = items[4];
  // No record in the file stands behind a made item: position -1 and last tag 0xFFFF tell it apart
  // from items that were read.
  EXPECT_EQ(made.getFilePos(), -1);
  EXPECT_EQ(made.getLastTag(), 0xFFFF);
  EXPECT_EQ(made.getSide(), L);
  EXPECT_EQ(made.getTimeStamp(), 2000u);
  EXPECT_EQ(items[5].getFilePos(), 20);
  EXPECT_EQ(items[5].getTimeStamp(), 2040u);  // keeps its own time
  EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();
}

// Only the second of each pair is reported: the right start at 1009 and the left end at 1011. The
// left end at 1010 is the first in its block and passes without a message. The texts give plain
// milliseconds, not the doubled stamps, and no item is added or removed.
TEST_F(Repairs, UnpairedBlinksAreReported) {
  ItemVector items = {start(1000),
                      ev(ITEM_BLINK_START, R, 1008, 1),
                      ev(ITEM_BLINK_START, R, 1009, 2),
                      ev(ITEM_BLINK_END, L, 1010, 3),
                      ev(ITEM_BLINK_END, L, 1011, 4),
                      end(1020)};
  LogCapture log;
  checkBlinkPairs(items, true);
  EXPECT_EQ(
      LogCapture::lines(),
      (std::vector<std::string>{"No matching EBLINK found for SBLINK  1009 \n",
                                "found EBLINK  with no SBLINK 1011 \n"}));
  EXPECT_EQ(items.size(), 6u);
}

TEST_F(Repairs, BlinkStartAfterAnUnpairedEndTakesItsTimeWithRepairs) {
  // Each run needs a fresh vector because the pass changes the items in place.
  auto build = [&] {
    return ItemVector{start(1000), ev(ITEM_BLINK_START, L, 1002, 1),
                      ev(ITEM_BLINK_END, R, 1004, 2),
                      ev(ITEM_BLINK_START, R, 1006, 3), end(1020)};
  };
  {
    LogCapture log;
    auto items = build();
    checkBlinkPairs(items, false);
    EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();
    EXPECT_EQ(items[3].getTimeStamp(), 2012u);
    EXPECT_FALSE(items[3].getFixedTimeStamp());
  }
  {
    LogCapture log;
    auto items = build();
    // The right end at 1004 comes before the right start at 1006. With repairs on, the start takes
    // the end's time, 1004 doubled to 2008, and is marked. The message names both by index: 3 is
    // the start, 2 the end. The left start without an end is reported in neither run.
    checkBlinkPairs(items, true);
    EXPECT_EQ(LogCapture::lines(),
              (std::vector<std::string>{
                  "matching EBLINK found for SBLINK index 3 for 1006 fix "
                  "order 2 to 1004 \n"}));
    EXPECT_EQ(items[3].getTimeStamp(), 2008u);
    EXPECT_TRUE(items[3].getFixedTimeStamp());
  }
}

TEST_F(Repairs, SamplesAfterABlockEndAreRemoved) {
  ItemVector items = {start(1000),
                      smp(1000, 1),
                      end(1010),
                      smp(1020, 2),
                      ev(ITEM_MESSAGE, 0, 1021, 3),
                      smp(1022, 4),
                      start(1030),
                      smp(1030, 5)};
  LogCapture log;
  EXPECT_FALSE(checkBlinkPairs(items, true));
  EXPECT_EQ(types(items),
            (std::vector<int>{ITEM_RECORDING, ITEM_SAMPLE, ITEM_RECORDING,
                              ITEM_MESSAGE, ITEM_RECORDING, ITEM_SAMPLE}));
  // Position 5 is the sample of the second block: the start at 1030 lets samples through again.
  // Positions 2 and 4 went, while the message between them stayed.
  EXPECT_EQ(items[5].getFilePos(), 5);
  EXPECT_EQ(LogCapture::lines(),
            (std::vector<std::string>{
                "WARNING: QVR FILE MAY BE CORRUPTED. Sample at 1020 found "
                "without start recording. Skipping this sample \n",
                "WARNING: QVR FILE MAY BE CORRUPTED. Sample at 1022 found "
                "without start recording. Skipping this sample \n"}));
}

// Start and end share the time 1000. Once the end stands in front of the start, the block counts
// as open for the samples at 1002 and 1004, so they are kept and not dropped with a warning as
// samples after a block end are.
TEST_F(Repairs, BlockEndWithItsStartTimeMovesInFrontOfItsBlock) {
  ItemVector items = {start(1000), ev(ITEM_SAMPLES_START, L, 1000, 1),
                      end(1000), smp(1002, 2), smp(1004, 3)};
  LogCapture log;
  EXPECT_TRUE(checkBlinkPairs(items, true));
  EXPECT_EQ(types(items),
            (std::vector<int>{ITEM_RECORDING, ITEM_RECORDING,
                              ITEM_SAMPLES_START, ITEM_SAMPLE, ITEM_SAMPLE}));
  // The states show the swap, which the list of types cannot: the end (0) now comes first.
  EXPECT_EQ(items[0].getRecording()->getState(), 0);
  EXPECT_EQ(items[1].getRecording()->getState(), 1);
  EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::all();
}

TEST_F(Repairs, TwoBlinksInsideOneSaccadeBecomeOne) {
  ItemVector items = {start(1000),
                      ev(ITEM_SACCADE_START, L, 1010, 1),
                      ev(ITEM_BLINK_START, L, 1012, 2),
                      smp(1013, 3),
                      ev(ITEM_BLINK_END, L, 1014, 4),
                      ev(ITEM_BLINK_START, R, 1015, 5),
                      ev(ITEM_BLINK_START, L, 1016, 6),
                      ev(ITEM_BLINK_END, R, 1017, 7),
                      ev(ITEM_BLINK_END, L, 1020, 8),
                      ev(ITEM_BLINK_START, L, 1021, 9),
                      ev(ITEM_BLINK_END, L, 1022, 10),
                      ev(ITEM_SACCADE_END, L, 1024, 11),
                      end(1030)};
  // The left eye has three blinks in its saccade, at positions 2-4, 6-8 and 9-10. The inner ends 4
  // and 8 and the inner starts 6 and 9 go, leaving one blink from 2 to 10, whose end gets the
  // second mark. Thirteen items become nine.
  mergeBlinksInsideSaccade(items);
  std::vector<int64_t> pos;
  for (const auto& i : items) pos.push_back(i.getFilePos());
  // The left eye keeps its first start and its last end; the right eye's
  // blink is untouched.
  EXPECT_EQ(pos, (std::vector<int64_t>{0, 1, 2, 3, 5, 7, 10, 11, 0}));
  EXPECT_TRUE(items[6].getFixedTimeStamp2());
  EXPECT_FALSE(items[5].getFixedTimeStamp2());
}

TEST_F(Repairs, BlinksOutsideSaccadesAreNotMerged) {
  ItemVector items = {start(1000),
                      ev(ITEM_BLINK_START, L, 1012, 2),
                      ev(ITEM_BLINK_END, L, 1014, 4),
                      ev(ITEM_BLINK_START, L, 1016, 6),
                      ev(ITEM_BLINK_END, L, 1020, 8),
                      end(1030)};
  mergeBlinksInsideSaccade(items);
  // The blinks are only 2 ms apart, 1014 to 1016, but without a saccade around them a short gap
  // does not join them.
  EXPECT_EQ(items.size(), 6u);
}

// The sample at 1002 falls in the left blink, 1004 in both and 1006 in the right one alone. The
// right blink never gets an end; the block end at 1007 closes it, so the sample at 1008 carries no
// mark.
TEST_F(Repairs, SamplesInsideBlinksAreMarkedPerEye) {
  ItemVector items = {start(1000),  ev(ITEM_BLINK_START, L, 1001, 1),
                      smp(1002, 2), ev(ITEM_BLINK_START, R, 1003, 3),
                      smp(1004, 4), ev(ITEM_BLINK_END, L, 1005, 5),
                      smp(1006, 6), end(1007),
                      smp(1008, 7)};
  markSamplesInsideBlink(items);
  auto marks = [&](size_t i) {
    return std::pair<bool, bool>(items[i].isSampleInsideBlink(0),
                                 items[i].isSampleInsideBlink(1));
  };
  EXPECT_EQ(marks(2), std::make_pair(true, false));
  EXPECT_EQ(marks(4), std::make_pair(true, true));
  EXPECT_EQ(marks(6), std::make_pair(false, true));
  EXPECT_EQ(marks(8), std::make_pair(false, false));  // block end cleared it
}

}  // namespace

}  // namespace qvr
