// Copies of short stretches of a stream that will be read again out of
// order (records the scan marked), found by their position.  What it holds
// is bounded: past its limit it keeps nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class KeptRecords {
 public:
  static constexpr size_t kLimit = size_t{16} << 20;  // bytes kept at most
  static constexpr size_t kLongest = 4096;  // a longer stretch is not kept

  // Keeps the `size` bytes at `data`, which stand at `from` in the stream.
  // Stretches come in stream order; one that overlaps the last is left out.
  // Pointers from find() do not survive it.
  void add(int64_t from, const unsigned char* data, size_t size);
  // The kept bytes from `position` to the end of its stretch; empty when
  // no stretch holds it.
  std::span<const unsigned char> find(int64_t position) const;

 private:
  struct Stretch {
    int64_t from;
    size_t at;  // in bytes
    size_t size;
  };
  std::vector<Stretch> stretches;
  std::vector<unsigned char> bytes;
};
