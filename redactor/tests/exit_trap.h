// Test helper: runs redactor code whose error paths end the program.  While
// an ExitTrap lives, ending the program throws ProgramExit with the status,
// and the error and output streams are captured.
#pragma once

#include <sstream>

#include "warning.h"

namespace redactor {

struct ProgramExit {
  int status;
};

class ExitTrap {
 public:
  ExitTrap() {
    previous_ = setExitHandler([](int status) { throw ProgramExit{status}; });
    setErrorStream(&err);
    setOutputStream(&out);
    resetWarnings();
  }
  ~ExitTrap() {
    setExitHandler(previous_);
    setErrorStream(nullptr);
    setOutputStream(nullptr);
    resetWarnings();
  }
  ExitTrap(const ExitTrap&) = delete;
  ExitTrap& operator=(const ExitTrap&) = delete;

  std::ostringstream err;
  std::ostringstream out;

 private:
  ExitHandler previous_;
};

}  // namespace redactor
