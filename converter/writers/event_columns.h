// The number columns that follow the times of fixation and saccade end
// lines, and the extended head and eye columns of any eye-event line.
#ifndef QVR2ASC_EVENT_COLUMNS_H
#define QVR2ASC_EVENT_COLUMNS_H

#include "display_mapping.h"
#include "qvr_records.h"
#include "value_printer.h"

namespace qvr2asc {

// Columns after the EFIX times for a block whose events carry positions of
// kind `position_type` (64, 128 or 192); gaze positions and resolutions go
// through the display-area mapping of `area`.
void put_fixation_columns(AscLine& line, const DisplayArea& area,
                          const FEVENT& ev, int position_type);

// Columns after the ESACC times; `duration` is the one printed on the line.
void put_saccade_columns(AscLine& line, const DisplayArea& area,
                         const FEVENT& ev, int position_type,
                         unsigned duration);

// Head-in-space, eye-in-head, head rotation and position columns of an
// event that carries them (read word bit 0x4000).
void put_extended_columns(AscLine& line, const FEVENT& ev);

}  // namespace qvr2asc

#endif
