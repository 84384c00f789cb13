// Reading the experiment's message log (see message_log.h).
#include "message_log.h"

#include <sys/types.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qvr {

namespace {

constexpr const char* kSyncWord = "TRACKER_TIME";
constexpr const char* kEndWord = "Quit logger";

// No clock comes near 2^62 ms; a converted time beyond it (or negative, or
// not a number) cannot be made an unsigned 64-bit time with the merge's
// 2 ms margins added without wrapping.
constexpr double kTimeLimit = 4611686018427387904.0;

bool usable(double t) { return std::isfinite(t) && t >= 0.0 && t < kTimeLimit; }

bool isBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool blankLine(const char* line, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (!isBlank(line[i])) return false;
  return true;
}

// Reads one line into `buffer`, at most MessageLog::kLineLength characters
// of it (line end included) and a NUL; the rest of a longer line is passed
// over.  Returns the bytes taken from the file, 0 at its end; `length` gets
// the characters kept.
int64_t readLine(std::FILE* f, char* buffer, std::size_t& length) {
  int64_t consumed = 0;
  length = 0;
  int c;
  while ((c = std::getc(f)) != EOF) {
    ++consumed;
    if (length < MessageLog::kLineLength)
      buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return consumed;
}

// The fields of a synchronisation line, read as the formatted input
// "%lf %s %d %lf" reads them.
struct SyncFields {
  double logTime = 0.0;
  std::size_t numberEnd = 0;  // just after the first number
  int order = 0;
  double trackerTime = 0.0;
};

bool parseSync(const char* line, SyncFields& out) {
  char* end = nullptr;
  out.logTime = std::strtod(line, &end);
  if (end == line) return false;
  out.numberEnd = static_cast<std::size_t>(end - line);
  const char* p = end;
  while (isBlank(*p)) ++p;
  if (*p == '\0') return false;
  while (*p != '\0' && !isBlank(*p)) ++p;  // the word
  const long order = std::strtol(p, &end, 10);
  if (end == p) return false;
  // Out of range orders are held at the ends of int (no operation reads
  // them).
  out.order = order < INT_MIN   ? INT_MIN
              : order > INT_MAX ? INT_MAX
                                : static_cast<int>(order);
  p = end;
  out.trackerTime = std::strtod(p, &end);
  return end != p;
}

}  // namespace

std::unique_ptr<MessageLog> MessageLog::read(const std::string& fileName) {
  std::FILE* f = std::fopen(fileName.c_str(), "r");
  if (f == nullptr) return nullptr;
  std::unique_ptr<MessageLog> log(new MessageLog(f));
  log->readLines();
  return log;
}

MessageLog::~MessageLog() { std::fclose(xinfile); }

void MessageLog::readLines() {
  char line[kLineLength + 1];
  std::size_t length = 0;
  int64_t start = 0;
  for (;;) {
    const int64_t consumed = readLine(xinfile, line, length);
    if (consumed == 0) break;
    if (std::strstr(line, kSyncWord) != nullptr) {
      syncLine(line, start);
    } else if (synced && std::strstr(line, kEndWord) != nullptr) {
      endLine();
      return;
    } else if (synced) {
      messageLine(line, length, start);
    }
    start += consumed;
  }
  // Without an end line the messages are counted but not merged.
  std::rewind(xinfile);
}

void MessageLog::syncLine(const char* line, int64_t start) {
  // A line that does not parse still counts as a synchronisation line for
  // the lines after it.
  synced = true;
  SyncFields f;
  if (!parseSync(line, f)) {
    std::printf("ERROR: incorrect TRACKER_TIME format\n");
    return;
  }
  vt.push_back(
      {static_cast<int>(vl.size()), f.order, f.trackerTime, f.logTime});
  const double rounded = std::round(f.trackerTime);
  if (usable(rounded))
    vl.push_back({static_cast<UINT64>(rounded),
                  start + static_cast<int64_t>(f.numberEnd)});
  else
    vl.push_back({previousTime(), start});
}

void MessageLog::messageLine(const char* line, std::size_t length,
                             int64_t start) {
  // Until a synchronisation line has parsed there is no clock to place a
  // message on.
  if (vt.empty() || blankLine(line, length)) return;
  char* end = nullptr;
  const double logTime = std::strtod(line, &end);
  if (end != line) {
    const TrackerT& s = vt.back();
    const double t =
        std::floor(logTime - s.timeDiff + std::trunc(s.timeStamp) + 0.5);
    if (usable(t)) {
      vl.push_back({static_cast<UINT64>(t), start + (end - line)});
      return;
    }
  }
  vl.push_back({previousTime(), start});
}

void MessageLog::endLine() {
  if (vt.empty()) return;  // nothing to merge
  loadEYELOG = true;
  vtIdx = 0;
  curTrackerIdx = vt[0].startIdx;
  nextTrackerIdx = vt.size() > 1 ? vt[1].startIdx : -1;
}

std::size_t MessageLog::readText(std::size_t index, char* buffer) const {
  buffer[0] = '\0';
  if (index >= vl.size() ||
      fseeko(xinfile, static_cast<off_t>(vl[index].filePos), SEEK_SET) != 0)
    return 0;
  if (std::fgets(buffer, static_cast<int>(kLineLength + 1), xinfile) ==
      nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  return std::strlen(buffer);
}

std::size_t MessageLog::lowerBound(UINT64 time) const {
  std::size_t lo = 0, hi = vl.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (qk_log_msg_comparator(vl[mid], LogMsg{time, 0}))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace qvr
