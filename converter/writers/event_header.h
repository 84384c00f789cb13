// The "** COLUMNS" block that names the columns of the event lines.
#ifndef QVR2ASC_EVENT_HEADER_H
#define QVR2ASC_EVENT_HEADER_H

namespace qvr2asc {

// Writes the column names of every event line kind.
void print_event_header();

// Writes the names of the extended event columns (Vorsan Q recordings),
// each preceded by a tab; nothing for other trackers or when both groups
// are switched off.
void print_extra_header();

}  // namespace qvr2asc

#endif
