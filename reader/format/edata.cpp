/*
 * Logs events of unknown type and reads a counted string; getFloat() is built on getByte(), so a
 * float cut short by the end gets zero low bytes.
 */
#include "edata.h"

#include "qvr.h"

namespace qvr {

void EData::process_event() {
  if (!ITEM_IN_GROUP(type, ITEM_EVENT_CODES))
    print_log(">>>>> FILE STRUCTURE ERROR: UNKNOWN EVENT (%d)\n", type);
}

uint8_t LString::getByte() {
  if (count >= str->len) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&str->c);
  return bytes[count++];
}

float LString::getFloat() {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | getByte();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace qvr
