#include "inflate_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "qvr.h"

namespace qvr {

namespace {

const char* failureText(InflateCursor::Failure failure) {
  switch (failure) {
    case InflateCursor::Failure::None:
      break;
    case InflateCursor::Failure::DataError:
      return "the data is invalid";
    case InflateCursor::Failure::EndsEarly:
      return "the compressed data ends before the stream does";
    case InflateCursor::Failure::CheckValue:
      return "the check value does not match the data";
    case InflateCursor::Failure::NoMemory:
      return "out of memory";
  }
  return "";
}

bool runsAhead(InputStream& source, InflateInputStream::ReadAhead mode) {
  using ReadAhead = InflateInputStream::ReadAhead;
  if (mode != ReadAhead::WhenLong) return mode == ReadAhead::Always;
  const int64_t compressed = source.getFileSize() - source.getFilePos();
  return compressed >= InflateInputStream::kReadAheadFrom &&
         std::thread::hardware_concurrency() > 1;
}

}  // namespace

InflateInputStream::InflateInputStream(std::unique_ptr<InputStream> src,
                                       ReadAhead readAhead)
    : source(std::move(src)),
      pass(*source, source->getFilePos(), kAccessPointSpacing,
           runsAhead(*source, readAhead)),
      window(
          std::make_unique_for_overwrite<unsigned char[]>(kFirstWindowSize)) {
  if (pass.ended()) {  // zlib could not be set up: no data
    length = 0;
    reportFailure();
    return;
  }
  // Without the point at the start no read could go back; later points
  // that find no memory only make the reads after them dearer.
  auto first = pass.accessPoint();
  if (first == nullptr) throw std::bad_alloc();
  accessPoints.push_back(std::move(first));
  pass.pointsFrom(kAccessPointSpacing);
}

int64_t InflateInputStream::getFileSize() {
  if (length < 0 && goNear(std::numeric_limits<int64_t>::max()))
    while (!pass.ended()) inflateMore();
  pointAtPosition();  // the window may have moved on
  return length;
}

size_t InflateInputStream::getRawData(void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (cur_ == end_ && !load()) break;
    const size_t n = std::min(count - done, static_cast<size_t>(end_ - cur_));
    std::memcpy(out + done, cur_, n);
    cur_ += n;
    pos += static_cast<int64_t>(n);
    done += n;
  }
  return done;
}

void InflateInputStream::seek(int64_t position) {
  atEnd = false;
  pos = std::max<int64_t>(position, 0);
  pointAtPosition();
}

int InflateInputStream::getTerminatedString(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  int n = 0;
  while (n < size - 1) {
    if (cur_ == end_ && !load()) break;
    const char c = static_cast<char>(*cur_++);
    ++pos;
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (n == 0 && size > 1) return -1;
  return static_cast<int>(std::strlen(buffer));
}

// The marked bytes were just read, so the window holds them.
void InflateInputStream::markForRereading(int64_t from, int64_t to) {
  if (to <= from || !inWindow(from) || !inWindow(to - 1)) return;
  kept.add(from, window.get() + (from - windowStart),
           static_cast<size_t>(to - from));
}

void InflateInputStream::pointAtPosition() {
  if (inWindow(pos)) {
    cur_ = window.get() + (pos - windowStart);
    end_ = window.get() + windowLength;
  } else {
    cur_ = end_ = nullptr;  // the next read loads
  }
}

bool InflateInputStream::load() {
  if (!inWindow(pos)) {
    const auto copy = kept.find(pos);
    if (!copy.empty()) {
      cur_ = copy.data();
      end_ = copy.data() + copy.size();
      return true;
    }
  }
  const bool known = inWindow(pos) || ((length < 0 || pos < length) &&
                                       goNear(pos) && inflateTo(pos));
  if (!known) atEnd = true;
  pointAtPosition();
  return known;
}

bool InflateInputStream::goNear(int64_t position) {
  const auto after = std::upper_bound(
      accessPoints.begin(), accessPoints.end(), position,
      [](int64_t p, const auto& point) { return p < point->position(); });
  if (after == accessPoints.begin()) return false;  // none could be kept
  const InflateCursor::AccessPoint& point = **(after - 1);
  const int64_t here = pass.produced();
  // Going on from here inflates no more than starting at the point would.
  // (A pass that ended on its own did so at the end of the data, which
  // the caller has ruled out; one that ended otherwise starts again.)
  if (!pass.ended() && here >= point.position() && here <= position)
    return true;
  if (!pass.resume(point)) return false;
  if (length >= 0) pass.stopChecking();  // `length` holds it to checked bytes
  // Points are taken on new ground only: past the last one.
  pass.pointsFrom(accessPoints.back()->position() + kAccessPointSpacing);
  windowStart = point.position();
  windowLength = 0;
  return true;
}

bool InflateInputStream::inflateTo(int64_t position) {
  while (position >= pass.produced()) {
    if (pass.ended()) return false;
    inflateMore();
  }
  return true;
}

void InflateInputStream::makeRoom() {
  if (windowSize < kWindowSize) {
    auto larger =
        std::make_unique_for_overwrite<unsigned char[]>(2 * windowSize);
    std::memcpy(larger.get(), window.get(), windowLength);
    window = std::move(larger);
    windowSize *= 2;
    return;
  }
  const size_t drop = windowLength - kWindowHistory;
  std::memmove(window.get(), window.get() + drop, kWindowHistory);
  windowStart += static_cast<int64_t>(drop);
  windowLength = kWindowHistory;
}

void InflateInputStream::inflateMore() {
  if (windowSize - windowLength < InflateCursor::kChunk) makeRoom();
  std::unique_ptr<InflateCursor::AccessPoint> point;
  windowLength += pass.step(window.get() + windowLength, point);
  if (length >= 0 && windowStart + static_cast<int64_t>(windowLength) > length)
    windowLength = static_cast<size_t>(length - windowStart);
  if (pass.ended()) {
    if (length < 0) length = pass.produced();
    if (pass.failure() != InflateCursor::Failure::None) reportFailure();
    return;
  }
  if (point != nullptr) accessPoints.push_back(std::move(point));
}

void InflateInputStream::reportFailure() {
  if (failureReported || source->shorterThanOpened()) return;
  failureReported = true;
  damaged = true;
  const int64_t at = pass.failurePosition();
  print_log(
      "Error inflating the item stream at byte %lld of its compressed data "
      "(file offset %lld): %s \n",
      static_cast<long long>(at),
      static_cast<long long>(pass.startPosition() + at),
      failureText(pass.failure()));
}

// Only a pass that has ended can have run short, and its thread has
// stopped: the source is ours to ask.
bool InflateInputStream::shorterThanOpened() {
  return pass.ended() && source->shorterThanOpened();
}

bool InflateInputStream::intact() {
  if (length < 0) getFileSize();
  return !damaged;
}

}  // namespace qvr
