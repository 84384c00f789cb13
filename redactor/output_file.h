// An output of the redactor, the copy or the log, written under a temporary
// name in the folder of its final name and given the final name only when it
// is finished.  A file under the final name is therefore always a finished
// one: a full disk, a folder that cannot be written into or a run that is
// killed leaves at most a hidden temporary file, never a cut copy that still
// holds personal text under the name of a redacted one.  The temporary file
// is removed on every failure, and also when SIGINT, SIGTERM or SIGHUP ends
// the program (see temporary_cleanup.h).
#pragma once

#include <cstddef>
#include <string>

#include "run_failure.h"
#include "temporary_cleanup.h"

namespace redactor {

class OutputFile {
 public:
  // Creates the temporary file, with the permissions that a new file of the
  // final name would get.  Throws WriteFailure.
  explicit OutputFile(std::string name);
  // Removes the temporary file unless it was finished.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The final name.
  const std::string& name() const { return name_; }
  // The open file, for reading and writing.
  int fd() const { return fd_; }

  // Writes all bytes at the current position; returns 0, or the error
  // number of the write that failed.
  int write(const char* data, std::size_t size);

  // Closes the file and moves it to its final name, replacing a file of that
  // name.  Throws WriteFailure.
  void finish();

  // "Cannot write <name>: <reason>" for an error number.
  WriteFailure failure(int error) const;

 private:
  std::string name_;
  std::string temporary_;
  RemovedOnSignal guard_;
  int fd_ = -1;
  bool finished_ = false;
};

}  // namespace redactor
