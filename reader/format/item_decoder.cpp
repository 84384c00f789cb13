// Making the decoder, replacing its stream, and the counted-string buffer
// that decoded messages point into.
#include "item_decoder.h"

#include <algorithm>
#include <cstring>

namespace qvr {

ItemDecoder::ItemDecoder(std::unique_ptr<InputStream> stream,
                         bool messageTimeOffsets)
    : file(std::move(stream)),
      lstring_buffer(std::make_unique<unsigned char[]>(kLStringBufferSize)),
      enableMsgTimestampOffsetTranslation(messageTimeOffsets) {}

void ItemDecoder::replaceStream(std::unique_ptr<InputStream> stream) {
  file.reset();
  file = std::move(stream);
}

// Its length field is 16 bits signed: a longer text keeps its full bytes and
// NUL, and the length field is held at the largest value it can show.
LSTRING* ItemDecoder::putString(const std::string& text) {
  unsigned char* buf = lstring_buffer.get();
  const size_t room = kLStringBufferSize - 3;
  const size_t n = std::min(text.size(), room);
  std::memcpy(buf + 2, text.data(), n);
  buf[2 + n] = '\0';
  auto* str = reinterpret_cast<LSTRING*>(buf);
  str->len = static_cast<INT16>(std::min<size_t>(n, INT16_MAX));
  return str;
}

}  // namespace qvr
