// The current frame table and the queries over it.
#include "video_lookup.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frame_table.h"

namespace qvr2asc {

namespace {

// Resets the table and the entry pointer together: lastreturn points into the table, and
// getLastFrameNumber follows it whenever it is not null, so it must not outlive the entries.
void release_table(FrameLookup& lookup) {
  lookup.lookuptable.reset();
  lookup.lastreturn = nullptr;
}

// Compares the last three characters without regard to case. The minimum of five guarantees that
// cutting four characters off the end still leaves a stem of at least one: "a.qvr" gives "a".
bool is_data_file_name(const char* name, std::size_t len) {
  return len >= 5 && strcasecmp(name + len - 3, "qvr") == 0;
}

// The table's fields hold the directory (1023 characters) and the base name
// (19 characters) of its data file: names that do not fit are refused rather
// than cut, so that a table never stands for a file it was not read for.
bool names_fit(const char* name, const std::string& base,
               const std::string& table_name) {
  // Measures the whole name, suffix included, so the shorter directory part stored later is sure
  // to fit as well.
  std::size_t len = std::strlen(name);
  if (len >= AVIQVRTimeLookupTime::kSessionPathSize) {
    std::printf(
        "ett file %s: data file name of %zu characters is too long "
        "(at most %zu); not loaded \n",
        table_name.c_str(), len, AVIQVRTimeLookupTime::kSessionPathSize - 1);
    return false;
  }
  if (base.size() >= AVIQVRTimeLookupTime::kSessionNameSize) {
    std::printf(
        "ett file %s: base name %s is too long (at most %zu characters); "
        "not loaded \n",
        table_name.c_str(), base.c_str(),
        AVIQVRTimeLookupTime::kSessionNameSize - 1);
    return false;
  }
  return true;
}

}  // namespace

int openLookupTable(FrameLookup& lookup, const char* name, int session,
                    int create_if_missing) {
  const std::size_t len = std::strlen(name);
  if (!is_data_file_name(name, len)) {
    std::printf("given qvr file is not valid %s \n", name);
    return -1;
  }
  // For "data/rec.qvr" and block 2 the stem is "data/rec", the table file "data/rec2.ett", the
  // path "data" and the base name "rec".
  const std::string stem(name, len - 4);
  const std::string table_name = stem + std::to_string(session) + ".ett";
  std::printf("Loading ett file %s \n", table_name.c_str());
  std::fflush(nullptr);

  const std::size_t sep = stem.find_last_of("/\\");
  const std::string path =
      sep == std::string::npos ? std::string() : stem.substr(0, sep);
  const std::string base =
      sep == std::string::npos ? stem : stem.substr(sep + 1);
  if (!names_fit(name, base, table_name)) {
    release_table(lookup);
    return -1;
  }

  std::FILE* file = std::fopen(table_name.c_str(), "rb");
  if (file == nullptr) {
    if (create_if_missing != 0)
      std::printf(
          "On non Windows, ett file can not be created if it doesn't exist.\n");
    else
      std::printf("Cannot read file %s\n", table_name.c_str());
    return -1;
  }
  // Released only once the file is open, so that the return above for a missing file leaves the
  // current table and its last returned entry untouched.
  release_table(lookup);
  auto& table = lookup.lookuptable;
  table = std::make_unique<AVIQVRTimeLookupTime>(session);
  const bool read = table->read(file, table_name.c_str());
  // Closed before the result is looked at, so a failed read does not leave the file open.
  std::fclose(file);
  if (!read) {
    release_table(lookup);
    return -1;
  }
  // findFrameNumberForQVRTime rebuilds the data file name from these two values when it changes
  // blocks.
  table->setSessionPath(path.c_str());
  table->setSessionName(base.c_str());
  std::printf("Done Loading ett file %s \n", table_name.c_str());
  std::fflush(nullptr);
  return 0;
}

void closeLookupTable(FrameLookup& lookup) { release_table(lookup); }

long long getNextFrameTime(FrameLookup& lookup) {
  const AVIQVRTime*& lastreturn = lookup.lastreturn;
  // Cleared first, so that after the last frame, or without a table, getLastFrameNumber gives -1
  // and not the number of an earlier frame.
  lastreturn = nullptr;
  if (!lookup.lookuptable) return -1;
  AVIQVRTimeLookupTime& table = *lookup.lookuptable;
  const AVIQVRTime* current = table.getNextEntry();
  if (current == nullptr) return -1;
  // Reads one entry ahead to see whether it belongs to the same frame. With entries (frame 7, time
  // 1004), (7, 1000), (8, 1033) the first call returns 1000 and the second 1033.
  const AVIQVRTime* following = table.getNextEntry();
  if (following == nullptr) {
    lastreturn = current;
  } else if (following->frame_number() != current->frame_number()) {
    // Hands the entry of the other frame back, so the next call starts with it; otherwise that
    // frame would be skipped.
    table.stepBack();
    lastreturn = current;
  } else {
    // Both entries of one frame are consumed; the earlier time stands for it.
    lastreturn =
        following->qvr_time() < current->qvr_time() ? following : current;
  }
  return lastreturn->qvr_time();
}

int getLastFrameNumber(const FrameLookup& lookup) {
  return lookup.lastreturn != nullptr ? lookup.lastreturn->frame_number() : -1;
}

int findFrameNumberForQVRTimeInCurrentLookupTable(const FrameLookup& lookup,
                                                  long long time) {
  if (!lookup.lookuptable) return -1;
  const AVIQVRTime* e = lookup.lookuptable->findFrameForQVRTime(time);
  return e != nullptr ? e->frame_number() : -1;
}

int findFrameNumberForQVRTime(FrameLookup& lookup, int session,
                              long long time) {
  // A reference to the owning pointer, not to the table itself, so after openLookupTable it shows
  // the newly current table.
  const auto& table = lookup.lookuptable;
  if (!table) return -1;
  if (session != table->session_number()) {
    // Built as a separate string because openLookupTable releases the old table while it still
    // uses the name. The ".qvr" added below satisfies its suffix check and is cut off again there.
    std::string name = table->session_path();
    if (!name.empty()) name += '/';
    name += table->session_name();
    name += ".qvr";
    openLookupTable(lookup, name.c_str(), session, 0);
    // A table file that cannot be opened leaves the old block's table
    // current; its frames are not this block's.
    if (!table || table->session_number() != session) return -1;
  }
  return findFrameNumberForQVRTimeInCurrentLookupTable(lookup, time);
}

const char* getCurrentSessionName(const FrameLookup& lookup) {
  return lookup.lookuptable ? lookup.lookuptable->session_name() : "";
}

}  // namespace qvr2asc
