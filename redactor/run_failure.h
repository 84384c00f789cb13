#pragma once
// Failures that end a redaction run with exit status 1: a recording the
// redactor cannot walk safely, text the chosen codec cannot carry, or an
// output that cannot be written.  The driver prints the message on the error
// stream and stops; the input file is never touched and the copy of the
// input that failed is not left under its name.  After a recording or a
// text that cannot be dealt with, the log keeps what it says so far.

#include <stdexcept>

namespace redactor {

class RunFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The copy or the log cannot be written (a full disk, a folder that cannot
// be written into).
class WriteFailure : public RunFailure {
 public:
  using RunFailure::RunFailure;
};

}  // namespace redactor
