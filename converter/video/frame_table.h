// The frame table of one recording block: every frame of the block's
// scene-camera video paired with a time on the recording clock, as read from
// the block's ".ett" file.
//
// File layout (little-endian): entry count N (signed 32-bit), the magic
// 0xAE5A1000, then N entries of 12 bytes (see AVIQVRTime).  Bytes after the
// N entries are ignored.
#ifndef QVR2ASC_FRAME_TABLE_H
#define QVR2ASC_FRAME_TABLE_H

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qvr2asc {

// One entry, 12 bytes in memory as in the file.  The recording time of the
// frame is not stored whole but as a 13-bit signed magnitude beside the key
// time.
struct AVIQVRTime {
  std::uint32_t frame_word;  // bits 0-30 frame number, bit 31 frame flag
  std::int32_t key_time;
  std::uint16_t offset_word;  // bits 0-12 |qvr_time - key_time|, bit 13
                              // set: subtract, bit 14 flag a, bit 15 flag b
  std::uint16_t unused;

  int frame_number() const { return static_cast<int>(frame_word & 0x7FFFFFFF); }
  int frame_flag() const { return static_cast<int>(frame_word >> 31); }
  int flag_a() const { return (offset_word >> 14) & 1; }
  int flag_b() const { return (offset_word >> 15) & 1; }
  // The frame's time on the recording clock.  64 bits: a key time near the
  // top of the signed 32-bit range plus its offset does not fit an int.
  long long qvr_time() const {
    long long m = offset_word & 0x1FFF;
    return (offset_word & 0x2000) != 0 ? key_time - m : key_time + m;
  }
};
static_assert(sizeof(AVIQVRTime) == 12);

// A table in memory.  Searches return a pointer into the table or null; the
// pointer stays valid until the table is destroyed.  No search reads outside
// the entries, whatever order their times are in; the binary searches give
// meaningful results only when the times ascend.
class AVIQVRTimeLookupTime {
 public:
  static constexpr std::uint32_t kMagic = 0xAE5A1000;
  static constexpr std::size_t kSessionNameSize = 20;
  static constexpr std::size_t kSessionPathSize = 1024;

  explicit AVIQVRTimeLookupTime(int session_number)
      : session_number_(session_number) {}
  virtual ~AVIQVRTimeLookupTime() = default;

  // Reads a table file from its start.  False, after one console line, when
  // the file is not a table or holds fewer entries than it announces;
  // `table_name` names the file in those lines.  Memory grows with the bytes
  // that actually arrive, never with the announced count alone.
  bool read(std::FILE* file, const char* table_name);
  // Writes every entry as "frame flag key qvr a b", tab-separated, to `out`
  // (standard output when null).
  void print(std::FILE* out) const;

  // The entry whose qvr_time lies within 30 of `time` (binary search).
  const AVIQVRTime* findFrameForQVRTime(long long time) const;
  const AVIQVRTime* findFrameForQVRTime(int lo, int hi, long long time) const;
  // The first entry whose key_time is `time`, or the entry after it when
  // that one has the same key time and the asked frame flag while the first
  // does not (`flag` -1: any flag).  Binary search and linear scan give the
  // same answer on ascending key times.
  const AVIQVRTime* findAVIQVREntry(int time, int flag) const;
  const AVIQVRTime* binfindAVIQVREntry(int lo, int hi, int time,
                                       int flag) const;
  const AVIQVRTime* secfindAVIQVREntry(int time, int flag) const;

  // Sequential reading: the entry at the cursor, advancing it; null at the
  // end.  stepBack moves the cursor back by one unless it is at 0, and
  // returns it.
  const AVIQVRTime* getNextEntry();
  int stepBack();

  // Copy into the fixed fields; false, leaving the field as it was, when the
  // text does not fit (19 and 1023 characters at most).
  bool setSessionName(const char* name);
  bool setSessionPath(const char* path);

  int entry_count() const { return static_cast<int>(entries_.size()); }
  const AVIQVRTime& entry(int i) const {
    return entries_[static_cast<std::size_t>(i)];
  }
  int session_number() const { return session_number_; }
  const char* session_name() const { return session_name_; }
  const char* session_path() const { return session_path_; }

 private:
  const AVIQVRTime* pick_by_flag(int first, int flag) const;

  int next_index_ = 0;
  std::vector<AVIQVRTime> entries_;
  char session_name_[kSessionNameSize] = {};
  int session_number_;
  char session_path_[kSessionPathSize] = {};
};

}  // namespace qvr2asc

#endif
