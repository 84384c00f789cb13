// Opening and closing the .asc output file.
#ifndef QVR2ASC_OUTPUT_FILE_H
#define QVR2ASC_OUTPUT_FILE_H

namespace qvr2asc {

// Opens the .asc file for `output_name` (a name formed by the driver, with an
// extension) in `options.output_path` when one is set, asking before an
// existing file is replaced unless "-y" was given, and writes the byte-order
// mark for "-UTF8".  `reply` is the run's last answer to the overwrite
// question, upper case, 'N' at the start; once it is 'A', no later file of
// the run asks again.  Returns 0 with `print_target()` open, 1 when the
// file was not opened (declined, or cannot be created or written).  What is
// printed goes to a temporary file beside the final name; the final name
// keeps what stood there until close_output_file.
int open_output_file(const char* output_name, char& reply);

// Writes out everything printed, closes `print_target()` if open and
// gives the file its final name, replacing an earlier file.  Returns 0, or
// -1 (after "Failed write to output file %s \n") when any write to the file
// failed: the file is removed then and an earlier file stays, since a cut
// .asc must not pass as converted.
int close_output_file();

// Closes and removes the open file, for a conversion that failed: whatever
// stood under the final name stays.
void discard_output_file();

}  // namespace qvr2asc

#endif
