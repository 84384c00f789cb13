// Recording block lines of the .asc file (START ... END).
#ifndef QVR2ASC_BLOCK_WRITER_H
#define QVR2ASC_BLOCK_WRITER_H

#include "conversion_state.h"
#include "qvr.h"

namespace qvr2asc {

// Writes the lines of a block start (through print_start) or the END line of
// a block end.  Returns 1.
int print_recording(ConversionState& state, QVRFILE* handle,
                    RECORDINGS* recording);

// Writes the lines that open a recording block.  Returns 1.
int print_start(ConversionState& state, RECORDINGS* recording, QVRFILE* handle);

// The lines of a block start for a file of format revision `file_revision`
// (what print_start asks the library for).  Sets the file's revision, the
// block's sample kind and, with event lines, its event kind.
void print_block_start(ConversionState& state, const RECORDINGS& recording,
                       int file_revision);

// The END line of a block; averages and clears the file's resolution sums.
void print_block_end(ConversionState& state, const RECORDINGS& recording);

}  // namespace qvr2asc

#endif
