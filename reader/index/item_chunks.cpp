#include "item_chunks.h"

namespace qvr {

void ItemChunks::addChunk() {
  chunks.emplace_back();
  if (ahead.capacity() != 0)
    chunks.back().swap(ahead);
  else
    chunks.back().reserve(kChunk);
  if (chunks.size() < 2) return;  // a short index needs no thread
  ahead.reserve(kChunk);
  prefault.prepare(ahead.data(), kChunk * sizeof(QVRItem));
}

void ItemChunks::moveInto(ItemVector& out, std::size_t spare) {
  prefault.stop();
  ItemVector().swap(ahead);
  if (chunks.empty()) return;
  // Reserved room that is never written costs address space, not memory.
  out.reserve(out.size() + size() + spare);
  for (auto& chunk : chunks) {
    out.insert(out.end(), chunk.begin(), chunk.end());
    ItemVector().swap(chunk);
  }
  chunks.clear();
  count = 0;
}

}  // namespace qvr
