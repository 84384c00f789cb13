// The number printer shared by the event, block and sample lines: every
// numeric column that is not a time is a tab followed by the value in one
// of a few fixed forms, or by the missing text.
#ifndef QVR2ASC_VALUE_PRINTER_H
#define QVR2ASC_VALUE_PRINTER_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "number_format.h"
#include "options.h"  // missing_string, extra_precision, use_tabs
#include "print.h"

namespace qvr2asc {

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

// One line of the .asc file built in place in the output block: pieces are
// appended without a format string and the whole line is handed over when
// the object goes out of scope (or at commit()).  Nothing else may be printed
// while a line is open.  A line holds at most kPrintBufferSize - 1
// characters; pieces beyond that room are dropped, so a line is cut rather
// than overrun.
class AscLine {
 public:
  AscLine() : start_(print_reserve(kPrintBufferSize)), end_(start_) {}
  ~AscLine() { commit(); }
  AscLine(const AscLine&) = delete;
  AscLine& operator=(const AscLine&) = delete;

  AscLine& text(std::string_view s) {
    std::size_t n = std::min(s.size(), room());
    std::memcpy(end_, s.data(), n);
    end_ += n;
    return *this;
  }
  AscLine& character(char c) {
    if (room() >= 1) *end_++ = c;
    return *this;
  }
  AscLine& value(int precision, double v) {
    if (room() >= kMaxValueText) end_ = put_value(end_, precision, v);
    return *this;
  }
  AscLine& missing() {
    if (room() >= kMaxValueText) end_ = put_missing(end_);
    return *this;
  }
  AscLine& number(unsigned long long v) {
    if (room() >= 24) end_ = number_format::put_unsigned(end_, v);
    return *this;
  }
  AscLine& number(long long v) {
    if (v < 0) {
      text("-");
      return number(0ull - static_cast<unsigned long long>(v));
    }
    return number(static_cast<unsigned long long>(v));
  }
  // Hands the line to the output routine; later pieces are dropped.
  void commit() {
    if (start_ == nullptr) return;
    print_commit(end_);
    start_ = end_ = limit_ = nullptr;
  }

 private:
  std::size_t room() const { return static_cast<std::size_t>(limit_ - end_); }
  char* start_;
  char* end_;
  char* limit_ = start_ + kPrintBufferSize - 1;
};

}  // namespace qvr2asc

#endif
