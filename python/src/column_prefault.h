// Faults the pages of freshly reserved columns in on a thread of its own,
// just ahead of the rows the walk writes into them.
//
// A recording of an hour fills over a hundred megabytes of columns.  On a
// virtual machine the first touch of memory the host has not backed yet is
// slow (well under a gigabyte a second, measured), and the walk, which
// leaves the second core mostly idle, would otherwise pay it row by row.
// The pages are populated by the kernel (MADV_POPULATE_WRITE), which never
// changes what a page holds once it is there: the walk may write into a
// page before, while or after it is populated.  The thread runs at a lower
// priority than the walk (kNice).  Where the kernel lacks the call, or the
// machine has a single core, nothing is done.
//
// A column is reserved for every sample item, but samples outside a block
// have no row, so the thread keeps no more than two huge pages of each
// column ahead of the rows the walk has reported (advance): pages no row
// will use are not touched, and the memory of a read stays that of its
// rows.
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
    void* start;             // at a page boundary
    std::size_t bytes;       // reserved
    std::size_t value_size;  // bytes per row
  };

  // The thread's nice value: it gets a small share of a core that others
  // want, and all of one that no one wants.
  static constexpr int kNice = 10;
  // Rows between two reports of the walk's progress.
  static constexpr std::size_t kReportEvery = std::size_t{1} << 16;

  // Starts faulting `ranges` in.  The ranges must stay mapped until this
  // object is gone.
  explicit ColumnPrefault(std::vector<Range> ranges);
  // Stops (at the next page) and waits for the thread.
  ~ColumnPrefault();
  ColumnPrefault(const ColumnPrefault&) = delete;
  ColumnPrefault& operator=(const ColumnPrefault&) = delete;

  // The walk has written `rows` rows of every column.
  void advance(std::size_t rows);

 private:
  void run();
  // Populates each column to more than a huge page past `rows`; false when
  // the kernel refuses or the thread is to stop.
  bool populate_to(std::size_t rows, std::vector<std::size_t>& done);

  std::vector<Range> ranges_;
  std::atomic<std::size_t> rows_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace qvrpy

#endif
