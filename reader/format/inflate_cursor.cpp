#include "inflate_cursor.h"

#include <libdeflate.h>

#include <new>

namespace qvr {

InflateCursor::AccessPoint::~AccessPoint() { inflateEnd(&state); }

InflateCursor::InflateCursor(InputStream& source, int64_t start)
    : source(source), start(start) {
  live = inflateInit(&zs) == Z_OK;
  // zlib still reads the trailer, but leaves its comparison to step().
  if (live) inflateValidate(&zs, 0);
  if (!live) fail(Failure::NoMemory, 0);
}

InflateCursor::~InflateCursor() {
  if (live) inflateEnd(&zs);
}

void InflateCursor::fail(Failure why, int64_t at) {
  ended_ = true;
  failure_ = why;
  failedAt = at;
}

bool InflateCursor::readInput() {
  source.seek(start + inputRead);
  const size_t n = source.getRawData(input, kChunk);
  if (n == 0) return false;  // the data ended (or failed) before the stream
  zs.next_in = input;
  zs.avail_in = static_cast<uInt>(n);
  inputRead += static_cast<int64_t>(n);
  needInput = false;
  return true;
}

size_t InflateCursor::step(unsigned char* dest) {
  if (ended_) return 0;
  if (needInput && !readInput()) {
    fail(Failure::EndsEarly, inputRead);
    return 0;
  }
  zs.next_out = dest;
  zs.avail_out = kChunk;
  const int ret = inflate(&zs, Z_NO_FLUSH);
  if (ret == Z_NEED_DICT || ret == Z_STREAM_ERROR || ret == Z_MEM_ERROR ||
      ret == Z_DATA_ERROR) {
    // The failing call's output is not part of the data.
    fail(ret == Z_MEM_ERROR ? Failure::NoMemory : Failure::DataError,
         inputRead - zs.avail_in);
    return 0;
  }
  const size_t n = kChunk - zs.avail_out;
  if (checking) check = libdeflate_adler32(check, dest, n);
  if (ret == Z_STREAM_END) {
    ended_ = true;
    if (checking && !trailerMatches()) {  // as Z_DATA_ERROR above
      fail(Failure::CheckValue, inputRead - zs.avail_in - 4);
      return 0;
    }
  }
  produced_ += static_cast<int64_t>(n);
  // A call that stops short of a full output has used up its input (or
  // could make no progress, Z_BUF_ERROR): the next one reads more.
  needInput = zs.avail_out != 0;
  return n;
}

// The trailer is the four bytes (big-endian) that inflate took last.  They
// may have come in with the block of input before this one, so they are
// read again from the source when this block does not hold them all.
bool InflateCursor::trailerMatches() {
  const int64_t end = start + inputRead - zs.avail_in;
  const unsigned char* bytes = zs.next_in - 4;
  unsigned char reread[4];
  if (zs.next_in - input < 4) {
    source.seek(end - 4);
    if (source.getRawData(reread, 4) != 4) return false;
    bytes = reread;
  }
  const uint32_t stored = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                          uint32_t{bytes[2]} << 8 | bytes[3];
  return stored == check;
}

std::unique_ptr<InflateCursor::AccessPoint> InflateCursor::accessPoint() {
  if (ended_) return nullptr;
  std::unique_ptr<AccessPoint> p(new (std::nothrow) AccessPoint);
  if (p == nullptr || inflateCopy(&p->state, &zs) != Z_OK) return nullptr;
  p->produced = produced_;
  p->inputRead = inputRead;
  p->inputLeft = zs.avail_in;
  p->needInput = needInput;
  p->check = check;
  p->checking = checking;
  return p;
}

bool InflateCursor::resume(const AccessPoint& point) {
  if (live) inflateEnd(&zs);
  zs = z_stream{};
  // inflateCopy does not change its source; zlib's prototype lacks the const.
  live = inflateCopy(&zs, const_cast<z_stream*>(&point.state)) == Z_OK;
  ended_ = !live;
  failure_ = live ? Failure::None : Failure::NoMemory;
  failedAt = point.inputRead;
  produced_ = point.produced;
  inputRead = point.inputRead;
  needInput = point.needInput;
  check = point.check;
  checking = point.checking;
  if (!live) return false;
  // The input block's bytes that inflate had not taken yet, read again.
  zs.next_in = input;
  zs.avail_in = point.inputLeft;
  if (point.inputLeft > 0) {
    source.seek(start + inputRead - point.inputLeft);
    if (source.getRawData(input, point.inputLeft) != point.inputLeft) {
      fail(Failure::EndsEarly, inputRead);  // the file changed under us
      return false;
    }
  }
  return true;
}

}  // namespace qvr
