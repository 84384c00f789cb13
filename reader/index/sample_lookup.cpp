// Finding a sample by its key.
#include "sample_lookup.h"

#include <cstddef>
#include <cstdint>

namespace qvr {

// A bisection over the ordered index that answers only with samples.  Items
// with equal keys may be a sample and an event in either order, so the last
// two candidates are both looked at.
int findIndex(const ItemList& qvrItemList, UINT64 find_time, int startIndex,
              int endIndex) {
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

}  // namespace qvr
