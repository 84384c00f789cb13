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

void QVRFile::sortItems() { sortIndex(index.items); }

void QVRFile::checkConsistency() {
  std::vector<QVRItem>& items = index.items;
  sortItems();
  MergeEyeEventsOutsideOfTrials(items);
  sortItems();
  const bool movedBlockEnd = checkBlinkPairs(items, fixConsistency);
  if (fixConsistency) {
    if (!movedBlockEnd) sortItems();
    mergeBlinksInsideSaccade(items);
    markSamplesInsideBlink(items);
  }
  // The messages are read with a reader of the pass's own: no record that
  // a client will hold is touched while the file opens.
  ItemReader reader(index, *decoder, config, fixConsistency);
  moveMessagesNearCloseRecordings(reader);
}

namespace {

// Whether the message at `at` has a text containing `text`.  A message
// that can no longer be decoded counts as one without text.
bool messageContains(ItemReader& reader, size_t at, const char* text) {
  try {
    if (reader.readItem(at, nullptr) != 0) return false;
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    return false;
  }
  const LSTRING* message = reader.record()->fe.message;
  return message != nullptr && std::strstr(&message->c, text) != nullptr;
}

}  // namespace

// When two recording boundaries lie within 3 ms, the messages that describe
// a block's configuration ("RECCFG ...") and those after them may have been
// sorted before the block end that they follow in the recording: they move
// to just after their block end, keeping their order.
void QVRFile::moveMessagesNearCloseRecordings(ItemReader& reader) {
  bool close = false;
  const auto& recordings = index.recordings;
  for (size_t r = 1; r < recordings.size() && !close; ++r) {
    const auto diff = static_cast<int32_t>(
        static_cast<uint32_t>(recordings[r]->timestamp) -
        static_cast<uint32_t>(recordings[r - 1]->timestamp));
    close = std::llabs(static_cast<long long>(diff)) < kCloseRecordings;
  }
  if (!close) return;

  std::vector<QVRItem>& qvrItemList = index.items;
  std::vector<size_t> collected;
  std::vector<QVRItem> moving;
  bool insideBlock = false;
  bool configSeen = false;
  for (size_t i = 0; i < qvrItemList.size(); ++i) {
    const QVRItem& item = qvrItemList[i];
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
            moving.push_back(qvrItemList[k]);
            ++next;
          } else {
            qvrItemList[write++] = qvrItemList[k];
          }
        }
        for (const QVRItem& m : moving) qvrItemList[write++] = m;
      }
      collected.clear();
      configSeen = false;
      insideBlock = false;
    } else if (insideBlock && item.getType() == ITEM_MESSAGE) {
      // Once a block has shown its configuration, every later message of
      // the block goes with it.
      if (!configSeen)
        configSeen = messageContains(reader, i, kRecordingConfig);
      if (configSeen) collected.push_back(i);
    }
  }
}
