// The "** COLUMNS" block that names the columns of the event lines.
#ifndef QVR2ASC_EVENT_HEADER_H
#define QVR2ASC_EVENT_HEADER_H

namespace qvr2asc {

// Writes the column names of every event line kind, for a recording of the
// tracker model `tracker_revision` (the preamble's).
void print_event_header(int tracker_revision);

// Writes the names of the extended event columns (Vorsan Q recordings,
// `tracker_revision` 4 and later), each preceded by a tab; nothing for other
// trackers or when both groups are switched off.
void print_extra_header(int tracker_revision);

}  // namespace qvr2asc

#endif
