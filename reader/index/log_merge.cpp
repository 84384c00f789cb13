// The merged stepping over the item index and the message log (see
// log_merge.h).
#include "log_merge.h"

#include <cstdint>
#include <cstring>

namespace qvr {

namespace {

constexpr const char* kSyncWord = "TRACKER_TIME";

// An item's time once the items have run out: later than every log
// message, so that the remaining ones are all delivered.
constexpr UINT64 kAfterLastItem = INT64_MAX;

bool messageHoldsSyncWord(const ALLF_DATA& d) {
  const LSTRING* text = d.fe.message;
  return text != nullptr && (&text->c)[0] != '\0' &&
         std::strstr(&text->c, kSyncWord) != nullptr;
}

}  // namespace

void LogMerge::restart() {
  logIdx = 0;
  readLogId = -1;
  isFromLogFile = false;
}

void LogMerge::findAgain() {
  logIdx = -1;
  readLogId = -1;
  isFromLogFile = false;
}

// Throughout the walk the position is n, the item compared next: every
// path that moves on to the next item has already set the position there.
int LogMerge::getNextDataMergeWithLog(IndexStepper& items) {
  readLogId = -1;
  const std::size_t count = log.messages().size();
  uint32_t n = items.position();
  for (;;) {
    const UINT64 c = n < items.itemCount() ? items.itemTime(n) : kAfterLastItem;
    if (logIdx >= static_cast<int>(count)) return items.stepFrom(n);
    if (logIdx < 0) {
      const std::size_t k = log.lowerBound(c);
      if (k == count) return items.stepFrom(n);
      logIdx = static_cast<int>(k);
      if (k == 0) return items.stepFrom(n);
    }
    const UINT64 L = log.messages()[static_cast<std::size_t>(logIdx)].time;
    isFromLogFile = false;
    if (c + 2 < L) return items.stepFrom(n);
    if (L + 2 < c) {
      ++logIdx;
      isFromLogFile = true;
      return ITEM_MESSAGE;
    }

    // Within 2 ms of each other (so n is an item: no log time comes near
    // the time after the last item).
    items.setPosition(n + 1);
    const ALLF_DATA* decoded = items.decode();
    ++logIdx;
    // The text line always holds at least the message's time.
    const char* line =
        record.getEyeLogMsg(log, static_cast<std::size_t>(logIdx - 1));
    if (decoded == nullptr) {
      // The item cannot be read: it is passed over and the log message
      // delivered.
      isFromLogFile = true;
      return ITEM_MESSAGE;
    }
    const bool itemSync =
        items.itemType(n) == ITEM_MESSAGE && messageHoldsSyncWord(*decoded);
    const bool logSync = std::strstr(line, kSyncWord) != nullptr;
    if (itemSync && logSync) {
      ++n;  // both left out
      continue;
    }
    if (itemSync && c < L) {
      --logIdx;  // the item is left out, the log message compared again
      ++n;
      continue;
    }
    items.setPosition(n);
    if (itemSync) {
      isFromLogFile = true;
      return ITEM_MESSAGE;
    }
    if (logSync) {
      if (c < L) {
        --logIdx;
        return items.stepFrom(n);
      }
      continue;  // the log message is left out
    }
    if (L <= c) {
      isFromLogFile = true;
      return ITEM_MESSAGE;
    }
    --logIdx;
    return items.stepFrom(n);
  }
}

// The record is built again each time it is asked for, as an indexed item
// is decoded again: a client may adjust what it was handed (the time shift
// of late clocks), and must not find it adjusted twice.
ALLF_DATA* LogMerge::getFloatDataMergeWithLog(IndexStepper& items) {
  if (readLogId > 0) {
    record.getEyeLogMsg(log, static_cast<std::size_t>(readLogId - 1));
    return record.data();
  }
  if (!isFromLogFile) return items.decode();
  isFromLogFile = false;
  record.getEyeLogMsg(log, static_cast<std::size_t>(logIdx - 1));
  readLogId = logIdx;
  return record.data();
}

}  // namespace qvr
