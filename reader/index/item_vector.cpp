#include "item_vector.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>

namespace qvr {

#endif

namespace indexmemory {

namespace {

std::size_t roundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

#if defined(__linux__)

// Maps one huge page more than asked, keeps the aligned part and gives the
// rest back; pages are touched (and counted) only when they are written.
void* allocateLarge(std::size_t bytes) {
  const std::size_t length = roundUp(bytes, kLargeBlock);
  const std::size_t mapped = length + kLargeBlock;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = static_cast<std::uintptr_t>(roundUp(start, kLargeBlock));
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + length;
  const std::uintptr_t mappedEnd = start + mapped;
  if (mappedEnd > end) munmap(reinterpret_cast<void*>(end), mappedEnd - end);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, length, MADV_HUGEPAGE);  // a hint; fine to be refused
#endif
  return block;
}

void releaseLarge(void* block, std::size_t bytes) noexcept {
  munmap(block, roundUp(bytes, kLargeBlock));
}

#else

void* allocateLarge(std::size_t bytes) { return ::operator new(bytes); }

void releaseLarge(void* block, std::size_t) noexcept {
  ::operator delete(block);
}

#endif

}  // namespace indexmemory

}  // namespace qvr
