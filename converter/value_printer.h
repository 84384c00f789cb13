// The number printer shared by the event, block and sample lines: every
// numeric column that is not a time is a tab followed by the value in one
// of a few fixed forms, or by the missing text.
#ifndef QVR2ASC_VALUE_PRINTER_H
#define QVR2ASC_VALUE_PRINTER_H

#include <cstddef>

#include "number_format.h"
#include "options.h"  // missing_string, extra_precision, use_tabs

// Room one column can take: a tab, a space, and the longest text of the
// formatter (a huge value with no decimals has hundreds of digits).
inline constexpr std::size_t kMaxValueText = number_format::kMaxText + 8;

// Writes one column for `value` at `out` (room for kMaxValueText bytes) and
// returns the end of what it wrote.  `precision` is the number of decimals
// before "-fp" adds its extra ones:
//   MISSING_VALUE            "\t" + missing_string
//   "-t":  precision 0       "\t%.0f"
//          |value| >= 1e5    "\t%.1e"     (|value| taken in single precision)
//          otherwise         "\t%.*f"
//   else:  precision 0       "\t%7.0f"
//          |value| >= 1e5    "\t %7.1e"
//          otherwise         "\t%7.*f"
char* put_value(char* out, int precision, double value);

// Writes one column through the output routine (print_reserve/print_commit),
// without a format string or a system call.
void print_value(int precision, double value);

// Writes "\t" and the missing text, the column of a value that is absent.
char* put_missing(char* out);

#endif
