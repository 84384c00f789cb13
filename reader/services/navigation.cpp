// Moving the reading position and finding samples by their time key.
#include <cstddef>

#include "log_merge.h"
#include "qvr.h"
#include "qvr_file.h"

// Every move of the reading position goes through here.  The start times
// that end events take while the stream is stepped belong to the stretch
// just read; after a jump they would hand a fixation or saccade end the
// start time of an unrelated event, so they are forgotten.  The message log
// cursor is found again by time on the next step, and the block in force
// is the one around the new position.
void QVRFile::moveTo(uint32_t index) {
  currentData = index;
  if (logMerge != nullptr) logMerge->findAgain();
  resetStartTimeSlots();
  // The block in force is the one whose start lies before the new position.
  lastRecording = blockStartBefore(index);
}

void QVRFile::gotoIndex(int index) {
  if (index < 0 || static_cast<size_t>(index) >= qvrItemList.size()) return;
  moveTo(static_cast<uint32_t>(index));
  if (!trialsCollected) return;
  for (size_t t = 0; t < trials.size(); ++t)
    if (trials[t].start == index) {
      currentTrial = static_cast<uint32_t>(t);
      break;
    }
}

// A bisection over the ordered index that answers only with samples.  Items
// with equal keys may be a sample and an event in either order, so the last
// two candidates are both looked at.
int QVRFile::findIndex(UINT64 find_time, int startIndex, int endIndex) {
  const int last = static_cast<int>(qvrItemList.size()) - 1;
  if (startIndex < 0) startIndex = 0;
  if (endIndex > last) endIndex = last;
  const uint64_t wanted = find_time;
  auto key = [this](int i) {
    return qvrItemList[static_cast<size_t>(i)].getTimeStamp();
  };
  auto isSample = [this](int i) {
    return qvrItemList[static_cast<size_t>(i)].isSample();
  };
  for (;;) {
    if (endIndex < startIndex) return -1;
    if (endIndex - startIndex < 2) {
      const uint64_t ks = key(startIndex), ke = key(endIndex);
      if (ks == wanted) {
        if (isSample(startIndex)) return startIndex;
        return ks == ke && isSample(endIndex) ? endIndex : -1;
      }
      return ke == wanted && isSample(endIndex) ? endIndex : -1;
    }
    const int mid = startIndex + (endIndex - startIndex) / 2;
    const QVRItem& item = qvrItemList[static_cast<size_t>(mid)];
    const bool emptyBoundary =
        item.isRecording() && item.getRecording() == nullptr;
    if (emptyBoundary || item.getTimeStamp() <= wanted) {
      if (item.getTimeStamp() == wanted && item.isSample()) return mid;
      startIndex = mid;
    } else {
      endIndex = mid;
    }
  }
}

// The recording block start in force at `index`, or null when the index
// lies outside every block.
Recording* QVRFile::blockStartBefore(size_t index) const {
  while (index > 0) {
    --index;
    Recording* rec = qvrItemList[index].getRecording();
    if (rec != nullptr) return rec->getState() == 1 ? rec : nullptr;
  }
  return nullptr;
}

// The sample is decoded as if it were the current item; the position and
// the block in force are left as they were.  A sample at index 0 is not
// found: the search treats a result of 0 as none.
ALLF_DATA* QVRFile::getSampleCloseToTime(UINT64 key) {
  if (qvrItemList.empty()) return nullptr;
  const int found =
      findIndex(key, 0, static_cast<int>(qvrItemList.size()) - 1);
  if (found <= 0) return nullptr;
  const uint32_t savedPosition = currentData;
  Recording* const savedBlock = lastRecording;
  // Before the first block start is stepped over, the sample would be
  // delivered without a block and so without a record of its own.
  if (lastRecording == nullptr)
    lastRecording = blockStartBefore(static_cast<size_t>(found));
  ALLF_DATA* data = nullptr;
  if (lastRecording != nullptr) {
    currentData = static_cast<uint32_t>(found) + 1;
    data = getFloatData();
  }
  currentData = savedPosition;
  lastRecording = savedBlock;
  return data;
}
