// Sample lines.  Nothing is written yet: no sample counts as written.
#include "sample_writer.h"

int write_sample(QVRFILE*, RECORDINGS*, FSAMPLE*) { return 1; }
