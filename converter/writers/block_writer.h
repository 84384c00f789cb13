// Recording block lines of the .asc file (START ... END).
#ifndef QVR2ASC_BLOCK_WRITER_H
#define QVR2ASC_BLOCK_WRITER_H

#include "qvr.h"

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

#endif
