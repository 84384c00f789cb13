// The .asc output file: its name, the overwrite question and the byte-order
// mark.  The file is written under a temporary name beside its final name
// and takes the final name only when it is complete, so an earlier file
// stays whole until then and a cut file never stands under the name.
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "file_names.h"
#include "options.h"
#include "print.h"
#include "temporary_output.h"

namespace qvr2asc {

namespace {

// Final name of the open file, for the rename and the messages.
char open_name[kFileNameSize];

bool file_exists(const char* name) {
  FILE* f = std::fopen(name, "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Asks whether `name` may be replaced; the answer is one line of standard
// input of which the first character counts, and end of input declines.
bool may_overwrite(const char* name, char& reply) {
  std::printf("%s already exists. Do you want to overwrite ? [Y/N/A]", name);
  std::fflush(stdout);
  char line[10];
  if (std::fgets(line, sizeof line, stdin) == nullptr) {
    reply = 'N';
    return false;
  }
  // Only the first characters count; the rest of a long line is discarded
  // so that it cannot answer the next question.
  if (std::strchr(line, '\n') == nullptr) {
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
  }
  reply = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  return reply == 'Y' || reply == 'A';
}

// The temporary file for `name`, or null where opening `name` for writing
// would fail too: a folder, or a file this user may not write.  A file that
// replaces another keeps its owner (where the user may give it) and its
// permissions, as one written over it in place would.
FILE* open_temporary(const char* name) {
  struct stat earlier {};
  const bool replaces = stat(name, &earlier) == 0;
  if (replaces && (S_ISDIR(earlier.st_mode) || access(name, W_OK) != 0))
    return nullptr;
  int fd = create_temporary_output(name);
  if (fd < 0) return nullptr;
  if (replaces) {
    if (fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
      // Only root may give a file away: the file is the user's then.
    }
    fchmod(fd, earlier.st_mode & 0777);
  }
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    close(fd);
    discard_temporary_output();
    return nullptr;
  }
  // print collects its text in large blocks; unbuffered, each block goes
  // to the file as it is handed over, and a failed write is seen at once.
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

}  // namespace

int open_output_file(const char* output_name, char& reply) {
  char name[kFileNameSize];
  if (!form_asc_file_name(output_name, options.output_path.c_str(), name)) {
    // The directory and the name together do not fit a name buffer.
    std::printf("Could not open output file %s%s \n",
                options.output_path.c_str(), base_name(output_name));
    return 1;
  }
  if (!options.overwrite && reply != 'A' && file_exists(name) &&
      !may_overwrite(name, reply))
    return 1;
  FILE* f = open_temporary(name);
  if (f == nullptr) {
    std::printf("Could not open output file %s \n", name);
    return 1;
  }
  if (options.utf8) {
    static const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
    if (std::fwrite(kByteOrderMark, 1, 3, f) != 3) {
      std::printf("Failed write to output file %s \n", name);
      std::fclose(f);
      discard_temporary_output();
      return 1;
    }
  }
  std::strcpy(open_name, name);
  print_reset_errors();
  set_print_target(f);
  return 0;
}

int close_output_file() {
  if (print_target() == nullptr) return 0;
  bool written = print_flush() == 0;
  if (std::fclose(print_target()) != 0) written = false;
  set_print_target(nullptr);
  if (written && commit_temporary_output(open_name)) return 0;
  discard_temporary_output();
  std::printf("Failed write to output file %s \n", open_name);
  return -1;
}

void discard_output_file() {
  if (print_target() == nullptr) return;
  print_reset_errors();
  std::fclose(print_target());
  set_print_target(nullptr);
  discard_temporary_output();
}

}  // namespace qvr2asc
