// Collecting trials: the item index divided by recording blocks (no
// markers), by messages that carry a start or end marker, or by values of
// the input port.
#pragma once

#include <cstddef>
#include <vector>

#include "cursor.h"
#include "item_list.h"
#include "qvr_item.h"
#include "qvr_trial.h"

namespace qvr {

struct TrialMarkers {
  const char* start = nullptr;  // text (or input value) that opens a trial
  const char* end = nullptr;    // text (or input value) that closes one
  bool inputMode = false;       // the markers are input-port values
  // A block start does not by itself open a trial that markers close.
  bool ignoreRecordStart = false;
};

// Walks the stream once with `walker`, a cursor of the walk's own at the
// start of the stream, for at most `steps` elements (the items and the
// messages merged into them), and returns the trials found.  The walk
// decodes the messages (or input items) it looks at through the walker
// only.
std::vector<QVRTrial> collectTrialList(Cursor& walker, const ItemList& items,
                                       const TrialMarkers& markers,
                                       size_t steps);

}  // namespace qvr
