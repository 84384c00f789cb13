// Stepping through the index and decoding the current item.  Navigation by
// trials and bookmarks, the message log merge and the delivery-time
// corrections build on these two.
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_file.h"

int QVRFile::getNextData() {
  if (currentData >= qvrItemList.size()) return ITEM_NONE;
  const QVRItem& item = qvrItemList[currentData];
  const int type = item.getType();
  if (type == ITEM_RECORDING) {
    Recording* rec = item.getRecording();
    lastRecording = rec != nullptr && rec->getState() == 1 ? rec : nullptr;
  }
  ++currentData;
  // With repairs on, blink, saccade and fixation starts (and blink ends) are
  // decoded as they are passed, so that the start times that later end
  // events take follow the stream even when the client skips them.
  if (fixConsistency &&
      (type == ITEM_BLINK_START || type == ITEM_BLINK_END ||
       type == ITEM_SACCADE_START || type == ITEM_FIXATION_START))
    getFloatData();
  return type;
}

ALLF_DATA* QVRFile::getFloatData() {
  if (currentData == 0 || currentData > qvrItemList.size()) return nullptr;
  try {
    if (readItem(static_cast<int>(currentData - 1)) != 0) {
      print_log("Read error \n");
      return nullptr;
    }
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    print_log("Error %s \n", e->getMessage());
    return nullptr;
  }
  correctDeliveredItem(currentData - 1);
  return getFData();
}

