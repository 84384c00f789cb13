// Repairs that finish the item index after the scan: fixation starts that
// the recording placed after their own end, placeholder samples where a
// block starts before its first sample, and a report of sample intervals
// that do not fit the block's sampling rate.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "qvr.h"
#include "scanner.h"

namespace qvr {

namespace {

// Upper bound of placeholders at one block start, as for gaps inside a
// block: a larger count means a damaged rate or time, not lost samples.
constexpr int64_t kMaxPlaceholders = 10000;

// Half milliseconds between samples at `rate`, or 0 when the rate gives
// none (absent, negative, or too high for the half-millisecond clock).
int64_t periodOf(float rate) {
  if (!(rate > 0.0f)) return 0;
  const double q = std::trunc(2000.0 / static_cast<double>(rate));
  return q >= 1.0 && q <= 2e9 ? static_cast<int64_t>(q) : 0;
}

bool isBlockStart(const QVRItem& item) {
  const Recording* rec = item.getRecording();
  return rec != nullptr && rec->getState() == 1;
}

}  // namespace

// Trackers occasionally write a fixation start with a time after the end of
// that fixation.  The start is flagged (its time is then taken from its key
// when delivered) and moved to the end record's start time, or to the start
// of the block when the end's start time lies before the block.
// The index it reports is the start's position, counting every placeholder.
void Scanner::repairFixationStarts() {
  int64_t lastStart[2] = {-1, -1};
  int64_t lastStartPosition[2] = {-1, -1};
  size_t position = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const QVRItem& item = items[i];
    const size_t here = position;
    position += item.runCount();
    const int side = item.getSide();
    if (side < 1 || side > 2) continue;
    if (item.getType() == ITEM_FIXATION_START) {
      lastStart[side - 1] = static_cast<int64_t>(i);
      lastStartPosition[side - 1] = static_cast<int64_t>(here);
      continue;
    }
    if (item.getType() != ITEM_FIXATION_END || lastStart[side - 1] < 0)
      continue;
    const auto startIndex = static_cast<long long>(lastStartPosition[side - 1]);
    QVRItem& start = items[static_cast<size_t>(lastStart[side - 1])];
    const uint64_t endKey = item.getTimeStamp();
    if (endKey >= start.getTimeStamp()) continue;
    start.setFixedTimeStamp();
    const uint64_t startTime = start.getTimeStamp() / 2;
    std::printf(
        "FIXING: SFIX later than endfix sfix_index=%lld sfix.sttime=%lld "
        "efix.entime=%lld\n",
        startIndex, static_cast<long long>(startTime),
        static_cast<long long>(endKey / 2));
    for (int k = 0; k < index.start_fix_time_stamp_fix_indx; ++k) {
      const uint64_t* entry = index.start_fix_time_stamp_fix[k];
      if (entry[0] != startTime) continue;
      const uint64_t endStart = entry[1], blockStart = entry[2];
      if (blockStart != 0 && endStart < blockStart) {
        start.setTimeStamp(2 * blockStart);
        std::printf(
            "FIXED (A - Outside of recoding block): SFIX later than endfix "
            "sfix_index=%lld sfix.sttime=%lld efix.entime=%lld\n",
            startIndex, static_cast<long long>(blockStart),
            static_cast<long long>(endKey / 2));
      } else {
        start.setTimeStamp(2 * endStart);
        std::printf(
            "FIXED (A - Inside of recoding block): SFIX later than endfix "
            "sfix_index=%lld sfix.sttime=%lld efix.entime=%lld\n",
            startIndex, static_cast<long long>(endStart),
            static_cast<long long>(endKey / 2));
      }
      break;
    }
  }
}

// A block whose first sample comes later than the block start gets
// placeholder samples for the periods between them, one run per block.
// Blocks of raw camera samples are left alone.  The gaps are found in one
// pass and filled in a second one that moves every item at most once, from
// the back, so that a recording of many blocks costs no more than one move
// of its index.
void Scanner::insertBlockStartSamples() {
  struct Fill {
    size_t before;  // index of the block's first sample
    QVRItem run;
  };
  std::vector<Fill> fills;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!isBlockStart(items[i])) continue;
    const Recording& rec = *items[i].getRecording();
    if ((rec.getSFlags() & (SAMPLE_LEFT | SAMPLE_RIGHT)) == 0) continue;
    // The first sample of this block; a block without samples gets none.
    size_t first = i + 1;
    while (first < items.size() && !items[first].isSample() &&
           !items[first].isRecording())
      ++first;
    if (first >= items.size() || !items[first].isSample()) continue;
    const uint64_t T = items[i].getTimeStamp();
    const uint64_t F = items[first].getTimeStamp();
    i = first;  // the walk goes on after that first sample
    if (T >= F) continue;
    const auto d = static_cast<int64_t>((F - T) / 2);
    const float rate = rec.getSampleRate();
    const float period = 1000.0f / rate;  // ms per sample
    const double n0 =
        std::trunc(static_cast<double>(d) / static_cast<double>(period));
    const int64_t n = std::isfinite(n0) && n0 > 0
                          ? static_cast<int64_t>(std::min(n0, 1e12))
                          : 0;
    print_log(
        "Missing sample at trial start. Trial start time = %llu First sample "
        "time=%llu diff=%d  SampleRate=%.1f  Missing Sample count=%d\n",
        static_cast<unsigned long long>(T / 2),
        static_cast<unsigned long long>(F / 2), static_cast<int>(d),
        static_cast<double>(rate), static_cast<int>(n));
    const int64_t q = periodOf(rate);
    if (n <= 0 || n > kMaxPlaceholders || q == 0 ||
        static_cast<uint64_t>(n * q) > F || !roomForPlaceholders(n))
      continue;
    for (int64_t c = 1; c <= n; ++c)
      print_log("Inserting dummy sample at %d %llu\n", static_cast<int>(c),
                static_cast<unsigned long long>(
                    (F - static_cast<uint64_t>(c * q)) / 2));
    // Ascending keys: the last placeholder lies one period before the
    // first sample.
    fills.push_back(
        {first, QVRItem::placeholders(F - static_cast<uint64_t>(n * q),
                                      static_cast<uint32_t>(n),
                                      static_cast<uint32_t>(q))});
  }
  if (fills.empty()) return;

  size_t src = items.size();
  items.resize(items.size() + fills.size());
  size_t dst = items.size();
  for (auto fill = fills.rbegin(); fill != fills.rend(); ++fill) {
    const auto from = static_cast<std::ptrdiff_t>(fill->before);
    std::move_backward(items.begin() + from,
                       items.begin() + static_cast<std::ptrdiff_t>(src),
                       items.begin() + static_cast<std::ptrdiff_t>(dst));
    dst -= src - fill->before;
    src = fill->before;
    items[--dst] = fill->run;
  }
}

// Counts sample intervals that differ from the period of their block, and
// reports samples that lie between a block end and the next block start.
void Scanner::reportSampleIntervals() {
  unsigned shorter = 0, longer = 0;
  int64_t q = 0;
  bool inBlock = false;
  bool havePrevious = false;
  uint64_t previous = 0;
  for (const QVRItem& item : items) {
    if (item.isRecording()) {
      inBlock = isBlockStart(item);
      q = inBlock ? periodOf(item.getRecording()->getSampleRate()) : 0;
      havePrevious = false;
      continue;
    }
    if (!item.isSample()) continue;
    // Each sample of a run in turn; within the run they lie one period
    // apart.
    for (uint32_t j = 0; j < item.runCount(); ++j) {
      const uint64_t key = item.runKey(j);
      if (!inBlock) {
        print_log(
            "Sample at time %ld encountered before start of next recording "
            "block\n",
            static_cast<long>(key / 2));
      } else if (havePrevious && q > 0) {
        const auto diff = static_cast<int64_t>(key - previous);
        if (diff < q) ++shorter;
        if (diff > q) ++longer;
      }
      previous = key;
      havePrevious = true;
    }
  }
  if (shorter != 0)
    print_log(
        "%u inter-sample periods were %s than expected from the sampling "
        "rate\n",
        shorter, "shorter");
  if (longer != 0)
    print_log(
        "%u inter-sample periods were %s than expected from the sampling "
        "rate\n",
        longer, "longer");
}

// The steps after the scan loop, in their order: the debug trace is closed,
// fixation starts are repaired before the index is ordered by time, and the
// block-start samples and the interval report work on the ordered index.
void Scanner::closeScan(DebugParaT& debug) {
  collectItems();
  closeDebugTrace(debug);
  if (fixConsistency) repairFixationStarts();
  finishScan();  // orders the index
  if (!fixConsistency) return;
  if (index.raw_samples == 0) insertBlockStartSamples();
  reportSampleIntervals();
}

}  // namespace qvr
