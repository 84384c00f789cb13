// Event rows: the values of the converter's event end lines, message,
// button and input lines, one column each.
#ifndef QVR_PYTHON_EVENT_ROWS_H
#define QVR_PYTHON_EVENT_ROWS_H

#include "frame_tables.h"
#include "read_options.h"
#include "read_state.h"

namespace qvrpy {

// Takes one event item (any event code, block start and end events
// included): collects its resolution for the END line where the converter
// does, and adds a row when the options select it.  `interval` is the
// sample interval of the block in force in whole milliseconds, which the
// converter adds to every duration.
void add_event(FrameTables& tables, const FEVENT& event, unsigned interval,
               ReadState& state, const ReadOptions& options);

}  // namespace qvrpy

#endif
