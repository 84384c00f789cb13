/*
 * Builds a file object over the caller's bytes, turning a failed opening into a null result.
 */
#include "memory_open.h"

#include "open_or_null.h"
#include "qvr_file.h"

namespace qvr {

QVRFILE* openRecordingInMemory(const void* data, std::size_t size,
                               int consistency, int loadevents, int loadsamples,
                               CONFIG* cfg, int* rv) {
  // Allocation and construction stay inside the lambda, where openOrNull can catch std::bad_alloc.
  return openOrNull(rv, [&] {
    return new QVRFile(static_cast<const unsigned char*>(data), size,
                       consistency, loadevents, loadsamples, cfg);
  });
}

}  // namespace qvr
