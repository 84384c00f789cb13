/*
 * Packs copied stretches into fixed-size blocks and indexes them by stream position. Adding in
 * stream order keeps the index sorted. Lookup can therefore bisect it and return a view into a
 * block.
 */
#include "kept_records.h"

#include <algorithm>
#include <cstring>

namespace qvr {

void KeptRecords::add(int64_t from, const unsigned char* data, size_t size) {
  if (size == 0 || size > kLongest || total + size > kLimit) return;
  if (!stretches.empty() &&
      from < stretches.back().from + stretches.back().size)
    return;
  // Also true for the first stretch, as blockUsed starts at kBlockSize.
  if (kBlockSize - blockUsed < size) {
    blocks.push_back(
        std::make_unique_for_overwrite<unsigned char[]>(kBlockSize));
    blockUsed = 0;
  }
  std::memcpy(blocks.back().get() + blockUsed, data, size);
  // With size at least 1, blockUsed is at most 65535 here and fits 16 bits.
  stretches.push_back({from, static_cast<uint32_t>(blocks.size() - 1),
                       static_cast<uint16_t>(blockUsed),
                       static_cast<uint16_t>(size)});
  blockUsed += size;
  total += size;
}

std::span<const unsigned char> KeptRecords::find(int64_t position) const {
  const auto after =
      std::upper_bound(stretches.begin(), stretches.end(), position,
                       [](int64_t p, const Stretch& s) { return p < s.from; });
  if (after == stretches.begin()) return {};
  const Stretch& s = *(after - 1);
  const int64_t offset = position - s.from;
  // With 20 bytes kept from 100, position 119 yields one byte and 120 none.
  if (offset >= s.size) return {};
  return {blocks[s.block].get() + s.at + offset,
          static_cast<size_t>(s.size - offset)};
}

}  // namespace qvr
