// A compressed recording made by the target itself from a plain one, so that
// the fuzzer mutates the bytes a reader inflates rather than the zlib stream
// (where almost every mutation is a data error at the first changed byte).
//
// The plain recording is cut after its first "ENDP:\n" line: the first line
// gets " ZIP" before its line end, the preamble stays as it is, and every byte
// after the preamble is deflated into one zlib stream.  How it is deflated and
// how the stream ends are chosen by the input too, so that stored, fast and
// thorough deflate blocks and the damaged endings of a stream are all met.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzzing {

enum class StreamEnd {
  Whole,         // as deflated
  WrongCheck,    // the check value's last byte changed
  NoCheckValue,  // the four bytes of the check value left out
  Cut,           // only the first three quarters of the stream
};

struct Deflation {
  int level = Z_DEFAULT_COMPRESSION;
  StreamEnd end = StreamEnd::Whole;
};

// The deflation that two bits each of `bits` choose: bits 0-1 the level
// (default, stored, fastest, best), bits 2-3 the end of the stream.
inline Deflation deflationFromBits(unsigned bits) {
  static constexpr int kLevels[] = {Z_DEFAULT_COMPRESSION, 0, 1, 9};
  return {kLevels[bits & 3], static_cast<StreamEnd>((bits >> 2) & 3)};
}

inline std::vector<std::uint8_t> deflateStream(std::string_view items,
                                               const Deflation& how) {
  uLongf size = compressBound(static_cast<uLong>(items.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(items.data()),
                static_cast<uLong>(items.size()), how.level) != Z_OK)
    std::abort();  // only a lack of memory fails: no finding of the target
  out.resize(size);
  switch (how.end) {
    case StreamEnd::Whole:
      break;
    case StreamEnd::WrongCheck:
      out.back() ^= 0x5A;
      break;
    case StreamEnd::NoCheckValue:
      out.resize(out.size() - 4);  // a zlib stream is at least 8 bytes long
      break;
    case StreamEnd::Cut:
      out.resize(out.size() * 3 / 4);
      break;
  }
  return out;
}

// The compressed twin of the plain recording `plain`.  Without a preamble end
// the whole input is taken as the header, followed by an empty stream.
inline std::vector<std::uint8_t> zipRecording(std::string_view plain,
                                              const Deflation& how) {
  constexpr std::string_view kPreambleEnd = "\nENDP:\n";
  const std::size_t found = plain.find(kPreambleEnd);
  const std::size_t itemsFrom = found == std::string_view::npos
                                    ? plain.size()
                                    : found + kPreambleEnd.size();
  std::string_view header = plain.substr(0, itemsFrom);

  std::vector<std::uint8_t> file;
  const std::size_t lineEnd = header.find('\n');
  if (lineEnd != std::string_view::npos) {
    const std::size_t mark =
        lineEnd > 0 && header[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
    file.insert(file.end(), header.begin(), header.begin() + mark);
    for (char c : std::string_view(" ZIP")) file.push_back(c);
    header.remove_prefix(mark);
  }
  file.insert(file.end(), header.begin(), header.end());
  const std::vector<std::uint8_t> stream =
      deflateStream(plain.substr(itemsFrom), how);
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

}  // namespace fuzzing
