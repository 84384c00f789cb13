// Reading and searching the frame table of one recording block.
#include "frame_table.h"

#include <algorithm>
#include <cstring>

namespace qvr2asc {

namespace {

// Loads a little-endian frame table into entries_ and answers lookups over it. read() checks the
// count and the magic before it replaces the entries and resets the cursor; the searches and
// getNextEntry() then hand out pointers into that vector, so read() has to come before them.
// Lookups go by recording time, matched within a tolerance, or by key time, matched exactly and
// then settled by frame flag in pick_by_flag(). The cursor is independent of the searches, which
// leave it where it is.
constexpr std::size_t kEntrySize = 12;
// Entries read per call: large reads, and memory that grows with the bytes
// that arrive rather than with a count the file merely claims.
constexpr std::size_t kEntriesPerRead = 1024;
// A frame lies at a time when its recording time is this close.
constexpr long long kFrameTolerance = 30;

// Each byte is widened to 32 unsigned bits before its shift, since a byte of 0x80 or more shifted
// by 24 would not fit a signed int. The bytes 00 10 5A AE give 0xAE5A1000 on a host of either byte
// order.
std::uint32_t le32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) |
         static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 |
         static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t le16(const unsigned char* b) {
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

AVIQVRTime decode_entry(const unsigned char* b) {
  return AVIQVRTime{le32(b), static_cast<std::int32_t>(le32(b + 4)),
                    le16(b + 8), le16(b + 10)};
}

}  // namespace

bool AVIQVRTimeLookupTime::read(std::FILE* file, const char* table_name) {
  unsigned char word[4];
  if (std::fread(word, 1, sizeof word, file) != sizeof word) {
    std::printf("Read Error. Cannot read the number of records\n");
    return false;
  }
  // The count must be taken out now, because the next read overwrites the same four bytes.
  const std::int32_t count = static_cast<std::int32_t>(le32(word));
  if (std::fread(word, 1, sizeof word, file) != sizeof word ||
      le32(word) != kMagic) {
    std::printf("Bad magic! aborting read!!! \n");
    return false;
  }
  // This has to come before the cast to size_t, where -1 would turn into the largest possible
  // count.
  if (count < 0) {
    std::printf(
        "ett file %s announces a negative number of entries (%d); not loaded "
        "\n",
        table_name, count);
    return false;
  }
  // Failures above leave an earlier table untouched. From here on the old entries are gone, and a
  // short file leaves the entries that did arrive, so a caller must go by the return value and not
  // by entry_count().
  entries_.clear();
  next_index_ = 0;
  const std::size_t wanted = static_cast<std::size_t>(count);
  unsigned char buffer[kEntriesPerRead * kEntrySize];
  while (entries_.size() < wanted) {
    // The last request is cut to what is still wanted, so bytes after the table stay unread: 2500
    // entries are asked for as 1024, 1024 and 452.
    std::size_t ask = std::min(kEntriesPerRead, wanted - entries_.size());
    std::size_t got = std::fread(buffer, kEntrySize, ask, file);
    for (std::size_t i = 0; i < got; ++i)
      entries_.push_back(decode_entry(buffer + i * kEntrySize));
    // A short read means end of file or an error. Without this exit the loop would go on asking
    // for entries that never come.
    if (got < ask) break;
  }
  if (entries_.size() < wanted) {
    if (std::ferror(file) != 0)
      std::printf("Read Error. Cannot read record %d! Aborting....\n",
                  static_cast<int>(entries_.size()));
    else
      std::printf(
          "ett file %s announces %d entries but holds %d; not loaded \n",
          table_name, count, static_cast<int>(entries_.size()));
    return false;
  }
  entries_.shrink_to_fit();
  return true;
}

void AVIQVRTimeLookupTime::print(std::FILE* out) const {
  if (out == nullptr) out = stdout;
  for (const AVIQVRTime& e : entries_)
    std::fprintf(out, "%d\t%d\t%d\t%lld\t%d\t%d\n", e.frame_number(),
                 e.frame_flag(), e.key_time, e.qvr_time(), e.flag_a(),
                 e.flag_b());
}

const AVIQVRTime* AVIQVRTimeLookupTime::findFrameForQVRTime(
    long long time) const {
  return findFrameForQVRTime(0, entry_count() - 1, time);
}

const AVIQVRTime* AVIQVRTimeLookupTime::findFrameForQVRTime(
    int lo, int hi, long long time) const {
  const int n = entry_count();
  // The empty test must stand first, as front() and back() need an entry. The end times are
  // compared exactly, so the tolerance does not stretch the table.
  if (n == 0 || time > entries_.back().qvr_time() ||
      time < entries_.front().qvr_time())
    return nullptr;
  // Kept inside the table whatever the caller asks: the search then never
  // leaves it, even when the times do not ascend.
  lo = std::max(lo, 0);
  hi = std::min(hi, n - 1);
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    long long t = entry(mid).qvr_time();
    // The first probe inside the window ends the search, so the answer need not be the nearest
    // frame. With times 100, 120, 140 a search for 140 probes 120 first and returns it.
    if (t >= time - kFrameTolerance && t <= time + kFrameTolerance)
      return &entry(mid);
    if (time < t)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

const AVIQVRTime* AVIQVRTimeLookupTime::findAVIQVREntry(int time,
                                                        int flag) const {
  return binfindAVIQVREntry(0, entry_count() - 1, time, flag);
}

const AVIQVRTime* AVIQVRTimeLookupTime::binfindAVIQVREntry(int lo, int hi,
                                                           int time,
                                                           int flag) const {
  const int n = entry_count();
  if (n == 0 || time > entries_.back().key_time ||
      time < entries_.front().key_time)
    return nullptr;
  lo = std::max(lo, 0);
  hi = std::min(hi, n - 1);
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int t = entry(mid).key_time;
    // The probe can land anywhere in a run of equal keys; stepping back to its first entry gives
    // pick_by_flag() the same start as the linear scan.
    if (t == time) {
      while (mid > 0 && entry(mid - 1).key_time == time) --mid;
      return pick_by_flag(mid, flag);
    }
    if (time < t)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

const AVIQVRTime* AVIQVRTimeLookupTime::secfindAVIQVREntry(int time,
                                                           int flag) const {
  for (int i = 0; i < entry_count(); ++i)
    if (entry(i).key_time == time) return pick_by_flag(i, flag);
  return nullptr;
}

// A key time can carry two entries, one per frame flag: the second one is
// taken when it has the asked flag and the first has not.
const AVIQVRTime* AVIQVRTimeLookupTime::pick_by_flag(int first,
                                                     int flag) const {
  const AVIQVRTime& e = entry(first);
  // When the neighbour does not qualify either, the first entry is still returned, so a matching
  // key time never yields null.
  if (flag != -1 && flag != e.frame_flag() && first + 1 < entry_count()) {
    const AVIQVRTime& next = entry(first + 1);
    if (next.frame_flag() == flag && next.key_time == e.key_time) return &next;
  }
  return &e;
}

const AVIQVRTime* AVIQVRTimeLookupTime::getNextEntry() {
  // At the end the cursor stays at entry_count(), so one stepBack() makes the last entry readable
  // again.
  if (next_index_ < 0 || next_index_ >= entry_count()) return nullptr;
  return &entry(next_index_++);
}

int AVIQVRTimeLookupTime::stepBack() {
  if (next_index_ != 0) --next_index_;
  return next_index_;
}

bool AVIQVRTimeLookupTime::setSessionName(const char* name) {
  std::size_t len = std::strlen(name);
  // The comparison is >= because the terminator needs a byte too, and it is copied along by len +
  // 1.
  if (len >= sizeof session_name_) return false;
  std::memcpy(session_name_, name, len + 1);
  return true;
}

bool AVIQVRTimeLookupTime::setSessionPath(const char* path) {
  std::size_t len = std::strlen(path);
  if (len >= sizeof session_path_) return false;
  std::memcpy(session_path_, path, len + 1);
  return true;
}

}  // namespace qvr2asc
