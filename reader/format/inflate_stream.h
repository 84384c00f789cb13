// The inflated item stream of a "... ZIP" recording, read at any position
// without ever holding all of it, and without a temporary file.
//
// The reader scans the item stream once from its start and afterwards reads
// items again almost in file order.  The first pass over each stretch of the
// data leaves an access point every megabyte of inflated bytes (see
// inflate_cursor.h); a read elsewhere takes the pass up at the last access
// point before it and inflates forward.  The most recent inflated bytes stay
// in a window, so that reading on, or a little back, costs no inflation.
// Records the scan marks for reading again out of order (InputStream::
// markForRereading) are copied aside, so that a walk that decodes only those
// does not inflate the whole stream again.
//
// A long stream is inflated ahead of its reads on a second thread (see
// inflate_pass.h).
//
// Memory: the window, about 40 KB per megabyte of inflated data for the
// access points, the copied records up to their limit, and half a megabyte
// for the calls made ahead.  Positions count
// inflated bytes from 0.  The data ends where a pass from the start ends: at
// the end of the zlib stream, or before the damage or the cut of a damaged
// or truncated one.  The first pass that fails logs why and where in the
// compressed bytes, once; such a stream is not intact(), and the reader
// treats it as a cut recording.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "inflate_cursor.h"
#include "inflate_pass.h"
#include "input_stream.h"
#include "kept_records.h"

namespace qvr {

class InflateInputStream final : public InputStream {
 public:
  // Inflated bytes between two access points, and of the window, which
  // starts small (a short stream never needs more) and grows up to its size.
  static constexpr int64_t kAccessPointSpacing = 1 << 20;
  static constexpr size_t kWindowSize = 1 << 20;
  static constexpr size_t kFirstWindowSize = 1 << 16;
  // What the window keeps of its bytes when it moves on: reads go back this
  // far without inflating again.
  static constexpr size_t kWindowHistory = 1 << 18;

  // Compressed bytes from which inflation runs ahead on a thread.
  static constexpr int64_t kReadAheadFrom = 1 << 20;
  enum class ReadAhead { Never, Always, WhenLong };

  // Inflates the zlib stream that starts at the position of `source`.
  explicit InflateInputStream(std::unique_ptr<InputStream> source,
                              ReadAhead readAhead = ReadAhead::WhenLong);
  InflateInputStream(const InflateInputStream&) = delete;
  InflateInputStream& operator=(const InflateInputStream&) = delete;

  // The inflated size (inflating to the end once, when not known yet).
  int64_t getFileSize() override;
  bool eof() override { return atEnd; }
  size_t getRawData(void* buffer, size_t count) override;
  void seek(int64_t position) override;
  int getTerminatedString(char* buffer, int size) override;
  void markForRereading(int64_t from, int64_t to) override;
  bool shorterThanOpened() override;
  bool intact() override;

 private:
  // Points cur_ at `pos` in the window or in a kept record, inflating as
  // needed; false when the data ends before it.
  bool load();
  // Points cur_ at `pos` when the window holds it, else leaves nothing to
  // read, so that the next read loads.
  void pointAtPosition();
  bool inWindow(int64_t position) const {
    return position >= windowStart &&
           position < windowStart + static_cast<int64_t>(windowLength);
  }
  // Moves the pass to the access point nearest before `position` unless it
  // stands between that point and `position` already.
  bool goNear(int64_t position);
  // Inflates on until the window holds `position`; false at the end of the
  // data.
  bool inflateTo(int64_t position);
  // One call of the pass, appended to the window, with the access point
  // the pass took after it (on new ground).
  void inflateMore();
  // Makes room in the window for one call: grows it, or drops all but its
  // last kWindowHistory bytes.
  void makeRoom();
  // Logs why the pass ended before the end of the zlib stream, the first
  // time, unless the file has become shorter (which the failing read
  // reports).
  void reportFailure();

  std::unique_ptr<InputStream> source;
  InflatePass pass;
  std::vector<std::unique_ptr<InflateCursor::AccessPoint>> accessPoints;
  // The window: inflated bytes [windowStart, windowStart + windowLength),
  // the last ones the pass gave.
  std::unique_ptr<unsigned char[]> window;
  size_t windowSize = kFirstWindowSize;
  int64_t windowStart = 0;
  size_t windowLength = 0;
  KeptRecords kept;
  int64_t length = -1;  // the inflated size, once a pass has reached the end
  bool atEnd = false;
  bool failureReported = false;
  bool damaged = false;  // a pass failed on the bytes the file had at opening
};

}  // namespace qvr
