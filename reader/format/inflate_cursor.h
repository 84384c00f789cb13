// One pass of inflation over the zlib stream of a "... ZIP" recording, and
// the access points from which a pass can be taken up again.
//
// A pass always takes the same steps: the compressed bytes are read 16 KB at
// a time from the start of the stream, and each block of input is inflated
// in calls of at most 16 KB of output.  A call that fails (damaged data, a
// dictionary request) gives nothing, and a read that finds no more input
// ends the pass where it is.  A pass that ends so, before the end of the
// zlib stream, keeps why and where (failure()).  Where a damaged or cut stream
// stops is therefore decided by the steps alone, and every pass over the same
// bytes, whether from the start or from an access point, ends at the same byte.
//
// An access point is the whole inflate state between two calls: zlib's
// state with its 32 KB window (copied with inflateCopy, so that a pass may be
// taken up between any two calls, not only at a deflate block boundary), the
// check value so far, where the pass stands in the compressed input, and how
// many bytes it has given.
//
// The stream's check value (the Adler-32 of the inflated bytes, which the
// trailer holds) is computed here rather than by zlib: zlib's own routine
// took a tenth of the inflating thread's time, libdeflate's vectorised one
// takes a tenth of that.  A trailer that does not match fails the call that
// reaches it, exactly as zlib's check would.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "input_stream.h"

namespace qvr {

class InflateCursor {
 public:
  // The size of a read of compressed input and the most one call gives.
  static constexpr size_t kChunk = 16384;

  // Why a pass ended before the end of the zlib stream.
  enum class Failure {
    None,        // it runs, or reached the end of the stream intact
    DataError,   // zlib found the data invalid (or asked for a dictionary)
    EndsEarly,   // the compressed bytes ended before the stream did
    CheckValue,  // the trailer's check value does not match the bytes
    NoMemory,    // zlib's state could not be made or copied
  };

  class AccessPoint {
   public:
    ~AccessPoint();
    AccessPoint(const AccessPoint&) = delete;
    AccessPoint& operator=(const AccessPoint&) = delete;
    // How many inflated bytes lie before the point.
    int64_t position() const { return produced; }

   private:
    friend class InflateCursor;
    AccessPoint() = default;
    // zlib's copy knows its own address: it is never moved.
    z_stream state{};
    int64_t produced = 0;
    int64_t inputRead = 0;  // compressed bytes read, from the stream start
    uInt inputLeft = 0;     // of those, not yet taken by inflate
    bool needInput = true;
    uint32_t check = 1;
    bool checking = true;
  };

  // The compressed bytes start at `start` in `source`, which the cursor
  // reads with seek and getRawData (and which outlives it).  A stream that
  // zlib cannot set up ends at once, before its first byte.
  InflateCursor(InputStream& source, int64_t start);
  ~InflateCursor();
  InflateCursor(const InflateCursor&) = delete;
  InflateCursor& operator=(const InflateCursor&) = delete;

  // Makes the next call, writing at most kChunk bytes to `dest`; returns how
  // many it wrote.  Once the pass has ended it writes nothing.
  size_t step(unsigned char* dest);
  bool ended() const { return ended_; }
  // Inflated bytes given so far: the position of the next one.
  int64_t produced() const { return produced_; }
  // Why the pass ended, and how many compressed bytes lay before the point
  // where that was found (the offset of the trailer for its check value).
  Failure failure() const { return failure_; }
  int64_t failurePosition() const { return failedAt; }
  // Where the compressed bytes start in the source.
  int64_t startPosition() const { return start; }

  // The state here, or null when there is no memory for it (or the pass
  // has ended).
  std::unique_ptr<AccessPoint> accessPoint();
  // Takes the pass up at `point`; false (and the pass ended) when there is
  // no memory for it.
  bool resume(const AccessPoint& point);
  // Stops computing the stream's check value, which costs a little: for a
  // pass over data that an earlier pass has checked to its end.  Such a pass
  // no longer notices damage in the trailer, so its bytes are only good up
  // to where the checked pass ended.
  void stopChecking() { checking = false; }

 private:
  bool readInput();
  bool trailerMatches();
  // Ends the pass for `why`, found after `at` compressed bytes.
  void fail(Failure why, int64_t at);

  InputStream& source;
  const int64_t start;
  z_stream zs{};
  bool live = false;  // zs holds an inflate state
  bool ended_ = false;
  Failure failure_ = Failure::None;
  int64_t failedAt = 0;
  bool needInput = true;  // the last call left room: read the next block
  bool checking = true;
  uint32_t check = 1;  // Adler-32 of the bytes given so far
  int64_t produced_ = 0;
  int64_t inputRead = 0;
  unsigned char input[kChunk];
};

}  // namespace qvr
