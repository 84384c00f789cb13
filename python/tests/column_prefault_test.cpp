// The thread that faults column pages in while the walk writes rows: it must
// never change what the walk wrote, and it must not touch pages far beyond
// the rows reported (samples without a row leave the end of a reservation
// unused).
#include "column_prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "column_allocator.h"

namespace {

using qvrpy::Column;
using qvrpy::ColumnPrefault;
using qvrpy::kHugePage;

constexpr std::size_t kReserved = 3'000'000;

struct Columns {
  Column<double> time;
  Column<float> x, y;
  Columns() {
    time.reserve(kReserved);
    x.reserve(kReserved);
    y.reserve(kReserved);
  }
  std::vector<ColumnPrefault::Range> ranges() {
    return {{time.data(), kReserved * sizeof(double), sizeof(double)},
            {x.data(), kReserved * sizeof(float), sizeof(float)},
            {y.data(), kReserved * sizeof(float), sizeof(float)}};
  }
  void write(std::size_t rows, ColumnPrefault& prefault) {
    for (std::size_t r = 0; r < rows; ++r) {
      time.push_back(0.5 * static_cast<double>(r));
      x.push_back(static_cast<float>(r % 1000));
      y.push_back(-static_cast<float>(r % 777));
      if (time.size() % ColumnPrefault::kReportEvery == 0)
        prefault.advance(time.size());
    }
  }
};

// Bytes of [start, start + bytes) that are resident.
std::size_t residentBytes(const void* start, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(start), bytes, in.data()) != 0) return 0;
  std::size_t n = 0;
  for (unsigned char c : in) n += (c & 1) != 0 ? page : 0;
  return n;
}

TEST(ColumnPrefault, RowsWrittenWhilePagesArePopulatedStay) {
  Columns c;
  {
    ColumnPrefault prefault(c.ranges());
    c.write(kReserved, prefault);
  }
  for (std::size_t r = 0; r < kReserved; ++r) {
    ASSERT_EQ(c.time[r], 0.5 * static_cast<double>(r)) << r;
    ASSERT_EQ(c.x[r], static_cast<float>(r % 1000)) << r;
    ASSERT_EQ(c.y[r], -static_cast<float>(r % 777)) << r;
  }
}

TEST(ColumnPrefault, PagesFarBeyondTheRowsAreLeftAlone) {
  Columns c;
  constexpr std::size_t kRows = 300'000;
  {
    ColumnPrefault prefault(c.ranges());
    c.write(kRows, prefault);
  }
  for (const auto& r : c.ranges()) {
    // The rows' pages, the huge page they end in and two huge pages ahead.
    const std::size_t used =
        (kRows * r.value_size + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t from = used + 2 * kHugePage;
    ASSERT_LT(from, r.bytes);
    EXPECT_EQ(residentBytes(static_cast<char*>(r.start) + from, r.bytes - from),
              0u);
  }
}

}  // namespace
