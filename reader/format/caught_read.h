// The record reads whose callers may ask for a failure to be reported as a
// result instead of thrown (the failsafe scan).
#pragma once

#include "qvr.h"
#include "qvr_exception.h"

namespace qvr {

// Runs `read`.  When it throws the library's exception, the exception goes
// on to the caller if `catchFlag` is 0; otherwise its message is logged and
// the result is -1.
template <class Read>
int readCatching(int catchFlag, Read&& read) {
  try {
    return read();
  } catch (QVRException* raw) {
    if (catchFlag == 0) throw;
    QVRExceptionGuard e(raw);
    print_log("Error %s \n", e->getMessage());
    return -1;
  }
}

}  // namespace qvr
