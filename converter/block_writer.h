// Recording block lines of the .asc file (START ... END).
#ifndef QVR2ASC_BLOCK_WRITER_H
#define QVR2ASC_BLOCK_WRITER_H

#include "qvr.h"

// Writes the lines of a block start (through print_start) or the END line of
// a block end.  Returns 1.
int print_recording(QVRFILE* handle, RECORDINGS* recording);

// Writes the lines that open a recording block.  Returns 1.
int print_start(RECORDINGS* recording, QVRFILE* handle);

#endif
