// Message time offsets: a message whose text begins with a small integer
// was written that many milliseconds after the moment it describes, so its
// time is moved back by the offset and the number is taken off the text.
#include <cstdlib>
#include <cstring>

#include "item_decoder.h"

namespace qvr {

namespace {
constexpr int kMaxLeadingSpaces = 20;
constexpr int kMaxTokenLength = 7;
constexpr long kMaxOffset = 999;
}  // namespace

void ItemDecoder::translateMessageTime(EData* ev) {
  if (ev->message == nullptr) return;
  LSTRING* str = ev->message;
  char* text = &str->c;
  int start = 0;
  while (start < kMaxLeadingSpaces && text[start] == ' ') ++start;
  int k = 0;
  while (k < kMaxTokenLength && text[start + k] != '\0' &&
         text[start + k] != ' ')
    ++k;
  char token[kMaxTokenLength + 1] = {};
  std::memcpy(token, text + start, static_cast<size_t>(k));
  const long v = std::strtol(token, nullptr, 10);
  if (v == 0 || v < -kMaxOffset || v > kMaxOffset || k >= str->len - 1) return;
  ev->sttime = static_cast<UINT32>(static_cast<int64_t>(ev->sttime) - v);
  str->len = static_cast<INT16>(str->len - k);
  const char* rest = text + start + k;
  std::memmove(text, rest, std::strlen(rest) + 1);
}

}  // namespace qvr
