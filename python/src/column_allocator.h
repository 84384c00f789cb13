// Memory for the columns of a read.  A large column is laid out in huge
// pages: a recording of an hour fills over a hundred megabytes of columns,
// and with ordinary pages every four kilobytes of them cost a page fault on
// first use, which in a virtual machine takes longer than filling them.
// Pages are still taken only as the column grows into them, so a column
// reserved for more rows than it gets holds no memory beyond its last
// (huge) page.
#ifndef QVR_PYTHON_COLUMN_ALLOCATOR_H
#define QVR_PYTHON_COLUMN_ALLOCATOR_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace qvrpy {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

template <class T>
struct ColumnAllocator {
  using value_type = T;

  ColumnAllocator() = default;
  template <class U>
  ColumnAllocator(const ColumnAllocator<U>&) {}

  T* allocate(std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, bytes);
    if (p == nullptr) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: ordinary pages if refused
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kHugePage)
      ::operator delete(p);
    else
      std::free(p);
  }

  template <class U>
  bool operator==(const ColumnAllocator<U>&) const {
    return true;
  }
};

template <class T>
using Column = std::vector<T, ColumnAllocator<T>>;

}  // namespace qvrpy

#endif
