// A pass of inflation that may run ahead of its reader, on a thread of its
// own, and that takes its own access points.
//
// Reading a long compressed recording is inflating it and decoding what it
// inflates, and the two cost about the same.  With a second core the pass
// runs up to kAhead calls ahead of the reader, so that inflating the next
// stretch overlaps decoding the last one.  The calls are InflateCursor's, in
// the same order from the same states, and an access point is taken after
// the same call either way: the bytes, where a damaged stream ends and the
// access points do not depend on whether the pass runs ahead; only the time
// does.  A short stream is inflated without a thread (starting one would
// cost more than it saves).
//
// The thread owns the cursor while it runs.  It starts at the first step
// after construction or resume, stops by itself at the end of the stream,
// and is stopped (the calls made ahead dropped) by resume and destruction.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "inflate_cursor.h"

namespace qvr {

class InflatePass {
 public:
  using AccessPoint = InflateCursor::AccessPoint;
  static constexpr size_t kChunk = InflateCursor::kChunk;
  // Calls made ahead at most: half a megabyte of inflated bytes.
  static constexpr int kAhead = 32;
  // A side that waits is woken once this many calls are ready (the reader)
  // or free (the thread), not after each: every wake is a switch between
  // threads, which costs about as much as a call.
  static constexpr int kWakeAfter = 8;

  // The zlib stream starts at `start` in `source` (see InflateCursor).  An
  // access point is due after every `spacing` bytes past the last one taken;
  // the first is due at pointsFrom's position.
  InflatePass(InputStream& source, int64_t start, int64_t spacing,
              bool readAhead);
  ~InflatePass();
  InflatePass(const InflatePass&) = delete;
  InflatePass& operator=(const InflatePass&) = delete;

  // The next call's bytes (at most kChunk) into `dest`; `point` receives the
  // access point taken after the call when one was due, else stays empty.
  size_t step(unsigned char* dest, std::unique_ptr<AccessPoint>& point);
  bool ended() const { return ended_; }
  // As InflateCursor's, once the pass has ended (the thread has stopped).
  InflateCursor::Failure failure() const {
    return ended_ ? cursor.failure() : InflateCursor::Failure::None;
  }
  int64_t failurePosition() const { return cursor.failurePosition(); }
  int64_t startPosition() const { return cursor.startPosition(); }
  // Inflated bytes handed out so far: the position of the next one.
  int64_t produced() const { return produced_; }

  // The state here, taken now; only before the first step after
  // construction or resume (null as InflateCursor::accessPoint).
  std::unique_ptr<AccessPoint> accessPoint() { return cursor.accessPoint(); }
  // Takes the pass up at `point`, dropping the calls made ahead.
  bool resume(const AccessPoint& point);
  // As InflateCursor::stopChecking; before the first step after resume.
  void stopChecking() { cursor.stopChecking(); }
  // The next access point is due once `position` bytes are passed; before
  // the first step after construction or resume.
  void pointsFrom(int64_t position) { nextPoint = position; }

 private:
  // One call of the cursor, and the access point after it when due.
  size_t makeStep(unsigned char* dest, std::unique_ptr<AccessPoint>& point);
  // The thread's loop: calls into the ring until it is full, the stream
  // ends or it is stopped.
  void run();
  // False when no thread can be started.
  bool start();
  void stop();

  struct Slot {
    unsigned char bytes[kChunk];
    size_t size = 0;
    bool last = false;  // the stream ended with this call (or it failed)
    std::unique_ptr<AccessPoint> point;
    std::exception_ptr error;
  };

  InflateCursor cursor;
  const int64_t spacing;
  const bool readAhead;
  int64_t nextPoint = 0;
  // The reader's side.
  int64_t produced_ = 0;
  bool ended_ = false;
  // The ring between the thread and the reader: slots [taken, made) are
  // ready; the thread fills the slot at `made`, the reader empties the one
  // at `taken`.  The counters and the flags are guarded by `lock`.
  std::unique_ptr<Slot[]> ring;
  std::mutex lock;
  std::condition_variable slotReady, slotFree;
  std::size_t made = 0, taken = 0;
  bool stopping = false;     // the reader asks the thread to stop
  bool finished = false;     // the thread made its last call
  bool readerWaits = false;  // the reader waits for slotReady
  bool threadWaits = false;  // the thread waits for slotFree
  std::thread thread;
};

}  // namespace qvr
