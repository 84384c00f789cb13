// The one way in from a C caller: every function of the C interface runs
// its work through `entry`, so that no function can forget the handle check
// or let an exception reach C code.
#pragma once

#include <exception>

#include "log.h"
#include "qvr.h"
#include "qvr_exception.h"

namespace qvr {

// Runs `call` and returns its result, or returns `failed` without running
// it when one of `required` is null: the handle, and the pointer arguments
// the function can do nothing without (pointers a function accepts as null
// are not listed).  An exception that reaches the interface (out of memory,
// mostly: a failure to read an item is handled where the item is read)
// gives `failed` too, with the message logged as for an item that cannot be
// read.
template <typename R, typename Call, typename... Required>
R entry(R failed, Call call, const Required*... required) noexcept {
  const bool missing = (false || ... || (required == nullptr));
  if (missing) return failed;
  try {
    return call();
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    print_log("Error %s \n", e->getMessage());
  } catch (const std::exception& e) {
    print_log("Error %s \n", e.what());
  }
  return failed;
}

}  // namespace qvr
