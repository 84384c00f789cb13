// Repairs of the ordered item index, run by the consistency pass at the end
// of opening.  Each works on the index alone; the marks they leave in the
// items' detail type (QVRItem::kFlag1, kFlag2) are read again when an item
// is delivered.
#pragma once

#include <vector>

#include "item_vector.h"

namespace qvr {

// Eye events between a block end and the next block start: start events are
// moved to the next block start, end events to the block end before them,
// and the blink end that follows a moved blink start is marked to take its
// start time from that blink start.  The index needs sorting afterwards.
void MergeEyeEventsOutsideOfTrials(ItemVector& items);

// The blink pairing walk: samples after a block end are removed (or the
// block end moved when the next block starts at the same time), unpaired
// blink starts and ends are reported, and a block whose first blink event
// is a blink end gets a blink start at the block start.  With `repair`, a
// blink start that follows an unpaired blink end takes that end's time.
// Returns true when the walk moved a block end, which a new sort would undo.
bool checkBlinkPairs(ItemVector& items, bool repair);

// Several blinks of one eye within one saccade become one blink: the first
// start stays, the intermediate ends and starts go, and the later ends are
// marked to take their start time from the remaining start.
void mergeBlinksInsideSaccade(ItemVector& items);

// Marks the samples that lie inside a blink of the left (kFlag1) or right
// (kFlag2) eye; their gaze is delivered as missing.
void markSamplesInsideBlink(ItemVector& items);

// Index of the eye side of an eye event (0 left, 1 right), or -1 when the
// item carries no valid side.
inline int sideIndex(const QVRItem& item) {
  const int side = item.getSide();
  return side == 1 || side == 2 ? side - 1 : -1;
}

inline bool isBlockStartItem(const QVRItem& item) {
  const Recording* rec = item.getRecording();
  return rec != nullptr && rec->getState() == 1;
}

}  // namespace qvr
