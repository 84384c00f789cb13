#include "column_prefault.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

#include "column_allocator.h"

// Older C libraries lack the name; the kernel call is the same.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace qvrpy {

ColumnPrefault::ColumnPrefault(std::vector<Range> ranges)
    : ranges_(std::move(ranges)) {
  // With one core the thread would only take turns with the walk.
  if (ranges_.empty() || std::thread::hardware_concurrency() < 2) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the walk faults its pages in itself.
  }
}

ColumnPrefault::~ColumnPrefault() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

// One huge page of each column in turn: the walk writes every column at the
// same row, so their fronts advance together.
void ColumnPrefault::run() {
  pthread_setname_np(pthread_self(), "qvr-prefault");
  for (std::size_t offset = 0;; offset += kHugePage) {
    bool more = false;
    for (const Range& r : ranges_) {
      if (offset >= r.bytes) continue;
      if (stop_.load(std::memory_order_relaxed)) return;
      more = true;
      // Whole pages only: the call refuses a range that does not start on
      // a page boundary.
      auto* at = static_cast<char*>(r.start) + offset;
      const std::size_t n = std::min(kHugePage, r.bytes - offset);
      if (madvise(at, n, MADV_POPULATE_WRITE) != 0) return;
    }
    if (!more) return;
  }
}

}  // namespace qvrpy
