// Collects what the writers send through print into a string: the output
// routine writes to a temporary file that the test reads back.
#ifndef QVR2ASC_TESTS_ASC_CAPTURE_H
#define QVR2ASC_TESTS_ASC_CAPTURE_H

#include <cstdio>
#include <string>

#include "options.h"
#include "print.h"

namespace qvr2asc {

class AscCapture {
 public:
  AscCapture() { open(); }
  ~AscCapture() {
    print_flush();
    set_print_target(nullptr);
    if (file_ != nullptr) std::fclose(file_);
  }
  AscCapture(const AscCapture&) = delete;
  AscCapture& operator=(const AscCapture&) = delete;

  // Everything printed since the last take(); starts a fresh capture.
  std::string take() {
    print_flush();
    std::string text;
    std::rewind(file_);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    std::fclose(file_);
    open();
    return text;
  }

 private:
  void open() {
    file_ = std::tmpfile();
    print_reset_errors();
    set_print_target(file_);
  }
  FILE* file_ = nullptr;
};

}  // namespace qvr2asc

#endif
