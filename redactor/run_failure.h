#pragma once
// Failures that end a redaction run with exit status 1: a recording the
// redactor cannot walk safely, or text the chosen codec cannot carry.  The
// driver prints the message on the error stream and stops; the input file is
// never touched, the copy keeps what was written back so far.

#include <stdexcept>

namespace redactor {

class RunFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace redactor
