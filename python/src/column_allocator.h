// Memory for the columns of a read.  A large column is mapped on its own and
// laid out in huge pages: a recording of an hour fills over a hundred
// megabytes of columns, and with ordinary pages every four kilobytes of them
// cost a page fault on first use, which in a virtual machine takes longer
// than filling them.
//
// Pages are taken only as the column grows into them, but a huge page is
// taken whole: one that the column ends in early would hold up to two
// megabytes that no row uses.  So only the whole huge pages of the size
// asked for are marked for huge pages, and the rest (less than one huge page)
// keeps ordinary pages.  A sample column is reserved for the recording's
// sample items and fills its reservation but for samples without a row: in
// that rest it holds no memory beyond its rows.
#ifndef QVR_PYTHON_COLUMN_ALLOCATOR_H
#define QVR_PYTHON_COLUMN_ALLOCATOR_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace qvrpy {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

namespace column_memory {

inline std::size_t mapped_size(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// `bytes` (at least kHugePage) at a huge-page boundary, or bad_alloc.
inline void* map(std::size_t bytes) {
  const std::size_t size = mapped_size(bytes);
  // One huge page more than needed, so that an aligned start lies inside.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned =
      (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::size_t before = aligned - start;
  if (before != 0) munmap(raw, before);
  munmap(reinterpret_cast<void*>(aligned + size), kHugePage - before);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);  // a hint only
  return p;
}

inline void unmap(void* p, std::size_t bytes) { munmap(p, mapped_size(bytes)); }

}  // namespace column_memory

template <class T>
struct ColumnAllocator {
  using value_type = T;

  ColumnAllocator() = default;
  template <class U>
  ColumnAllocator(const ColumnAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T) / 2) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(column_memory::map(bytes));
  }

  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage)
      ::operator delete(p);
    else
      column_memory::unmap(p, bytes);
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
