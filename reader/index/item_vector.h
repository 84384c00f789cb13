// The vector that holds the item index, and the allocator behind it.
//
// The index is the one large thing the reader keeps: 12 bytes per item, tens
// of megabytes for an hour of recording.  Its memory is touched page by
// page as it fills, and on virtual machines each first touch of a page is
// costly.  Large blocks are therefore mapped on their own, aligned to the
// size of a huge page and marked for huge pages where the system offers them
// (Linux), so that filling them takes a few hundred faults instead of tens
// of thousands.  Small blocks, and every block elsewhere, come from the
// ordinary heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "qvr_item.h"

namespace qvr {

namespace indexmemory {

// The size of a huge page.  Blocks of at least half of it are mapped on
// their own, in whole huge pages.
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;
inline constexpr std::size_t kMappedFrom = kLargeBlock / 2;

// A block of `bytes` (at least kMappedFrom), or throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
// Releases a block that allocateLarge gave for the same size.
void releaseLarge(void* block, std::size_t bytes) noexcept;

}  // namespace indexmemory

template <class T>
struct IndexAllocator {
  using value_type = T;

  IndexAllocator() = default;
  template <class U>
  IndexAllocator(const IndexAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    if (n * sizeof(T) < indexmemory::kMappedFrom)
      return std::allocator<T>().allocate(n);
    return static_cast<T*>(indexmemory::allocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < indexmemory::kMappedFrom)
      std::allocator<T>().deallocate(p, n);
    else
      indexmemory::releaseLarge(p, n * sizeof(T));
  }

  friend bool operator==(const IndexAllocator&, const IndexAllocator&) {
    return true;
  }
};

// The stored entries of the item index.
using ItemVector = std::vector<QVRItem, IndexAllocator<QVRItem>>;

}  // namespace qvr
