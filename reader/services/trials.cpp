// Trials: the item index divided by recording blocks (no markers), by
// messages that carry a start or end marker, or by values of the input port.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qvr.h"
#include "qvr_file.h"

namespace {

// The prefix of a start marker that asks for trials by input-port values.
constexpr const char* kInputPrefix = "inPut_type_";
constexpr size_t kInputPrefixLength = 11;

// Viewer commands never start or end a trial.
constexpr const char* kViewerCommand = "!V";

// An input-port marker: a decimal number of at most three characters;
// anything else counts as 0.
int inputMarkerValue(const char* marker) {
  if (marker == nullptr) return 0;
  const size_t n = std::strlen(marker);
  if (n == 0 || n > 3) return 0;
  return static_cast<int>(std::strtol(marker, nullptr, 10));
}

// The walk that builds the trial list, one item of the stream at a time.
// A trial opened by a block start is closed at its block end in block mode;
// one opened by a start marker runs to the next end marker (or to the next
// start marker); with markers a block start opens a trial only when the
// previous trial has been closed.
class TrialWalk {
 public:
  TrialWalk(std::vector<QVRTrial>& trials, const ItemList& items,
            bool ignoreRecordStart)
      : trials(trials), items(items), ignoreRecordStart(ignoreRecordStart) {}

  void startMarker(int i) {
    bool made = false;
    if (trials.empty()) {
      if (!open) made = newTrial(i);
    } else {
      fillRec();
      if (rec != nullptr && !closed) {
        close(i, i);
        made = newTrial(i);
      } else if (open) {
        // a trial opened by a marker is running
      } else if (trials.back().rec == nullptr) {
        open = false;
      } else {
        made = newTrial(i);
      }
    }
    if (made) {
      rec = nullptr;
      open = true;
    }
  }

  void endMarker(int i) {
    if (!open || trials.empty()) return;
    fillRec();
    if (!closed && rec != nullptr) close(i + 1, i);
  }

  void blockEnd(int i, bool blockMode) {
    lastRecIndex = i;
    if (!blockMode) return;
    fillRec();
    if (!closed) close(i + 1, i);
  }

  void blockStart(int i, Recording* started) {
    bool closedHere = false;
    if (!closed && !trials.empty() && lastRecIndex != -1 &&
        timeOf(lastRecIndex) > trials.back().starttime) {
      fillRec();
      if (rec != nullptr) {
        const bool wasOpen = open;
        close(lastRecIndex + 1, lastRecIndex);
        open = wasOpen;
        lastRecIndex = -1;
        closedHere = true;
      }
    }
    if (!closedHere && open) {
      rec = started;
      lastRecInfoIndex = i;
      return;
    }
    if (trials.empty() || trials.back().rec != nullptr) {
      newTrial(i);
      open = !ignoreRecordStart;
    } else {
      open = false;
    }
    rec = started;
    lastRecInfoIndex = i;
  }

  // A trial still open at the end is closed at the last block end after
  // its start, or dropped.
  void finish() {
    if (trials.empty() || closed) return;
    if (lastRecIndex != -1 && trials.back().starttime < timeOf(lastRecIndex)) {
      fillRec();
      if (rec != nullptr) {
        close(lastRecIndex + 1, lastRecIndex);
        return;
      }
    }
    trials.pop_back();
    print_log("removed last trial\n");
  }

 private:
  UINT32 timeOf(int i) const {
    if (items.empty()) return 0;
    const size_t at = std::min(static_cast<size_t>(i), items.size() - 1);
    return static_cast<UINT32>(items[at].getTimeStamp() / 2);
  }

  void fillRec() {
    if (rec == nullptr && lastRecInfoIndex != -1)
      rec = items[static_cast<size_t>(lastRecInfoIndex)].getRecording();
  }

  void close(int end, int at) {
    if (trials.empty()) return;
    QVRTrial& t = trials.back();
    t.rec = rec;
    t.end = end;
    t.endtime = timeOf(at);
    t.duration = t.endtime - t.starttime;
    rec = nullptr;
    closed = true;
    open = false;
  }

  bool newTrial(int i) {
    QVRTrial t{};
    t.rec = nullptr;
    t.duration = 0;
    t.endtime = 0;
    t.starttime = timeOf(i);
    t.start = i;
    t.end = 0;
    trials.push_back(t);
    closed = false;
    return true;
  }

  std::vector<QVRTrial>& trials;
  const ItemList& items;
  const bool ignoreRecordStart;
  bool open = false;    // a trial opened by a marker is running
  bool closed = true;   // the last trial of the list has been closed
  Recording* rec = nullptr;  // block start of the current block
  int lastRecInfoIndex = -1;  // index of the last block start
  int lastRecIndex = -1;      // index of the last block end
};

bool containsMarker(const char* text, const char* marker) {
  return marker != nullptr && std::strstr(text, marker) != nullptr &&
         std::strstr(text, kViewerCommand) == nullptr;
}

}  // namespace

void QVRFile::setTrialIdentifier(char* startId, char* endId) {
  endTrialID = endId;
  if (endId == nullptr) print_log("Set TrialEndMesage Empty\n");
  const bool inputMode =
      startId != nullptr && std::strstr(startId, kInputPrefix) != nullptr;
  segmentationType = inputMode ? 1 : 0;
  if (inputMode) {
    // The prefix is expected at the start; a string that holds it anywhere
    // is at least as long, so this stays inside the string.
    trialID = startId + kInputPrefixLength;
    print_log("Input Split option found :%s  %s\n", startId, trialID);
  } else {
    trialID = startId;
  }
  ignoreRecordStart = endId == nullptr && !inputMode ? 0 : 1;
  collectTrials();
}

// Steps through the whole stream once.  The walk leaves the reading
// position at the start of the stream.
void QVRFile::collectTrials() {
  trials.clear();
  trialsCollected = true;
  currentData = 0;
  logIdx = 0;
  isFromLogFile = false;
  resetStartTimeSlots();
  const bool inputMode = segmentationType == 1;
  const bool blockMode = !inputMode && trialID == nullptr &&
                         endTrialID == nullptr;
  int startValue = 0, endValue = 0;
  if (inputMode) {
    startValue = inputMarkerValue(trialID);
    endValue = inputMarkerValue(endTrialID);
    print_log("Start Input: %d\n End Input: %d\n", startValue, endValue);
  }

  // One step per element of the stream, as a client reads it: the items
  // and, when the file has one, the messages of its message log.
  TrialWalk walk(trials, qvrItemList, ignoreRecordStart == 1);
  const size_t steps =
      qvrItemList.size() + static_cast<size_t>(numOfLogMsg > 0 ? numOfLogMsg : 0);
  for (size_t step = 0; step < steps; ++step) {
    readLogId = -1;
    const int i = static_cast<int>(currentData);
    const int type = getNextData();
    if (type == ITEM_NONE) break;
    if (type == ITEM_INPUT && inputMode) {
      const ALLF_DATA* d = getFloatData();
      if (d == nullptr) continue;
      if (d->fe.input == startValue)
        walk.startMarker(i);
      else if (d->fe.input == endValue)
        walk.endMarker(i);
    } else if (type == ITEM_MESSAGE && !inputMode && !blockMode) {
      const ALLF_DATA* d = getFloatData();
      if (d == nullptr || d->fe.message == nullptr) continue;
      const char* text = &d->fe.message->c;
      if (containsMarker(text, trialID))
        walk.startMarker(i);
      else if (containsMarker(text, endTrialID))
        walk.endMarker(i);
    } else if (type == ITEM_RECORDING) {
      Recording* rec = qvrItemList[static_cast<size_t>(i)].getRecording();
      if (rec != nullptr && rec->getState() == 1)
        walk.blockStart(i, rec);
      else
        walk.blockEnd(i, blockMode);
    }
  }
  walk.finish();
  currentData = 0;
  logIdx = 0;
  isFromLogFile = false;
  lastRecording = nullptr;
  resetStartTimeSlots();
}

int QVRFile::getTrialCount() {
  if (!trialsCollected) collectTrials();
  return static_cast<int>(trials.size());
}
