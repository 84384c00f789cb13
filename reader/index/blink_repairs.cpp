// Blink repairs of the consistency pass: one blink per saccade and eye, and
// the marks on samples recorded while an eye was closed.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "index_repairs.h"

namespace qvr {

namespace {

struct SaccadeSide {
  int blinkStarts = 0;
  int64_t lastBlinkEnd = -1;
  bool insideSaccade = false;
  bool merged = false;
};

}  // namespace

// The walk writes the kept items over the index from the front; a blink
// start that is merged away is simply not written, and the blink end before
// it is taken out of the few entries written since.
void mergeBlinksInsideSaccade(ItemVector& items) {
  std::size_t written = 0;
  auto keep = [&](const QVRItem& item) { items[written++] = item; };
  SaccadeSide side[2];
  for (std::size_t read = 0; read < items.size(); ++read) {
    const QVRItem item = items[read];
    if (item.isRecording()) {
      side[0] = side[1] = SaccadeSide{};
      keep(item);
      continue;
    }
    const int s = sideIndex(item);
    const int type = item.getType();
    if (s < 0) {
      keep(item);
      continue;
    }
    SaccadeSide& own = side[s];
    if (type == ITEM_SACCADE_START || type == ITEM_SACCADE_END) {
      own = SaccadeSide{};
      own.insideSaccade = type == ITEM_SACCADE_START;
    } else if (type == ITEM_BLINK_END) {
      QVRItem end = item;
      if (own.merged) end.setFixedTimeStamp2();
      own.lastBlinkEnd = static_cast<int64_t>(written);
      keep(end);
      continue;
    } else if (type == ITEM_BLINK_START) {
      ++own.blinkStarts;
      if (own.insideSaccade && own.blinkStarts > 1 && own.lastBlinkEnd > 0) {
        // Drop this start and the end before it: one blink goes on.
        const auto gone = items.begin() + own.lastBlinkEnd;
        std::move(gone + 1,
                  items.begin() + static_cast<std::ptrdiff_t>(written), gone);
        --written;
        SaccadeSide& other = side[1 - s];
        if (other.lastBlinkEnd > own.lastBlinkEnd) --other.lastBlinkEnd;
        --own.blinkStarts;
        own.lastBlinkEnd = -1;
        own.merged = true;
        continue;
      }
    }
    keep(item);
  }
  items.resize(written);
}

void markSamplesInsideBlink(ItemVector& items) {
  bool closed[2] = {false, false};
  for (QVRItem& item : items) {
    if (item.isRecording()) {
      closed[0] = closed[1] = false;
    } else if (item.getType() == ITEM_BLINK_START && sideIndex(item) >= 0) {
      closed[sideIndex(item)] = true;
    } else if (item.getType() == ITEM_BLINK_END && sideIndex(item) >= 0) {
      closed[sideIndex(item)] = false;
    } else if (item.isSample()) {
      for (int eye = 0; eye < 2; ++eye)
        if (closed[eye]) item.markSampleInsideBlink(eye);
    }
  }
}

}  // namespace qvr
