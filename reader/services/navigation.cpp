// Moving the reading position and finding samples by their time key.
#include <cstddef>

#include "qvr.h"
#include "qvr_file.h"

void QVRFile::gotoIndex(int index) {
  if (index < 0 || static_cast<size_t>(index) >= this->index.items.size()) return;
  cursor->moveTo(static_cast<uint32_t>(index));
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
  const std::vector<QVRItem>& qvrItemList = index.items;
  const int last = static_cast<int>(qvrItemList.size()) - 1;
  if (startIndex < 0) startIndex = 0;
  if (endIndex > last) endIndex = last;
  const uint64_t wanted = find_time;
  auto key = [&qvrItemList](int i) {
    return qvrItemList[static_cast<size_t>(i)].getTimeStamp();
  };
  auto isSample = [&qvrItemList](int i) {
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

// The sample is decoded as if it were the current item; the position and
// the block in force are left as they were.  A sample at index 0 is not
// found: the search treats a result of 0 as none.
ALLF_DATA* QVRFile::getSampleCloseToTime(UINT64 key) {
  if (index.items.empty()) return nullptr;
  const int found =
      findIndex(key, 0, static_cast<int>(index.items.size()) - 1);
  if (found <= 0) return nullptr;
  return cursor->deliverSampleAt(static_cast<size_t>(found));
}
