// Deliberate damage to a built file, and whole-file input and output.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "qvr_writer.h"

namespace qvrw {

// Makes altered copies of a file image, cut short, with bytes inserted or with bytes replaced, and
// moves whole images to and from disk. The image passed in stays unchanged.
Bytes truncate(const Bytes& file, std::size_t size) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(size, file.size())));
}

Bytes inject(const Bytes& file, std::size_t offset,
             std::span<const std::uint8_t> insert) {
  Bytes out = file;
  // An offset past the end appends.
  offset = std::min(offset, out.size());
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(offset), insert.begin(),
             insert.end());
  return out;
}

Bytes overwrite(const Bytes& file, std::size_t offset,
                std::span<const std::uint8_t> replacement) {
  Bytes out = file;
  // Grows the copy first and fills any gap with zeros: two bytes at offset 12 of a 10-byte file
  // give 14 bytes, with bytes 10 and 11 zero.
  if (out.size() < offset + replacement.size())
    out.resize(offset + replacement.size(), 0);
  std::copy(replacement.begin(), replacement.end(),
            out.begin() + static_cast<std::ptrdiff_t>(offset));
  return out;
}

bool write_bytes(const std::string& path, std::span<const std::uint8_t> data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()),
            static_cast<std::streamsize>(data.size()));
  // Flushing brings out write errors that buffering would hide until the stream closes.
  return static_cast<bool>(out.flush());
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened and an empty one both give an empty result.
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in),
               std::istreambuf_iterator<char>());
}

}  // namespace qvrw
