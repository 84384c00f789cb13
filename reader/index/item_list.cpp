#include "item_list.h"

#include <algorithm>

namespace qvr {

void ItemList::mapPositions() const {
  runs.clear();
  lastRun = 0;
  std::size_t position = 0;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const QVRItem& item = entries[e];
    if (item.isRun())
      runs.push_back(
          {static_cast<uint32_t>(e), static_cast<uint32_t>(position)});
    position += item.runCount();
  }
  runs.shrink_to_fit();
  positions = position;
  mapped = true;
}

// Position `i` lies in the stretch of run r: its samples and the entries
// after it up to the next run, one position each.  Positions before the
// first run are entries of their own.
QVRItem ItemList::locate(std::size_t i) const {
  auto covers = [&](std::size_t r) {
    const std::size_t next =
        r + 1 < runs.size() ? runs[r + 1].position : positions;
    return runs[r].position <= i && i < next;
  };
  if (i < runs.front().position) return entries[i];
  std::size_t r = lastRun;
  if (!covers(r)) {
    // Reading goes on to the next stretch, or back to the one before.
    if (r + 1 < runs.size() && covers(r + 1)) {
      ++r;
    } else if (r > 0 && covers(r - 1)) {
      --r;
    } else {
      const auto after = std::upper_bound(
          runs.begin(), runs.end(), i,
          [](std::size_t p, const RunPlace& run) { return p < run.position; });
      r = static_cast<std::size_t>(after - runs.begin()) - 1;
    }
    lastRun = r;
  }
  const QVRItem& run = entries[runs[r].entry];
  const std::size_t offset = i - runs[r].position;
  if (offset < run.runCount())
    return run.runSample(static_cast<uint32_t>(offset));
  return entries[runs[r].entry + 1 + (offset - run.runCount())];
}

}  // namespace qvr
