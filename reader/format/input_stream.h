// Byte sources of the reader: big-endian words, longs and floats, lines.
//
// The position counts the bytes actually consumed so far; it is the file
// position stored in the item index, so it must never drift from the bytes
// that were read.  Every short read is logged with its fixed line and thrown
// as "End of file Exception", except one that meets data shorter than when
// the stream was opened: the recording changed while it was read, which is
// logged once for the stream and thrown as kChangedMessage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace qvr {

class InputStream {
 public:
  // The message of the exception thrown by a read that found the data
  // shorter than when the stream was opened.
  static constexpr const char* kChangedMessage =
      "The recording changed while it was read";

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
  // A hint that the bytes [from, to), just read, will be read again out of
  // order: a stream that is dear to move about in may keep a copy.
  virtual void markForRereading(int64_t /*from*/, int64_t /*to*/) {}
  // Whether the data is now shorter than when the stream was opened; asked
  // only after a read ran short.
  virtual bool shorterThanOpened() { return false; }
  // False when the data is known to end before its proper end: a compressed
  // stream whose inflation failed (logged where it failed).  May read on to
  // the end of the data to know.
  virtual bool intact() { return true; }

  // The decoders read a few bytes at a time, millions of times per file:
  // these take them straight from the derived class's buffer when it holds
  // enough, and go through getRawData (and its failure lines) otherwise.
  int16_t getWord() {
    if (end_ - cur_ < 2) return getWordSlow();
    const auto v = static_cast<int16_t>((cur_[0] << 8) | cur_[1]);
    advance(2);
    return v;
  }
  int32_t getInt() {
    if (end_ - cur_ < 4) return getIntSlow();
    const int32_t v = static_cast<int32_t>(bigEndian32(cur_));
    advance(4);
    return v;
  }
  float getFloat() {  // -32768.0 in the file reads as MISSING_VALUE
    if (end_ - cur_ < 4) return getFloatSlow();
    const float v = floatFromBits(bigEndian32(cur_));
    advance(4);
    return v;
  }
  uint8_t getByte() {
    if (end_ == cur_) return getByteSlow();
    const uint8_t v = *cur_;
    advance(1);
    return v;
  }
  void getData(void* buffer, size_t count);
  void getString(char* buffer,
                 int size);  // throws on end of file or empty line
  int64_t getFilePos() const { return pos; }
  // A read found the data shorter than when the stream was opened: what
  // was indexed can no longer be read.
  bool changedWhileRead() const { return changed; }

 protected:
  // Buffered bytes not yet consumed, [cur_, end_), kept by a derived class
  // that reads through a buffer; both null for one that does not.  Whoever
  // moves cur_ moves pos by the same amount.
  const unsigned char* cur_ = nullptr;
  const unsigned char* end_ = nullptr;
  int64_t pos = 0;

 private:
  void advance(int n) {
    cur_ += n;
    pos += n;
  }
  static uint32_t bigEndian32(const unsigned char* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
           (uint32_t{b[2]} << 8) | b[3];
  }
  static float floatFromBits(uint32_t bits);
  // Throws (logging the first time) when a read ran short because the data
  // became shorter; returns when it is a plain end of the data.
  void checkUnchanged();
  int16_t getWordSlow();
  int32_t getIntSlow();
  float getFloatSlow();
  uint8_t getByteSlow();

  bool changed = false;
};

// A file read through one large buffer of our own, so that field-by-field
// decoding costs a memcpy, not a library call.
class FileInputStream final : public InputStream {
 public:
  // Opens `path` for binary reading; logs and throws when it cannot.
  explicit FileInputStream(const char* path);
  ~FileInputStream() override;
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

  int64_t getFileSize() override;
  bool eof() override { return atEnd; }
  size_t getRawData(void* buffer, size_t count) override;
  void seek(int64_t position) override;
  int getTerminatedString(char* buffer, int size) override;
  bool shorterThanOpened() override;

 private:
  static constexpr size_t kBufferSize = 1 << 18;

  bool refill();
  size_t buffered() const { return static_cast<size_t>(end_ - buf.get()); }

  FILE* file = nullptr;
  std::unique_ptr<unsigned char[]> buf;
  // File offset of buf[0].  The valid bytes are [buf, end_), the next one
  // to hand out is cur_, and pos == bufStart + (cur_ - buf).
  int64_t bufStart = 0;
  bool atEnd = false;
  int64_t openedSize = -1;  // the file's size when it was opened
};

}  // namespace qvr
