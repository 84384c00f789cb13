/*
 * Formats the exception text in place; vsnprintf cuts it to 1023 characters plus the NUL.
 */
#include "qvr_exception.h"

#include <cstdarg>
#include <cstdio>

namespace qvr {

QVRException::QVRException(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, args);
  va_end(args);
}

}  // namespace qvr
