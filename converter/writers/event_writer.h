// Event and message lines of the .asc file.
#ifndef QVR2ASC_EVENT_WRITER_H
#define QVR2ASC_EVENT_WRITER_H

#include "conversion_state.h"
#include "qvr_records.h"

namespace qvr2asc {

// Writes the line(s) of one event, message, button or input item, and keeps
// in `state` what later lines depend on (header written, resolution sums,
// the start times of event pairs).
// `interval` is the current block's sample interval in whole milliseconds
// (0 outside a block).  Returns 0 when the event passed the selection
// (written, or dropped by a message filter), 1 when it was not selected.
int print_event(ConversionState& state, FEVENT* event, unsigned int interval);

}  // namespace qvr2asc

#endif
