/*
 * Turns short reads into exceptions for all streams, and implements the stream that reads a file
 * through its own buffer. The inline getters in the header fall back to the slow versions here
 * when too few bytes are buffered; those go through the virtual getRawData, which in
 * FileInputStream refills as it copies. When bytes are still missing, checkUnchanged first decides
 * between a shrunken recording and a plain end of file.
 */
#include "input_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "qvr.h"
#include "qvr_exception.h"

namespace qvr {

namespace {

// Exceptions here are allocated with new, so a handler has to catch a pointer.
[[noreturn]] void throwEndOfFile() {
  throw new QVRException("End of file Exception");
}

}  // namespace

// ---- Helpers shared by every stream ----

// The reads made after the index was built expect the bytes the scan saw;
// when the file has lost some since, every further record would fail on its
// own, so the first failure says why, once, and the rest stay quiet.
void InputStream::checkUnchanged() {
  if (!shorterThanOpened()) return;
  if (!changed)
    print_log(
        "The recording changed while it was read: the file is shorter than "
        "when it was opened \n");
  changed = true;
  throw new QVRException("%s", kChangedMessage);
}

// A word may straddle two buffer fills: with one byte left, getRawData takes it, refills and takes
// the second.
int16_t InputStream::getWordSlow() {
  unsigned char b[2];
  size_t r = getRawData(b, 2);
  if (r != 2) {
    // Has to come before the log line: it throws if the data shrank, so what follows reports only
    // a plain end.
    checkUnchanged();
    print_log("error reading qvr file 7a r = %d \n", static_cast<int>(r));
    throwEndOfFile();
  }
  // High byte first, then the sign: FF FE gives 0xFFFE, which is -2.
  return static_cast<int16_t>((b[0] << 8) | b[1]);
}

int32_t InputStream::getIntSlow() {
  unsigned char b[4];
  if (getRawData(b, 4) != 4) {
    checkUnchanged();
    print_log("error reading qvr file 9\n");
    throwEndOfFile();
  }
  return static_cast<int32_t>(bigEndian32(b));
}

float InputStream::floatFromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);  // reinterpret the pattern, no conversion
  return v == -32768.0f ? MISSING_VALUE : v;
}

float InputStream::getFloatSlow() {
  unsigned char b[4];
  if (getRawData(b, 4) != 4) {
    checkUnchanged();
    print_log("error reading qvr file 9\n");
    throwEndOfFile();
  }
  return floatFromBits(bigEndian32(b));
}

uint8_t InputStream::getByteSlow() {
  unsigned char b;
  if (getRawData(&b, 1) != 1) {
    checkUnchanged();
    print_log("error reading qvr file 11\n");
    throwEndOfFile();
  }
  return b;
}

void InputStream::getData(void* buffer, size_t count) {
  if (getRawData(buffer, count) != count) {
    checkUnchanged();
    print_log("error reading qvr file 12\n");
    throwEndOfFile();
  }
}

void InputStream::getString(char* buffer, int size) {
  // Zero counts as failure too: it means the line starts with a NUL. A bare LF has length 1 and
  // passes.
  if (getTerminatedString(buffer, size) <= 0) {
    checkUnchanged();
    print_log("error reading qvr file 6\n");
    throwEndOfFile();
  }
}

// ---- FileInputStream ----

FileInputStream::FileInputStream(const char* path)
    : file(std::fopen(path, "rb")), buf(new unsigned char[kBufferSize]) {
  if (file == nullptr) {
    print_log("The file %s could not be opened\n", path);
    throw new QVRException("File Could not be opened!");
  }
  cur_ = end_ = buf.get();
  struct stat st {};
  // If fstat fails, openedSize stays -1 and shorterThanOpened can never be true.
  if (fstat(fileno(file), &st) == 0) openedSize = st.st_size;
}

bool FileInputStream::shorterThanOpened() {
  struct stat st {};
  return fstat(fileno(file), &st) == 0 && st.st_size < openedSize;
}

FileInputStream::~FileInputStream() {
  if (file != nullptr) std::fclose(file);
}

int64_t FileInputStream::getFileSize() {
  // The FILE stands at the end of the buffered bytes, not at pos; it must return there or the next
  // refill would read from the wrong place.
  int64_t filePos = bufStart + static_cast<int64_t>(buffered());
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  int64_t size = ftello(file);
  fseeko(file, filePos, SEEK_SET);
  return size;
}

bool FileInputStream::refill() {
  const size_t n = std::fread(buf.get(), 1, kBufferSize, file);
  // Uses the old end_, so it must run before the pointers are reset.
  bufStart += static_cast<int64_t>(buffered());
  cur_ = buf.get();
  end_ = buf.get() + n;
  if (n == 0) atEnd = true;
  return n != 0;
}

size_t FileInputStream::getRawData(void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (cur_ == end_ && !refill()) break;
    size_t n = std::min(count - done, static_cast<size_t>(end_ - cur_));
    std::memcpy(out + done, cur_, n);
    cur_ += n;
    done += n;
  }
  pos += static_cast<int64_t>(done);
  return done;
}

void FileInputStream::seek(int64_t position) {
  if (position < 0) position = 0;
  atEnd = false;
  pos = position;
  // The end itself is included: with bufStart 1000 and 500 bytes buffered, seeking to 1500 leaves
  // cur_ == end_, and the next read refills without an fseeko.
  if (position >= bufStart &&
      position <= bufStart + static_cast<int64_t>(buffered())) {
    cur_ = buf.get() + (position - bufStart);
    return;
  }
  fseeko(file, position, SEEK_SET);
  bufStart = position;
  cur_ = end_ = buf.get();
}

int FileInputStream::getTerminatedString(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  int n = 0;
  while (n < size - 1) {
    if (cur_ == end_ && !refill()) break;
    char c = static_cast<char>(*cur_++);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  pos += n;
  // With size 1 there is room only for the NUL, so that call returns 0 rather than -1.
  if (n == 0 && size > 1) return -1;
  return static_cast<int>(std::strlen(buffer));
}

}  // namespace qvr
