// Sample lines of the .asc file.
#ifndef QVR2ASC_SAMPLE_WRITER_H
#define QVR2ASC_SAMPLE_WRITER_H

#include "qvr.h"

// Writes the line of one sample of the block `recording`.  Returns 0 when a
// line was written, 1 when samples are not written.
int write_sample(QVRFILE* handle, RECORDINGS* recording, FSAMPLE* sample);

#endif
