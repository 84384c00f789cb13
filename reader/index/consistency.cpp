// The consistency pass over the item index.
#include "consistency.h"

#include <cstdint>
#include <cstdlib>

#include "index_order.h"
#include "index_repairs.h"
#include "qvr.h"

namespace qvr {

namespace {

// Two consecutive boundaries closer than this (half milliseconds) make the
// index order of a block's messages and its end unreliable.
constexpr int64_t kCloseRecordings = 6;

constexpr const char* kRecordingConfig = "RECCFG ";

}  // namespace

void checkConsistency(ItemVector& items,
                      const std::vector<std::unique_ptr<Recording>>& recordings,
                      bool repairs, const MessageTextTest& messageContains) {
  sortIndex(items);
  MergeEyeEventsOutsideOfTrials(items);
  sortIndex(items);
  const bool movedBlockEnd = checkBlinkPairs(items, repairs);
  if (repairs) {
    if (!movedBlockEnd) sortIndex(items);
    mergeBlinksInsideSaccade(items);
    markSamplesInsideBlink(items);
  }
  moveMessagesNearCloseRecordings(items, recordings, messageContains);
}

// When two recording boundaries lie within 3 ms, the messages that describe
// a block's configuration ("RECCFG ...") and those after them may have been
// sorted before the block end that they follow in the recording: they move
// to just after their block end, keeping their order.
void moveMessagesNearCloseRecordings(
    ItemVector& qvrItemList,
    const std::vector<std::unique_ptr<Recording>>& recordings,
    const MessageTextTest& messageContains) {
  bool close = false;
  for (size_t r = 1; r < recordings.size() && !close; ++r) {
    const auto diff = static_cast<int32_t>(
        static_cast<uint32_t>(recordings[r]->timestamp) -
        static_cast<uint32_t>(recordings[r - 1]->timestamp));
    close = std::llabs(static_cast<long long>(diff)) < kCloseRecordings;
  }
  if (!close) return;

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
      if (!configSeen) configSeen = messageContains(item, kRecordingConfig);
      if (configSeen) collected.push_back(i);
    }
  }
}

}  // namespace qvr
