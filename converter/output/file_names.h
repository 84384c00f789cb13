// How the names on the command line become the data file to read and the
// .asc file to write.  Pure functions over text, so the rules can be tested
// without touching the file system.
#ifndef QVR2ASC_FILE_NAMES_H
#define QVR2ASC_FILE_NAMES_H

#include <cstddef>

namespace qvr2asc {

// Names are held in buffers of this size: at most 511 characters.
inline constexpr std::size_t kFileNameSize = 512;

// Forms the name of a data file: a name whose fourth character from the end
// is "." keeps its extension, any other gets ".qvr" appended.  Returns false,
// leaving `out` empty, when the result would not fit in kFileNameSize bytes.
bool form_data_file_name(const char* given, char (&out)[kFileNameSize]);

// True when a command-line name names another input file rather than the
// output of the name before it: longer than four characters and ending in
// ".qvr" in any case.
bool is_input_file_name(const char* name);

// The part of `name` after its last "/"; when it has none, after its last
// "\\"; the whole name when it has neither.
const char* base_name(const char* name);

// Forms the name of the .asc file for an output name formed by
// form_data_file_name: `output_path` (empty or ending in "/") followed by the
// base name when a path is given, with everything after the last "." of the
// base name replaced by "asc" (".asc" appended when the base name has no ".").
// Returns false, leaving `out` empty, when the result would not fit.
bool form_asc_file_name(const char* output_name, const char* output_path,
                        char (&out)[kFileNameSize]);

// The session name of the video frame messages: the base name of the name
// as given on the command line (either separator), cut to 29 characters,
// without its last four characters; empty when that leaves nothing.
void form_session_name(const char* given, char (&out)[30]);

}  // namespace qvr2asc

#endif
