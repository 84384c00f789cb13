#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace number_format {
namespace {

// Moves the `len` bytes at `text` to `out`, right-justified in `width`.
char* justify(char* out, const char* text, std::size_t len, int width) {
  std::size_t pad = width > 0 && static_cast<std::size_t>(width) > len
                        ? static_cast<std::size_t>(width) - len
                        : 0;
  std::memset(out, ' ', pad);
  std::memmove(out + pad, text, len);
  return out + pad + len;
}

}  // namespace

char* put_fixed(char* out, double v, int precision, int width) {
  precision = std::clamp(precision, 0, kMaxPrecision);
  char text[kMaxText];
  auto result = std::to_chars(text, text + sizeof text, v,
                              std::chars_format::fixed, precision);
  return justify(out, text, static_cast<std::size_t>(result.ptr - text), width);
}

char* put_exponent1(char* out, double v, int width) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, v,
                              std::chars_format::scientific, 1);
  return justify(out, text, static_cast<std::size_t>(result.ptr - text), width);
}

char* put_unsigned(char* out, unsigned long long v) {
  return std::to_chars(out, out + 24, v).ptr;
}

}  // namespace number_format
