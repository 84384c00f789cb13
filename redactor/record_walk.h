#pragma once
// The walk over the item stream of a recording, record by record as the data
// file format lays them out: each record's length follows from its tag word
// and its contents, exactly as the reader's own decoder consumes them.  The
// walk offers the message records, every one of them, and never looks for a
// message inside a sample or another event.
//
// Bytes that are no record begin a damaged stretch: an event of a type the
// format does not have, an unknown field code, a counted string longer than
// a reader takes, a record that runs past the end of the stream, an end tag
// with data after it.  Inside a damaged stretch messages are recognised by
// the byte shape that every recording writer produces for them:
//
//   0x18, any byte, '!', 4-byte time, '^', 2-byte length L >= 1,
//   L body bytes (first byte not 0), 0x00
//
// (all numbers big-endian), and the walk takes up again where records
// resume: where a run of records decodes whose samples all share one content
// word, as the samples of a recording block do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace qvr {
class ItemDecoder;
}

namespace redactor {

// The item stream as the walk sees it: a view of its bytes that slides
// forward.  Positions are those of the stream: file offsets in a plain
// recording, offsets into the inflated stream in a compressed one.
class StreamWindow {
 public:
  virtual ~StreamWindow() = default;

  std::size_t start() const { return start_; }
  std::size_t end() const { return start_ + bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // Brings more of the stream into view, dropping the bytes before `keep`
  // (start() <= keep <= end()).  False when nothing more came into view:
  // the stream is at its end, or the view is full of bytes still kept.
  virtual bool extend(std::size_t keep) = 0;
  // True when no byte of the stream lies beyond end().
  virtual bool exhausted() const = 0;

 protected:
  std::size_t start_ = 0;
  std::span<const std::uint8_t> bytes_;
};

// A stream that is in view as a whole from the start (a plain recording's
// mapped copy): `bytes` lie at position `start`.
class WholeStream : public StreamWindow {
 public:
  WholeStream(std::span<const std::uint8_t> bytes, std::size_t start) {
    bytes_ = bytes;
    start_ = start;
  }
  bool extend(std::size_t) override { return false; }
  bool exhausted() const override { return true; }
};

// A message record that the walk found.  Its body lies in the window at
// `body` until the next call of RecordWalk::next().
struct MessageSpan {
  std::size_t position = 0;  // of the record's tag word
  std::size_t size = 0;      // bytes of the whole record
  std::uint32_t time = 0;    // ms
  std::size_t body = 0;      // position of the counted string's bytes
  std::uint16_t length = 0;  // their number, at least 1
};

class RecordWalk {
 public:
  // `startKnown` false: where the records begin is not known (a file whose
  // preamble has no end), and the walk begins in a damaged stretch.
  RecordWalk(StreamWindow& window, bool startKnown);
  ~RecordWalk();
  RecordWalk(const RecordWalk&) = delete;
  RecordWalk& operator=(const RecordWalk&) = delete;

  // The next message record, or none at the end of the stream.  Throws
  // RunFailure for a message shape in a damaged stretch whose record lacks
  // its closing 0x00.
  std::optional<MessageSpan> next();

  // The damaged stretches met so far.
  std::size_t damagedStretches() const { return stretches_; }

 private:
  enum class Kind { Record, Message, EndTag, EndOfData, NoRecord };
  struct Step {
    Step() = default;
    explicit Step(Kind k) : kind(k) {}
    Kind kind = Kind::NoRecord;
    std::size_t size = 0;
    std::uint16_t tag = 0;
    MessageSpan message;
  };

  std::optional<MessageSpan> walkRecords();
  std::optional<MessageSpan> scanDamage();
  void beginDamage(std::size_t at);

  // The record at `pos`, extending the window as it needs.
  Step recordAt(std::size_t pos);
  Step decodeAt(std::size_t pos);
  bool resumesAt(std::size_t pos);
  std::optional<MessageSpan> shapeAt(std::size_t pos);
  // The first byte that is not 0x00 at or after `pos`, or none before the
  // end; `dropBehind` lets the window drop what it has scanned.  Without
  // it, a run of zeros longer than the window gives `pos`: not known to
  // reach the end.
  std::optional<std::size_t> nonZeroFrom(std::size_t pos, bool dropBehind);
  // Brings [pos, pos + count) into view when the stream holds it.
  bool ensure(std::size_t pos, std::size_t count);
  std::uint8_t byteAt(std::size_t pos) const {
    return window_.bytes()[pos - window_.start()];
  }
  void bindDecoder();

  StreamWindow& window_;
  std::unique_ptr<qvr::ItemDecoder> decoder_;
  const std::uint8_t* boundData_ = nullptr;
  std::size_t boundSize_ = 0;
  bool damaged_ = false;
  bool done_ = false;
  std::size_t pos_;   // the next record, or the scan in a damaged stretch
  std::size_t keep_;  // the first byte that the walk may still need
  std::size_t stretches_ = 0;
};

}  // namespace redactor
