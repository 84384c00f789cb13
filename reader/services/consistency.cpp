// The consistency pass, run once at the end of opening when the consistency
// option asks for it: order, pull eye events into blocks, pair blinks, and
// with repairs on merge blinks and mark samples; in every mode, keep
// configuration messages with their block when blocks follow closely.
#include <cstdlib>
#include <cstring>

#include "index_order.h"
#include "index_repairs.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_file.h"

namespace {

// Two consecutive boundaries closer than this (half milliseconds) make the
// index order of a block's messages and its end unreliable.
constexpr int64_t kCloseRecordings = 6;

constexpr const char* kRecordingConfig = "RECCFG ";

}  // namespace

void QVRFile::sortItems() { sortIndex(qvrItemList.stored()); }

void QVRFile::checkConsistency() {
  sortItems();
  MergeEyeEventsOutsideOfTrials(qvrItemList.stored());
  sortItems();
  const bool movedBlockEnd =
      checkBlinkPairs(qvrItemList.stored(), fixConsistency);
  if (fixConsistency) {
    if (!movedBlockEnd) sortItems();
    mergeBlinksInsideSaccade(qvrItemList.stored());
    markSamplesInsideBlink(qvrItemList.stored());
  }
  moveMessagesNearCloseRecordings();
}

// Whether the message has a text containing `text`.  A message that can no
// longer be decoded counts as one without text.
bool QVRFile::messageContains(QVRItem item, const char* text) {
  try {
    if (readItem(&item, -1) != 0) return false;
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    return false;
  }
  const LSTRING* message = getFData()->fe.message;
  return message != nullptr && std::strstr(&message->c, text) != nullptr;
}

// When two recording boundaries lie within 3 ms, the messages that describe
// a block's configuration ("RECCFG ...") and those after them may have been
// sorted before the block end that they follow in the recording: they move
// to just after their block end, keeping their order.
void QVRFile::moveMessagesNearCloseRecordings() {
  bool close = false;
  for (size_t r = 1; r < allRecordings.size() && !close; ++r) {
    const auto diff = static_cast<int32_t>(
        static_cast<uint32_t>(allRecordings[r]->timestamp) -
        static_cast<uint32_t>(allRecordings[r - 1]->timestamp));
    close = std::llabs(static_cast<long long>(diff)) < kCloseRecordings;
  }
  if (!close) return;

  ItemVector& entries = qvrItemList.stored();
  std::vector<size_t> collected;
  std::vector<QVRItem> moving;
  bool insideBlock = false;
  bool configSeen = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const QVRItem& item = entries[i];
    if (item.isRecording() && isBlockStartItem(item)) {
      collected.clear();
      configSeen = false;
      insideBlock = true;
    } else if (item.isRecording()) {
      if (!collected.empty()) {
        // Close the gaps left by the collected messages, then put them
        // after the block end.
        moving.clear();
        size_t write = collected.front();
        size_t next = 0;
        for (size_t k = collected.front(); k <= i; ++k) {
          if (next < collected.size() && collected[next] == k) {
            moving.push_back(entries[k]);
            ++next;
          } else {
            entries[write++] = entries[k];
          }
        }
        for (const QVRItem& m : moving) entries[write++] = m;
      }
      collected.clear();
      configSeen = false;
      insideBlock = false;
    } else if (insideBlock && item.getType() == ITEM_MESSAGE) {
      // Once a block has shown its configuration, every later message of
      // the block goes with it.
      if (!configSeen) configSeen = messageContains(item, kRecordingConfig);
      if (configSeen) collected.push_back(i);
    }
  }
}
