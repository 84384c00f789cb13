// Moving between trials, the current trial's header, and the recording
// properties of the trial that covers a time.
#include "qvr_file.h"

int QVRFile::jumpToTrial(int trial) {
  if (!trialsCollected) collectTrials();
  if (trial < 0 || static_cast<size_t>(trial) >= trials.size()) return -1;
  currentTrial = static_cast<uint32_t>(trial);
  cursor->moveTo(static_cast<uint32_t>(trials[static_cast<size_t>(trial)].start));
  return 0;
}

// The cursor starts at 0xFFFFFFFF (no trial), so the next trial from there
// is the first one.
int QVRFile::gotoNextTrial() {
  return jumpToTrial(static_cast<int>(currentTrial) + 1);
}

int QVRFile::gotoPreviousTrial() {
  return jumpToTrial(static_cast<int>(currentTrial) - 1);
}

int QVRFile::gotoTrialWithStartTime(UINT32 time) {
  if (!trialsCollected) collectTrials();
  for (size_t t = 0; t < trials.size(); ++t)
    if (trials[t].starttime == time) return jumpToTrial(static_cast<int>(t));
  return -1;
}

int QVRFile::gotoTrialWithEndTime(UINT32 time) {
  if (!trialsCollected) collectTrials();
  for (size_t t = 0; t < trials.size(); ++t)
    if (trials[t].endtime == time) return jumpToTrial(static_cast<int>(t));
  return -1;
}

int QVRFile::getTrialHeaders(TRIAL* trial) {
  if (!trialsCollected) collectTrials();
  const QVRTrial* current = getTrialHeaders();
  if (trial == nullptr || current == nullptr) return -1;
  trial->rec = current->rec;
  trial->duration = current->duration;
  trial->starttime = current->starttime;
  trial->endtime = current->endtime;
  return 0;
}

QVRTrial* QVRFile::getTrialHeaders() {
  if (currentTrial >= trials.size()) return nullptr;
  return &trials[currentTrial];
}

// The latest trial whose span holds the time.
// A lookup: when the trials are collected first, the client's position
// stays where it is.
const QVRTrial* QVRFile::trialCovering(UINT32 time) {
  if (!trialsCollected) buildTrials();
  for (size_t t = trials.size(); t > 0; --t) {
    const QVRTrial& trial = trials[t - 1];
    if (trial.starttime <= time && time <= trial.endtime) return &trial;
  }
  return nullptr;
}

float QVRFile::getGazePrescaler(UINT32 time) {
  const QVRTrial* trial = trialCovering(time);
  if (trial == nullptr || trial->rec == nullptr) return 0.0f;
  return static_cast<const Recording*>(trial->rec)->getPrescaler();
}

// Leaves w and h as they are when no trial covers the time; callers preset
// them.
void QVRFile::getWindowSize(UINT32 time, int32_t& w, int32_t& h) {
  const QVRTrial* trial = trialCovering(time);
  if (trial == nullptr || trial->rec == nullptr) return;
  const auto* rec = static_cast<const Recording*>(trial->rec);
  w = rec->getWindowWidth();
  h = rec->getWindowHeight();
}
