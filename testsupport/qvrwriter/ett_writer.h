// The frame table writer: builds the ".ett" files that pair the frames of a
// recording block's scene-camera video with times on the recording clock.
//
// A table file is a little-endian header (entry count as a signed 32-bit
// number, then the magic 0xAE5A1000) followed by 12-byte entries:
//   0  u32  bits 0-30 frame number, bit 31 frame flag
//   4  i32  key time
//   8  u16  bits 0-12 |recording time - key time|, bit 13 set when that
//           difference is zero or negative, bit 14 flag a, bit 15 flag b
//  10  u16  unused
// The recording time is never stored whole: a reader adds or subtracts the
// magnitude from the key time.
//
// Like the recording writer, this one does not validate: a difference that
// does not fit 13 bits is cut to them, and the count and magic can be given
// freely, so that tests can build damaged tables.
#ifndef QVR_ETT_WRITER_H
#define QVR_ETT_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvr_writer.h"

namespace qvrw {

inline constexpr std::uint32_t kEttMagic = 0xAE5A1000;

struct EttEntry {
  std::uint32_t frame_number = 0;  // 31 bits
  bool frame_flag = false;
  std::int32_t key_time = 0;
  std::int64_t recording_time = 0;  // within 8191 of key_time
  bool flag_a = false;
  bool flag_b = false;
  std::uint16_t unused = 0;
};

// The 12 bytes of one entry.
Bytes ett_entry_bytes(const EttEntry& e);
// The 8-byte header with any count and magic.
Bytes ett_header(std::int32_t count, std::uint32_t magic = kEttMagic);
// A whole table: header announcing entries.size(), then the entries.
Bytes ett_table(const std::vector<EttEntry>& entries);
// An entry whose key time equals its recording time (the usual case).
EttEntry ett_frame(std::uint32_t frame_number, std::int64_t time);

// The table file of block `block` of data file `data_file`: the data file's
// name without its four-character suffix, the block number, ".ett".
std::string ett_file_name(std::string_view data_file, int block);

}  // namespace qvrw

#endif  // QVR_ETT_WRITER_H
