// Frame table files, laid out byte by byte (see ett_writer.h).
#include "ett_writer.h"

namespace qvrw {

namespace {

// Turns frame table entries into bytes, low byte first whatever the byte order of the host.
// ett_table() puts a header with the entry count before the entries, each encoded by
// ett_entry_bytes(), and ett_frame() makes entries whose key and recording times are taken from
// one value.
void put_le(Bytes& out, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

Bytes ett_entry_bytes(const EttEntry& e) {
  Bytes out;
  put_le(out,
         (e.frame_number & 0x7FFFFFFFu) | (e.frame_flag ? 0x80000000u : 0u), 4);
  put_le(out, static_cast<std::uint32_t>(e.key_time), 4);
  std::int64_t offset = e.recording_time - e.key_time;
  // Zero is stored with the sign bit set: a "negative zero".
  std::uint64_t magnitude =
      static_cast<std::uint64_t>(offset <= 0 ? -offset : offset);
  std::uint32_t word = static_cast<std::uint32_t>(magnitude & 0x1FFF);
  // With key time 1000, a recording time of 1005 gives 0x0005, 995 gives 0x2005 and 1000 gives
  // 0x2000.
  if (offset <= 0) word |= 0x2000;
  if (e.flag_a) word |= 0x4000;
  if (e.flag_b) word |= 0x8000;
  put_le(out, word, 2);
  put_le(out, e.unused, 2);
  return out;
}

Bytes ett_header(std::int32_t count, std::uint32_t magic) {
  Bytes out;
  put_le(out, static_cast<std::uint32_t>(count), 4);
  put_le(out, magic, 4);
  return out;
}

Bytes ett_table(const std::vector<EttEntry>& entries) {
  Bytes out = ett_header(static_cast<std::int32_t>(entries.size()));
  for (const EttEntry& e : entries) {
    Bytes b = ett_entry_bytes(e);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

EttEntry ett_frame(std::uint32_t frame_number, std::int64_t time) {
  EttEntry e;
  e.frame_number = frame_number;
  e.key_time = static_cast<std::int32_t>(time);
  e.recording_time = time;
  return e;
}

std::string ett_file_name(std::string_view data_file, int block) {
  // A name shorter than four characters leaves an empty stem. "rec1.dat" with block 2 gives
  // "rec12.ett".
  std::string_view stem =
      data_file.substr(0, data_file.size() >= 4 ? data_file.size() - 4 : 0);
  return std::string(stem) + std::to_string(block) + ".ett";
}

}  // namespace qvrw
