// Temporary files that an interrupted run must not leave behind.  The
// redactor's temporary copy is as large as the recording and holds all of
// its personal text; when the program is ended by SIGINT, SIGTERM or SIGHUP
// the handler removes every registered temporary file and then lets the
// signal end the program as it would have without the handler.
#pragma once

#include <signal.h>

#include <string>

namespace redactor {

// While it holds a name, the file of that name is removed when one of the
// signals ends the program.  The first registration installs the handlers,
// except for a signal that the program was started with ignored.  Change a
// registration only with the signals held (see SignalsHeld), so that the
// handler never sees a file that exists unregistered.
class RemovedOnSignal {
 public:
  RemovedOnSignal() = default;
  ~RemovedOnSignal() { clear(); }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  // Registers a name.  Returns 0, or ENAMETOOLONG for a name longer than a
  // path can be, or EMFILE when too many names are registered at once.
  int set(const std::string& name);
  // Forgets the name (the file is kept).
  void clear();

 private:
  int slot_ = -1;
};

// Holds back SIGINT, SIGTERM and SIGHUP while it lives: a signal that
// arrives meanwhile is delivered when the last holder ends.  Steps that
// create, rename or remove a temporary file together with its registration
// run inside one, and so do steps that must not be cut apart by a signal.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace redactor
