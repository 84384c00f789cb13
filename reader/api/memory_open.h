// Opening a recording held in memory: an entry point of the library for its
// fuzz target and tests, not part of the C interface.
#pragma once

#include <cstddef>

#include "qvr.h"

namespace qvr {

// As qvr_open_file_ex, over the `size` bytes at `data` instead of a file:
// the same steps, messages and result, with the handle closed by
// qvr_close_file.  The bytes must stay unchanged until then.
QVRFILE* openRecordingInMemory(const void* data, std::size_t size,
                               int consistency, int loadevents, int loadsamples,
                               CONFIG* cfg, int* rv);

}  // namespace qvr
