// The item index while the scan builds it: entries appended in chunks of a
// fixed size, so that growing never copies what is there and never needs
// twice the memory.  When the scan is done, the chunks are moved into one
// vector, each released as soon as it is copied: at no moment is there a
// second copy of the index.  Once the index is longer than a chunk, the next
// chunk is mapped ahead and faulted in while the current one fills
// (block_prefault.h).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "block_prefault.h"
#include "item_vector.h"

namespace qvr {

class ItemChunks {
 public:
  void push_back(const QVRItem& item) {
    if (chunks.empty() || chunks.back().size() == kChunk) addChunk();
    chunks.back().push_back(item);
    ++count;
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(QVRItem(std::forward<Args>(args)...));
  }
  std::size_t size() const { return count; }
  bool empty() const { return chunks.empty(); }

  // Appends every entry to `out`, which gets room for `spare` entries more
  // (for the repairs that insert entries), and leaves this empty.
  void moveInto(ItemVector& out, std::size_t spare);

 private:
  // One huge page of the index allocator each.
  static constexpr std::size_t kChunk =
      indexmemory::kLargeBlock / sizeof(QVRItem);
  void addChunk();

  std::vector<ItemVector> chunks;
  ItemVector ahead;       // the next chunk, reserved, once there is one
  std::size_t count = 0;  // entries in the chunks
  // Declared last: its thread is stopped before the chunks are released.
  BlockPrefault prefault;
};

}  // namespace qvr
