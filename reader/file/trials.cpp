// The trial list of an open file and the moves between trials.
#include "trials.h"

#include <cstring>

#include "qvr.h"
#include "recording.h"
#include "trial_collection.h"

namespace qvr {

namespace {

// The prefix of a start marker that asks for trials by input-port values.
constexpr const char* kInputPrefix = "inPut_type_";
constexpr size_t kInputPrefixLength = 11;

}  // namespace

Trials::Trials(const CursorContext& file, Cursor& client, size_t streamLength)
    : file(file), client(client), streamLength(streamLength) {}

void Trials::setTrialIdentifier(char* startId, char* endId) {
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

// The walk steps a cursor of its own through the whole stream: the
// client's position, record and start times stay as they are.
void Trials::build() {
  TrialMarkers markers;
  markers.start = trialID;
  markers.end = endTrialID;
  markers.inputMode = segmentationType == 1;
  markers.ignoreRecordStart = ignoreRecordStart == 1;
  Cursor walker(file);
  trials = collectTrialList(walker, file.index.items, markers, streamLength);
  trialsCollected = true;
}

void Trials::collectTrials() {
  build();
  client.rewind();
}

int Trials::getTrialCount() {
  collectIfNeeded();
  return static_cast<int>(trials.size());
}

int Trials::jumpToTrial(int trial) {
  collectIfNeeded();
  if (trial < 0 || static_cast<size_t>(trial) >= trials.size()) return -1;
  currentTrial = static_cast<uint32_t>(trial);
  client.moveTo(
      static_cast<uint32_t>(trials[static_cast<size_t>(trial)].start));
  return 0;
}

// The cursor starts at 0xFFFFFFFF (no trial), so the next trial from there
// is the first one.
int Trials::gotoNextTrial() {
  return jumpToTrial(static_cast<int>(currentTrial) + 1);
}

int Trials::gotoPreviousTrial() {
  return jumpToTrial(static_cast<int>(currentTrial) - 1);
}

int Trials::gotoTrialWithStartTime(UINT32 time) {
  collectIfNeeded();
  for (size_t t = 0; t < trials.size(); ++t)
    if (trials[t].starttime == time) return jumpToTrial(static_cast<int>(t));
  return -1;
}

int Trials::gotoTrialWithEndTime(UINT32 time) {
  collectIfNeeded();
  for (size_t t = 0; t < trials.size(); ++t)
    if (trials[t].endtime == time) return jumpToTrial(static_cast<int>(t));
  return -1;
}

void Trials::followIndex(int index) {
  if (!trialsCollected) return;
  for (size_t t = 0; t < trials.size(); ++t)
    if (trials[t].start == index) {
      currentTrial = static_cast<uint32_t>(t);
      return;
    }
}

int Trials::getTrialHeaders(TRIAL* trial) {
  collectIfNeeded();
  if (trial == nullptr || currentTrial >= trials.size()) return -1;
  const QVRTrial& current = trials[currentTrial];
  trial->rec = current.rec;
  trial->duration = current.duration;
  trial->starttime = current.starttime;
  trial->endtime = current.endtime;
  return 0;
}

// The latest trial whose span holds the time.
const QVRTrial* Trials::trialCovering(UINT32 time) {
  buildIfNeeded();
  for (size_t t = trials.size(); t > 0; --t) {
    const QVRTrial& trial = trials[t - 1];
    if (trial.starttime <= time && time <= trial.endtime) return &trial;
  }
  return nullptr;
}

float Trials::getGazePrescaler(UINT32 time) {
  const QVRTrial* trial = trialCovering(time);
  if (trial == nullptr || trial->rec == nullptr) return 0.0f;
  return static_cast<const Recording*>(trial->rec)->getPrescaler();
}

// Leaves w and h as they are when no trial covers the time; callers preset
// them.
void Trials::getWindowSize(UINT32 time, int32_t& w, int32_t& h) {
  const QVRTrial* trial = trialCovering(time);
  if (trial == nullptr || trial->rec == nullptr) return;
  const auto* rec = static_cast<const Recording*>(trial->rec);
  w = rec->getWindowWidth();
  h = rec->getWindowHeight();
}

}  // namespace qvr
