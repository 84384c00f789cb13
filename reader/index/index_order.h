// Order of the item index: by key, with fixed tie-breaks for equal keys.
#pragma once

#include <cstddef>
#include <vector>

#include "item_vector.h"

namespace qvr {

// True when item a goes before item b.  Items with different keys go by key;
// equal keys are settled by the kind of the two items (blocks, eye events,
// samples, messages) and, among events, by their position in the file.  This
// is not a strict weak ordering: some pairs are unordered and some triples
// form cycles, so it must only be used with a sort that tolerates that.
bool sortByTime(const QVRItem& a, const QVRItem& b);

// Indexes up to this size are sorted as a whole; larger ones, whose items
// are only locally out of order, in overlapping windows.
inline constexpr std::size_t kWholeSortLimit = 20000;
inline constexpr std::size_t kSortWindow = 13500;
inline constexpr std::size_t kSortWindowOverlap = 3000;

// Sorts the index with sortByTime; items left unordered keep their order.
// The index may hold runs of placeholder samples: it is sorted as if each
// of their samples were an entry of its own (windows count positions), and
// a run that other items fall into is split.
void sortIndex(ItemVector& items);

}  // namespace qvr
