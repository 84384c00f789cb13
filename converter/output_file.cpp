// The .asc output file: its name, the overwrite question and the byte-order
// mark.
#include "output_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "file_names.h"
#include "options.h"
#include "print.h"

char reply = 'N';

namespace {

// Name of the open file, for the message when writing it fails.
char open_name[kFileNameSize];

bool file_exists(const char* name) {
  FILE* f = std::fopen(name, "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Asks whether `name` may be replaced; the answer is one line of standard
// input of which the first character counts, and end of input declines.
bool may_overwrite(const char* name) {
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

}  // namespace

int open_output_file(const char* output_name) {
  char name[kFileNameSize];
  if (!form_asc_file_name(output_name, options.output_path.c_str(), name)) {
    // The directory and the name together do not fit a name buffer.
    std::printf("Could not open output file %s%s \n",
                options.output_path.c_str(), base_name(output_name));
    return 1;
  }
  if (!options.overwrite && reply != 'A' && file_exists(name) &&
      !may_overwrite(name))
    return 1;
  FILE* f = std::fopen(name, "w");
  if (f == nullptr) {
    std::printf("Could not open output file %s \n", name);
    return 1;
  }
  if (options.utf8) {
    static const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
    if (std::fwrite(kByteOrderMark, 1, 3, f) != 3) {
      std::printf("Failed write to output file %s \n", name);
      std::fclose(f);
      return 1;
    }
  }
  std::strcpy(open_name, name);
  print_reset_errors();
  options.output_file = f;
  return 0;
}

int close_output_file() {
  if (options.output_file == nullptr) return 0;
  int result = print_flush();
  if (std::fclose(options.output_file) != 0) result = -1;
  options.output_file = nullptr;
  if (result != 0) std::printf("Failed write to output file %s \n", open_name);
  return result;
}
