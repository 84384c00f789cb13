// The number printer.  Numbers go through the to_chars formatter, which
// gives printf's bytes for these forms, because a conversion prints tens of
// millions of them and a format string parsed per number would dominate it.
#include "value_printer.h"

#include <cmath>
#include <cstring>

#include "number_format.h"
#include "print.h"
#include "qvr_records.h"

namespace qvr2asc {

char* put_missing(char* out) {
  *out++ = '\t';
  std::size_t n = std::strlen(missing_string);
  std::memcpy(out, missing_string, n);
  return out + n;
}

char* put_value(char* out, int precision, double value) {
  if (options.extra_precision >= 1 && options.extra_precision <= 5)
    precision += options.extra_precision;
  if (value == static_cast<double>(MISSING_VALUE)) return put_missing(out);
  *out++ = '\t';
  // The magnitude test is made in single precision: the values come from
  // float fields, and a double just below 100000 that rounds to it as a
  // float takes the exponent form as well.
  bool large = std::fabs(static_cast<float>(value)) >= 100000.0f;
  int width = options.use_tabs ? 0 : 7;
  if (precision != 0 && large) {
    if (!options.use_tabs) *out++ = ' ';
    return number_format::put_exponent1(out, value, width);
  }
  return number_format::put_fixed(out, value, precision, width);
}

void print_value(int precision, double value) {
  char* start = print_reserve(kMaxValueText);
  print_commit(put_value(start, precision, value));
}

}  // namespace qvr2asc
