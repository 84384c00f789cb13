// Setting the converter's options: the command line's reading, and write
// access for the tests' set-up.  The conversion itself reads the options
// through the const views of options.h.  This header is on the include path
// of the program's front end (which reads the command line) and of the
// tests only, so that a writer that tried to change an option would not
// compile.
#ifndef QVR2ASC_OPTIONS_SETUP_H
#define QVR2ASC_OPTIONS_SETUP_H

#include <vector>

#include "options.h"

namespace qvr2asc {

// Sets every field of `options` (and `quiet`, `missing_string`) to its default.
void init_options();

// Reads the command line once.  Options go into `options`; every other
// argument is appended, in order, to `file_names`.  Returns 1 when the command
// line was read, 0 when reading failed (the run then ends with status 1).
// Messages go to standard output.
int parse_options(int argc, char* argv[], std::vector<const char*>& file_names);

// The records behind the views of options.h, for a test to set up.
OPTIONS& mutable_options();
int& mutable_quiet();
char (&mutable_missing_string())[kMissingStringSize];

}  // namespace qvr2asc

#endif
