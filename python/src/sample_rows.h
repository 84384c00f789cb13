// Sample rows: the values of a sample line of the converter, one column
// each, for the eyes, the position kind and the resolution it shows.
#ifndef QVR_PYTHON_SAMPLE_ROWS_H
#define QVR_PYTHON_SAMPLE_ROWS_H

#include "frame_tables.h"
#include "read_options.h"
#include "read_state.h"

namespace qvrpy {

// Adds the row of `sample`, a sample of the block in force.
void add_sample(SampleTable& table, const FSAMPLE& sample, ReadState& state,
                const ReadOptions& options);

}  // namespace qvrpy

#endif
