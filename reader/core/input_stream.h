// Byte sources of the reader: big-endian words, longs and floats, lines.
//
// The position counts the bytes actually consumed so far; it is the file
// position stored in the item index, so it must never drift from the bytes
// that were read.  Every short read is logged with its fixed line and thrown
// as "End of file Exception".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class InputStream {
 public:
  virtual ~InputStream() = default;

  virtual int64_t getFileSize() = 0;
  // True once a read has run past the end of the data.
  virtual bool eof() = 0;
  // Reads up to `count` bytes; the position grows by the number read.
  virtual size_t getRawData(void* buffer, size_t count) = 0;
  virtual void seek(int64_t position) = 0;
  // Reads one line (at most size-1 bytes, stopping after a LF) and
  // terminates it with NUL.  Returns the length up to the first NUL, or -1
  // when nothing could be read.  The position grows by the bytes consumed,
  // NUL bytes included.
  virtual int getTerminatedString(char* buffer, int size) = 0;

  int16_t getWord();
  int32_t getInt();
  float getFloat();  // -32768.0 in the file reads as MISSING_VALUE
  uint8_t getByte();
  void getData(void* buffer, size_t count);
  void getString(char* buffer, int size);  // throws on end of file or empty line
  int64_t getFilePos() const { return pos; }

 protected:
  int64_t pos = 0;
};

// The only stream kind: a stdio file read through one large buffer of our
// own, so that field-by-field decoding costs a memcpy, not a library call.
class FileInputStream final : public InputStream {
 public:
  // Opens `path` for binary reading; logs and throws when it cannot.
  explicit FileInputStream(const char* path);
  // Takes ownership of an open file and reads it from its start.
  explicit FileInputStream(FILE* f);
  ~FileInputStream() override;
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

  int64_t getFileSize() override;
  bool eof() override { return atEnd; }
  size_t getRawData(void* buffer, size_t count) override;
  void seek(int64_t position) override;
  int getTerminatedString(char* buffer, int size) override;

  // The underlying file, positioned at the stream position (for inflation,
  // which reads the rest of the file on its own).
  FILE* getRawFile();

 private:
  static constexpr size_t kBufferSize = 1 << 18;

  bool refill();

  FILE* file = nullptr;
  std::unique_ptr<unsigned char[]> buf;
  int64_t bufStart = 0;  // file offset of buf[0]
  size_t bufLen = 0;     // valid bytes in buf
  size_t bufIdx = 0;     // next byte to hand out; pos == bufStart + bufIdx
  bool atEnd = false;
};
