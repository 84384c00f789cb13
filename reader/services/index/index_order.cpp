// Ordering of the item index.  Trackers do not always write their records in
// time order, and records of one moment (a block boundary, the events that
// open or close there, samples, messages) need a fixed order so that every
// block starts before what it holds and ends after it.
#include "index_order.h"

#include <algorithm>

#include "bounded_sort.h"

namespace {

bool isBlockStart(const QVRItem& item) {
  const Recording* rec = item.getRecording();
  return rec != nullptr && rec->getState() == 1;
}

// A recording item that is not a block start (a missing Recording included).
bool isBlockEnd(const QVRItem& item) {
  return item.isRecording() && !isBlockStart(item);
}

bool typesAre(const QVRItem& a, int ta, const QVRItem& b, int tb) {
  return a.getType() == ta && b.getType() == tb;
}

// Equal keys.  The first rule that applies decides; the comments name what
// each rule is for.
bool sameKeyOrder(const QVRItem& a, const QVRItem& b) {
  // Eye events that start at a sample's time go before it, those that end
  // there after it.
  if (a.isEyeEvent() && b.isSample()) return a.isStartEvent();
  if (a.isSample() && b.isEyeEvent()) return b.isEndEvent();
  // A block that ends where the next one starts is closed first.
  if (a.isRecording() && b.isRecording())
    return isBlockEnd(a) && isBlockStart(b);
  // Nothing goes before a block start; only eye start events may go after a
  // block end of the same moment.
  if (!a.isRecording() && isBlockStart(b)) return false;
  if (!a.isRecording() && isBlockEnd(b)) return !a.isStartEvent();
  if (a.isRecording() && !b.isRecording()) return isBlockStart(a);
  // A saccade holds the blinks of its moment.
  if (typesAre(a, ITEM_SACCADE_START, b, ITEM_BLINK_START)) return true;
  if (typesAre(a, ITEM_BLINK_START, b, ITEM_SACCADE_START)) return false;
  if (typesAre(a, ITEM_BLINK_END, b, ITEM_SACCADE_END)) return true;
  if (typesAre(a, ITEM_SACCADE_END, b, ITEM_BLINK_END)) return false;
  // A blink of one moment starts before it ends; of two eyes, the end of
  // one may go before the start of the other.
  if (typesAre(a, ITEM_BLINK_START, b, ITEM_BLINK_END)) return true;
  if (typesAre(a, ITEM_BLINK_END, b, ITEM_BLINK_START))
    return a.getSide() != b.getSide();
  // Messages of a sample's moment go before the sample.
  if (typesAre(a, ITEM_MESSAGE, b, ITEM_SAMPLE)) return true;
  if (typesAre(a, ITEM_SAMPLE, b, ITEM_MESSAGE)) return false;
  if (a.isEyeEvent() && b.isEyeEvent()) {
    if (a.getType() == b.getType()) return a.getFilePos() < b.getFilePos();
    return a.isStartEvent() && b.isEndEvent();
  }
  const bool aPlain = a.isEvent() || a.isSample();
  const bool bPlain = b.isEvent() || b.isSample();
  if (aPlain && bPlain && !(a.isSample() && b.isSample()))
    return a.getFilePos() < b.getFilePos();
  return false;
}

}  // namespace

bool sortByTime(const QVRItem& a, const QVRItem& b) {
  const uint64_t ka = a.getTimeStamp();
  const uint64_t kb = b.getTimeStamp();
  if (ka != kb) return ka < kb;
  return sameKeyOrder(a, b);
}

void sortIndex(std::vector<QVRItem>& items) {
  const std::size_t n = items.size();
  if (n < 2) return;
  const std::size_t span = n <= kWholeSortLimit ? n : kSortWindow;
  // Scratch space for the merges, made once for the whole index.
  std::vector<QVRItem> buffer(span, QVRItem(0, 0, 0, 0));
  QVRItem* const base = items.data();
  if (n <= kWholeSortLimit) {
    qvrsort::stableSort(base, base + n, buffer.data(), sortByTime);
    return;
  }
  // Windows overlap so that an item out of place near a window's end is
  // still sorted by the next window.
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(begin + kSortWindow, n);
    qvrsort::stableSort(base + begin, base + end, buffer.data(), sortByTime);
    if (end == n) break;
    begin = end - kSortWindowOverlap;
  }
}
