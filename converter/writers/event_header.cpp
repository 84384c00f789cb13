// Column names of the event lines.
#include "event_header.h"

#include <string_view>

#include "options.h"
#include "print.h"

namespace qvr2asc {

namespace {

// The length goes along with the pointer, so the text needs no terminating NUL and its tabs and
// line breaks go out unchanged.
void put(std::string_view s) { print_raw(s.data(), s.size()); }

// Each name ends with its own tab, so the names can be written back to back. A header line that
// ends with this group or the next therefore has a tab just before its line break.
constexpr std::string_view kExtendedNames[] = {
    "head-in-space-x-start\t", "head-in-space-y-start\t",
    "head-in-space-x-end\t",   "head-in-space-y-end\t",
    "head-in-space-x-avg\t",   "head-in-space-y-avg\t",
    "eye-in-head-x-start\t",   "eye-in-head-y-start\t",
    "eye-in-head-x-end\t",     "eye-in-head-y-end\t",
    "eye-in-head-x-avg\t",     "eye-in-head-y-avg\t",
};

constexpr std::string_view kHeadTrackingNames[] = {
    "head-rotation-x-start\t", "head-rotation-y-start\t",
    "head-rotation-z-start\t", "head-rotation-x-end\t",
    "head-rotation-y-end\t",   "head-rotation-z-end\t",
    "head-rotation-x-avg\t",   "head-rotation-y-avg\t",
    "head-rotation-z-avg\t",   "head-position-x-start\t",
    "head-position-y-start\t", "head-position-z-start\t",
    "head-position-x-end\t",   "head-position-y-end\t",
    "head-position-z-end\t",   "head-position-x-avg\t",
    "head-position-y-avg\t",   "head-position-z-avg\t",
};

// One event kind: its names, the extended names, and the line end.
void put_event_columns(std::string_view names, int tracker_revision) {
  // `names` must come without a trailing tab or line break: print_extra_header supplies the
  // separating tab when it has names to add, and the line break follows in either case.
  put(names);
  print_extra_header(tracker_revision);
  put("\n");
}

}  // namespace

void print_extra_header(int tracker_revision) {
  // Only Vorsan Q recordings (revision 4 and later) carry extended events.
  if (tracker_revision <= 3) return;
  // This must come before the separating tab, or a line without extra names would end in a stray
  // tab.
  if (options.no_extended_data && options.no_head_tracking) return;
  put("\t");
  // The two groups are switched independently. With only head tracking on, "head-rotation-x-start"
  // follows the separating tab directly.
  if (!options.no_extended_data)
    for (std::string_view name : kExtendedNames) put(name);
  if (!options.no_head_tracking)
    for (std::string_view name : kHeadTrackingNames) put(name);
}

void print_event_header(int tracker_revision) {
  // The message and button lines bypass put_event_columns, so they get no extended names for any
  // tracker.
  put("** COLUMNS MSG EVENT\n** time\tmessage\n");
  put("** COLUMNS BUTTON EVENT\n** time\tmessage\n");
  put_event_columns("** COLUMNS SFIX EVENT\n** type\teye\tstime",
                    tracker_revision);
  // The value under "intl" is the duration that put_end_times writes after the two times.
  put_event_columns(
      "** COLUMNS EFIX EVENT\n** type\teye\tstime\tetime\t"
      "intl\tavgx\tavgy\tavgps",
      tracker_revision);
  put_event_columns("** COLUMNS SBLINK EVENT\n** type\teye\tstime",
                    tracker_revision);
  put_event_columns("** COLUMNS EBLINK EVENT\n** type\teye\tstime\tetime\tintl",
                    tracker_revision);
  put_event_columns("** COLUMNS SSACC EVENT\n** type\teye\tstime",
                    tracker_revision);
  put_event_columns(
      "** COLUMNS ESACC EVENT\n** type\teye\tstime\tetime\t"
      "intl\tgstx\tgsty\tgenx\tgeny\tavel\tpvel",
      tracker_revision);
}

}  // namespace qvr2asc
