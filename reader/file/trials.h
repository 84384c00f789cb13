// The trials of an open file: the trial list, collected on first use by a
// walk with a cursor of its own, the current trial, the moves of the
// client's cursor between trials, and the recording properties of the
// trial that covers a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cursor.h"
#include "qvr_records.h"
#include "qvr_trial.h"

namespace qvr {

class Trials {
 public:
  // `file`: what the walk's cursor reads; `client`: the cursor that the
  // moves move; `streamLength`: the elements of the stream (the items and
  // the messages merged into them).
  Trials(const CursorContext& file, Cursor& client, size_t streamLength);

  // ---- Markers ----
  // Held by reference: the caller keeps them alive.  A start marker
  // "inPut_type_N" asks for trials by input-port values.  Collects again.
  void setTrialIdentifier(char* startId, char* endId);
  char* getTrialIdentifier() const { return trialID; }
  char* getEndTrialIdentifier() const { return endTrialID; }

  // ---- The list ----
  // Collects the list and puts the client back at the start of the
  // stream, where a client that asks for trials starts reading.
  void collectTrials();
  int getTrialCount();  // collects on first use
  const std::vector<QVRTrial>& list() const { return trials; }
  uint32_t getCurrentTrial() const { return currentTrial; }

  // ---- Moves (collect on first use; -1 and no move for a missing
  // target) ----
  int jumpToTrial(int trial);
  int gotoNextTrial();
  int gotoPreviousTrial();
  int gotoTrialWithStartTime(UINT32 time);
  int gotoTrialWithEndTime(UINT32 time);
  // The client was moved to `index`: a trial that starts there becomes the
  // current one.
  void followIndex(int index);

  // Copies the current trial's header; -1 when there is none.
  int getTrialHeaders(TRIAL* trial);

  // ---- Recording properties of the latest trial that covers a time ----
  // These lookups collect on first use without moving the client.
  float getGazePrescaler(UINT32 time);
  // Leaves w and h as they are when no trial covers the time.
  void getWindowSize(UINT32 time, int32_t& w, int32_t& h);

 private:
  void build();
  void buildIfNeeded() {
    if (!trialsCollected) build();
  }
  void collectIfNeeded() {
    if (!trialsCollected) collectTrials();
  }
  const QVRTrial* trialCovering(UINT32 time);

  CursorContext file;
  Cursor& client;
  size_t streamLength;
  std::vector<QVRTrial> trials;
  uint32_t currentTrial = 0xFFFFFFFFu;  // none
  bool trialsCollected = false;
  char* trialID = nullptr;
  char* endTrialID = nullptr;
  // 0: trials by messages or recording blocks; 1: by input-port values.
  uint32_t segmentationType = 0;
  // 1: a block start does not by itself open a trial that markers close.
  int ignoreRecordStart = 0;
};

}  // namespace qvr
