// A recording read from bytes in memory instead of a file: the same reads,
// positions and end-of-data behaviour as a FileInputStream over a file that
// holds those bytes.  Every read is served straight from the caller's
// bytes, which must stay unchanged while the stream lives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input_stream.h"

namespace qvr {

class MemoryInputStream final : public InputStream {
 public:
  MemoryInputStream(const unsigned char* data, size_t size);

  int64_t getFileSize() override { return static_cast<int64_t>(byteCount); }
  bool eof() override { return atEnd; }
  size_t getRawData(void* buffer, size_t count) override;
  void seek(int64_t position) override;
  int getTerminatedString(char* buffer, int size) override;

 private:
  const unsigned char* const bytes;
  const size_t byteCount;
  bool atEnd = false;
};

}  // namespace qvr
