// The text preamble: lines up to "ENDP:\n", the tracker model and the format
// revision read from its VERSION and SOURCE lines.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "item_decoder.h"
#include "qvr_format.h"

namespace qvr {

namespace {

bool startsWith(const char* line, const char* prefix) {
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The decimal number at `text` (after optional spaces), truncated to 16 bits
// as the revision fields hold it.
int16_t revisionNumber(const char* text) {
  long v = std::strtol(text, nullptr, 10);
  return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

}  // namespace

int ItemDecoder::getPreamble(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return -1;
  std::memset(buffer, 0, static_cast<size_t>(length));
  char text[qvrfmt::kPreambleSize] = {};
  size_t used = 0;
  const size_t prefixLen = std::strlen(qvrfmt::kPreamblePrefix);
  for (;;) {
    char line[qvrfmt::kPreambleLineSize];
    int r = get_combfile_preamble_text(line, sizeof line);
    if (r == -1) return -1;
    if (r == 1) break;
    // A line that no longer fits whole is left out, so that the kept text
    // never ends inside a line; reading goes on to the end of the preamble.
    size_t n = std::strlen(line);
    if (used + prefixLen + n >= sizeof text) continue;
    std::memcpy(text + used, qvrfmt::kPreamblePrefix, prefixLen);
    std::memcpy(text + used + prefixLen, line, n);
    used += prefixLen + n;
  }
  size_t keep = std::min(used, static_cast<size_t>(length) - 1);
  std::memcpy(buffer, text, keep);
  buffer[keep] = '\0';
  return 0;
}

int ItemDecoder::get_combfile_preamble_text(char* buffer, int size) {
  if (buffer == nullptr || is_open == 0 || is_input == 0) return -1;
  if (stage != 0) return 1;
  file->getString(buffer, size);
  // Once a VERSION line has set a revision above 1, later VERSION and
  // SOURCE lines are not examined.
  if (revision <= 1 || vorsan_revision == 0) {
    if (startsWith(buffer, qvrfmt::kVersionMX)) {
      revision = revisionNumber(buffer + std::strlen(qvrfmt::kVersionMX));
      if (revision == 0) revision = 1;
    } else if (startsWith(buffer, qvrfmt::kVersionQ)) {
      vorsan_revision = 4;
      revision = revisionNumber(buffer + std::strlen(qvrfmt::kVersionQ));
      if (revision == 0) revision = 2;
    } else if (startsWith(buffer, qvrfmt::kSource)) {
      if (startsWith(buffer, qvrfmt::kSourceMX))
        vorsan_revision = 2;
      else if (startsWith(buffer, qvrfmt::kSourceLT))
        vorsan_revision = 3;
    }
  }
  if (std::strcmp(buffer, qvrfmt::kEndOfPreamble) == 0) {
    stage = 1;
    return 1;
  }
  return 0;
}

}  // namespace qvr
