// The pairing walk of the consistency pass.  It reads the ordered index once
// and writes the repaired index over it from the front, so that removing a
// stray sample or inserting a blink start costs no shifting of the rest of
// the index and no second copy of it.  Positions noted by the walk (block
// start and end, the unpaired blink end) are entries of the written part;
// the positions it reports count every placeholder of a run, as clients do.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "index_repairs.h"
#include "qvr.h"

namespace qvr {

namespace {

constexpr int64_t kNone = -1;

unsigned timeOf(const QVRItem& item) {
  return static_cast<unsigned>(item.getTimeStamp() / 2);
}

class BlinkPairing {
 public:
  BlinkPairing(ItemVector& items, bool repair) : items(items), repair(repair) {}

  void walk();
  bool movedBlockEnd() const { return noResort; }

 private:
  // Handles the entry at `read`; false when the same entry must be examined
  // again (after a blink start was inserted before it, or after the block
  // end was moved in front of its block).
  bool examine(const QVRItem& item);
  void recordingItem(const QVRItem& item);
  bool strayOrMovedSample(const QVRItem& item);
  bool blinkStart(QVRItem item, int s);
  void blinkEnd(const QVRItem& item, int s);
  void pairTest(int s);
  void clearSides() {
    std::fill(std::begin(openStart), std::end(openStart), false);
    std::fill(std::begin(unpairedEnd), std::end(unpairedEnd), false);
  }
  // The entry being examined goes on.
  void keep(const QVRItem& item) {
    items[written++] = item;
    positions += item.runCount();
  }
  // An entry made by the walk goes before the one being examined.
  void insert(const QVRItem& item);
  QVRItem& at(int64_t i) { return items[static_cast<std::size_t>(i)]; }

  ItemVector& items;
  const bool repair;
  std::size_t read = 0, written = 0;
  std::size_t positions = 0;  // positions of the written entries
  int64_t start = kNone, end = kNone;
  bool endReached = true;
  bool openStart[2] = {false, false};
  bool unpairedEnd[2] = {false, false};
  int starts = -1, ends = -1;  // blink starts and ends of the current block
  // The remembered unpaired blink end: its entry and its position.
  int64_t fixOrder = kNone;
  int64_t fixOrderPosition = kNone;
  bool noResort = false;
};

void BlinkPairing::walk() {
  while (read < items.size()) {
    const QVRItem item = items[read];
    if (examine(item)) ++read;
  }
  items.resize(written);
}

// A block gets at most one blink start made for it, so room for one per
// block start still to come (and the current block) is all the walk needs.
void BlinkPairing::insert(const QVRItem& item) {
  if (written == read) {
    const auto blocksAhead =
        std::count_if(items.begin() + static_cast<std::ptrdiff_t>(read),
                      items.end(), isBlockStartItem);
    const auto room = static_cast<std::size_t>(blocksAhead) + 1;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(read), room,
                 QVRItem());
    read += room;
  }
  items[written++] = item;
  positions += 1;
}

bool BlinkPairing::examine(const QVRItem& item) {
  if (item.isRecording()) {
    recordingItem(item);
    return true;
  }
  if (item.isSample() && endReached) return strayOrMovedSample(item);
  const int s = sideIndex(item);
  if (item.getType() == ITEM_BLINK_START && s >= 0) return blinkStart(item, s);
  if (item.getType() == ITEM_BLINK_END && s >= 0)
    blinkEnd(item, s);
  else
    keep(item);
  return true;
}

void BlinkPairing::recordingItem(const QVRItem& item) {
  clearSides();
  if (isBlockStartItem(item)) {
    start = static_cast<int64_t>(written);
    starts = ends = 0;
    endReached = false;
  } else {
    end = static_cast<int64_t>(written);
    endReached = true;
  }
  keep(item);
}

// A sample after a block end.  When that block end carries the time of its
// own block start, the samples belong to the block and the end was merely
// sorted behind them: the end moves in front of the start.  Otherwise the
// sample lies outside every block and is dropped (a run with all its
// samples).
bool BlinkPairing::strayOrMovedSample(const QVRItem& item) {
  if (start >= 0 && end > start &&
      at(end).getTimeStamp() == at(start).getTimeStamp()) {
    const auto first = items.begin() + start;
    std::rotate(first, items.begin() + end, items.begin() + end + 1);
    if (fixOrder >= start && fixOrder < end) {
      ++fixOrder;
      ++fixOrderPosition;
    }
    end = start;
    start = start + 1;
    noResort = true;
    endReached = false;
    return false;  // the sample is now inside the block
  }
  for (uint32_t j = 0; j < item.runCount(); ++j)
    print_log(
        "WARNING: QVR FILE MAY BE CORRUPTED. Sample at %d found without start "
        "recording. Skipping this sample \n",
        static_cast<int>(item.runKey(j) / 2));
  return true;
}

bool BlinkPairing::blinkStart(QVRItem item, int s) {
  ++starts;
  if (ends < starts) {
    if (openStart[s])
      print_log("No matching EBLINK found for SBLINK  %u \n", timeOf(item));
    openStart[s] = true;
    if (repair && fixOrder != kNone) {
      if (unpairedEnd[s]) {
        openStart[s] = unpairedEnd[s] = false;
        print_log(
            "matching EBLINK found for SBLINK index %d for %lu fix order %d "
            "to %lu \n",
            static_cast<int>(positions),
            static_cast<unsigned long>(timeOf(item)),
            static_cast<int>(fixOrderPosition),
            static_cast<unsigned long>(timeOf(at(fixOrder))));
        item.setTimeStamp(at(fixOrder).getTimeStamp());
        item.setFixedTimeStamp();
        fixOrder = fixOrderPosition = kNone;
      }
    } else {
      pairTest(s);
    }
    keep(item);
    return true;
  }
  if (starts == 1 && ends == 1 && fixOrder != kNone && start >= 0) {
    // The block's first blink end came before its first blink start: the
    // blink was open when the block started, so it gets a start there.
    QVRItem& lonelyEnd = at(fixOrder);
    lonelyEnd.setFixedTimeStamp2();
    const uint16_t sideBits = lonelyEnd.getDetailedType() & QVRItem::kSideMask;
    insert(QVRItem(-1, static_cast<uint16_t>(sideBits | ITEM_BLINK_START),
                   0xFFFF, at(start).getTimeStamp()));
    unpairedEnd[s] = false;
    // Both counters stay 1; examined again, the blink start counts as the
    // block's second one, after the start just inserted.
    return false;
  }
  pairTest(s);
  keep(item);
  return true;
}

void BlinkPairing::blinkEnd(const QVRItem& item, int s) {
  ++ends;
  if (unpairedEnd[s])
    print_log("found EBLINK  with no SBLINK %u \n", timeOf(item));
  unpairedEnd[s] = true;
  pairTest(s);
  keep(item);
}

// Called for the entry about to be kept at the end of the written part.
void BlinkPairing::pairTest(int s) {
  if (!unpairedEnd[s]) return;
  if (openStart[s]) {
    openStart[s] = unpairedEnd[s] = false;  // the blink is complete
  } else {
    fixOrder = static_cast<int64_t>(written);
    fixOrderPosition = static_cast<int64_t>(positions);
  }
}

}  // namespace

bool checkBlinkPairs(ItemVector& items, bool repair) {
  BlinkPairing walk(items, repair);
  walk.walk();
  return walk.movedBlockEnd();
}

}  // namespace qvr
