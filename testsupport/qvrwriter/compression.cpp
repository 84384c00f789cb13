// The compressed form of the item stream: one zlib stream (RFC 1950
// framing, default 15-bit window) holding every byte after "ENDP:\n".
#include <zlib.h>

#include <stdexcept>

#include "qvr_writer.h"

namespace qvrw {

// Packs a byte span into one zlib stream and unpacks such a stream again. inflate_bytes() keeps
// whatever it decoded before the data ended or went bad, and reports through complete whether the
// end of the stream was reached.
Bytes deflate_bytes(std::span<const std::uint8_t> data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("qvrwriter: zlib compression failed");
  out.resize(size);
  return out;
}

Bytes inflate_bytes(std::span<const std::uint8_t> data, bool* complete) {
  Bytes out;
  z_stream zs{};
  if (complete) *complete = false;
  if (inflateInit(&zs) != Z_OK) return out;
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  std::uint8_t chunk[16384];
  int rc = Z_OK;
  // Input can run out while output is still pending, so a full chunk also calls for another pass.
  // Stream end or an error leaves the loop.
  do {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
  } while (rc == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
  if (complete) *complete = rc == Z_STREAM_END;
  inflateEnd(&zs);
  return out;
}

}  // namespace qvrw
