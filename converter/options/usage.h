// The converter's banner and usage text, written to standard output.
#ifndef QVR2ASC_USAGE_H
#define QVR2ASC_USAGE_H

namespace qvr2asc {

// Name line, version line with the library's version text, the maker's
// notice with the year of the build, and an empty line.
void print_banner();

// The usage text with `program_name` in its first line.
void print_usage(const char* program_name);

}  // namespace qvr2asc

#endif
