// Bookmarks and the moves between them.
#include "bookmarks.h"

#include <cstddef>

namespace qvr {

namespace {

// The bookmark cursor before the first bookmark, after the current one was
// removed.
constexpr uint32_t kBeforeFirst = 0xFFFFFFFFu;

// List index of the first bookmark with `id`, or -1.
std::ptrdiff_t findBookMark(const std::vector<BOOKMARK>& list, UINT32 id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

}  // namespace

int Bookmarks::setBookMark(BOOKMARK* bm) {
  if (bm == nullptr || client.position() >= client.itemCount()) return -1;
  bm->id = client.position();
  if (findBookMark(bookmarks, bm->id) < 0) bookmarks.push_back(*bm);
  return 0;
}

int Bookmarks::removeBookMark(BOOKMARK* bm) {
  if (bm == nullptr || bookmarks.empty()) return -1;
  const std::ptrdiff_t i = findBookMark(bookmarks, bm->id);
  if (i < 0) return -1;
  bookmarks.erase(bookmarks.begin() + i);
  // The cursor keeps pointing at the same bookmark; removing the first one
  // while it is current puts the cursor before the list, so that the next
  // step forward reaches the new first one.  A cursor already before the
  // list stays there.
  if (currentBookMark != kBeforeFirst &&
      currentBookMark >= static_cast<uint32_t>(i))
    --currentBookMark;
  return 0;
}

int Bookmarks::gotoBookMark(BOOKMARK* bm) {
  if (bm == nullptr) return -1;
  const std::ptrdiff_t i = findBookMark(bookmarks, bm->id);
  if (i < 0) return -1;
  client.moveTo(bookmarks[static_cast<size_t>(i)].id);
  currentBookMark = static_cast<uint32_t>(i);
  return 0;
}

int Bookmarks::gotoNextBookMark() {
  const uint32_t next = currentBookMark + 1;  // from before the list to 0
  if (next >= bookmarks.size()) return -1;
  currentBookMark = next;
  client.moveTo(bookmarks[next].id);
  return 0;
}

int Bookmarks::gotoPreviousBookMark() {
  if (currentBookMark < 1 || currentBookMark >= bookmarks.size()) return -1;
  --currentBookMark;
  client.moveTo(bookmarks[currentBookMark].id);
  return 0;
}

}  // namespace qvr
