// The "** COLUMNS" header of the sample lines and the legends of their flag
// columns, written once per file (with "-eh") from the file's first sample.
#ifndef QVR2ASC_SAMPLE_HEADER_H
#define QVR2ASC_SAMPLE_HEADER_H

#include "conversion_state.h"
#include "qvr_records.h"
#include "sample_columns.h"

namespace qvr2asc {

// Whether the lines of this file show the calibration-warning flag and the
// head-marker legend: head pose data of a recent format whose first sample
// carries head data.
bool decide_pose_flags(const ConversionState& state, const FSAMPLE& first);

// Writes the column names that the lines of `first` would carry under the
// options and the block's kinds, then the flag legends.
void write_sample_header(const ConversionState& state, const FSAMPLE& first,
                         const SampleEyes& eyes, bool pose_flags);

// Whether the status flag column is written for this sample.
bool has_status_flags(const ConversionState& state, const FSAMPLE& sample);

}  // namespace qvr2asc

#endif
