#include "inflate_stream.h"

#include <zlib.h>

namespace {

constexpr unsigned kChunk = 16384;

// Inflates what is in the input buffer; writes every produced byte.
// Returns Z_OK / Z_STREAM_END to go on, another code to stop.
int inflateChunk(z_stream& strm, FILE* dest) {
  unsigned char out[kChunk];
  int ret;
  do {
    strm.avail_out = kChunk;
    strm.next_out = out;
    ret = inflate(&strm, Z_NO_FLUSH);
    if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
    if (ret == Z_STREAM_ERROR || ret == Z_MEM_ERROR || ret == Z_DATA_ERROR)
      return ret;
    unsigned have = kChunk - strm.avail_out;
    if (std::fwrite(out, 1, have, dest) != have || std::ferror(dest))
      return Z_ERRNO;
  } while (strm.avail_out == 0 && ret != Z_STREAM_END);
  return ret == Z_BUF_ERROR ? Z_OK : ret;
}

}  // namespace

int do_uncompress(FILE* source, FILE* dest) {
  z_stream strm{};
  int ret = inflateInit(&strm);
  if (ret != Z_OK) return ret;
  unsigned char in[kChunk];
  do {
    strm.avail_in = static_cast<uInt>(std::fread(in, 1, kChunk, source));
    if (std::ferror(source)) {
      inflateEnd(&strm);
      return Z_ERRNO;
    }
    if (strm.avail_in == 0) {  // the data ended before the stream did
      inflateEnd(&strm);
      return Z_DATA_ERROR;
    }
    strm.next_in = in;
    ret = inflateChunk(strm, dest);
    if (ret != Z_OK && ret != Z_STREAM_END) {
      inflateEnd(&strm);
      return ret;
    }
  } while (ret != Z_STREAM_END);
  inflateEnd(&strm);
  std::fflush(dest);
  return Z_OK;
}
