// The pairing walk of the consistency pass.  It reads the ordered index once
// and writes the repaired index into a new vector, so that removing a stray
// sample or inserting a blink start costs no shifting of the rest of the
// index; positions noted by the walk (block start and end, the unpaired
// blink end) are positions in the new vector.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "index_repairs.h"
#include "qvr.h"

namespace {

constexpr int64_t kNone = -1;

unsigned timeOf(const QVRItem& item) {
  return static_cast<unsigned>(item.getTimeStamp() / 2);
}

class BlinkPairing {
 public:
  BlinkPairing(std::vector<QVRItem>& out, bool repair)
      : out(out), repair(repair) {}

  // Handles one item of the old index; false when the same item must be
  // examined again (after a blink start was inserted before it, or after
  // the block end was moved in front of its block).
  bool examine(const QVRItem& item);
  bool movedBlockEnd() const { return noResort; }

 private:
  void recordingItem(const QVRItem& item);
  bool strayOrMovedSample(const QVRItem& item);
  bool blinkStart(QVRItem item, int s);
  void blinkEnd(const QVRItem& item, int s);
  void pairTest(int s, int64_t i);
  void clearSides() {
    std::fill(std::begin(openStart), std::end(openStart), false);
    std::fill(std::begin(unpairedEnd), std::end(unpairedEnd), false);
  }
  int64_t here() const { return static_cast<int64_t>(out.size()); }
  QVRItem& at(int64_t i) { return out[static_cast<std::size_t>(i)]; }

  std::vector<QVRItem>& out;
  const bool repair;
  int64_t start = kNone, end = kNone;
  bool endReached = true;
  bool openStart[2] = {false, false};
  bool unpairedEnd[2] = {false, false};
  int starts = -1, ends = -1;  // blink starts and ends of the current block
  int64_t fixOrder = kNone;    // the remembered unpaired blink end
  bool noResort = false;
};

bool BlinkPairing::examine(const QVRItem& item) {
  if (item.isRecording()) {
    recordingItem(item);
    return true;
  }
  if (item.isSample() && endReached) return strayOrMovedSample(item);
  const int s = sideIndex(item);
  if (item.getType() == ITEM_BLINK_START && s >= 0) return blinkStart(item, s);
  if (item.getType() == ITEM_BLINK_END && s >= 0) blinkEnd(item, s);
  else out.push_back(item);
  return true;
}

void BlinkPairing::recordingItem(const QVRItem& item) {
  clearSides();
  if (isBlockStartItem(item)) {
    start = here();
    starts = ends = 0;
    endReached = false;
  } else {
    end = here();
    endReached = true;
  }
  out.push_back(item);
}

// A sample after a block end.  When that block end carries the time of its
// own block start, the samples belong to the block and the end was merely
// sorted behind them: the end moves in front of the start.  Otherwise the
// sample lies outside every block and is dropped.
bool BlinkPairing::strayOrMovedSample(const QVRItem& item) {
  if (start >= 0 && end > start &&
      at(end).getTimeStamp() == at(start).getTimeStamp()) {
    const auto first = out.begin() + start;
    std::rotate(first, out.begin() + end, out.begin() + end + 1);
    if (fixOrder >= start && fixOrder < end) ++fixOrder;
    end = start;
    start = start + 1;
    noResort = true;
    endReached = false;
    return false;  // the sample is now inside the block
  }
  print_log(
      "WARNING: QVR FILE MAY BE CORRUPTED. Sample at %d found without start "
      "recording. Skipping this sample \n",
      static_cast<int>(item.getTimeStamp() / 2));
  return true;
}

bool BlinkPairing::blinkStart(QVRItem item, int s) {
  ++starts;
  const int64_t i = here();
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
            static_cast<int>(i), static_cast<unsigned long>(timeOf(item)),
            static_cast<int>(fixOrder),
            static_cast<unsigned long>(timeOf(at(fixOrder))));
        item.setTimeStamp(at(fixOrder).getTimeStamp());
        item.setFixedTimeStamp();
        fixOrder = kNone;
      }
    } else {
      pairTest(s, i);
    }
    out.push_back(item);
    return true;
  }
  if (starts == 1 && ends == 1 && fixOrder != kNone && start >= 0) {
    // The block's first blink end came before its first blink start: the
    // blink was open when the block started, so it gets a start there.
    QVRItem& lonelyEnd = at(fixOrder);
    lonelyEnd.setFixedTimeStamp2();
    const uint16_t sideBits = lonelyEnd.getDetailedType() & QVRItem::kSideMask;
    out.emplace_back(-1, static_cast<uint16_t>(sideBits | ITEM_BLINK_START),
                     0xFFFF, at(start).getTimeStamp());
    unpairedEnd[s] = false;
    // Both counters stay 1; examined again, the blink start counts as the
    // block's second one, after the start just inserted.
    return false;
  }
  pairTest(s, i);
  out.push_back(item);
  return true;
}

void BlinkPairing::blinkEnd(const QVRItem& item, int s) {
  ++ends;
  if (unpairedEnd[s])
    print_log("found EBLINK  with no SBLINK %u \n", timeOf(item));
  unpairedEnd[s] = true;
  pairTest(s, here());
  out.push_back(item);
}

void BlinkPairing::pairTest(int s, int64_t i) {
  if (!unpairedEnd[s]) return;
  if (openStart[s])
    openStart[s] = unpairedEnd[s] = false;  // the blink is complete
  else
    fixOrder = i;
}

}  // namespace

bool checkBlinkPairs(std::vector<QVRItem>& items, bool repair) {
  std::vector<QVRItem> out;
  out.reserve(items.size() + 16);
  BlinkPairing walk(out, repair);
  for (std::size_t r = 0; r < items.size();) {
    if (walk.examine(items[r])) ++r;
  }
  items.swap(out);
  return walk.movedBlockEnd();
}
