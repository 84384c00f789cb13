// A stable sort that stays inside its range whatever its predicate answers.
//
// The order of index items is not a strict weak ordering (equal keys are
// settled by tie-breaks that can form cycles), and the standard sorts are
// undefined with such a predicate: their unguarded inner loops may run past
// the range.  This is a plain bottom-up merge sort whose every step is
// bounded by explicit index tests, so a contradictory predicate can only
// give an odd order, never an access outside [first, last).  Being stable,
// it keeps items that the predicate leaves unordered in their input order,
// which makes the result reproducible.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qvr {

namespace qvrsort {

inline constexpr std::ptrdiff_t kInsertionRun = 32;

// Stable insertion sort; `j > first` guards every step to the left.
template <class T, class Less>
void insertionSort(T* first, T* last, Less& less) {
  if (last - first < 2) return;
  for (T* i = first + 1; i < last; ++i) {
    if (!less(*i, *(i - 1))) continue;
    T moving = std::move(*i);
    T* j = i;
    do {
      *j = std::move(*(j - 1));
      --j;
    } while (j > first && less(moving, *(j - 1)));
    *j = std::move(moving);
  }
}

// Merges the sorted runs [first, mid) and [mid, last) through `buffer`,
// which holds at least mid - first elements.  An element of the right run
// goes first only when the predicate says it is less, so equal elements
// keep their order.  The write position never passes the right run's read
// position, so the right run can be merged in place.
template <class T, class Less>
void mergeRuns(T* first, T* mid, T* last, T* buffer, Less& less) {
  if (first == mid || mid == last) return;
  if (!less(*mid, *(mid - 1))) return;  // the runs are already in order
  T* const bufferEnd = std::move(first, mid, buffer);
  T* left = buffer;
  T* right = mid;
  T* out = first;
  while (left < bufferEnd && right < last) {
    if (less(*right, *left))
      *out++ = std::move(*right++);
    else
      *out++ = std::move(*left++);
  }
  std::move(left, bufferEnd, out);
}

// Sorts [first, last); `buffer` holds at least last - first elements.
template <class T, class Less>
void stableSort(T* first, T* last, T* buffer, Less less) {
  const std::ptrdiff_t n = last - first;
  if (n < 2) return;
  for (std::ptrdiff_t i = 0; i < n; i += kInsertionRun)
    insertionSort(first + i, first + std::min(n, i + kInsertionRun), less);
  for (std::ptrdiff_t width = kInsertionRun; width < n; width *= 2) {
    for (std::ptrdiff_t lo = 0; lo + width < n; lo += 2 * width) {
      const std::ptrdiff_t hi = std::min(n, lo + 2 * width);
      mergeRuns(first + lo, first + lo + width, first + hi, buffer, less);
    }
  }
}

}  // namespace qvrsort

}  // namespace qvr
