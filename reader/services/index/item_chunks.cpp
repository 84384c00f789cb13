#include "item_chunks.h"

std::size_t ItemChunks::size() const {
  std::size_t n = 0;
  for (const auto& chunk : chunks) n += chunk.size();
  return n;
}

void ItemChunks::addChunk() {
  chunks.emplace_back();
  chunks.back().reserve(kChunk);
}

void ItemChunks::moveInto(ItemVector& out, std::size_t spare) {
  if (chunks.empty()) return;
  // Reserved room that is never written costs address space, not memory.
  out.reserve(out.size() + size() + spare);
  for (auto& chunk : chunks) {
    out.insert(out.end(), chunk.begin(), chunk.end());
    ItemVector().swap(chunk);
  }
  chunks.clear();
}
