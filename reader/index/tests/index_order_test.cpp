// Order of index items: the tie-break rules as a table of pairs, the
// bounded stable sort under contradictory predicates, and the windowed sort
// of large indexes.
#include "index_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bounded_sort.h"
#include "qvr_item.h"
#include "recording.h"

namespace qvr {

namespace {

constexpr uint64_t kKey = 2000;

QVRItem event(int type, int side, int64_t pos, uint64_t key = kKey) {
  return QVRItem(pos, static_cast<uint16_t>((side << 8) | type), 1, key);
}
QVRItem sample(int64_t pos, uint64_t key = kKey) {
  return QVRItem(pos, ITEM_SAMPLE, 1, key);
}

// Recordings outlive every item that points to them.
Recording& recording(int state) {
  static Recording start(kKey / 2, 1, 3, 0, 1, 2, 500.0f, 192);
  static Recording end(kKey / 2, 0, 3, 0, 1, 2, 500.0f, 192);
  return state == 1 ? start : end;
}
QVRItem blockStart() { return QVRItem(&recording(1)); }
QVRItem blockEnd() { return QVRItem(&recording(0)); }

struct PairCase {
  std::string name;
  QVRItem a, b;
  bool aFirst;  // sortByTime(a, b)
  bool bFirst;  // sortByTime(b, a)
};

TEST(IndexOrder, TieBreakRulesForEqualKeys) {
  const int L = 1, R = 2;
  const std::vector<PairCase> cases = {
      {"smaller key first whatever the kinds", sample(9, kKey - 2),
       blockStart(), true, false},
      {"eye start event before a sample", event(ITEM_BLINK_START, L, 50),
       sample(10), true, false},
      {"sample before an eye end event", sample(50),
       event(ITEM_BLINK_END, L, 10), true, false},
      {"block end before block start", blockEnd(), blockStart(), true, false},
      {"nothing before a block start", event(ITEM_MESSAGE, 0, 1), blockStart(),
       false, true},
      {"sample before a block end", sample(1), blockEnd(), true, false},
      {"eye end event before a block end", event(ITEM_SAMPLES_END, L, 1),
       blockEnd(), true, false},
      {"eye start event and block end unordered",
       event(ITEM_FIXATION_START, L, 1), blockEnd(), false, false},
      {"saccade start before blink start", event(ITEM_SACCADE_START, L, 90),
       event(ITEM_BLINK_START, L, 10), true, false},
      {"blink end before saccade end", event(ITEM_BLINK_END, L, 90),
       event(ITEM_SACCADE_END, L, 10), true, false},
      {"blink start before blink end, same eye", event(ITEM_BLINK_START, L, 90),
       event(ITEM_BLINK_END, L, 10), true, false},
      {"blink start and end of two eyes both ways",
       event(ITEM_BLINK_END, L, 90), event(ITEM_BLINK_START, R, 10), true,
       true},
      {"message before sample", event(ITEM_MESSAGE, 0, 90), sample(10), true,
       false},
      {"same eye event type by file position",
       event(ITEM_FIXATION_START, L, 10), event(ITEM_FIXATION_START, R, 90),
       true, false},
      {"start event before end event of another type",
       event(ITEM_FIXATION_START, L, 90), event(ITEM_SACCADE_END, L, 10), true,
       false},
      {"two start events of other types unordered",
       event(ITEM_FIXATION_START, L, 10), event(ITEM_BLINK_START, L, 90), false,
       false},
      {"button and sample by file position", event(ITEM_BUTTON, 0, 90),
       sample(10), false, true},
      {"message and input by file position", event(ITEM_MESSAGE, 0, 10),
       event(ITEM_INPUT, 0, 90), true, false},
      {"library-made sample (position -1) goes first among events", sample(-1),
       event(ITEM_BUTTON, 0, 10), true, false},
      {"two samples unordered", sample(10), sample(90), false, false},
      {"code outside the event codes unordered", event(99, 0, 10), sample(90),
       false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sortByTime(c.a, c.b), c.aFirst) << c.name;
    EXPECT_EQ(sortByTime(c.b, c.a), c.bFirst) << c.name << " (reversed)";
  }
}

TEST(IndexOrder, BlockBoundaryOfOneMomentIsOrdered) {
  // Scan order of a block that ends where the next one starts, as a
  // tracker writes it: end records, then start records, then the sample.
  ItemVector items = {blockEnd(),
                      event(ITEM_SAMPLES_END, 1, 10),
                      event(ITEM_EVENTS_END, 1, 20),
                      blockStart(),
                      event(ITEM_SAMPLES_START, 1, 30),
                      event(ITEM_EVENTS_START, 1, 40),
                      sample(50)};
  sortIndex(items);
  std::vector<int> types;
  for (const auto& i : items) types.push_back(i.getType());
  EXPECT_EQ(types,
            (std::vector<int>{ITEM_SAMPLES_END, ITEM_EVENTS_END, ITEM_RECORDING,
                              ITEM_RECORDING, ITEM_SAMPLES_START,
                              ITEM_EVENTS_START, ITEM_SAMPLE}));
  EXPECT_EQ(items[2].getRecording()->getState(), 0);
  EXPECT_EQ(items[3].getRecording()->getState(), 1);
}

TEST(IndexOrder, UnorderedItemsKeepTheirScanOrder) {
  // Samples with one key and start events of unrelated types have no
  // defined order; they stay as the scan put them.
  ItemVector items;
  for (int i = 0; i < 40; ++i) items.push_back(sample(1000 - i, kKey + 2));
  items.push_back(event(ITEM_FIXATION_START, 1, 5, kKey));
  items.push_back(event(ITEM_BLINK_START, 1, 1, kKey));
  sortIndex(items);
  ASSERT_EQ(items.size(), 42u);
  EXPECT_EQ(items[0].getType(), ITEM_FIXATION_START);
  EXPECT_EQ(items[1].getType(), ITEM_BLINK_START);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(items[2 + i].getFilePos(), 1000 - i);
}

// Contradictory predicates must neither crash nor lose elements; run under
// the address sanitizer this also shows that nothing is read out of range.
TEST(IndexOrder, BoundedSortSurvivesContradictoryPredicates) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 31, 32, 33, 100, 1000, 5000}) {
    std::vector<int> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = i;
    std::shuffle(values.begin(), values.end(), rng);
    std::vector<int> buffer(values.size() + 1);
    auto check = [&](auto less) {
      std::vector<int> v = values;
      qvrsort::stableSort(v.data(), v.data() + v.size(), buffer.data(), less);
      std::sort(v.begin(), v.end());
      for (int i = 0; i < n; ++i) ASSERT_EQ(v[static_cast<size_t>(i)], i);
    };
    check([](int, int) { return true; });
    check([&rng](int, int) { return (rng() & 1u) != 0; });
    check([](int a, int b) { return (a % 3) != (b % 3) || a > b; });
  }
}

TEST(IndexOrder, CyclicTiesStayAPermutation) {
  // A block end, a block start and a sample of one moment form a cycle
  // under the rules; every shuffle must sort to the same items.
  std::mt19937 rng(11);
  ItemVector base;
  for (int i = 0; i < 60; ++i) {
    base.push_back(blockEnd());
    base.push_back(blockStart());
    base.push_back(sample(i));
    base.push_back(event(ITEM_SAMPLES_START, 1, 100 + i));
    base.push_back(event(ITEM_EVENTS_END, 2, 200 + i));
  }
  for (int round = 0; round < 20; ++round) {
    ItemVector items = base;
    std::shuffle(items.begin(), items.end(), rng);
    sortIndex(items);
    std::vector<int64_t> pos, expected;
    for (const auto& i : items) pos.push_back(i.getFilePos());
    for (const auto& i : base) expected.push_back(i.getFilePos());
    std::sort(pos.begin(), pos.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pos, expected);
  }
}

ItemVector locallyShuffledSamples(size_t n, uint32_t seed) {
  ItemVector items;
  items.reserve(n);
  for (size_t i = 0; i < n; ++i)
    items.push_back(sample(static_cast<int64_t>(i), 2 * i));
  std::mt19937 rng(seed);
  for (size_t begin = 0; begin < n; begin += 500)
    std::shuffle(
        items.begin() + static_cast<std::ptrdiff_t>(begin),
        items.begin() + static_cast<std::ptrdiff_t>(std::min(n, begin + 500)),
        rng);
  return items;
}

TEST(IndexOrder, LargeIndexLocallyOutOfOrderIsSortedByWindows) {
  for (size_t n : {kWholeSortLimit + 1, size_t{50000}, size_t{13500 * 3 + 7}}) {
    auto items = locallyShuffledSamples(n, 3);
    sortIndex(items);
    ASSERT_EQ(items.size(), n);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(items[i].getTimeStamp(), 2 * i) << "n " << n << " at " << i;
      ASSERT_EQ(items[i].getFilePos(), static_cast<int64_t>(i));
    }
  }
}

TEST(IndexOrder, WindowsReachOnlyAsFarAsTheirOverlap) {
  // An item far behind its place moves back window by window: from index
  // 40000 it reaches the start of the window that holds it (31500) and the
  // next window starts after that, so it stays there.  Up to 20000 items
  // the whole index is one sort.
  ItemVector items;
  for (size_t i = 0; i < 50000; ++i)
    items.push_back(sample(static_cast<int64_t>(i), 10 + 2 * i));
  constexpr int64_t kMoved = 999999;  // a position no other item has
  items[40000] = sample(kMoved, 0);
  sortIndex(items);
  EXPECT_EQ(items[31500].getFilePos(), kMoved);

  ItemVector small;
  for (size_t i = 0; i < kWholeSortLimit; ++i)
    small.push_back(sample(static_cast<int64_t>(i), 10 + 2 * i));
  small.back() = sample(kMoved, 0);
  sortIndex(small);
  EXPECT_EQ(small.front().getFilePos(), kMoved);
}

}  // namespace

}  // namespace qvr
