// The record of a message of the experiment's message log as a client
// receives it: an ITEM_MESSAGE event at the message's tracker time whose
// text is the rest of its log line, indistinguishable from a message of the
// recording itself; and the message as one text line, its time followed by
// the rest of its line.
#pragma once

#include <cstddef>

#include "message_log.h"
#include "qvr_records.h"

namespace qvr {

class LogMessageRecord {
 public:
  static constexpr std::size_t kRecordSize = 346;
  static constexpr std::size_t kTextBufferSize = 502;
  static constexpr std::size_t kLineBufferSize = 4200;
  // Longest text the record carries; a longer line is cut.
  static constexpr std::size_t kTextCopied = 260;

  // Builds the record and text line of message `index` of `log`; returns
  // the text line.
  const char* getEyeLogMsg(const MessageLog& log, std::size_t index);

  ALLF_DATA* data() { return reinterpret_cast<ALLF_DATA*>(fDataLog); }
  const char* textLine() const { return linestring; }

 private:
  unsigned char fDataLog[kRecordSize] = {};
  unsigned char lstring_buffer_for_log[kTextBufferSize] = {};
  // "%llu" of the time (at most 20 digits) and a line of at most
  // MessageLog::kLineLength characters.
  char linestring[kLineBufferSize] = {};
  static_assert(kLineBufferSize > 20 + MessageLog::kLineLength);
  static_assert(sizeof(FEVENT) <= kRecordSize);
};

}  // namespace qvr
