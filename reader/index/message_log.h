// The experiment's message log: a text file that the experiment software
// writes beside the recording, with times of its own clock.  Reading it
// turns every message line into a tracker time and the place of its text
// in the file; the texts themselves stay in the file, which is kept open
// and read again when a message is delivered.
//
// Lines, in file order:
//   - any line before the first synchronisation line is ignored;
//   - a synchronisation line holds "TRACKER_TIME" and reads as
//     "<log ms> <word> <order> <tracker ms>"; it pairs the two clocks for
//     the lines that follow and is itself a message at its tracker time;
//   - the end line holds "Quit logger" and ends the reading; only a log
//     with an end line after a synchronisation point is merged;
//   - any other line is a message: a leading number, its log time, and
//     the rest of the line, its text.
// A message's tracker time is
//   floor(log time - sync log time + trunc(sync tracker time) + 0.5)
// in double precision, with the last synchronisation point before it.
//
// A message line without a leading number, or whose tracker time is not a
// usable time (negative, not finite, beyond any clock), is kept: it takes
// the time of the log message before it, and its whole line is its text.
// A line of nothing but blanks carries no message and is passed over.  A
// line longer than kLineLength characters is cut there; the rest of it is
// not read as a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qvr_records.h"

namespace qvr {

// One synchronisation point.
struct TrackerT {
  int startIdx = 0;        // number of log messages before it
  int order = 0;           // the line's integer
  double timeStamp = 0.0;  // tracker time (ms)
  double timeDiff = 0.0;   // log time (ms)
};

// One message of the log.
struct LogMsg {
  UINT64 time = 0;      // tracker time (ms)
  int64_t filePos = 0;  // offset of its text: just after the leading number
};

// A lower bound over the log's messages: true when `i` lies at least 2 ms
// before `j`.
inline bool qk_log_msg_comparator(const LogMsg& i, const LogMsg& j) {
  return i.time + 2 <= j.time;
}

class MessageLog {
 public:
  static constexpr std::size_t kLineLength = 4095;

  // Reads the log file; null when it cannot be opened.  A synchronisation
  // line that does not parse is reported on standard output.
  static std::unique_ptr<MessageLog> read(const std::string& fileName);

  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;
  ~MessageLog();

  // An end line followed a synchronisation point: the messages are merged
  // into the stream.  Without one they are only counted.
  bool loadEyeLog() const { return loadEYELOG; }
  const std::vector<LogMsg>& messages() const { return vl; }
  const std::vector<TrackerT>& trackerTimes() const { return vt; }
  // The synchronisation cursors set by the end line (-1 without one); no
  // operation reads them.
  int getVtIdx() const { return vtIdx; }
  int getCurTrackerIdx() const { return curTrackerIdx; }
  int getNextTrackerIdx() const { return nextTrackerIdx; }

  // The text of message `index` as it stands in the file: the rest of its
  // line from its text position, line end included, at most kLineLength
  // characters, into `buffer` (kLineLength + 1 bytes); empty at the end of
  // the file.  Returns its length.
  std::size_t readText(std::size_t index, char* buffer) const;

  // The first message that lies less than 2 ms before `time` or after it
  // (a lower bound with qk_log_msg_comparator); messages().size() when
  // there is none.  A log whose times go backwards still gets an answer
  // within range.
  std::size_t lowerBound(UINT64 time) const;

 private:
  explicit MessageLog(std::FILE* file) : xinfile(file) {}
  void readLines();
  void syncLine(const char* line, int64_t start);
  void messageLine(const char* line, std::size_t length, int64_t start);
  void endLine();
  UINT64 previousTime() const { return vl.empty() ? 0 : vl.back().time; }

  std::FILE* xinfile;
  std::vector<TrackerT> vt;
  std::vector<LogMsg> vl;
  bool loadEYELOG = false;
  bool synced = false;  // a synchronisation line was met, parsed or not
  int vtIdx = -1, curTrackerIdx = -1, nextTrackerIdx = -1;
};

}  // namespace qvr
