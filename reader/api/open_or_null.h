// The one way a file object is made for a caller outside the library (the C
// interface, the in-memory opening): no exception may cross into C callers.
#pragma once

#include <exception>

#include "log.h"
#include "qvr.h"
#include "qvr_exception.h"

namespace qvr {

// Runs `open`, which makes a file object.  A failure gives null and
// *rv = -1, with the message logged; *rv is 0 otherwise.
template <typename Open>
QVRFILE* openOrNull(int* rv, Open open) {
  if (rv != nullptr) *rv = 0;
  try {
    return open();
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    if (rv != nullptr) *rv = -1;
    print_log("%s\n", e->getMessage());
  } catch (const std::exception& e) {
    // Out of memory, mostly.
    if (rv != nullptr) *rv = -1;
    print_log("%s\n", e.what());
  }
  return nullptr;
}

}  // namespace qvr
