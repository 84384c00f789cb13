// The library's one exception type.
//
// Failures inside the reader are logged with their fixed line first and then
// thrown as a pointer to a newly allocated QVRException.  Whoever catches one
// owns it and must delete it (see QVRExceptionGuard).
#pragma once

#include <memory>

namespace qvr {

class QVRException {
 public:
  // Formats like printf into a 1024-byte message (cut if longer).
  explicit QVRException(const char* fmt, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  const char* getMessage() const { return msg; }

 private:
  char msg[1024];
};

// Takes ownership of a caught exception so that it is freed on every path.
using QVRExceptionGuard = std::unique_ptr<QVRException>;

}  // namespace qvr
