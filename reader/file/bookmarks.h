// Bookmarks: positions in the item index, kept in the order they were set,
// and the moves of the client's cursor between them.
#pragma once

#include <cstdint>
#include <vector>

#include "cursor.h"
#include "qvr_records.h"

namespace qvr {

class Bookmarks {
 public:
  explicit Bookmarks(Cursor& client) : client(client) {}

  // A bookmark at the client's position (none past the last item).
  int setBookMark(BOOKMARK* bm);
  int removeBookMark(BOOKMARK* bm);
  int gotoBookMark(BOOKMARK* bm);
  int gotoNextBookMark();
  int gotoPreviousBookMark();

  const std::vector<BOOKMARK>& list() const { return bookmarks; }
  uint32_t getCurrentBookMark() const { return currentBookMark; }

 private:
  Cursor& client;
  std::vector<BOOKMARK> bookmarks;
  // The bookmark last moved to, by its place in the list; 0 after opening.
  uint32_t currentBookMark = 0;
};

}  // namespace qvr
