// The conversion driver: reads the command line, pairs input and output
// names, and converts each recording item by item through the reader
// library's C interface.
#ifndef QVR2ASC_DRIVER_H
#define QVR2ASC_DRIVER_H

#include "conversion_state.h"

namespace qvr2asc {

// The whole run: options, banner, then every input file.  Returns the exit
// status: 0 when every file converted, 1 otherwise (also when the command
// line cannot be read).
int process(int argc, char* argv[]);

// Converts one input file, named as on the command line, into the .asc file
// of `output_name` (null: named after the input), with the run's `state`
// (its file part starts afresh).  0 on success, -1 when the file could not
// be converted.
int process_qvr_file(ConversionState& state, const char* input_name,
                     const char* output_name);

// Shows the preamble in a box of 79 columns on standard output.
void print_preamble_text(const char* input_name, const char* preamble);

}  // namespace qvr2asc

#endif
