#include "log.h"

#include <cstdarg>
#include <cstdio>

#include "qvr.h"

namespace {

void (*logfcn)(char* line) = nullptr;

constexpr int kLogBufferSize = 500;  // a line is cut at 499 characters

}  // namespace

namespace qvr {

void setLogFunction(void (*sink)(char* line)) { logfcn = sink; }

}  // namespace qvr

// Declared in qvr.h: a function of the C interface.

extern "C" int print_log(const char* fmt, ...) {
  char buffer[kLogBufferSize];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (logfcn != nullptr)
    logfcn(buffer);
  else
    std::printf("%s", buffer);
  return 0;
}
