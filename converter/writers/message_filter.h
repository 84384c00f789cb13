// Which message texts reach the .asc file: the "-nmsg", "-nv", "-fout" and
// "-geom" choices.
#ifndef QVR2ASC_MESSAGE_FILTER_H
#define QVR2ASC_MESSAGE_FILTER_H

#include <cstddef>

#include "qvr_records.h"

namespace qvr2asc {

// Where the command of a message starts: after leading spaces and a time
// offset (an optional "-", digits, then spaces), so that "  -12 !V ..." is
// seen as the viewer command it carries.
std::size_t command_position(const char* text);

// True when the message `text` (NUL-terminated) is to be written.
bool message_passes_filters(const LSTRING* message);

}  // namespace qvr2asc

#endif
