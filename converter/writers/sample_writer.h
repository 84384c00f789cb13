// Sample lines of the .asc file: one line per sample of a recording block,
// with the time, the position and pupil size of each written eye in the
// position kind chosen for the block, and the column groups the options
// select.  Once per file, on request, the "** COLUMNS" header.
#ifndef QVR2ASC_SAMPLE_WRITER_H
#define QVR2ASC_SAMPLE_WRITER_H

#include "conversion_state.h"
#include "qvr.h"

namespace qvr2asc {

// Writes the line of one sample of the block `recording`.  Returns 0 when a
// line was written, 1 when samples are not written.  The block's kinds come
// from `state`, which keeps the header flag, the raw mode and the sums.
int write_sample(ConversionState& state, QVRFILE* handle, RECORDINGS* recording,
                 FSAMPLE* sample);

// Position and pupil size of eye `eye` (0 left, 1 right) in position kind
// `kind` (64 raw pupil, 128 HREF, 192 gaze).  x and y are MISSING_VALUE and
// the pupil 0 unless the eye is present, passes the pupil size check and
// carries that kind; a pupil below the check's limit is kept in `pupil`.
// Gaze positions go through the display-area mapping of `area`.  Any out
// pointer may be null.  Returns true when the eye is present (and passed the
// check).
bool get_sample_data(const DisplayArea& area, const FSAMPLE* sample, float* x,
                     float* y, float* pupil, int eye, int kind);

// Sets the sample's resolution (rx, ry) for the block's sample kind and adds
// a usable pair to the sums of the END line.
void updatePPD(ConversionState& state, FSAMPLE* sample);

// Writes the columns of a sample that carries raw camera values (negative
// pupil sizes) in place of positions.  Returns 0.
int write_raw_sample(ConversionState& state, QVRFILE* handle,
                     RECORDINGS* recording, FSAMPLE* sample);

}  // namespace qvr2asc

#endif
