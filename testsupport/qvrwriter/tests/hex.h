// Byte vectors as readable hex text for the byte-exact tests.
#ifndef QVRWRITER_TESTS_HEX_H
#define QVRWRITER_TESTS_HEX_H

#include <cstdio>
#include <string>

#include "qvr_writer.h"

// "18 00 21 ..." for the bytes [from, from + n) (to the end when n is 0).
inline std::string hex(const qvrw::Bytes& b, std::size_t from = 0,
                       std::size_t n = 0) {
  std::string out;
  std::size_t to = n == 0 ? b.size() : std::min(b.size(), from + n);
  for (std::size_t i = from; i < to; ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// Hex text of a string's bytes, for text inside records.
inline std::string hex_text(const std::string& s) {
  return hex(qvrw::Bytes(s.begin(), s.end()));
}

#endif  // QVRWRITER_TESTS_HEX_H
