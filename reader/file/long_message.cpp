// Long messages: a text too long for one message record is written as a
// start record ("!V LONGMS_ST_<id> text") and continuation records
// ("!V LONGMS_CONT_<id> text").  The scan hangs the continuations off the
// start item; delivering the start joins them into one message.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "item_reader.h"
#include "qvr.h"
#include "qvr_format.h"

namespace qvr {

namespace {

// The start marker with its identifier ("!V LONGMS_ST_7 "), or the bare
// marker when the text does not carry an identifier where one belongs.
std::string startMarker(const std::string& text) {
  std::string marker = qvrfmt::kLongMessageStart;
  const size_t first = text.find('_');
  if (first == std::string::npos) return marker;
  const size_t j = text.find('_', first + 1);
  if (j == std::string::npos || j > qvrfmt::kLongMessageIdWithin) return marker;
  const size_t k = text.find(' ', j);
  if (k == std::string::npos) return marker;
  return marker + "_" + text.substr(j + 1, k - j);
}

}  // namespace

void ItemReader::assembleLongMessage(const QVRItem& start, const char* text) {
  const std::string x = text;
  const std::string m = startMarker(x);
  const std::string c = qvrfmt::kLongMessageCont +
                        m.substr(std::strlen(qvrfmt::kLongMessageStart));
  msg_items_msg.clear();

  std::string a;
  const size_t i = x.find(m + " ");
  if (i != std::string::npos)
    a = x.substr(i + m.size() + 1);
  else if (m.size() < x.size())
    a = x.substr(m.size());

  auto it = index.continuations.find(start.getFilePos());
  if (it != index.continuations.end())
    for (const QVRItem& piece : it->second) readMsgItem(piece, c);

  for (const std::string& piece : msg_items_msg) {
    if (a.size() > qvrfmt::kLongMessageLimit) {
      print_log(
          "Long message is longer than 65536 characters.  Truncating it to %d "
          "\n",
          static_cast<int>(a.size()));
      break;
    }
    a += piece;
  }

  // The pieces overwrote the string buffer: decode the start again and give
  // it the joined text.
  EData ev;
  decodeEventAt(start, &ev);
  ev.process_event();
  ev.message = decoder.putString(a);
  std::memcpy(fData.get(), static_cast<const FEVENT*>(&ev), sizeof(FEVENT));
}

void ItemReader::readMsgItem(const QVRItem& item, const std::string& marker) {
  EData ev;
  decodeEventAt(item, &ev);
  if (ev.message == nullptr || ev.message->c == '\0') return;
  const std::string y = &ev.message->c;
  const size_t i = y.find(marker);
  // Without its marker a piece is taken from where the marker would end;
  // a piece shorter than that contributes nothing.
  const size_t from =
      i == std::string::npos ? marker.size() - 1 : i + marker.size();
  if (from < y.size()) msg_items_msg.push_back(y.substr(from));
}

}  // namespace qvr
