// The converter's single output routine: every line of the .asc file passes
// through here.  Output to the file is collected in a large buffer and
// written in big blocks; with no file open, text goes to standard output.
#ifndef QVR2ASC_PRINT_H
#define QVR2ASC_PRINT_H

#include <cstddef>
#include <cstdio>

namespace qvr2asc {

// Size of the formatting buffer: one call writes at most 66,559 characters.
inline constexpr std::size_t kPrintBufferSize = 66560;

// The .asc file that the output goes into, or null (standard output): set
// when the output file opens and cleared when it closes (output_file.h).
FILE* print_target();
void set_print_target(FILE* file);

// Formats like printf into the open .asc file (print_target), or onto
// standard output when none is open.
void print(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes `length` bytes unchanged, for writers that format on their own and
// for texts too long for one formatted call.
void print_raw(const char* text, std::size_t length);

// In-place output for writers that build a line from pre-formatted pieces
// without a format string: print_reserve returns room for at least `length`
// bytes (at most kPrintBufferSize), the caller writes its bytes there and
// hands the end of what it wrote to print_commit.  Nothing else may be
// printed between the two calls.
char* print_reserve(std::size_t length);
void print_commit(const char* end);

// Writes out what is collected for the .asc file.  Returns 0, or -1 when a
// write to the file failed since the file was opened (the error stays
// reported until print_reset_errors).
int print_flush();

// True once a write to the .asc file failed since it was opened: the
// conversion stops there.  Text printed after the failure is dropped.
bool print_failed();

// Forgets collected text and write errors: called when a new file is opened.
void print_reset_errors();

}  // namespace qvr2asc

#endif
