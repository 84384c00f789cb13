// Faults the pages of freshly reserved columns in on a thread of its own,
// ahead of the rows the walk writes into them.
//
// A recording of an hour fills over a hundred megabytes of columns.  On a
// virtual machine the first touch of memory the host has not backed yet is
// slow (well under a gigabyte a second, measured), and the walk, which
// leaves the second core mostly idle, would otherwise pay it row by row.
// The pages are populated by the kernel (MADV_POPULATE_WRITE), which never
// changes what a page holds once it is there: the walk may write into a
// page before, while or after it is populated.  Where the kernel lacks the
// call, or the machine has a single core, nothing is done.
#ifndef QVR_PYTHON_COLUMN_PREFAULT_H
#define QVR_PYTHON_COLUMN_PREFAULT_H

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace qvrpy {

class ColumnPrefault {
 public:
  struct Range {
    void* start;
    std::size_t bytes;
  };

  // Starts faulting `ranges` in, all of them a slice at a time from their
  // fronts, as the walk fills them.  The ranges must stay mapped until this
  // object is gone.
  explicit ColumnPrefault(std::vector<Range> ranges);
  // Stops (at the next slice) and waits for the thread.
  ~ColumnPrefault();
  ColumnPrefault(const ColumnPrefault&) = delete;
  ColumnPrefault& operator=(const ColumnPrefault&) = delete;

 private:
  void run();

  std::vector<Range> ranges_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace qvrpy

#endif
