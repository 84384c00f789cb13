// The output routine.  A conversion writes gigabytes of short lines, so lines
// are formatted straight into a 1 MiB block that goes to the file in one
// write when it cannot take another full-size line: no copy per line and one
// system call per megabyte.
#include "print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qvr2asc {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
static_assert(kBlockSize >= 2 * kPrintBufferSize);

// The open .asc file, or null.
FILE* target = nullptr;

char block[kBlockSize];
std::size_t used = 0;
bool write_failed = false;

// Formatting buffer for standard output (no file open).
char lpbuffer[kPrintBufferSize];

// After a failed write the rest of the file's text is dropped: the file is
// lost anyway, and a full disk is not asked again for every block.
void write_block() {
  if (used == 0) return;
  FILE* f = target;
  if (!write_failed && (f == nullptr || std::fwrite(block, 1, used, f) != used))
    write_failed = true;
  used = 0;
}

}  // namespace

FILE* print_target() { return target; }

void set_print_target(FILE* file) { target = file; }

void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (target == nullptr) {
    std::vsnprintf(lpbuffer, sizeof lpbuffer, format, args);
    std::fputs(lpbuffer, stdout);
  } else {
    if (kBlockSize - used < kPrintBufferSize) write_block();
    int n = std::vsnprintf(block + used, kPrintBufferSize, format, args);
    if (n > 0)
      used += static_cast<std::size_t>(n) < kPrintBufferSize
                  ? static_cast<std::size_t>(n)
                  : kPrintBufferSize - 1;
  }
  va_end(args);
}

void print_raw(const char* text, std::size_t length) {
  if (target == nullptr) {
    std::fwrite(text, 1, length, stdout);
    return;
  }
  if (kBlockSize - used < length) write_block();
  if (length >= kBlockSize) {
    if (!write_failed && std::fwrite(text, 1, length, target) != length)
      write_failed = true;
    return;
  }
  std::memcpy(block + used, text, length);
  used += length;
}

char* print_reserve(std::size_t length) {
  if (length > kPrintBufferSize) length = kPrintBufferSize;
  if (target == nullptr) return lpbuffer;
  if (kBlockSize - used < length) write_block();
  return block + used;
}

void print_commit(const char* end) {
  if (target == nullptr) {
    if (end > lpbuffer)
      std::fwrite(lpbuffer, 1, static_cast<std::size_t>(end - lpbuffer),
                  stdout);
    return;
  }
  if (end > block + used) used = static_cast<std::size_t>(end - block);
}

int print_flush() {
  write_block();
  if (target != nullptr && std::fflush(target) != 0) write_failed = true;
  return write_failed ? -1 : 0;
}

bool print_failed() { return write_failed; }

void print_reset_errors() {
  used = 0;
  write_failed = false;
}

}  // namespace qvr2asc
