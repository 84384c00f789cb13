#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace qvr2asc {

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

// Precisions up to this take the integer paths of put_fixed.
constexpr int kMaxExactPrecision = 8;
constexpr unsigned kPow5[kMaxExactPrecision + 1] = {
    1, 5, 25, 125, 625, 3125, 15625, 78125, 390625};

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// Number of decimal digits of v (1 for 0).
int decimal_digits(std::uint64_t v) {
  const int t = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;  // ~log10
  return t + (v >= kPow10[t] ? 1 : 0) + (v == 0 ? 1 : 0);
}

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// Writes the two digits of q % 100 before p; returns the new start.
char* put_pair_before(char* p, std::uint64_t q) {
  p -= 2;
  std::memcpy(p, &kDigitPairs[2 * (q % 100)], 2);
  return p;
}

// Writes `units` / 10^precision with `precision` decimals, the sign, and
// the padding to `width`, straight to `out` (which has kMaxText bytes of
// room: the padding is stored as a word of spaces, and what lies beyond the
// returned end is not part of the text).
[[gnu::always_inline]] inline char* put_units(char* out, std::uint64_t units,
                                              int precision, bool negative,
                                              int width) {
  const int digits = std::max(decimal_digits(units), precision + 1);
  const int len = digits + (precision > 0 ? 1 : 0) + (negative ? 1 : 0);
  const int pad = width > len ? width - len : 0;
  if (pad <= 8)
    std::memcpy(out, "        ", 8);
  else
    std::memset(out, ' ', static_cast<std::size_t>(pad));
  char* const end = out + pad + len;
  char* p = end;
  std::uint64_t q = units;
  int decimals = precision;
  for (; decimals >= 2; decimals -= 2, q /= 100) p = put_pair_before(p, q);
  if (decimals == 1) {
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  if (precision > 0) *--p = '.';
  for (; q >= 100; q /= 100) p = put_pair_before(p, q);
  if (q >= 10)
    p = put_pair_before(p, q);
  else
    *--p = static_cast<char>('0' + q);
  if (negative) *--p = '-';
  return end;
}

// Rounds scaled * 2^-shift to an integer, half to even, as printf rounds
// the exact value.
template <class Wide>
Wide round_shifted(Wide scaled, int shift) {
  const Wide units = scaled >> shift;
  const Wide rest = scaled - (units << shift);
  const Wide half = static_cast<Wide>(1) << (shift - 1);
  return rest > half || (rest == half && (units & 1) != 0) ? units + 1 : units;
}

// "%.*f" by integer arithmetic, for the values the columns print by the
// million: a finite double is exactly m * 2^e, so v * 10^p is exactly
// m * 5^p * 2^(e + p), which fits 128 bits for every |v| below 2^53 and p up
// to 8.  It is rounded half to even on that exact value, as printf does, and
// is several times faster than the general conversion.  Returns null when
// the value is outside that range (2^53 or more, or a result above 64
// bits); the caller then uses to_chars.
[[gnu::noinline]] char* put_fixed_wide(char* out, std::uint64_t mantissa,
                                       int exponent, bool negative,
                                       int precision, int width) {
  if (exponent > 0) return nullptr;
  // v * 10^p = scaled * 2^-shift.
  unsigned __int128 scaled =
      static_cast<unsigned __int128>(mantissa) * kPow5[precision];
  const int shift = -exponent - precision;
  unsigned __int128 units;
  if (shift <= 0) {
    units = scaled << -shift;
  } else if (shift >= 120) {
    units = 0;  // below 2^-40: rounds to zero, never a tie
  } else {
    units = round_shifted(scaled, shift);
  }
  if (units > ~std::uint64_t{0}) return nullptr;
  return put_units(out, static_cast<std::uint64_t>(units), precision, negative,
                   width);
}

// Every other value: infinities, not-a-number, large values and
// precisions: the general conversion.
[[gnu::noinline]] char* put_fixed_general(char* out, double v, int precision,
                                          int width) {
  char text[kMaxText];
  auto result = std::to_chars(text, text + sizeof text, v,
                              std::chars_format::fixed, precision);
  return justify(out, text, static_cast<std::size_t>(result.ptr - text), width);
}

}  // namespace

char* put_fixed(char* out, double v, int precision, int width) {
  precision = std::clamp(precision, 0, kMaxPrecision);
  if (precision > kMaxExactPrecision)
    return put_fixed_general(out, v, precision, width);
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return put_fixed_general(out, v, precision, width);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (mantissa == 0) return put_units(out, 0, precision, negative, width);

  // Most values come from single-precision fields: with the trailing zero
  // bits dropped their mantissa has at most 24 bits, m * 5^p stays below
  // 2^44, and 64-bit arithmetic is exact.
  const int zeros = __builtin_ctzll(mantissa);
  const std::uint64_t m = mantissa >> zeros;
  const int e = exponent + zeros;
  if (m < (std::uint64_t{1} << 25)) {
    const std::uint64_t scaled = m * kPow5[precision];
    const int shift = -e - precision;
    if (shift >= 64) return put_units(out, 0, precision, negative, width);
    if (shift > 0)
      return put_units(out, round_shifted(scaled, shift), precision, negative,
                       width);
    if (-shift < 64 && (scaled << -shift) >> -shift == scaled)
      return put_units(out, scaled << -shift, precision, negative, width);
  }
  if (char* end =
          put_fixed_wide(out, mantissa, exponent, negative, precision, width))
    return end;
  return put_fixed_general(out, v, precision, width);
}

char* put_exponent1(char* out, double v, int width) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, v,
                              std::chars_format::scientific, 1);
  return justify(out, text, static_cast<std::size_t>(result.ptr - text), width);
}

char* put_unsigned(char* out, unsigned long long v) {
  char* const end = out + decimal_digits(v);
  char* p = end;
  for (; v >= 100; v /= 100) p = put_pair_before(p, v);
  if (v >= 10)
    put_pair_before(p, v);
  else
    *--p = static_cast<char>('0' + v);
  return end;
}

}  // namespace number_format

}  // namespace qvr2asc
