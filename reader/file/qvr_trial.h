// The library's trial record: the public TRIAL and its span in the index.
#pragma once

#include <cstdint>

#include "qvr_records.h"

namespace qvr {

struct QVRTrial : TRIAL {
  int32_t start = 0;  // index of the trial's first item
  int32_t end = 0;    // index just after its last item
};

}  // namespace qvr
