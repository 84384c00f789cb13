// A decoded event and the cursor over its counted string.
#pragma once

#include <cstdint>
#include <cstring>

#include "qvr_records.h"

namespace qvr {

struct EData : FEVENT {
  char missing_string[20];

  // All fields zero.
  EData() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
  // Copies the event fields, the message pointer included.
  explicit EData(const FEVENT& ev) : EData() {
    static_cast<FEVENT&>(*this) = ev;
  }

  // Logs a type that is not an event code.
  void process_event();
};

// Reading cursor over the bytes that follow `len` of a counted string.  The
// cursor belongs to the object (not to the whole library), and it never
// reads beyond `len` bytes: past the end it yields zeros.
class LString {
 public:
  explicit LString(const LSTRING* s) : str(s) { reset(); }
  void reset() { count = 0; }
  uint8_t getByte();
  float getFloat();  // big-endian, no missing check

 private:
  const LSTRING* str;
  int count;
};

}  // namespace qvr
