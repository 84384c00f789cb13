// Ordering of the item index.  Trackers do not always write their records in
// time order, and records of one moment (a block boundary, the events that
// open or close there, samples, messages) need a fixed order so that every
// block starts before what it holds and ends after it.
#include "index_order.h"

#include <algorithm>
#include <cstdint>

#include "bounded_sort.h"

namespace qvr {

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

namespace {

// The last sample of an entry: the entry itself unless it is a run.
QVRItem lastSampleOf(const QVRItem& entry) {
  return entry.runSample(entry.runCount() - 1);
}

// Whether no two neighbouring positions are out of order.  The sort then
// moves nothing (its insertion steps and merges look only at neighbours),
// so it can be left out.  The samples within a run are in order.
bool alreadyOrdered(const ItemVector& items) {
  for (std::size_t i = 1; i < items.size(); ++i)
    if (sortByTime(items[i], lastSampleOf(items[i - 1]))) return false;
  return true;
}

// sortByTime as an object rather than a function pointer, so that the sort
// can inline it: it is called about once per entry and window.
constexpr auto kByTime = [](const QVRItem& a, const QVRItem& b) {
  return sortByTime(a, b);
};

// The whole index, or its windows, sorted in place: for an index without
// runs, where every entry is one position.
void sortEntries(ItemVector& items) {
  const std::size_t n = items.size();
  const std::size_t span = n <= kWholeSortLimit ? n : kSortWindow;
  // Scratch space for the merges, made once for the whole index.
  std::vector<QVRItem> buffer(span);
  QVRItem* const base = items.data();
  if (n <= kWholeSortLimit) {
    qvrsort::stableSort(base, base + n, buffer.data(), kByTime);
    return;
  }
  // Windows overlap so that an item out of place near a window's end is
  // still sorted by the next window.
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(begin + kSortWindow, n);
    qvrsort::stableSort(base + begin, base + end, buffer.data(), kByTime);
    if (end == n) break;
    begin = end - kSortWindowOverlap;
  }
}

// The same sort over the positions of an index that holds runs.  Each
// window's positions are taken out of the stored entries (a run gives its
// samples), sorted exactly as above, and written back from the front with
// neighbouring placeholders joined into runs again.  Written entries never
// overtake the entries still to be read; where an event falls into a run
// and splits it, room is made by moving the unread entries back.
class PositionSort {
 public:
  explicit PositionSort(ItemVector& entries) : entries(entries) {}
  void run();

 private:
  QVRItem take();
  void put(const QVRItem& item);
  void flush();
  void store(const QVRItem& entry);

  ItemVector& entries;
  std::size_t read = 0;     // the next entry to read
  uint32_t readOffset = 0;  // samples of a run at `read` already taken
  std::size_t written = 0;  // entries written back
  // The placeholders being joined into one run.
  bool joining = false;
  uint64_t firstKey = 0;
  uint32_t count = 0, period = 0;
  uint16_t flags = 0;
};

void PositionSort::run() {
  std::size_t n = 0;
  for (const QVRItem& e : entries) n += e.runCount();
  const std::size_t span = n <= kWholeSortLimit ? n : kSortWindow;
  std::vector<QVRItem> window;
  window.reserve(span);
  std::vector<QVRItem> buffer(span);
  std::size_t taken = 0;
  for (;;) {
    while (window.size() < span && taken < n) {
      window.push_back(take());
      ++taken;
    }
    qvrsort::stableSort(window.data(), window.data() + window.size(),
                        buffer.data(), kByTime);
    // The last window is written whole; every other keeps its overlap for
    // the next one.
    const std::size_t done =
        taken == n ? window.size() : window.size() - kSortWindowOverlap;
    for (std::size_t i = 0; i < done; ++i) put(window[i]);
    if (taken == n) break;
    window.erase(window.begin(),
                 window.begin() + static_cast<std::ptrdiff_t>(done));
  }
  flush();
  entries.resize(written);
}

QVRItem PositionSort::take() {
  const QVRItem entry = entries[read];
  if (!entry.isRun()) {
    ++read;
    return entry;
  }
  const QVRItem sample = entry.runSample(readOffset);
  if (++readOffset == entry.runCount()) {
    readOffset = 0;
    ++read;
  }
  return sample;
}

void PositionSort::put(const QVRItem& item) {
  if (!item.isPlaceholder()) {
    flush();
    store(item);
    return;
  }
  const uint64_t key = item.getTimeStamp();
  const auto marks = static_cast<uint16_t>(item.getDetailedType() &
                                           (QVRItem::kFlag1 | QVRItem::kFlag2));
  if (joining && marks == flags && count < QVRItem::kLargestRun) {
    if (count == 1 && key > firstKey && key - firstKey <= UINT32_MAX) {
      period = static_cast<uint32_t>(key - firstKey);
      count = 2;
      return;
    }
    if (count > 1 && key == firstKey + uint64_t{count} * period) {
      ++count;
      return;
    }
  }
  flush();
  joining = true;
  firstKey = key;
  count = 1;
  period = 0;
  flags = marks;
}

void PositionSort::flush() {
  if (!joining) return;
  joining = false;
  store(QVRItem::placeholders(firstKey, count, period, flags));
}

void PositionSort::store(const QVRItem& entry) {
  if (read == entries.size()) {
    // Everything is read: the entries written so far are all there is.
    if (written == entries.size())
      entries.push_back(entry);
    else
      entries[written] = entry;
    ++written;
    read = entries.size();
    return;
  }
  if (written == read) {
    const std::size_t room =
        std::max<std::size_t>(1024, (entries.size() - read) / 16);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(read), room,
                   QVRItem());
    read += room;
  }
  entries[written++] = entry;
}

}  // namespace

void sortIndex(ItemVector& items) {
  if (items.size() < 2 || alreadyOrdered(items)) return;
  const bool runs = std::any_of(items.begin(), items.end(),
                                [](const QVRItem& e) { return e.isRun(); });
  if (runs)
    PositionSort(items).run();
  else
    sortEntries(items);
}

}  // namespace qvr
