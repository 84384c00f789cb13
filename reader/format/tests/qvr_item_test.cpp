// The compact index entry: every field reads back through its accessor at
// its extremes, and a run of placeholder samples reads as its samples.
#include "qvr_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qvr_format.h"
#include "recording.h"

namespace qvr {

namespace {

// Packs known values into index items and reads them back, so that a layout change that lets one
// field spill into another fails here. Rows of this struct go through the four-argument
// constructor and the accessors; the later tests change fields in place, tie a boundary to its
// Recording and expand runs into single samples. Keys are twice the time in milliseconds, so an
// odd key is a half-millisecond sample. Position -1 marks an item with no record in the stream.
struct ItemCase {
  std::string name;
  int64_t filePos;
  uint16_t detail;  // type, side and repair flags
  uint16_t lastTag;
  uint64_t key;
};

TEST(QVRItem, FieldsReadBackAtTheirExtremes) {
  // A record whose tag word gives its type holds a 40-bit position (a
  // terabyte of stream); any other item a 32-bit one.
  const uint64_t largestKey = 2 * uint64_t{0xFFFFFFFF} + 1;  // a half-ms sample
  // The largest key is 0x1FFFFFFFF, one bit more than a 32-bit word holds, hence the rows on both
  // sides of bit 32.
  static_assert(2 * uint64_t{0xFFFFFFFF} + 1 == QVRItem::kLargestKey);
  static_assert(QVRItem::kLargestFilePos >= (int64_t{1} << 40) - 1);
  constexpr int64_t k4G = int64_t{1} << 32;
  // Positions around multiples of 2^32 show a lost high part: 3 * 2^32 - 1 has the low word
  // 0xFFFFFFFF, as -1 has, and must still read as a real position.
  std::vector<ItemCase> cases = {
      {"zero everywhere", 0, ITEM_SAMPLE, 0, 0},
      {"made by the library", -1, ITEM_SAMPLE, 0, 2},
      {"sample past 2^31", (int64_t{1} << 31) + 70000, ITEM_SAMPLE, 0xFFFF,
       largestKey},
      {"sample past 2^32, low bits 0", k4G, ITEM_SAMPLE, 0xE401, 2},
      {"sample whose low bits are the made marker", 3 * k4G - 1, ITEM_SAMPLE,
       0x0001, 4},
      {"largest position", QVRItem::kLargestFilePos, ITEM_MESSAGE, 0x18FE,
       largestKey},
      {"largest position of an item without its tag", QVRItem::kLargestShortPos,
       ITEM_MESSAGE, 0x8001, largestKey},
      {"event past 2^32 with a side and both flags", 5 * k4G + 40,
       ITEM_FIXATION_END | 0x0400 | QVRItem::kFlag1 | QVRItem::kFlag2, 0x4800,
       4000},
      {"key with bit 32 alone", 12, ITEM_BUTTON, 1, uint64_t{1} << 32},
      {"key just below bit 32", 14, ITEM_INPUT, 2, 0xFFFFFFFF},
      {"both repair flags and a right side", 40,
       ITEM_BLINK_END | 0x0200 | QVRItem::kFlag1 | QVRItem::kFlag2, 0x1234,
       4000},
      {"made blink start, tag 0xFFFF", -1, ITEM_BLINK_START | 0x0100, 0xFFFF,
       3000},
  };
  // Every type code in the byte, with a left side and the first flag; and
  // every event type code with its tag word, far in the stream.
  for (int type = 0; type <= 0xFF; ++type)
    if (type != ITEM_RECORDING)
      cases.push_back({"type " + std::to_string(type), 1000 + type,
                       static_cast<uint16_t>(type | 0x0100 | QVRItem::kFlag1),
                       static_cast<uint16_t>(type), uint64_t{2} * type});
  // These tag words carry the type in bits 8 to 13, so the types stop at 0x3F: type 5 gives
  // 0xC502. Boundaries are left out because they are built from a Recording.
  for (int type = 0; type <= 0x3F; ++type)
    if (type != ITEM_RECORDING)
      cases.push_back({"tagged type " + std::to_string(type),
                       QVRItem::kLargestFilePos - 7 * type,
                       static_cast<uint16_t>(type | 0x0100 | QVRItem::kFlag2),
                       static_cast<uint16_t>(0xC002 | type << 8),
                       uint64_t{2} * type + 1});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QVRItem item(c.filePos, c.detail, c.lastTag, c.key);
    EXPECT_EQ(item.getFilePos(), c.filePos);
    EXPECT_EQ(item.getDetailedType(), c.detail);
    // The detail word holds the type in bits 0-7, the side in bits 8-11 and the flags in bits 12
    // and 13: 0x3207 is type 7, side 2, both flags.
    EXPECT_EQ(item.getType(), c.detail & 0xFF);
    EXPECT_EQ(item.getSide(), (c.detail >> 8) & 0xF);
    EXPECT_EQ(item.getFixedTimeStamp(), (c.detail & 0x1000) != 0);
    EXPECT_EQ(item.getFixedTimeStamp2(), (c.detail & 0x2000) != 0);
    // The same two bits answer for a blink in eye 0 and eye 1, whatever the item's type, so a new
    // use of either flag on samples would change the blink answer too.
    EXPECT_EQ(item.isSampleInsideBlink(0), (c.detail & 0x1000) != 0);
    EXPECT_EQ(item.isSampleInsideBlink(1), (c.detail & 0x2000) != 0);
    EXPECT_EQ(item.getLastTag(), c.lastTag);
    EXPECT_EQ(item.getTimeStamp(), c.key);
    EXPECT_FALSE(item.isRun());
    EXPECT_EQ(item.runCount(), 1u);
  }
}

TEST(QVRItem, FlagsAndKeysChangeOnlyTheirOwnField) {
  QVRItem item(QVRItem::kLargestFilePos, ITEM_FIXATION_START | 0x0200, 0x47AA,
               2 * uint64_t{0xFFFFFFFF});
  item.setFixedTimeStamp();
  item.setFixedTimeStamp2();
  item.setTimeStamp(QVRItem::kLargestKey - 1);
  EXPECT_EQ(item.getFilePos(), QVRItem::kLargestFilePos);
  EXPECT_EQ(item.getType(), ITEM_FIXATION_START);
  EXPECT_EQ(item.getSide(), 2);
  EXPECT_TRUE(item.getFixedTimeStamp() && item.getFixedTimeStamp2());
  EXPECT_EQ(item.getLastTag(), 0x47AA);
  EXPECT_EQ(item.getTimeStamp(), QVRItem::kLargestKey - 1);
  // A setter that stored just the low 32 bits would leave 0x100000002 here.
  item.setTimeStamp(2);  // bit 32 goes again
  EXPECT_EQ(item.getTimeStamp(), 2u);
  EXPECT_TRUE(item.getFixedTimeStamp() && item.getFixedTimeStamp2());

  QVRItem sample(8, ITEM_SAMPLE, 1, 10);
  sample.markSampleInsideBlink(1);
  EXPECT_FALSE(sample.isSampleInsideBlink(0));
  EXPECT_TRUE(sample.isSampleInsideBlink(1));
}

TEST(QVRItem, RecordingBoundaryRefersToItsRecording) {
  Recording start(5000, 1, 3, 0, 1, 2, 1000.0f, 192);
  // The item refers to `start` and copies none of its times, so the Recording must outlive the
  // item and its copies.
  const QVRItem item(&start);
  EXPECT_TRUE(item.isRecording());
  EXPECT_EQ(item.getRecording(), &start);
  EXPECT_EQ(item.getFilePos(), 0);
  EXPECT_EQ(item.getLastTag(), 0);
  // The constructor took 5000 ms and the key is twice that; updateTime() takes a key, so 9990
  // means 4995 ms.
  EXPECT_EQ(item.getTimeStamp(), 10000u);
  start.updateTime(9990);  // the scan merges the two starts of a block
  EXPECT_EQ(item.getTimeStamp(), 9990u);
  QVRItem copy = item;
  copy.setTimeStamp(1);  // a boundary's key is its Recording's
  EXPECT_EQ(copy.getTimeStamp(), 9990u);
  // A boundary with a null Recording answers 0 instead of following the pointer.
  EXPECT_EQ(QVRItem(static_cast<Recording*>(nullptr)).getTimeStamp(), 0u);
}

TEST(QVRItem, RunOfPlaceholdersReadsAsItsSamples) {
  struct RunCase {
    uint64_t firstKey;
    uint32_t count, period;
  };
  // The last row ends exactly on the largest key: its third sample lies 2 * 10 above kLargestKey -
  // 20.
  for (const RunCase& c : {RunCase{2002, 2, 2}, RunCase{4, 9999, 8},
                           RunCase{2 * uint64_t{0xFFFF0000}, 0xFFFF, 1},
                           RunCase{100, 2, 0xFFFFFFFF},
                           RunCase{QVRItem::kLargestKey - 20, 3, 10}}) {
    SCOPED_TRACE(c.count);
    const QVRItem run =
        QVRItem::placeholders(c.firstKey, c.count, c.period, QVRItem::kFlag2);
    EXPECT_TRUE(run.isRun());
    EXPECT_TRUE(run.isSample() && run.isPlaceholder());
    EXPECT_EQ(run.getFilePos(), -1);
    EXPECT_EQ(run.getLastTag(), 0);
    EXPECT_EQ(run.getDetailedType(), ITEM_SAMPLE | QVRItem::kFlag2);
    EXPECT_EQ(run.getTimeStamp(), c.firstKey);
    EXPECT_EQ(run.runCount(), c.count);
    EXPECT_EQ(run.runPeriod(), c.period);
    // 9999 samples from key 4, 8 apart, end at 4 + 9998 * 8 = 79988. The count is widened first so
    // that the product cannot wrap at 32 bits.
    EXPECT_EQ(run.lastKey(), c.firstKey + uint64_t{c.count - 1} * c.period);
    // Every row has at least two samples, so index 1 exists; with a count of 2 it is also the
    // last.
    for (uint32_t j : {0u, 1u, c.count - 1}) {
      const QVRItem s = run.runSample(j);
      EXPECT_FALSE(s.isRun());
      EXPECT_TRUE(s.isPlaceholder());
      EXPECT_EQ(s.getLastTag(), 0);
      EXPECT_TRUE(s.isSampleInsideBlink(1));
      EXPECT_FALSE(s.isSampleInsideBlink(0));
      EXPECT_EQ(s.getTimeStamp(), c.firstKey + uint64_t{j} * c.period);
    }
  }
  // A run of one is a single placeholder.
  const QVRItem one = QVRItem::placeholders(50, 1, 4);
  EXPECT_FALSE(one.isRun());
  EXPECT_EQ(one.getTimeStamp(), 50u);
  EXPECT_EQ(one.getFilePos(), -1);
  // A detail type never makes a run by itself.
  EXPECT_FALSE(QVRItem(5, ITEM_SAMPLE | QVRItem::kRunBit, 1, 2).isRun());
}

}  // namespace

}  // namespace qvr
