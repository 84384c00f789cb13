#include "memory_input_stream.h"

#include <algorithm>
#include <cstring>

namespace qvr {

// The bytes not yet read are always [cur_, end_), end_ the end of the data;
// after a seek past the end cur_ stands at the end and pos beyond it.
MemoryInputStream::MemoryInputStream(const unsigned char* data, size_t size)
    : bytes(data), byteCount(size) {
  cur_ = data;
  end_ = data + size;
}

size_t MemoryInputStream::getRawData(void* buffer, size_t count) {
  const size_t n = std::min(count, static_cast<size_t>(end_ - cur_));
  if (n > 0) std::memcpy(buffer, cur_, n);
  cur_ += n;
  pos += static_cast<int64_t>(n);
  if (n < count) atEnd = true;  // the read ran past the end
  return n;
}

void MemoryInputStream::seek(int64_t position) {
  atEnd = false;
  pos = std::max<int64_t>(position, 0);
  cur_ = bytes + std::min(static_cast<uint64_t>(pos), uint64_t{byteCount});
}

int MemoryInputStream::getTerminatedString(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  int n = 0;
  while (n < size - 1) {
    if (cur_ == end_) {
      atEnd = true;
      break;
    }
    const char c = static_cast<char>(*cur_++);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  pos += n;
  if (n == 0 && size > 1) return -1;
  return static_cast<int>(std::strlen(buffer));
}

}  // namespace qvr
