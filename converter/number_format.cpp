#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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

// Precisions up to this take the integer path of put_fixed_exact.
constexpr int kMaxExactPrecision = 8;
constexpr unsigned kPow5[kMaxExactPrecision + 1] = {
    1, 5, 25, 125, 625, 3125, 15625, 78125, 390625};

// "%.*f" by integer arithmetic, for the values the columns print by the
// million: a finite double is exactly m * 2^e, so v * 10^p is exactly
// m * 5^p * 2^(e + p), which fits 128 bits for every |v| below 2^53 and p up
// to 8.  It is rounded half to even on that exact value, as printf does, and
// is several times faster than the general conversion.  Returns null when
// the value is outside that range (infinite, not a number, 2^53 or more, or
// a result above 64 bits); the caller then uses to_chars.
char* put_fixed_exact(char* out, double v, int precision, int width) {
  if (precision > kMaxExactPrecision) return nullptr;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return nullptr;
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (exponent > 0) return nullptr;

  // v * 10^p = scaled * 2^-shift.
  unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPow5[precision];
  const int shift = -exponent - precision;
  unsigned __int128 units;
  if (shift <= 0) {
    units = scaled << -shift;
  } else if (shift >= 120) {
    units = 0;  // below 2^-40: rounds to zero, never a tie
  } else {
    units = scaled >> shift;
    const unsigned __int128 rest = scaled - (units << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }
  if (units > ~std::uint64_t{0}) return nullptr;

  // Digits from the right: the decimals, the point, the whole part, the sign.
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  auto q = static_cast<std::uint64_t>(units);
  for (int i = 0; i < precision; ++i, q /= 10) *--p = static_cast<char>('0' + q % 10);
  if (precision > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  if (negative) *--p = '-';
  return justify(out, p, static_cast<std::size_t>(end - p), width);
}

}  // namespace

char* put_fixed(char* out, double v, int precision, int width) {
  precision = std::clamp(precision, 0, kMaxPrecision);
  if (char* end = put_fixed_exact(out, v, precision, width)) return end;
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
