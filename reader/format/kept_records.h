// Copies of short stretches of a stream that will be read again out of
// order (records the scan marked), found by their position.  What it holds
// is bounded: past its limit it keeps nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qvr {

class KeptRecords {
 public:
  static constexpr size_t kLimit = size_t{16} << 20;  // bytes kept at most
  static constexpr size_t kLongest = 4096;  // a longer stretch is not kept

  // Keeps the `size` bytes at `data`, which stand at `from` in the stream.
  // Stretches come in stream order; one that overlaps the last is left out.
  void add(int64_t from, const unsigned char* data, size_t size);
  // The kept bytes from `position` to the end of its stretch; empty when
  // no stretch holds it.  They stay in place while the object lives.
  std::span<const unsigned char> find(int64_t position) const;

 private:
  // The bytes lie in blocks that are never moved or grown, so that keeping
  // more costs no copy and the memory held is what is kept.
  static constexpr size_t kBlockSize = size_t{1} << 16;
  struct Stretch {
    int64_t from;
    uint32_t block;
    uint16_t at;    // in the block
    uint16_t size;  // at most kLongest
  };
  std::vector<Stretch> stretches;
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  size_t blockUsed = kBlockSize;  // in the last block
  size_t total = 0;
};

}  // namespace qvr
