#include "column_prefault.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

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
  // The row count changes so that a waiting thread wakes; it looks at
  // stop_ before it touches another page.
  stop_.store(true);
  rows_.fetch_add(1);
  rows_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ColumnPrefault::advance(std::size_t rows) {
  rows_.store(rows, std::memory_order_relaxed);
  rows_.notify_one();
}

void ColumnPrefault::run() {
  pthread_setname_np(pthread_self(), "qvr-prefault");
  // Below the walk and inflation, which it must not slow down: the walk
  // waits on the inflation thread, which shares the second core with this
  // one.  When this thread falls behind, the walk faults its pages in
  // itself, as it would without it.  Not at idle priority: with every core
  // busy with other work, an idle thread may wait seconds for the time to
  // finish a huge page, and the read waits for it at its end (measured:
  // reads of 1.4 s took 4 to 5 s beside two busy processes).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
  std::vector<std::size_t> done(ranges_.size(), 0);
  std::size_t rows = 0;
  for (;;) {
    if (!populate_to(rows, done)) return;
    bool all = true;
    for (std::size_t c = 0; c < ranges_.size(); ++c)
      all = all && done[c] >= ranges_[c].bytes;
    if (all || stop_.load()) return;
    rows_.wait(rows);
    rows = rows_.load();
  }
}

// A huge page of each column in turn: the walk writes every column at the
// same row, so their fronts advance together.
bool ColumnPrefault::populate_to(std::size_t rows,
                                 std::vector<std::size_t>& done) {
  for (bool more = true; more;) {
    more = false;
    for (std::size_t c = 0; c < ranges_.size(); ++c) {
      const Range& r = ranges_[c];
      // A whole huge page ahead of the rows, so that the walk does not
      // reach the end of what is populated between two reports.
      const std::size_t ahead = rows * r.value_size + kHugePage;
      if (done[c] >= r.bytes || done[c] > ahead) continue;
      if (stop_.load()) return false;
      const std::size_t n = std::min(kHugePage, r.bytes - done[c]);
      if (madvise(static_cast<char*>(r.start) + done[c], n,
                  MADV_POPULATE_WRITE) != 0)
        return false;
      done[c] += n;
      more = true;
    }
  }
  return true;
}

}  // namespace qvrpy
