// Recording block lines of the .asc file (START ... END).
#ifndef QVR2ASC_BLOCK_WRITER_H
#define QVR2ASC_BLOCK_WRITER_H

#include "qvr.h"

namespace qvr2asc {

// Writes the lines of a block start (through print_start) or the END line of
// a block end.  Returns 1.
int print_recording(QVRFILE* handle, RECORDINGS* recording);

// Writes the lines that open a recording block.  Returns 1.
int print_start(RECORDINGS* recording, QVRFILE* handle);

// The lines of a block start for a file of format revision `file_revision`
// (what print_start asks the library for).  Sets options.file_revision,
// options.sample_type and, with events, options.event_position_type.
void print_block_start(const RECORDINGS& recording, int file_revision);

// The END line of a block; averages and clears the resolution sums.
void print_block_end(const RECORDINGS& recording);

// Position kind the block's samples are shown in: `preferred` (64 raw pupil,
// 128 HREF, 192 gaze) when the block records it or declares no kinds at all
// in `sflags`, else the nearest kind it has.
int choose_sample_type(int preferred, UINT16 sflags);

}  // namespace qvr2asc

#endif
