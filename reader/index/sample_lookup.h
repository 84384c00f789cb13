// Finding a sample of the ordered item index by its key.
#pragma once

#include <vector>

#include "item_list.h"
#include "qvr_records.h"

namespace qvr {

// Index of a sample whose key is `find_time` between the two indexes
// (inclusive, clamped to the index), or -1.  A bisection over the ordered
// index that answers only with samples.  Keys are 64 bits wide: twice a
// time above 2^31 ms must not wrap onto the key of an early sample.
int findIndex(const ItemList& items, UINT64 find_time, int startIndex,
              int endIndex);

}  // namespace qvr
