// The item index as the file object keeps it: QVRItems in time order, in
// which a run of placeholder samples is stored as one entry.
//
// Positions are those of the index with every placeholder an item of its
// own, as clients count them (element counts, trial and bookmark positions,
// findIndex): operator[] and size() work in these positions, and expand a
// run into its samples.  The scan and the index repairs work on the stored
// entries (stored()); the positions are worked out again on the next read
// after the stored entries may have changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "item_vector.h"

namespace qvr {

class ItemList {
 public:
  using Entries = ItemVector;

  // ---- positions as clients count them ----
  std::size_t size() const {
    refresh();
    return positions;
  }
  bool empty() const { return entries.empty(); }
  // The item at position `i` < size(); a run's sample is a placeholder of
  // its own.
  QVRItem operator[](std::size_t i) const {
    refresh();
    if (runs.empty()) return entries[i];
    return locate(i);
  }

  QVRItem back() const { return (*this)[size() - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QVRItem;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = QVRItem;
    const_iterator(const ItemList* list, std::size_t i) : list(list), i(i) {}
    QVRItem operator*() const { return (*list)[i]; }
    const_iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i == o.i; }
    bool operator!=(const const_iterator& o) const { return i != o.i; }

   private:
    const ItemList* list;
    std::size_t i;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // ---- the stored entries ----
  // For the scan and the repairs: positions are worked out again when they
  // are next read.
  Entries& stored() {
    mapped = false;
    return entries;
  }
  const Entries& stored() const { return entries; }

 private:
  // A run of the stored entries and the position of its first sample (the
  // scan keeps both below 2^31).  One per gap: a recording full of gaps
  // costs 8 bytes more per gap.
  struct RunPlace {
    uint32_t entry;
    uint32_t position;
  };

  void refresh() const {
    if (!mapped) mapPositions();
  }
  void mapPositions() const;
  QVRItem locate(std::size_t i) const;

  Entries entries;
  // Derived from `entries`, rebuilt after they may have changed.
  mutable bool mapped = true;
  mutable std::size_t positions = 0;
  mutable std::vector<RunPlace> runs;
  // The stretch last looked up: reading mostly goes forward (delivery, the
  // sample queue) or back (the block in force) one position at a time.
  mutable std::size_t lastRun = 0;
};

}  // namespace qvr
