// Building the record of a log message (see log_message_record.h).
#include "log_message_record.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace qvr {

const char* LogMessageRecord::getEyeLogMsg(const MessageLog& log,
                                           std::size_t index) {
  const LogMsg& m = log.messages()[index];
  char rest[MessageLog::kLineLength + 1];
  std::size_t length = log.readText(index, rest);
  std::snprintf(linestring, sizeof linestring, "%llu%s",
                static_cast<unsigned long long>(m.time), rest);

  std::memset(fDataLog, 0, sizeof fDataLog);
  std::memset(lstring_buffer_for_log, 0, sizeof lstring_buffer_for_log);
  FEVENT& fe = data()->fe;
  fe.type = ITEM_MESSAGE;
  fe.sttime = static_cast<UINT32>(m.time);
  // The text is the rest of the line without its line end ("\n" or
  // "\r\n").  A line cut at its longest length has no line end and keeps
  // its last character.
  if (length > 0 && rest[length - 1] == '\n') {
    --length;
    if (length > 0 && rest[length - 1] == '\r') --length;
  }
  // The count says what the record holds: a client that reads `len` bytes
  // must stay inside the copied text.
  if (length > kTextCopied) length = kTextCopied;
  auto* text = reinterpret_cast<LSTRING*>(lstring_buffer_for_log);
  text->len = static_cast<INT16>(length);
  std::memcpy(lstring_buffer_for_log + offsetof(LSTRING, c), rest, length);
  fe.message = text;
  return linestring;
}

}  // namespace qvr
