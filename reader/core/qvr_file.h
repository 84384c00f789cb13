// QVRFile: one open QVR recording.
//
// The constructor opens the file, recognises its first line, reads the
// preamble, inflates a compressed item stream into an anonymous temporary
// file and scans the whole item stream once into the item index.  Afterwards
// the client walks the file item by item through the file's cursor
// (cursor.h); every item is decoded again from its file position when it is
// delivered.  Failures leave the constructor as a thrown QVRException*
// (owned by the catcher).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cursor.h"
#include "item_decoder.h"
#include "item_index.h"
#include "item_reader.h"
#include "qvr_format.h"
#include "qvr_item.h"
#include "qvr_records.h"
#include "qvr_trial.h"
#include "recording.h"

// The opaque handle type of the C interface.
struct _QVRFILE {};

class QVRFile : public _QVRFILE {
 public:
  // Option bits of the constructor (the interface calls them consistency).
  static constexpr int kConsistencyMask = 0x3;
  static constexpr int kConsistencyRepair = 2;
  static constexpr int kOptionFailsafe = 4;
  static constexpr int kOptionDisableTimeFix = 8;
  static constexpr int kOptionMsgTimeOffset = 16;
  // Bit of the load-events argument that also opens the message log.
  static constexpr int kLoadMessageLog = 2;

  // `scanByteLimit`: records are indexed only up to this stream offset
  // (tests lower it).
  QVRFile(const char* fileName, int options, int loadEventsArg,
          int loadSamplesArg, CONFIG* cfg,
          int64_t scanByteLimit = qvrfmt::kMaxIndexedOffset);
  ~QVRFile();
  QVRFile(const QVRFile&) = delete;
  QVRFile& operator=(const QVRFile&) = delete;

  // ---- Preamble ----
  const char* getPreamText() const { return preText.get(); }
  int getRevision() const { return decoder->getRevision(); }
  int getVorsanRevision() const { return decoder->getVorsanRevision(); }
  int getCRMode() const { return decoder->getCRMode(); }

  // ---- Index, delivery and stepping ----
  const std::vector<QVRItem>& items() const { return index.items; }
  const std::vector<std::unique_ptr<Recording>>& recordings() const {
    return index.recordings;
  }
  // Continuation pieces of long messages, by the start record's position.
  const std::map<int64_t, std::vector<QVRItem>>& continuations() const {
    return index.continuations;
  }
  int getNextData() { return cursor->step(); }
  // The current item's record as the client is handed it (time shift
  // applied), or null.
  ALLF_DATA* getFloatData() { return cursor->deliver(); }
  int getCurrentType() const { return cursor->currentType(); }
  uint32_t getCurrentData() const { return cursor->position(); }
  const Recording* getLastRecording() const { return cursor->blockInForce(); }
  // Which velocity pairs delivered samples get (qvr_velocity_use.h).
  void setVelocityUse(unsigned use) { cursor->setVelocityUse(use); }

  // ---- Navigation, trials and bookmarks ----
  // Index of a sample whose key is `find_time` between the two indexes
  // (inclusive), or -1.  Keys are 64 bits wide: twice a time above 2^31 ms
  // must not wrap onto the key of an early sample.
  int findIndex(UINT64 find_time, int startIndex, int endIndex);
  // The record of the sample with that key (twice its time), or null; the
  // position does not move.
  ALLF_DATA* getSampleCloseToTime(UINT64 key);
  void gotoIndex(int index);
  int setBookMark(BOOKMARK* bm);
  int removeBookMark(BOOKMARK* bm);
  int gotoBookMark(BOOKMARK* bm);
  int gotoNextBookMark();
  int gotoPreviousBookMark();
  const std::vector<BOOKMARK>& getBookMarks() const { return bookmarks; }
  uint32_t getCurrentBookMark() const { return currentBookMark; }
  void setTrialIdentifier(char* startId, char* endId);
  char* getTrialIdentifier() const { return trialID; }
  char* getEndTrialIdentifier() const { return endTrialID; }
  void collectTrials();
  int getTrialCount();  // collects on first use
  const std::vector<QVRTrial>& getTrials() const { return trials; }
  uint32_t getCurrentTrial() const { return currentTrial; }
  int jumpToTrial(int trial);
  int gotoNextTrial();
  int gotoPreviousTrial();
  int gotoTrialWithStartTime(UINT32 time);
  int gotoTrialWithEndTime(UINT32 time);
  int getTrialHeaders(TRIAL* trial);
  QVRTrial* getTrialHeaders();
  float getGazePrescaler(UINT32 time);
  void getWindowSize(UINT32 time, int32_t& w, int32_t& h);

  // ---- Results of the scan ----
  UINT32 getMinTime() const { return index.minTime; }
  UINT32 getMaxTime() const { return index.maxTime; }
  uint32_t getInputType() const { return index.inputType; }
  int getFilterLevel() const { return decoder->getFilterLevel(); }
  int getNumOfLogMsg() const { return numOfLogMsg; }
  const std::string& getMessageLogFileName() const { return eyeLogFileName; }
  bool isRepairing() const { return fixConsistency; }

 private:
  void readPreamble();
  // Scans the item stream into the index.
  void scan(int options);
  bool readFirstLine();  // true for a compressed item stream
  void inflateItemStream();
  void setMessageLogName(const char* fileName);
  // What a cursor of this file reads.
  CursorContext cursorContext();

  // Trials: the walk that builds the list, with a cursor of its own, and
  // the trial that covers a time (collecting first when needed, without
  // moving the client's position).
  void buildTrials();
  const QVRTrial* trialCovering(UINT32 time);

  // Hooks of the index repairs (ordering and consistency pass).
  void sortItems();
  void checkConsistency();
  void moveMessagesNearCloseRecordings(ItemReader& reader);

  // ---- Position and navigation ----
  uint32_t currentBookMark = 0;
  uint32_t currentTrial = 0xFFFFFFFFu;

  std::unique_ptr<char[]> preText;
  // The process-wide configuration (library_config.h).
  CONFIG* config = nullptr;
  std::unique_ptr<ItemDecoder> decoder;
  int64_t scanByteLimit = qvrfmt::kMaxIndexedOffset;
  ItemIndex index;
  // The client's reading position.
  std::unique_ptr<Cursor> cursor;

  std::vector<QVRTrial> trials;
  std::vector<BOOKMARK> bookmarks;

  char* trialID = nullptr;  // held by reference, owned by the caller
  char* endTrialID = nullptr;
  bool fixConsistency = false;
  bool disableTimeFix = false;
  int32_t loadEvents = 0, loadSamples = 0;
  bool trialsCollected = false;

  // The experiment's message log.
  int numOfLogMsg = -1;  // -1: no log was read
  std::string eyeLogFileName;
  uint32_t segmentationType = 0;
  int ignoreRecordStart = 0;
};
