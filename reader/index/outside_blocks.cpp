// Eye events that a tracker wrote between two recording blocks (a blink that
// ends after the block that holds its start, a fixation that starts before
// the next block) are pulled to the nearest block boundary: starts to the
// next block start, ends to the block end before them.
#include <cstddef>
#include <cstdint>

#include "index_repairs.h"

namespace qvr {

namespace {

bool isStartOfEyeMovement(int type) {
  return type == ITEM_BLINK_START || type == ITEM_SACCADE_START ||
         type == ITEM_FIXATION_START;
}

bool isEndOfEyeMovement(int type) {
  return type == ITEM_BLINK_END || type == ITEM_SACCADE_END ||
         type == ITEM_FIXATION_END;
}

}  // namespace

void MergeEyeEventsOutsideOfTrials(ItemVector& items) {
  int64_t start = -1;                // last block start seen
  int64_t end = -1;                  // last block end seen
  std::vector<std::size_t> pending;  // starts waiting for the next block
  bool havePending = false;
  bool markNextBlinkEnd = false;

  for (std::size_t k = 0; k < items.size(); ++k) {
    QVRItem& item = items[k];
    if (item.isRecording()) {
      if (isBlockStartItem(item))
        start = static_cast<int64_t>(k);
      else
        end = static_cast<int64_t>(k);
    }
    // Inside a block again: the waiting starts take the block start's time.
    if (end < start && havePending) {
      const uint64_t blockStart =
          items[static_cast<std::size_t>(start)].getTimeStamp();
      for (std::size_t p : pending) {
        items[p].setTimeStamp(blockStart);
        items[p].setFixedTimeStamp();
      }
      pending.clear();
      havePending = false;
    }
    if (!item.isEyeEvent() || start == -1 || end == -1) continue;

    const int type = item.getType();
    if (start <= end) {
      const uint64_t blockEnd =
          items[static_cast<std::size_t>(end)].getTimeStamp();
      if (isStartOfEyeMovement(type) && item.getTimeStamp() > blockEnd) {
        pending.push_back(k);
        havePending = true;
        if (type == ITEM_BLINK_START) markNextBlinkEnd = true;
      } else if (isEndOfEyeMovement(type) && item.getTimeStamp() > blockEnd) {
        item.setTimeStamp(blockEnd);
        item.setFixedTimeStamp();
      }
    }
    if (type == ITEM_BLINK_END && markNextBlinkEnd) {
      item.setFixedTimeStamp2();
      markNextBlinkEnd = false;
    }
  }
}

}  // namespace qvr
