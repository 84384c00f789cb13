// A stream of any length that costs no memory for its length: pieces of
// given bytes and pieces that repeat one unit many times, generated as they
// are read.  Reads, positions and the end of the data behave as those of a
// MemoryInputStream over the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input_stream.h"

namespace qvr {

namespace coretest {

class GeneratedStream final : public InputStream {
 public:
  using Bytes = std::vector<std::uint8_t>;

  void append(const Bytes& bytes) { add(bytes, bytes.size(), 1); }
  // `unit` `count` times over.
  void appendRepeated(const Bytes& unit, std::uint64_t count) {
    // Several units side by side, so that reads run on across units.
    Bytes tile;
    const std::size_t units = std::max<std::size_t>(1, kTile / unit.size());
    for (std::size_t i = 0; i < units; ++i)
      tile.insert(tile.end(), unit.begin(), unit.end());
    add(tile, unit.size(), count);
  }
  std::int64_t size() const { return total; }

  std::int64_t getFileSize() override { return total; }
  bool eof() override { return atEnd; }
  std::size_t getRawData(void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      if (cur_ == end_ && !load()) break;
      const std::size_t n =
          std::min(count - done, static_cast<std::size_t>(end_ - cur_));
      std::memcpy(out + done, cur_, n);
      cur_ += n;
      pos += static_cast<std::int64_t>(n);
      done += n;
    }
    if (done < count) atEnd = true;
    return done;
  }
  void seek(std::int64_t position) override {
    atEnd = false;
    pos = std::max<std::int64_t>(position, 0);
    cur_ = end_ = nullptr;  // the next read loads
  }
  int getTerminatedString(char* buffer, int size) override {
    if (buffer == nullptr || size <= 0) return -1;
    int n = 0;
    while (n < size - 1) {
      if (cur_ == end_ && !load()) {
        atEnd = true;
        break;
      }
      const char c = static_cast<char>(*cur_++);
      ++pos;
      buffer[n++] = c;
      if (c == '\n') break;
    }
    buffer[n] = '\0';
    if (n == 0 && size > 1) return -1;
    return static_cast<int>(std::strlen(buffer));
  }

 private:
  static constexpr std::size_t kTile = 1 << 15;

  struct Piece {
    std::int64_t start, length;
    Bytes tile;
    std::size_t unit;
  };

  void add(const Bytes& tile, std::size_t unit, std::uint64_t count) {
    const auto length = static_cast<std::int64_t>(unit * count);
    if (length == 0) return;
    pieces.push_back({total, length, tile, unit});
    total += length;
  }
  // Points [cur_, end_) at the bytes from `pos` on within its piece.
  bool load() {
    if (pos >= total) return false;
    const auto after = std::upper_bound(
        pieces.begin(), pieces.end(), pos,
        [](std::int64_t p, const Piece& piece) { return p < piece.start; });
    const Piece& piece = *(after - 1);
    const std::int64_t offset = pos - piece.start;
    const std::size_t within = static_cast<std::size_t>(
        offset % static_cast<std::int64_t>(piece.unit));
    const auto left = static_cast<std::uint64_t>(piece.length - offset);
    cur_ = piece.tile.data() + within;
    end_ = cur_ + std::min<std::uint64_t>(piece.tile.size() - within, left);
    return true;
  }

  std::vector<Piece> pieces;
  std::int64_t total = 0;
  bool atEnd = false;
};

}  // namespace coretest

}  // namespace qvr
