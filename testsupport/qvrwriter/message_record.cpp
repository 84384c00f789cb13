// Messages (plain and long), buttons, inputs and the end of the stream.
#include <algorithm>
#include <stdexcept>

#include "qvr_writer.h"

namespace qvrw {

std::vector<std::string> long_message_texts(std::string_view id,
                                            std::string_view text,
                                            std::size_t max_body) {
  const std::string start =
      std::string(kLongStart) + "_" + std::string(id) + " ";
  // This marker is two bytes longer than the start marker, so the size check against it covers
  // both. The 2 added there keeps room for one text byte and the NUL; with no room for text the
  // loop below would never advance.
  const std::string cont = std::string(kLongCont) + "_" + std::string(id) + " ";
  // Each body holds its marker, a piece of the text and the closing NUL.
  if (max_body < cont.size() + 2)
    throw std::invalid_argument(
        "qvrwriter: long message body too small for its marker");
  std::vector<std::string> texts;
  std::size_t pos = 0;
  // The body runs once even for an empty text, which yields a lone start marker.
  do {
    const std::string& marker = texts.empty() ? start : cont;
    // With id "7" and max_body 20 the start marker takes 15 bytes and leaves room for 4, the
    // continuation takes 17 and leaves 2: "abcdefg" is split into "abcd", "ef" and "g".
    std::size_t room = max_body - marker.size() - 1;
    std::size_t n = std::min(room, text.size() - pos);
    texts.push_back(marker + std::string(text.substr(pos, n)));
    pos += n;
  } while (pos < text.size());
  return texts;
}

// The exact byte sequence of a tracker's message record, which both the
// reader and the in-place redactor rely on.
std::size_t QvrWriter::message_body(std::uint32_t time,
                                    std::span<const std::uint8_t> body,
                                    std::uint8_t parse_flags) {
  std::size_t at = begin_record(event_tag(ITEM_MESSAGE, 0, parse_flags));
  put_field_long(kStartTime, time);
  put_counted_string(body);
  put_u8(kFieldEnd);
  return at;
}

std::size_t QvrWriter::message(std::uint32_t time, std::string_view text,
                               std::size_t body_len, std::uint8_t parse_flags) {
  Bytes body(text.begin(), text.end());
  // Taking the larger size guarantees at least one NUL and means a small body_len never cuts the
  // text: "abc" with body_len 8 gets five zero bytes, with 0 it gets one.
  body.resize(std::max(text.size() + 1, body_len), 0);
  return message_body(time, body, parse_flags);
}

std::size_t QvrWriter::long_message(std::uint32_t time, std::string_view id,
                                    std::string_view text,
                                    std::size_t max_body) {
  // Taken before any piece is written, so it is the offset of the start record. The texts are all
  // built before the first record, so a max_body that is too small throws with the item stream
  // unchanged.
  std::size_t first = items_.size();
  for (const std::string& piece : long_message_texts(id, text, max_body))
    message(time, piece);
  return first;
}

std::size_t QvrWriter::button(std::uint32_t time, std::uint16_t buttons) {
  std::size_t at = begin_record(event_tag(ITEM_BUTTON, 0, 0));
  put_field_long(kStartTime, time);
  put_u8(kButtons).put_word(buttons);
  put_u8(kFieldEnd);
  return at;
}

std::size_t QvrWriter::input(std::uint32_t time, std::uint16_t input) {
  std::size_t at = begin_record(event_tag(ITEM_INPUT, 0, 0));
  put_field_long(kStartTime, time);
  put_u8(kInput).put_word(input);
  put_u8(kFieldEnd);
  return at;
}

// Just the tag is written, with no time and no kFieldEnd. bytes() does not add it, so call this
// after the last record.
std::size_t QvrWriter::end_tag() { return begin_record(0x0000); }

}  // namespace qvrw
