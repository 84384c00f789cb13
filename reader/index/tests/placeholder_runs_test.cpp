// Runs of placeholder samples in the index: ItemList shows them position by
// position, and the sort and the repairs give on an index with runs exactly
// what they give on the same index with one entry per placeholder, log
// lines included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index_order.h"
#include "index_repairs.h"
#include "item_list.h"
#include "recording.h"
#include "recording_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;

QVRItem event(int type, int side, uint64_t key, int64_t pos) {
  return QVRItem(pos, static_cast<uint16_t>((side << 8) | type), 1, key);
}
QVRItem sample(uint64_t key, int64_t pos) {
  return QVRItem(pos, ITEM_SAMPLE, 1, key);
}

ItemVector expand(const ItemVector& entries) {
  ItemVector flat;
  for (const QVRItem& e : entries)
    for (uint32_t j = 0; j < e.runCount(); ++j) flat.push_back(e.runSample(j));
  return flat;
}

// Consecutive placeholders one period apart become runs of at most `most`.
ItemVector join(const ItemVector& flat, uint32_t most) {
  ItemVector entries;
  for (size_t i = 0; i < flat.size();) {
    size_t n = 1;
    if (flat[i].isPlaceholder() && i + 1 < flat.size() &&
        flat[i + 1].isPlaceholder() &&
        flat[i + 1].getTimeStamp() > flat[i].getTimeStamp() &&
        flat[i + 1].getDetailedType() == flat[i].getDetailedType()) {
      const uint64_t period =
          flat[i + 1].getTimeStamp() - flat[i].getTimeStamp();
      while (n < most && i + n < flat.size() && flat[i + n].isPlaceholder() &&
             flat[i + n].getDetailedType() == flat[i].getDetailedType() &&
             flat[i + n].getTimeStamp() == flat[i].getTimeStamp() + n * period)
        ++n;
      entries.push_back(QVRItem::placeholders(
          flat[i].getTimeStamp(), static_cast<uint32_t>(n),
          static_cast<uint32_t>(period),
          flat[i].getDetailedType() & (QVRItem::kFlag1 | QVRItem::kFlag2)));
    } else {
      entries.push_back(flat[i]);
    }
    i += n;
  }
  return entries;
}

std::string describe(const QVRItem& i) {
  return std::to_string(i.getTimeStamp()) + "/" +
         std::to_string(i.getDetailedType()) + "/" +
         std::to_string(i.getFilePos()) + "/" + std::to_string(i.getLastTag()) +
         (i.isRecording() ? "/rec" : "");
}
std::vector<std::string> describe(const ItemVector& items) {
  std::vector<std::string> d;
  for (const auto& i : items) d.push_back(describe(i));
  return d;
}

// Indexes of blocks with samples, gaps, blinks, saccades and strays, made
// from a seed; the recordings live as long as the fixture.
class Runs : public ::testing::Test {
 protected:
  QVRItem boundary(uint64_t key, int state) {
    recs.push_back(std::make_unique<Recording>(static_cast<UINT32>(key / 2),
                                               static_cast<byte>(state), 3, 0,
                                               1, 2, 500.0f, 192));
    return QVRItem(recs.back().get());
  }

  // `blocks` blocks of samples two key units apart, with gaps filled by
  // placeholders, eye events in and between blocks, messages and strays.
  // Keys are shuffled locally when `shuffle` is set.
  ItemVector recording(uint32_t seed, int blocks, int samples, bool shuffle) {
    std::mt19937 rng(seed);
    auto pick = [&](int a, int b) {
      return std::uniform_int_distribution<int>(a, b)(rng);
    };
    ItemVector flat;
    int64_t pos = 100;
    uint64_t key = 1000;
    for (int b = 0; b < blocks; ++b) {
      flat.push_back(boundary(key, 1));
      for (int s = 0; s < samples; ++s) {
        const int r = pick(0, 99);
        if (r < 4) {
          // A gap: placeholders, with events inside it now and then.
          const int n = pick(2, 40);
          for (int j = 0; j < n; ++j) {
            key += 2;
            QVRItem p = QVRItem::placeholders(key, 1, 0);
            if (pick(0, 3) == 0) p.markSampleInsideBlink(pick(0, 1));
            flat.push_back(p);
            if (pick(0, 9) == 0)
              flat.push_back(event(pick(3, 8), pick(1, 2), key, pos++));
          }
        } else if (r < 10) {
          flat.push_back(
              event(pick(3, 8), pick(1, 2), key - 2 * pick(0, 3), pos++));
        } else if (r < 12) {
          flat.push_back(event(ITEM_MESSAGE, 0, key, pos++));
        }
        key += 2;
        flat.push_back(sample(key, pos++));
      }
      key += 2 * pick(0, 2);
      flat.push_back(boundary(key, 0));
      // Strays and events between blocks, a gap among them.
      for (int j = pick(0, 3); j > 0; --j) {
        key += 2;
        flat.push_back(pick(0, 1) ? sample(key, pos++)
                                  : QVRItem::placeholders(key, 1, 0));
        if (pick(0, 1))
          flat.push_back(event(pick(3, 8), pick(1, 2), key, pos++));
      }
      key += 2 * pick(0, 3);  // the next block may start at the same key
    }
    if (shuffle)
      for (size_t at = 0; at + 1 < flat.size(); at += 7)
        std::shuffle(flat.begin() + static_cast<std::ptrdiff_t>(at),
                     flat.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(flat.size(), at + 9)),
                     rng);
    return flat;
  }

  std::vector<std::unique_ptr<Recording>> recs;
};

TEST_F(Runs, ListShowsEveryPlaceholderAtItsOwnPosition) {
  ItemList list;
  list.stored() = {sample(10, 1), QVRItem::placeholders(12, 3, 2),
                   event(ITEM_MESSAGE, 0, 18, 2),
                   QVRItem::placeholders(20, 2, 4, QVRItem::kFlag1),
                   sample(28, 3)};
  ASSERT_EQ(list.size(), 8u);
  const std::vector<std::string> expected = {
      "10/200/1/1", "12/200/-1/0",  "14/200/-1/0",  "16/200/-1/0",
      "18/24/2/1",  "20/4296/-1/0", "24/4296/-1/0", "28/200/3/1"};
  // Forwards, backwards and by iteration the same.
  for (size_t i = 0; i < list.size(); ++i)
    EXPECT_EQ(describe(list[i]), expected[i]) << i;
  for (size_t i = list.size(); i-- > 0;)
    EXPECT_EQ(describe(list[i]), expected[i]) << i;
  std::vector<std::string> walked;
  for (const auto& item : list) walked.push_back(describe(item));
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(describe(list.back()), "28/200/3/1");

  // A change of the stored entries is seen on the next read.
  list.stored().erase(list.stored().begin() + 1);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(describe(list[1]), "18/24/2/1");
  EXPECT_EQ(describe(list[3]), "24/4296/-1/0");
}

TEST_F(Runs, SortGivesWhatItGivesOnePlaceholderAtATime) {
  struct Case {
    int blocks, samples;
    uint32_t most;  // longest run
    uint32_t seeds;
  };
  // Below and above the size that is sorted in windows; short runs too, so
  // that runs meet window boundaries everywhere.
  for (const Case& c :
       {Case{3, 300, 0xFFFF, 4}, Case{4, 1500, 5, 2}, Case{2, 12000, 3, 1}}) {
    for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
      SCOPED_TRACE(std::to_string(c.samples) + " seed " + std::to_string(seed));
      ItemVector flat = recording(seed, c.blocks, c.samples, true);
      ItemVector entries = join(flat, c.most);
      ASSERT_LT(entries.size(), flat.size());
      sortIndex(flat);
      sortIndex(entries);
      EXPECT_EQ(describe(expand(entries)), describe(flat));
    }
  }
}

TEST_F(Runs, RepairsGiveWhatTheyGiveOnePlaceholderAtATime) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    for (bool repair : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      ItemVector flat = recording(seed, 5, 200, false);
      sortIndex(flat);
      ItemVector entries = join(flat, 7);

      LogCapture log;
      MergeEyeEventsOutsideOfTrials(flat);
      sortIndex(flat);
      const bool flatMoved = checkBlinkPairs(flat, repair);
      mergeBlinksInsideSaccade(flat);
      markSamplesInsideBlink(flat);
      const std::vector<std::string> flatLog = LogCapture::lines();

      LogCapture::lines().clear();
      MergeEyeEventsOutsideOfTrials(entries);
      sortIndex(entries);
      const bool entriesMoved = checkBlinkPairs(entries, repair);
      mergeBlinksInsideSaccade(entries);
      markSamplesInsideBlink(entries);

      EXPECT_EQ(entriesMoved, flatMoved);
      EXPECT_EQ(LogCapture::lines(), flatLog);
      EXPECT_EQ(describe(expand(entries)), describe(flat));
    }
  }
}

// A run left after a block end goes as a whole, each sample reported; the
// positions the pairing walk reports count the placeholders.
TEST_F(Runs, StrayRunIsDroppedAndPositionsCountItsSamples) {
  ItemVector entries = {boundary(1000, 1),
                        QVRItem::placeholders(1002, 3, 2),
                        boundary(1020, 0),
                        QVRItem::placeholders(1030, 2, 2),
                        boundary(1040, 1),
                        QVRItem::placeholders(1042, 3, 2),
                        event(ITEM_BLINK_START, 2, 1048, 5),
                        event(ITEM_BLINK_END, 1, 1050, 6),
                        event(ITEM_BLINK_START, 1, 1060, 7)};
  LogCapture log;
  checkBlinkPairs(entries, true);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_TRUE(entries[1].isRun() && entries[4].isRun());
  EXPECT_TRUE(entries[7].getFixedTimeStamp());
  EXPECT_EQ(entries[7].getTimeStamp(), 1050u);
  EXPECT_EQ(LogCapture::lines(),
            (std::vector<std::string>{
                "WARNING: QVR FILE MAY BE CORRUPTED. Sample at 515 found "
                "without start recording. Skipping this sample \n",
                "WARNING: QVR FILE MAY BE CORRUPTED. Sample at 516 found "
                "without start recording. Skipping this sample \n",
                "matching EBLINK found for SBLINK index 11 for 530 fix order "
                "10 to 525 \n"}));
}

}  // namespace

}  // namespace qvr
