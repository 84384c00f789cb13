// The hidden file an .asc is written into before it takes its final name.
// It lies in the folder of the final name, so that the finished file can be
// renamed over whatever stood there in one step; until then the final name
// keeps its earlier file whole.  The signals that end the program remove it
// on the way out.  One such file exists at a time.
#ifndef QVR2ASC_TEMPORARY_OUTPUT_H
#define QVR2ASC_TEMPORARY_OUTPUT_H

namespace qvr2asc {

// Prefix of the temporary files' names (the rest is random), so that one
// left by a killed program is recognised.
inline constexpr char kTemporaryOutputPrefix[] = ".qvr2asc-";

// Creates the temporary file for `final_name` in its folder, empty and open
// for writing, with the mode a new file gets (0666 less the umask).  Returns
// the descriptor, or -1 with errno set.  From here until it is committed or
// discarded, SIGHUP, SIGINT, SIGPIPE, SIGTERM and SIGXFSZ remove the file
// and then end the program by the same signal (signals the program was
// started to ignore stay ignored).
int create_temporary_output(const char* final_name);

// Renames the temporary file to `final_name`, replacing what stood there.
// False when that fails or no temporary file is open; the temporary file is
// removed then.
bool commit_temporary_output(const char* final_name);

// Removes the temporary file, if one is open.
void discard_temporary_output();

}  // namespace qvr2asc

#endif
