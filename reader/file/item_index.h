// The item index of one recording as the scan hands it over: one entry per
// sample, event, message and recording boundary, the boundaries themselves,
// the continuation pieces of long messages, and what the scan learnt about
// the file's times.  The file object owns it; cursors read it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "item_list.h"
#include "qvr_item.h"
#include "qvr_records.h"
#include "recording.h"

namespace qvr {

struct ItemIndex {
  ItemIndex() {
    std::memset(start_fix_time_stamp_fix, 0xFF,
                sizeof start_fix_time_stamp_fix);
  }

  // The entries, a run of placeholder samples as one; read by position,
  // every placeholder at its own (item_list.h).
  ItemList items;
  std::vector<std::unique_ptr<Recording>> recordings;
  // Continuation pieces of long messages, by the start record's position.
  std::map<int64_t, std::vector<QVRItem>> continuations;
  UINT32 minTime = 0, maxTime = 0;
  uint32_t inputType = 0;  // bit 1: samples carry input words
  int raw_samples = 0;     // samples carry raw camera values
  // Fixation starts seen after their own end: per record the end time, the
  // start time and the eye (repaired by the closing steps).
  int32_t start_fix_time_stamp_fix_indx = 0;
  uint64_t start_fix_time_stamp_fix[100][3];
};

}  // namespace qvr
