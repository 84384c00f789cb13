#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "qvr.h"

namespace {

void (*logfcn)(char* line) = nullptr;

constexpr int kLogBufferSize = 500;  // a line is cut at 499 characters

// The console sink with its context.  A line is handed over under the lock,
// so that a client that replaces the sink (from any thread) may release the
// old context as soon as the call returns.
struct ConsoleSink {
  std::mutex lock;
  void (*fcn)(const char* line, void* context) = nullptr;
  void* context = nullptr;
};

ConsoleSink& consoleSink() {
  static ConsoleSink sink;
  return sink;
}

// Console lines are short; a longer one is formatted again at its length,
// so that the sink sees the whole text as standard output would.
constexpr int kConsoleBufferSize = 512;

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

namespace qvr {

void setConsoleFunction(void (*sink)(const char* line, void* context),
                        void* context) {
  ConsoleSink& s = consoleSink();
  std::lock_guard<std::mutex> hold(s.lock);
  s.fcn = sink;
  s.context = sink != nullptr ? context : nullptr;
}

void printConsole(const char* fmt, ...) {
  ConsoleSink& s = consoleSink();
  std::lock_guard<std::mutex> hold(s.lock);
  va_list args;
  va_start(args, fmt);
  if (s.fcn == nullptr) {
    std::vprintf(fmt, args);
    va_end(args);
    return;
  }
  char buffer[kConsoleBufferSize];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (n < kConsoleBufferSize) {
    va_end(again);
    s.fcn(buffer, s.context);
    return;
  }
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, again);
  va_end(again);
  s.fcn(text.c_str(), s.context);
}

}  // namespace qvr
