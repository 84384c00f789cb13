#pragma once
// The redactable events of a recording: the preamble with its "recorded by"
// lines, and the messages, long messages included.  The events are found in a
// writable map of the copy, hand their strings out as text, take redacted
// text back and write it over the very same bytes: nothing in the file ever
// changes length or position.
//
// Messages are found by walking the item stream record by record
// (record_walk.h); in a compressed recording the walk runs over the inflated
// stream, and the staged texts go back into it before it is deflated again
// (compressed_stream.h).  Long messages are series of message records whose
// bodies begin "!V LONGMS_ST_<id> " and then "!V LONGMS_CONT_<id> ".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace redactor {

class Codec;
class RecordWalk;
class StreamWindow;

// The staged text needs more bytes in the codec than the string it replaces;
// nothing was staged.
class QvrEventGetsLongerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The event was already written back; it is read-only now.
class QvrEventWasFlushedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

using Bytes = std::string;  // raw bytes of the file, any values
using Map = std::span<std::uint8_t>;

struct MessageHeader {
  std::uint32_t time = 0;
  std::uint16_t length = 0;
};

struct LongMsgMeta {
  bool islong = false;
  std::optional<std::string> type;  // "ST" or "CONT"
  std::optional<std::string> id;
  std::size_t bytes = 0;  // the prefix "!V LONGMS_<type>_<id> " in bytes
};

// Where the staged text of a message goes: over the same bytes of the item
// stream, at the position that the walk gave.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void write(std::size_t position, std::string_view bytes) = 0;
};

// The writer of a plain recording: the mapped copy itself, whose positions
// are the stream's.
class MapWriter : public TextWriter {
 public:
  explicit MapWriter(Map map) : map_(map) {}
  void write(std::size_t position, std::string_view bytes) override;

 private:
  Map map_;
};

// (index, text) of a string offered for redaction.
using IndexedString = std::pair<std::size_t, std::string>;

class QvrEvent {
 public:
  virtual ~QvrEvent() = default;
  QvrEvent(const QvrEvent&) = delete;
  QvrEvent& operator=(const QvrEvent&) = delete;

  // Number of strings that can be staged (indices 0 .. numstrings() - 1).
  virtual std::size_t numstrings() const { return 1; }
  // The whole text of the event.
  virtual std::string text() const = 0;
  // The strings offered for redaction; by default the single pair
  // (0, text()).
  virtual std::vector<IndexedString> strings() const;
  // Encodes the text with the codec and stages it at the index.  Throws
  // QvrEventGetsLongerError when it needs more bytes than the unredacted
  // string, QvrEventWasFlushedError after flush(), std::out_of_range for a
  // bad index, RunFailure when the codec cannot encode the text.
  virtual void stage(std::size_t index, std::string_view text) = 0;
  // The time stamp in ms; none for the preamble.
  virtual std::optional<std::uint32_t> time() const = 0;
  // Writes the staged strings into the map; once per event.  Writes nothing
  // when they equal the unredacted ones.
  virtual void flush() = 0;
  // The event's entry in the log, each line ending in a line feed.
  virtual std::string log() const = 0;

  const std::string& category() const { return category_; }
  const std::string& codec() const;
  std::size_t numbytes() const { return numbytes_; }
  bool flushed() const { return flushed_; }

 protected:
  QvrEvent(const Codec& codec, std::string category, std::size_t numbytes);

  // Marks the event written; throws when it already was.
  void beginFlush();
  // Stage guards shared by every kind.
  void checkStage(std::size_t index) const;
  // Encodes with the event's codec; a codec failure ends the run.
  Bytes encode(std::string_view text, std::string_view original) const;
  std::string decode(std::string_view bytes, const std::string& what) const;

  const Codec& codec_;
  std::size_t numbytes_;

 private:
  std::string category_;
  bool flushed_ = false;
};

class QvrPreamble : public QvrEvent {
 public:
  // The preamble is map[0, length); "ENDP:\n" follows it.  The bytes must end
  // with a line feed.
  QvrPreamble(Map map, const Codec& codec, std::size_t length);

  std::size_t numstrings() const override { return texts_.size(); }
  std::string text() const override;
  std::vector<IndexedString> strings() const override;
  void stage(std::size_t index, std::string_view text) override;
  std::optional<std::uint32_t> time() const override { return std::nullopt; }
  void flush() override;
  std::string log() const override;

 private:
  Map map_;
  // The lines, without line feeds, as views into the map: the preamble is
  // not copied, only its decoded text is kept (for the log).  The views are
  // read only before flush() writes.
  std::vector<std::string_view> lines_;
  std::vector<std::string> texts_;
  struct StagedLine {
    Bytes bytes;       // as long as the line, filled with spaces
    std::string text;  // the same, decoded
  };
  std::vector<std::optional<StagedLine>> staged_;
};

class QvrMessage : public QvrEvent {
 public:
  static constexpr std::uint8_t header_type_byte = 0x18;
  static constexpr std::size_t header_num_bytes = 10;

  // A message record found at `position`, `numbytes` long; its text bytes
  // `text` lie at `textPos`, where `writer` writes the staged text.
  QvrMessage(TextWriter& writer, const Codec& codec, std::size_t position,
             std::size_t numbytes, MessageHeader header, LongMsgMeta meta,
             std::size_t textPos, std::string_view text);

  std::string text() const override { return text_; }
  void stage(std::size_t index, std::string_view text) override;
  std::optional<std::uint32_t> time() const override { return header_.time; }
  void flush() override;
  std::string log() const override;

  bool islong() const { return meta_.islong; }
  const std::optional<std::string>& type() const { return meta_.type; }
  const std::optional<std::string>& id() const { return meta_.id; }
  std::size_t position() const { return position_; }
  const Bytes& textBytes() const { return textBytes_; }

 protected:
  // For a long message: the text bytes of all parts, decoded as one.
  QvrMessage(TextWriter& writer, const Codec& codec, MessageHeader header,
             LongMsgMeta meta, Bytes textBytes, std::size_t numbytes);

  // Writes `share` (at most as long as the text) over the text, padded with
  // 0x00 bytes, unless that leaves the text bytes as they are.
  void writeText(std::string_view share);

  friend class QvrLongMessage;

  TextWriter& writer_;
  MessageHeader header_;
  LongMsgMeta meta_;
  std::size_t position_ = 0;
  std::size_t textPos_ = 0;
  Bytes textBytes_;
  std::string text_;
  Bytes staged_;
  std::string stagedText_;
};

class QvrLongMessage : public QvrMessage {
 public:
  // Takes the parts of one long message in file order.  Throws RunFailure
  // when the first is no start or a later one no continuation.
  QvrLongMessage(TextWriter& writer, const Codec& codec,
                 std::vector<std::unique_ptr<QvrMessage>> parts);

  void flush() override;

 private:
  std::vector<std::unique_ptr<QvrMessage>> parts_;
};

// True when the first line of the file, without its line end, ends in " ZIP":
// the item stream is then compressed.
bool isCompressed(std::span<const std::uint8_t> map);

// The position of the first "ENDP:\n" in the file, which ends the preamble;
// none when the file has none.
std::optional<std::size_t> preambleEnd(std::span<const std::uint8_t> map);

// The events of a recording, produced one at a time: the preamble (when
// "ENDP:\n" is found), the ordinary messages in file order, then the long
// messages in the order in which their identifiers first occur.  The caller
// flushes each event before asking for the next; writes then lie behind the
// walk and never change what it finds.
class QvrEvents {
 public:
  // A plain recording: the preamble and the messages lie in the mapped copy
  // and are redacted there, in place.
  QvrEvents(Map map, const Codec& codec);
  // A compressed recording: the preamble lies in the mapped copy, the
  // messages in `stream`, the inflated item stream, whose staged texts go to
  // `writer`.
  QvrEvents(Map map, const Codec& codec, StreamWindow& stream,
            TextWriter& writer);
  ~QvrEvents();

  // The next event, or null after the last.  Throws RunFailure on a
  // recording that cannot be walked safely.
  std::unique_ptr<QvrEvent> next();

  // The damaged stretches that the walk met so far, in which messages were
  // found by their byte shape.
  std::size_t damagedStretches() const;

 private:
  std::unique_ptr<QvrEvent> nextMessage();
  void startWalk(bool startKnown);

  enum class Phase { Preamble, Messages, LongMessages, Done };

  struct Group {
    std::vector<std::unique_ptr<QvrMessage>> parts;
  };

  Map map_;
  const Codec& codec_;
  Phase phase_ = Phase::Preamble;
  // A plain recording's stream and writer: the map, from the end of the
  // preamble on.
  std::unique_ptr<StreamWindow> ownStream_;
  std::unique_ptr<TextWriter> ownWriter_;
  StreamWindow* stream_ = nullptr;
  TextWriter* writer_ = nullptr;
  std::unique_ptr<RecordWalk> walk_;
  std::vector<Group> groups_;  // in order of first occurrence
  std::unordered_map<std::string, std::size_t> groupIndex_;
  std::size_t nextGroup_ = 0;
};

}  // namespace redactor
