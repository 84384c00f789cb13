/*
 * Walks UTF-8 bytes without copying them; apart from the plain byte count, the functions step with
 * ICU macros over int32_t offsets, so text sizes must fit that type.
 */
#include "utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace redactor {

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // "é" is C3 A9: C3 counts, A9 is a continuation byte (10xxxxxx) and does not.
    if ((c & 0xC0) != 0x80) ++count;  // every code point has one lead byte
  }
  return count;
}

std::string_view firstCodePoints(std::string_view text, std::size_t n) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  // Steps over whole sequences, so the cut never falls inside a code point of valid text.
  for (std::size_t k = 0; k < n && i < length; ++k) U8_FWD_1(s, i, length);
  return text.substr(0, static_cast<std::size_t>(i));
}

bool containsWhiteSpace(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c >= 0 && u_isUWhiteSpace(c)) return true;
  }
  return false;
}

bool isValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence; empty input skips the loop and is
    // valid.
    if (c < 0) return false;
  }
  return true;
}

}  // namespace redactor
