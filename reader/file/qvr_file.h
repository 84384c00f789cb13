// QVRFile: one open QVR recording, the handle of the C interface.
//
// The constructor opens the file, recognises its first line, reads the
// preamble, puts a compressed item stream behind a stream that inflates it
// where it is read, scans the whole item stream once into the item index
// and, when asked, checks and repairs the index.  Failures leave the
// constructor as a thrown QVRException* (owned by the catcher).
//
// The object owns the parts that do the work and offers the handle's
// operations over them:
//   decoder    the stream and the state of the data file format
//   index      what the scan found (item_index.h)
//   messageLog the experiment's message log, when it was asked for
//   cursor     the client's reading position and delivered record
//   trials,    navigation: the moves of the client's cursor
//   bookmarks
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bookmarks.h"
#include "cursor.h"
#include "item_decoder.h"
#include "item_index.h"
#include "message_log.h"
#include "qvr_format.h"
#include "qvr_records.h"
#include "trials.h"

// The opaque handle type of the C interface (global, as qvr_records.h
// declares it).
struct _QVRFILE {};

namespace qvr {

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

  // `scanItemLimit`: the most entries the scan puts in the index (tests
  // lower it; see ScanOptions::itemLimit).
  QVRFile(const char* fileName, int options, int loadEventsArg,
          int loadSamplesArg, CONFIG* cfg,
          uint64_t scanItemLimit = qvrfmt::kMaxIndexedItems);
  // Opens the recording held in the `size` bytes at `data` exactly as a
  // file of those bytes would open (a message log is looked for in the
  // current folder).  The bytes must stay unchanged while the object lives.
  QVRFile(const unsigned char* data, size_t size, int options,
          int loadEventsArg, int loadSamplesArg, CONFIG* cfg);
  // Opens the recording that `stream` reads, as a file of its bytes would
  // open (for streams that tests generate).
  QVRFile(std::unique_ptr<InputStream> stream, int options, int loadEventsArg,
          int loadSamplesArg, CONFIG* cfg);
  ~QVRFile();
  QVRFile(const QVRFile&) = delete;
  QVRFile& operator=(const QVRFile&) = delete;

  // ---- Preamble and file properties ----
  const char* getPreamText() const { return preText.get(); }
  // Length of the preamble plus its NUL; 0 without a preamble.
  int getPreambleTextLength() const;
  // Copies at most `length` - 1 bytes of the preamble, NUL-terminated.
  void getPreamble(char* buffer, int length) const;
  int getRevision() const { return decoder->getRevision(); }
  int getVorsanRevision() const { return decoder->getVorsanRevision(); }
  int getCRMode() const { return decoder->getCRMode(); }
  int getFilterLevel() const { return decoder->getFilterLevel(); }
  uint32_t getInputType() const { return index.inputType; }
  // Rate and interval of the recording block last entered; 0 without one.
  float getSamplePerSecond() const;
  int getSampleInterval() const;
  float getSampleIntervalEx() const;
  // Messages read from the message log, -1 when none was read; counted
  // also when they are not merged.
  int getNumOfLogMsg() const { return numOfLogMsg; }
  const std::string& getMessageLogFileName() const { return eyeLogFileName; }
  // The log's messages are merged into the stream.
  bool loadEyeLog() const {
    return messageLog != nullptr && messageLog->loadEyeLog();
  }

  // ---- The data stream ----
  int getNextData() { return cursor->step(); }
  // The current item's record as the client is handed it (time shift
  // applied), or null.
  ALLF_DATA* getFloatData() { return cursor->deliver(); }
  // The same, when the current item is of the kind asked for; else null.
  FEVENT* getEventData();
  FSAMPLE* getSampleData();
  RECORDINGS* getRecordingData();
  // The record of the sample with that key (twice its time), or null; the
  // position does not move.  A sample at index 0 is not found.
  ALLF_DATA* getSampleCloseToTime(UINT64 key);
  // The items of the index and the messages read from the message log.
  int getElementCount() const;
  // The samples among the index's items.
  int getSampleCount() const;
  int getElementIndex() const { return static_cast<int>(cursor->position()); }
  // Which velocity pairs delivered samples get (qvr_velocity_use.h).
  void setVelocityUse(unsigned use) { cursor->setVelocityUse(use); }
  // A read found the file shorter than when it was opened: the walk
  // stopped there.
  bool changedWhileRead() { return decoder->stream().changedWhileRead(); }

  // ---- Navigation: trials, bookmarks, a position ----
  void setTrialIdentifier(char* startId, char* endId) {
    trials->setTrialIdentifier(startId, endId);
  }
  char* getTrialIdentifier() const { return trials->getTrialIdentifier(); }
  char* getEndTrialIdentifier() const {
    return trials->getEndTrialIdentifier();
  }
  int getTrialCount() { return trials->getTrialCount(); }
  int jumpToTrial(int trial) { return trials->jumpToTrial(trial); }
  int gotoNextTrial() { return trials->gotoNextTrial(); }
  int gotoPreviousTrial() { return trials->gotoPreviousTrial(); }
  int gotoTrialWithStartTime(UINT32 time) {
    return trials->gotoTrialWithStartTime(time);
  }
  int gotoTrialWithEndTime(UINT32 time) {
    return trials->gotoTrialWithEndTime(time);
  }
  int getTrialHeaders(TRIAL* trial) { return trials->getTrialHeaders(trial); }
  int setBookMark(BOOKMARK* bm) { return bookmarks->setBookMark(bm); }
  int removeBookMark(BOOKMARK* bm) { return bookmarks->removeBookMark(bm); }
  int gotoBookMark(BOOKMARK* bm) { return bookmarks->gotoBookMark(bm); }
  int gotoNextBookMark() { return bookmarks->gotoNextBookMark(); }
  int gotoPreviousBookMark() { return bookmarks->gotoPreviousBookMark(); }
  // Moves to `index` when it lies in the index; a trial that starts there
  // becomes the current one.
  void gotoIndex(int index);

  // ---- Recording properties at a time (for the raw values) ----
  float getGazePrescaler(UINT32 time) { return trials->getGazePrescaler(time); }
  void getWindowSize(UINT32 time, int32_t& w, int32_t& h) {
    trials->getWindowSize(time, w, h);
  }

  // ---- Read-only views of what the handle owns ----
  const ItemIndex& getIndex() const { return index; }
  const Cursor& getCursor() const { return *cursor; }
  const Trials& getTrials() const { return *trials; }
  const Bookmarks& getBookmarks() const { return *bookmarks; }

 private:
  // Both public constructors: `openStream` opens the recording's bytes
  // when the constructor's steps come to it.
  QVRFile(const std::function<std::unique_ptr<InputStream>()>& openStream,
          const char* fileName, int options, int loadEventsArg,
          int loadSamplesArg, CONFIG* cfg, uint64_t scanItemLimit);
  bool readFirstLine();  // true for a compressed item stream
  void readPreamble();
  void inflateItemStream();
  // Scans the item stream into the index.
  void scan(int options);
  void checkConsistency();
  // The message log (message_log_file.cpp): its name beside the data file
  // (or the library's), and reading it.
  void setMessageLogName(const char* fileName);
  void setEyeLogFileName(const std::string& name);
  int openEyeLogFile();
  // What a cursor of this file reads.
  CursorContext cursorContext();
  // The record of the current item, when its type code passes `accepts`.
  ALLF_DATA* currentOf(bool (*accepts)(int type));

  // The process-wide configuration (library_config.h).
  CONFIG* config = nullptr;
  bool fixConsistency = false;
  bool disableTimeFix = false;
  int32_t loadEvents = 0, loadSamples = 0;
  uint64_t scanItemLimit = qvrfmt::kMaxIndexedItems;

  std::unique_ptr<ItemDecoder> decoder;
  std::unique_ptr<char[]> preText;
  ItemIndex index;

  // The experiment's message log, read before the scan; its file stays
  // open while the object lives, as messages are read again from it when
  // they are delivered.
  std::string eyeLogFileName;
  std::unique_ptr<MessageLog> messageLog;
  int numOfLogMsg = -1;  // -1: no log was read

  // Made once the index is complete; the cursor before the navigation
  // that moves it.
  std::unique_ptr<Cursor> cursor;
  std::unique_ptr<Trials> trials;
  std::unique_ptr<Bookmarks> bookmarks;
};

}  // namespace qvr
