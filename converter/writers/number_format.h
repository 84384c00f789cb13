// Fast number formatting for the .asc columns.
//
// The text writers print millions of numbers per recording.  These routines
// give exactly the bytes of the printf conversions the columns are defined by
// ("%*.*f" and "%*.1e" on a double), through std::to_chars, which rounds the
// exact binary value the same way and needs no locale or format parsing.
#ifndef QVR_CONVERTER_NUMBER_FORMAT_H
#define QVR_CONVERTER_NUMBER_FORMAT_H

#include <cstddef>

namespace qvr2asc {

namespace number_format {

// Longest text one call can produce: "%.*f" of the largest double with the
// largest precision the writers use (a few hundred digits), with padding.
inline constexpr std::size_t kMaxText = 400;

// Precisions above this are clamped: no column asks for more.
inline constexpr int kMaxPrecision = 20;

// Writes v as printf's "%<width>.<precision>f" would, right-justified in
// `width` characters (0 for none).  `out` must have room for kMaxText bytes.
// Returns the end of the text written (not NUL-terminated).
char* put_fixed(char* out, double v, int precision, int width);

// Writes v as printf's "%<width>.1e" would.  Same contract as put_fixed.
char* put_exponent1(char* out, double v, int width);

// Writes an unsigned integer as "%u" would.
char* put_unsigned(char* out, unsigned long long v);

}  // namespace number_format

}  // namespace qvr2asc

#endif
