// The merge of the experiment's message log into the item stream: each step
// delivers either the next item of the index or the next log message,
// whichever comes first in time, as the C interface's next item.  Log
// messages are delivered as ITEM_MESSAGE.
//
// The merge holds only the log side of the reading position (which log
// message comes next, and whether the current element came from the log).
// The index side, with its plain stepping and decoding, is reached through
// IndexStepper, which the owner of the reading position implements.
//
// The order, with c the time of the next item and L that of the next log
// message (all in whole ms):
//   - L more than 2 ms before c: the log message comes first;
//   - L more than 2 ms after c: the item comes first;
//   - within 2 ms of each other the item is decoded and the two texts are
//     looked at for "TRACKER_TIME", the mark of a synchronisation message,
//     which both the recording and the log may hold for the same moment:
//       both hold it: both are left out;
//       only the item: the item is left out when it is the earlier one,
//         otherwise the log message comes first;
//       only the log message: it is left out unless it is the later one,
//         in which case the item comes first;
//       neither: the log message comes first at the same time or earlier.
// After the last item every remaining log message is delivered in log
// order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log_message_record.h"
#include "message_log.h"
#include "qvr_records.h"

namespace qvr {

// The reading position in the item index as the merge sees it.
class IndexStepper {
 public:
  virtual ~IndexStepper() = default;
  // The number of the next item to deliver.
  virtual uint32_t position() const = 0;
  virtual void setPosition(uint32_t n) = 0;
  virtual std::size_t itemCount() const = 0;
  virtual int itemType(uint32_t n) const = 0;
  // The item's time in whole ms (its key halved).
  virtual UINT64 itemTime(uint32_t n) const = 0;
  // The plain stepping from position n: the type of item n (0 past the
  // end), with everything delivering it entails.
  virtual int stepFrom(uint32_t n) = 0;
  // Decodes the current item (the one before the position); null when it
  // cannot be read.
  virtual ALLF_DATA* decode() = 0;
};

class LogMerge {
 public:
  // The log must be one whose messages are merged (loadEyeLog()); both it
  // and the record outlive the merge.
  LogMerge(const MessageLog& log, LogMessageRecord& record)
      : log(log), record(record) {}

  // The type code of the next element of the merged stream, after moving
  // to it; ITEM_NONE after the last one.
  int getNextDataMergeWithLog(IndexStepper& items);
  // The record of the current element: a log message, or the indexed item
  // decoded; null when there is none.
  ALLF_DATA* getFloatDataMergeWithLog(IndexStepper& items);
  // The current element came from the log.
  bool atLogMessage() const { return readLogId > 0 || isFromLogFile; }

  // Back to the first log message (the stream is read from its start).
  void restart();
  // The log position is found again by time on the next step (after a
  // jump to elsewhere in the stream).
  void findAgain();

 private:
  const MessageLog& log;
  LogMessageRecord& record;
  int logIdx = 0;      // the next log message; -1: find it by time
  int readLogId = -1;  // the log message whose record was built, -1 none
  bool isFromLogFile = false;  // the element last returned came from the log
};

}  // namespace qvr
