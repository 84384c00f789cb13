#include "events.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

#include "codec.h"
#include "record_walk.h"
#include "run_failure.h"

namespace redactor {

namespace {

constexpr std::string_view kEndOfPreamble = "ENDP:\n";
constexpr std::string_view kRecordedBy = "recorded by";
constexpr std::string_view kLongPrefix = "!V LONGMS_";

std::string_view bytesAt(Map map, std::size_t pos, std::size_t len) {
  return {reinterpret_cast<const char*>(map.data()) + pos, len};
}

// Unicode lower case (root locale, so the result never depends on where the
// tool runs).
std::string lowered(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text)
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

bool isIdChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// The long-message prefix "!V LONGMS_ST_<id> " or "!V LONGMS_CONT_<id> " at
// the start of a body.  It only counts when at least one byte follows it.
LongMsgMeta longMeta(std::string_view body) {
  LongMsgMeta meta;
  if (!body.starts_with(kLongPrefix)) return meta;
  std::size_t at = kLongPrefix.size();
  std::string type;
  if (body.substr(at).starts_with("ST_")) {
    type = "ST";
  } else if (body.substr(at).starts_with("CONT_")) {
    type = "CONT";
  } else {
    return meta;
  }
  at += type.size() + 1;
  std::size_t idStart = at;
  while (at < body.size() && isIdChar(body[at])) ++at;
  if (at == idStart || at >= body.size() || body[at] != ' ') return meta;
  ++at;
  if (at >= body.size()) return meta;
  meta.islong = true;
  meta.type = type;
  meta.id = std::string(body.substr(idStart, at - 1 - idStart));
  meta.bytes = at;
  return meta;
}

// End of the text in a body whose text starts at `start`: the shortest
// non-empty text after which only 0x00 bytes follow, and optionally one line
// feed as the very last byte.
std::size_t textEnd(std::string_view body, std::size_t start) {
  std::size_t end = body.size();
  if (body[end - 1] == '\n' && end - 1 > start) --end;
  while (end - 1 > start && body[end - 1] == '\0') --end;
  return end;
}

}  // namespace

// ---- QvrEvent ----

QvrEvent::QvrEvent(const Codec& codec, std::string category,
                   std::size_t numbytes)
    : codec_(codec), numbytes_(numbytes), category_(std::move(category)) {}

const std::string& QvrEvent::codec() const { return codec_.name(); }

std::vector<IndexedString> QvrEvent::strings() const { return {{0, text()}}; }

void QvrEvent::beginFlush() {
  if (flushed_) throw QvrEventWasFlushedError("event was already flushed");
  flushed_ = true;
}

void QvrEvent::checkStage(std::size_t index) const {
  if (flushed_) throw QvrEventWasFlushedError("event was already flushed");
  if (index >= numstrings())
    throw std::out_of_range("no redactable string at index " +
                            std::to_string(index));
}

Bytes QvrEvent::encode(std::string_view text, std::string_view original) const {
  try {
    return codec_.encode(text, original);
  } catch (const CodecError&) {
    throw RunFailure("Redacted text cannot be encoded with codec " +
                     codec_.name() + ": " + std::string(text));
  }
}

std::string QvrEvent::decode(std::string_view bytes,
                             const std::string& what) const {
  try {
    return codec_.decode(bytes);
  } catch (const CodecError&) {
    throw RunFailure(what + " cannot be decoded with codec " + codec_.name());
  }
}

// ---- QvrPreamble ----

QvrPreamble::QvrPreamble(Map map, const Codec& codec, std::size_t length)
    : QvrEvent(codec, "PREAMBLE", length + kEndOfPreamble.size()), map_(map) {
  if (length == 0 || map[length - 1] != '\n')
    throw RunFailure("QVR preamble does not end with newline");
  std::string_view all = bytesAt(map, 0, length);
  std::size_t from = 0;
  while (from < all.size()) {
    std::size_t lf = all.find('\n', from);
    lines_.push_back(all.substr(from, lf - from));
    from = lf + 1;
  }
  texts_.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i)
    texts_.push_back(
        decode(lines_[i], "QVR preamble line " + std::to_string(i + 1)));
  staged_.resize(lines_.size());
}

std::string QvrPreamble::text() const {
  std::string out;
  for (const std::string& t : texts_) out += t + '\n';
  return out;
}

std::vector<IndexedString> QvrPreamble::strings() const {
  // Only the line that names who recorded the file carries a person's name;
  // every other line is read by analysis tools and stays as it is.
  std::vector<IndexedString> out;
  for (std::size_t i = 0; i < texts_.size(); ++i)
    if (lowered(texts_[i]).starts_with(kRecordedBy))
      out.emplace_back(i, texts_[i]);
  return out;
}

void QvrPreamble::stage(std::size_t index, std::string_view text) {
  checkStage(index);
  Bytes encoded = encode(text, lines_[index]);
  if (encoded.size() > lines_[index].size())
    throw QvrEventGetsLongerError("redacted preamble line is longer");
  // Spaces keep the line, and so "ENDP:\n" and everything after it, in place.
  std::size_t fill = lines_[index].size() - encoded.size();
  staged_[index] = StagedLine{encoded + std::string(fill, ' '),
                              std::string(text) + std::string(fill, ' ')};
}

void QvrPreamble::flush() {
  beginFlush();
  // Lines keep their length, so each staged line goes back where it was and
  // the line feeds and "ENDP:\n" stay untouched.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (!staged_[i] || staged_[i]->bytes == lines_[i]) continue;
    auto at = static_cast<std::size_t>(
        reinterpret_cast<const std::uint8_t*>(lines_[i].data()) - map_.data());
    std::memcpy(map_.data() + at, staged_[i]->bytes.data(),
                staged_[i]->bytes.size());
  }
}

std::string QvrPreamble::log() const {
  std::string out = text() + '\n';
  for (std::size_t i = 0; i < texts_.size(); ++i)
    out += (staged_[i] ? staged_[i]->text : texts_[i]) + '\n';
  return out;
}

// ---- QvrMessage ----

QvrMessage::QvrMessage(TextWriter& writer, const Codec& codec,
                       std::size_t position, std::size_t numbytes,
                       MessageHeader header, LongMsgMeta meta,
                       std::size_t textPos, std::string_view text)
    : QvrEvent(codec, "MESSAGE", numbytes),
      writer_(writer),
      header_(header),
      meta_(std::move(meta)),
      position_(position),
      textPos_(textPos),
      textBytes_(text) {
  // A part of a long message is decoded only as a piece of the whole: the
  // writer cuts the text at any byte, so a part may begin or end inside a
  // multi-byte character.
  if (!meta_.islong)
    text_ = decode(textBytes_, "QVR message " + std::to_string(header_.time));
  staged_ = textBytes_;
  stagedText_ = text_;
}

QvrMessage::QvrMessage(TextWriter& writer, const Codec& codec,
                       MessageHeader header, LongMsgMeta meta, Bytes textBytes,
                       std::size_t numbytes)
    : QvrEvent(codec, "MESSAGE", numbytes),
      writer_(writer),
      header_(header),
      meta_(std::move(meta)),
      textBytes_(std::move(textBytes)) {
  text_ = decode(textBytes_, "QVR message " + std::to_string(header_.time));
  staged_ = textBytes_;
  stagedText_ = text_;
}

void QvrMessage::stage(std::size_t index, std::string_view text) {
  checkStage(index);
  Bytes encoded = encode(text, textBytes_);
  // Only the text's own bytes are room: the NUL padding after it and a final
  // line feed belong to the record, not to the text.
  if (encoded.size() > textBytes_.size())
    throw QvrEventGetsLongerError("redacted message is longer");
  staged_ = std::move(encoded);
  stagedText_ = text;
}

void QvrMessage::flush() {
  beginFlush();
  writeText(staged_);
}

void QvrMessage::writeText(std::string_view share) {
  Bytes padded(share);
  padded.resize(textBytes_.size(), '\0');
  if (padded == textBytes_) return;
  writer_.write(textPos_, padded);
}

std::string QvrMessage::log() const {
  std::string head = "MSG\t" + std::to_string(header_.time) + ' ';
  return head + text_ + '\n' + head + stagedText_ + '\n';
}

// ---- QvrLongMessage ----

namespace {

Bytes joinedText(const std::vector<std::unique_ptr<QvrMessage>>& parts) {
  Bytes all;
  for (const auto& part : parts) all += part->textBytes();
  return all;
}

std::size_t totalBytes(const std::vector<std::unique_ptr<QvrMessage>>& parts) {
  std::size_t n = 0;
  for (const auto& part : parts) n += part->numbytes();
  return n;
}

// The parts of one identifier must be a start followed by continuations;
// anything else (an identifier used twice, a continuation without its start)
// cannot be put back together safely.
const QvrMessage& checkedFirst(
    const std::vector<std::unique_ptr<QvrMessage>>& parts) {
  bool ok = !parts.empty() && parts.front()->type() == "ST";
  for (std::size_t i = 1; ok && i < parts.size(); ++i)
    ok = parts[i]->type() == "CONT";
  if (!ok) throw RunFailure("QvrMessage times & types out of register");
  return *parts.front();
}

}  // namespace

QvrLongMessage::QvrLongMessage(TextWriter& writer, const Codec& codec,
                               std::vector<std::unique_ptr<QvrMessage>> parts)
    : QvrMessage(writer, codec, checkedFirst(parts).header_,
                 checkedFirst(parts).meta_, joinedText(parts),
                 totalBytes(parts)),
      parts_(std::move(parts)) {
  position_ = parts_.front()->position();
}

void QvrLongMessage::flush() {
  beginFlush();
  // Each part takes back as many bytes as its own text had; the parts after
  // a shorter redaction are filled with 0x00 bytes.
  std::size_t at = 0;
  for (auto& part : parts_) {
    std::size_t n = part->textBytes().size();
    std::string_view share = at < staged_.size()
                                 ? std::string_view(staged_).substr(at, n)
                                 : std::string_view();
    part->writeText(share);
    at += n;
  }
}

// ---- The scan ----

bool isCompressed(std::span<const std::uint8_t> map) {
  const auto* data = reinterpret_cast<const char*>(map.data());
  std::string_view all(data, map.size());
  std::string_view line = all.substr(0, all.find('\n'));
  if (line.size() < all.size() && line.ends_with('\r')) line.remove_suffix(1);
  return line.ends_with(" ZIP");
}

std::optional<std::size_t> preambleEnd(std::span<const std::uint8_t> map) {
  const void* found = ::memmem(map.data(), map.size(), kEndOfPreamble.data(),
                               kEndOfPreamble.size());
  if (!found) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) -
                                  map.data());
}

void MapWriter::write(std::size_t position, std::string_view bytes) {
  std::memcpy(map_.data() + position, bytes.data(), bytes.size());
}

QvrEvents::QvrEvents(Map map, const Codec& codec) : map_(map), codec_(codec) {}

QvrEvents::QvrEvents(Map map, const Codec& codec, StreamWindow& stream,
                     TextWriter& writer)
    : map_(map), codec_(codec), stream_(&stream), writer_(&writer) {}

QvrEvents::~QvrEvents() = default;

std::size_t QvrEvents::damagedStretches() const {
  return walk_ ? walk_->damagedStretches() : 0;
}

// A plain recording's records begin right after "ENDP:\n"; without it, where
// they begin is not known and the walk starts in a damaged stretch at byte 0.
void QvrEvents::startWalk(bool startKnown) {
  if (!stream_) {
    const std::size_t from =
        startKnown ? *preambleEnd(map_) + kEndOfPreamble.size() : 0;
    ownStream_ = std::make_unique<WholeStream>(map_.subspan(from), from);
    ownWriter_ = std::make_unique<MapWriter>(map_);
    stream_ = ownStream_.get();
    writer_ = ownWriter_.get();
  }
  walk_ = std::make_unique<RecordWalk>(*stream_, startKnown);
}

std::unique_ptr<QvrEvent> QvrEvents::next() {
  if (phase_ == Phase::Preamble) {
    phase_ = Phase::Messages;
    // The first "ENDP:\n" anywhere in the file ends the preamble.
    std::optional<std::size_t> length = preambleEnd(map_);
    if (length) {
      auto preamble = std::make_unique<QvrPreamble>(map_, codec_, *length);
      startWalk(true);
      return preamble;
    }
    startWalk(false);
  }
  if (phase_ == Phase::Messages) {
    if (auto message = nextMessage()) return message;
    phase_ = Phase::LongMessages;
  }
  if (phase_ == Phase::LongMessages) {
    if (nextGroup_ < groups_.size()) {
      auto parts = std::move(groups_[nextGroup_++].parts);
      return std::make_unique<QvrLongMessage>(*writer_, codec_,
                                              std::move(parts));
    }
    phase_ = Phase::Done;
  }
  return nullptr;
}

std::unique_ptr<QvrEvent> QvrEvents::nextMessage() {
  while (std::optional<MessageSpan> span = walk_->next()) {
    const std::size_t from = span->body - stream_->start();
    std::string_view body(
        reinterpret_cast<const char*>(stream_->bytes().data()) + from,
        span->length);
    LongMsgMeta meta = longMeta(body);
    const std::size_t start = meta.bytes;
    const std::size_t end = textEnd(body, start);
    auto message = std::make_unique<QvrMessage>(
        *writer_, codec_, span->position, span->size,
        MessageHeader{span->time, span->length}, std::move(meta),
        span->body + start, body.substr(start, end - start));
    if (!message->islong()) return message;
    auto [slot, added] =
        groupIndex_.try_emplace(*message->id(), groups_.size());
    if (added) groups_.emplace_back();
    groups_[slot->second].parts.push_back(std::move(message));
  }
  return nullptr;
}

}  // namespace redactor
