/*
 * Packs the kept stretches end to end in one byte array and finds them by binary search, which
 * works because add refuses a stretch starting before the last one ends.
 */
#include "kept_records.h"

#include <algorithm>

void KeptRecords::add(int64_t from, const unsigned char* data, size_t size) {
  if (size == 0 || size > kLongest || bytes.size() + size > kLimit) return;
  if (!stretches.empty() &&
      from < stretches.back().from + static_cast<int64_t>(stretches.back().size))
    return;
  stretches.push_back({from, bytes.size(), size});
  bytes.insert(bytes.end(), data, data + size);
}

std::span<const unsigned char> KeptRecords::find(int64_t position) const {
  const auto after = std::upper_bound(
      stretches.begin(), stretches.end(), position,
      [](int64_t p, const Stretch& s) { return p < s.from; });
  if (after == stretches.begin()) return {};
  const Stretch& s = *(after - 1);
  // With 20 bytes kept from 100, position 105 gives 15 bytes and position 120 none.
  const int64_t offset = position - s.from;
  if (offset >= static_cast<int64_t>(s.size)) return {};
  return {bytes.data() + s.at + offset, s.size - static_cast<size_t>(offset)};
}
