// Cursor: a reading position in the item index of one open file, and the
// delivery of the item under it.
//
// A cursor owns everything that changes as a stream is read: the position
// (`currentData`, the number of the next item; the current item is the one
// before it), the recording block in force, the delivered record with the
// sample queue behind it, the start-time slots of the repairs and the time
// shift.  The file object keeps one cursor for its client; anything else
// that has to read through the stream (the walk that collects trials)
// makes a cursor of its own, so the client's position and record are never
// touched by it.  All cursors of a file share its index and its decoder.
//
// When the file has a message log to merge, the stream is the index with
// the log's messages merged in by time (log_merge.h): a step may deliver a
// log message, which is an ITEM_MESSAGE whose record the cursor builds from
// the log.  Each cursor keeps its own place in the log.
//
// A sample delivered while no recording block is in force has no record of
// its own: the cursor's record stays as the previous delivery left it (all
// zeros on a fresh cursor), unshifted and unmarked again, and the block in
// force stays none.  Only a block start stepped over, or a move of the
// position, sets the block in force.
//
// A read that finds the file shorter than when it was opened (the recording
// changed while it was read; the stream logs it once) stops the cursor for
// good: from then on every step gives ITEM_NONE and no record is delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "delivery_times.h"
#include "item_decoder.h"
#include "item_index.h"
#include "item_reader.h"
#include "log_merge.h"
#include "log_message_record.h"
#include "message_log.h"
#include "qvr_records.h"
#include "recording.h"

namespace qvr {

// What the cursors of one file read: its index (complete: scanned and, when
// asked, repaired) and its decoder, with the file's delivery options.
struct CursorContext {
  const ItemIndex& index;
  ItemDecoder& decoder;
  const CONFIG* config;
  bool repairs;         // start times are corrected as events are delivered
  bool disableTimeFix;  // the option that turns the time shift off
  const MessageLog* log = nullptr;  // a log whose messages are merged, or none
};

class Cursor {
 public:
  explicit Cursor(const CursorContext& file);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // ---- Stepping ----
  // Moves to the next element of the stream and returns its type code;
  // ITEM_NONE after the last one, where the position stays, and once the
  // cursor has stopped.
  int step();
  // The record of the current element: a log message, or the current item
  // decoded, with the marks of the repairs applied; null before the first
  // step, past the end, or when the item cannot be read (logged).  Valid
  // until the next decode by this cursor.
  ALLF_DATA* getFloatData();
  // The record of the current element with the time shift applied: what a
  // client is handed.
  ALLF_DATA* deliver();
  // Type code of the current element; ITEM_NONE before the first step.
  int currentType() const;
  // The current element is a message of the message log.
  bool atLogMessage() const;
  // The sample at `index`, decoded and shifted as if it were the current
  // item, under the block in force (or, with none, the block around it);
  // the position and the block in force stay.  Null when the sample lies
  // outside every block or cannot be read.
  ALLF_DATA* deliverSampleAt(size_t index);

  // Steps over the samples that follow the position, at most `most` of
  // them, as that many steps would, and returns how many.  Samples are the
  // bulk of a stream, and stepping over one changes nothing but the
  // position.  With a log to merge none are skipped: a log message may lie
  // between them.
  std::size_t skipSamples(std::size_t most);

  // ---- Position ----
  uint32_t position() const { return currentData; }
  size_t itemCount() const { return file.index.items.size(); }
  // Moves the position to `index` (not checked); the block in force
  // becomes the one around it and the start-time slots are forgotten.
  void moveTo(uint32_t index);
  // Back to the start of the stream, as a fresh cursor.
  void rewind();
  // The recording block start last stepped over; null after a block end.
  const Recording* blockInForce() const { return lastRecording; }

  void setVelocityUse(unsigned use) { reader.setVelocityUse(use); }

 private:
  // The index as the log merge sees it.
  class IndexSide;
  // The stepping of the index alone, from item `n`.
  int stepFrom(uint32_t n);
  // The current item of the index decoded (getFloatData without the log).
  ALLF_DATA* decodeItem();
  const Recording* blockStartBefore(size_t index) const;
  void correctDelivered(size_t index);

  CursorContext file;
  uint32_t currentData = 0;
  bool stopped = false;  // a read found the file changed
  const Recording* lastRecording = nullptr;
  ItemReader reader;
  StartTimeSlots slots;
  TimeShift shift;
  // With a log to merge: the record of its messages and the merge's place
  // in the log.
  std::unique_ptr<LogMessageRecord> logRecord;
  std::unique_ptr<LogMerge> logMerge;
};

}  // namespace qvr
