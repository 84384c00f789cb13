// The walk that collects trials.
#include "trial_collection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qvr.h"

namespace qvr {

namespace {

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
  bool open = false;          // a trial opened by a marker is running
  bool closed = true;         // the last trial of the list has been closed
  Recording* rec = nullptr;   // block start of the current block
  int lastRecInfoIndex = -1;  // index of the last block start
  int lastRecIndex = -1;      // index of the last block end
};

bool containsMarker(const char* text, const char* marker) {
  return marker != nullptr && std::strstr(text, marker) != nullptr &&
         std::strstr(text, kViewerCommand) == nullptr;
}

}  // namespace

std::vector<QVRTrial> collectTrialList(Cursor& walker, const ItemList& items,
                                       const TrialMarkers& markers,
                                       size_t steps) {
  const bool inputMode = markers.inputMode;
  const bool blockMode =
      !inputMode && markers.start == nullptr && markers.end == nullptr;
  int startValue = 0, endValue = 0;
  if (inputMode) {
    startValue = inputMarkerValue(markers.start);
    endValue = inputMarkerValue(markers.end);
    print_log("Start Input: %d\n End Input: %d\n", startValue, endValue);
  }

  std::vector<QVRTrial> trials;
  TrialWalk walk(trials, items, markers.ignoreRecordStart);
  for (size_t step = 0; step < steps; ++step) {
    // No trial looks at a sample.
    step += walker.skipSamples(steps - step);
    if (step == steps) break;
    const int before = static_cast<int>(walker.position());
    const int type = walker.step();
    if (type == ITEM_NONE) break;
    // A log message belongs where the position stood; an item of the index
    // is the one delivered (after any items the merge left out).
    const int i = walker.atLogMessage()
                      ? before
                      : static_cast<int>(walker.position()) - 1;
    if (type == ITEM_INPUT && inputMode) {
      const ALLF_DATA* d = walker.getFloatData();
      if (d == nullptr) continue;
      if (d->fe.input == startValue)
        walk.startMarker(i);
      else if (d->fe.input == endValue)
        walk.endMarker(i);
    } else if (type == ITEM_MESSAGE && !inputMode && !blockMode) {
      const ALLF_DATA* d = walker.getFloatData();
      if (d == nullptr || d->fe.message == nullptr) continue;
      const char* text = &d->fe.message->c;
      if (containsMarker(text, markers.start))
        walk.startMarker(i);
      else if (containsMarker(text, markers.end))
        walk.endMarker(i);
    } else if (type == ITEM_RECORDING) {
      Recording* rec = items[static_cast<size_t>(i)].getRecording();
      if (rec != nullptr && rec->getState() == 1)
        walk.blockStart(i, rec);
      else
        walk.blockEnd(i, blockMode);
    }
  }
  walk.finish();
  return trials;
}

}  // namespace qvr
