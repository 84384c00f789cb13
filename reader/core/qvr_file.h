// QVRFile: one open QVR recording.
//
// The constructor opens the file, recognises its first line, reads the
// preamble, puts a compressed item stream behind a stream that inflates it
// where it is read, and scans the whole item stream once into the item index.  Afterwards
// the file is walked item by item; every item is decoded again from its file
// position when it is delivered.  Failures leave the constructor as a thrown
// QVRException* (owned by the catcher).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edata.h"
#include "input_stream.h"
#include "item_decoder.h"
#include "qvr_format.h"
#include "qvr_item.h"
#include "qvr_records.h"
#include "qvr_trial.h"
#include "recording.h"
#include "sample.h"

class SampleQueue;
class FileSampleSource;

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

  static constexpr size_t kFDataSize = 66906;
  static constexpr size_t kFDataLogSize = 346;
  static constexpr size_t kLStringBufferSize = 66560;

  // `scanByteLimit`: records are indexed only up to this stream offset
  // (tests lower it).
  QVRFile(const char* fileName, int options, int loadEventsArg,
          int loadSamplesArg, CONFIG* cfg,
          int64_t scanByteLimit = qvrfmt::kMaxIndexedOffset);
  // Opens the recording held in the `size` bytes at `data` exactly as a
  // file of those bytes would open (a message log is looked for in the
  // current folder).  The bytes must stay unchanged while the object lives.
  QVRFile(const unsigned char* data, size_t size, int options,
          int loadEventsArg, int loadSamplesArg, CONFIG* cfg);
  ~QVRFile();
  QVRFile(const QVRFile&) = delete;
  QVRFile& operator=(const QVRFile&) = delete;

  // ---- Preamble ----
  const char* getPreamText() const { return preText.get(); }
  int getRevision() const { return decoder->getRevision(); }
  int getVorsanRevision() const { return decoder->getVorsanRevision(); }
  int getCRMode() const { return decoder->getCRMode(); }

  // ---- Index, delivery and stepping ----
  const std::vector<QVRItem>& items() const { return qvrItemList; }
  const std::vector<std::unique_ptr<Recording>>& recordings() const {
    return allRecordings;
  }
  // Continuation pieces of long messages, by the start record's position.
  const std::map<int64_t, std::vector<QVRItem>>& continuations() const {
    return *msg_item_list;
  }
  int readItem(QVRItem* item, int index);
  int readItem(int index);
  void readMsgItem(QVRItem* item, const std::string& marker);
  int getNextData();
  ALLF_DATA* getFloatData();
  ALLF_DATA* getFData() { return reinterpret_cast<ALLF_DATA*>(fData.get()); }
  uint32_t getCurrentData() const { return currentData; }
  Recording* getLastRecording() const { return lastRecording; }
  // Which velocity pairs delivered samples get (qvr_velocity_use.h).
  void setVelocityUse(unsigned use);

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
  UINT32 getMinTime() const { return minTime; }
  UINT32 getMaxTime() const { return maxTime; }
  uint32_t getInputType() const { return inputType; }
  int getFilterLevel() const { return decoder->getFilterLevel(); }
  int getNumOfLogMsg() const { return numOfLogMsg; }
  const std::string& getMessageLogFileName() const { return eyeLogFileName; }
  bool isRepairing() const { return fixConsistency; }

  // Shift of delivered times for clocks near the 32-bit limit; `kind` is the
  // item type code the record is delivered as.
  void adjustTimes(ALLF_DATA* data, int kind);
  // Forgets the start times seen while stepping; every move of the reading
  // position calls it, so that an end event does not take a start time from
  // elsewhere in the stream.
  void resetStartTimeSlots();

 private:
  // Both public constructors: `openStream` opens the recording's bytes
  // when the constructor's steps come to it.
  QVRFile(const std::function<std::unique_ptr<InputStream>()>& openStream,
          const char* fileName, int options, int loadEventsArg,
          int loadSamplesArg, CONFIG* cfg, int64_t scanByteLimit);
  void readPreamble();
  // Scans the item stream into the index.
  void scan(int options);
  bool readFirstLine();  // true for a compressed item stream
  void inflateItemStream();
  void setMessageLogName(const char* fileName);

  // Navigation helpers: a move of the reading position, and the block
  // start in force at an index.
  void moveTo(uint32_t index);
  Recording* blockStartBefore(size_t index) const;
  const QVRTrial* trialCovering(UINT32 time);

  // Hooks of the index repairs (ordering and consistency pass).
  void sortItems();
  void checkConsistency();
  void moveMessagesNearCloseRecordings();
  bool messageContains(size_t index, const char* text);
  // Blink marks and start-time corrections of the item just decoded.
  void correctDeliveredItem(size_t index);
  void correctEventTimes(size_t index, FEVENT& ev);

  // Delivery.
  int readSample(QVRItem* item, int index);
  int readEvent(QVRItem* item);
  void decodeEventAt(const QVRItem& item, EData* ev);
  void assembleLongMessage(const QVRItem& start, const char* text);

  // ---- Position and navigation ----
  uint32_t currentData = 0;
  uint32_t currentBookMark = 0;
  uint32_t currentTrial = 0xFFFFFFFFu;

  std::unique_ptr<std::map<int64_t, std::vector<QVRItem>>> msg_item_list;
  std::unique_ptr<char[]> preText;
  // The process-wide configuration (library_config.h).
  CONFIG* config = nullptr;
  std::unique_ptr<ItemDecoder> decoder;
  int64_t scanByteLimit = qvrfmt::kMaxIndexedOffset;
  char fname[256] = {};

  // The source outlives the queue that holds a reference to it.
  std::unique_ptr<FileSampleSource> sampleSource;
  std::unique_ptr<SampleQueue> sampleQueue;
  std::vector<QVRItem> qvrItemList;
  std::vector<QVRTrial> trials;
  std::vector<BOOKMARK> bookmarks;
  std::vector<std::unique_ptr<Recording>> allRecordings;
  std::unique_ptr<unsigned char[]> fData;
  std::unique_ptr<unsigned char[]> fDataLog;

  char* trialID = nullptr;  // held by reference, owned by the caller
  char* endTrialID = nullptr;
  uint32_t eventpairs[2][2][2] = {};
  uint32_t fixationpairs[1][2][2] = {};
  // The saccade or fixation end whose start time was corrected last, and
  // that start time: reading the same record again gives the same time
  // although the correction used up the slots.
  int64_t correctedEndIndex = -1;
  uint32_t correctedEndSttime = 0;
  bool fixConsistency = false;
  int32_t loadEvents = 0, loadSamples = 0;
  unsigned char lstring_buffer_for_log[502] = {};
  bool trialsCollected = false, newData = true;
  Recording* lastRecording = nullptr;
  UINT32 firsttime = 0;
  bool disableTimeFix = false;
  bool timeFixDecided = false;  // adjustTimes made its first-call decision
  UINT32 minTime = 0, maxTime = 0;

  // Message log merging (filled in by the message log reader).
  uint32_t inputType = 0;
  uint32_t segmentationType = 0;
  bool loadEYELOG = false;
  int vtIdx = -1, logIdx = -1, readLogId = -1, numOfLogMsg = -1;
  bool isFromLogFile = false;
  std::string eyeLogFileName;
  std::unique_ptr<char[]> linestring;
  int ignoreRecordStart = 0;

  std::string msg_marker_st{qvrfmt::kLongMessageStart};
  std::string msg_marker_cont{qvrfmt::kLongMessageCont};
  std::string msg_marker_delimiter{qvrfmt::kLongMessageDelimiter};
  std::string msg_marker_space{qvrfmt::kLongMessageSpace};
  std::vector<std::string> msg_items_msg;
};
