#include "events.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

#include "codec.h"
#include "run_failure.h"

namespace redactor {

namespace {

constexpr std::string_view kEndOfPreamble = "ENDP:\n";
constexpr std::string_view kRecordedBy = "recorded by";
constexpr std::string_view kLongPrefix = "!V LONGMS_";

std::string_view bytesAt(Map map, std::size_t pos, std::size_t len) {
  return {reinterpret_cast<const char*>(map.data()) + pos, len};
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

std::uint16_t be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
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

QvrEvent::QvrEvent(Map map, const Codec& codec, std::string category,
                   std::size_t numbytes)
    : map_(map),
      codec_(codec),
      numbytes_(numbytes),
      category_(std::move(category)) {}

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
    : QvrEvent(map, codec, "PREAMBLE", length + kEndOfPreamble.size()) {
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

QvrMessage::QvrMessage(Map map, const Codec& codec, std::size_t position,
                       MessageHeader header, LongMsgMeta meta,
                       std::size_t textPos, std::size_t textLen)
    : QvrEvent(map, codec, "MESSAGE",
               header_num_bytes + std::size_t{header.length} + 1),
      header_(header),
      meta_(std::move(meta)),
      position_(position),
      textPos_(textPos),
      textBytes_(bytesAt(map, textPos, textLen)) {
  // A part of a long message is decoded only as a piece of the whole: the
  // writer cuts the text at any byte, so a part may begin or end inside a
  // multi-byte character.
  if (!meta_.islong)
    text_ = decode(textBytes_, "QVR message " + std::to_string(header_.time));
  staged_ = textBytes_;
  stagedText_ = text_;
}

QvrMessage::QvrMessage(Map map, const Codec& codec, MessageHeader header,
                       LongMsgMeta meta, Bytes textBytes, std::size_t numbytes)
    : QvrEvent(map, codec, "MESSAGE", numbytes),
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
  std::memcpy(map_.data() + textPos_, padded.data(), padded.size());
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

QvrLongMessage::QvrLongMessage(Map map, const Codec& codec,
                               std::vector<std::unique_ptr<QvrMessage>> parts)
    : QvrMessage(map, codec, checkedFirst(parts).header_,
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

QvrEvents::QvrEvents(Map map, const Codec& codec, bool scanMessages)
    : map_(map), codec_(codec), scanMessages_(scanMessages) {}

QvrEvents::~QvrEvents() = default;

std::unique_ptr<QvrEvent> QvrEvents::next() {
  if (phase_ == Phase::Preamble) {
    phase_ = scanMessages_ ? Phase::Messages : Phase::Done;
    // The first "ENDP:\n" anywhere in the file ends the preamble.
    const void* found = ::memmem(map_.data(), map_.size(),
                                 kEndOfPreamble.data(), kEndOfPreamble.size());
    if (found) {
      auto length = static_cast<std::size_t>(
          static_cast<const std::uint8_t*>(found) - map_.data());
      pos_ = length + kEndOfPreamble.size();
      return std::make_unique<QvrPreamble>(map_, codec_, length);
    }
    pos_ = 0;
  }
  if (phase_ == Phase::Messages) {
    if (auto message = nextMessage()) return message;
    phase_ = Phase::LongMessages;
  }
  if (phase_ == Phase::LongMessages) {
    if (nextGroup_ < groups_.size()) {
      auto parts = std::move(groups_[nextGroup_++].parts);
      return std::make_unique<QvrLongMessage>(map_, codec_, std::move(parts));
    }
    phase_ = Phase::Done;
  }
  return nullptr;
}

std::unique_ptr<QvrEvent> QvrEvents::nextMessage() {
  const std::size_t size = map_.size();
  while (pos_ < size) {
    const void* hit = std::memchr(map_.data() + pos_,
                                  QvrMessage::header_type_byte, size - pos_);
    if (!hit) break;
    auto k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) -
                                      map_.data());
    std::unique_ptr<QvrMessage> message = readMessage(k);
    if (!message) {
      pos_ = k + 1;
      continue;
    }
    pos_ = k + message->numbytes();
    if (!message->islong()) return message;
    auto [slot, added] =
        groupIndex_.try_emplace(*message->id(), groups_.size());
    if (added) groups_.emplace_back();
    groups_[slot->second].parts.push_back(std::move(message));
  }
  pos_ = size;
  return nullptr;
}

// The record at k when it has the shape of a message, else null.
std::unique_ptr<QvrMessage> QvrEvents::readMessage(std::size_t k) {
  const std::size_t size = map_.size();
  const std::uint8_t* p = map_.data() + k;
  if (size - k <= QvrMessage::header_num_bytes) return nullptr;
  if (p[2] != '!' || p[7] != '^' || p[10] == 0) return nullptr;
  MessageHeader header{be32(p + 3), be16(p + 8)};
  std::size_t length = header.length;
  if (length == 0 || size - k - QvrMessage::header_num_bytes <= length)
    return nullptr;
  if (p[QvrMessage::header_num_bytes + length] != 0)
    throw RunFailure("QVR message " + std::to_string(header.time) +
                     " lacks nul byte");
  std::size_t bodyPos = k + QvrMessage::header_num_bytes;
  std::string_view body = bytesAt(map_, bodyPos, length);
  LongMsgMeta meta = longMeta(body);
  std::size_t start = meta.bytes;
  std::size_t end = textEnd(body, start);
  return std::make_unique<QvrMessage>(map_, codec_, k, header, std::move(meta),
                                      bodyPos + start, end - start);
}

}  // namespace redactor
