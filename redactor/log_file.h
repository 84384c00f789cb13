// The log of one input: a text stream into an output file (see
// output_file.h) that remembers the first failed write instead of losing it,
// so that a log cut short by a full disk ends the run rather than passing as
// complete.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "output_file.h"

namespace redactor {

class LogFile {
 public:
  // Throws WriteFailure when the file cannot be created.
  explicit LogFile(std::string name);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  std::ostream& stream() { return stream_; }
  const std::string& name() const { return file_.name(); }

  // Writes out the rest and gives the log its final name.  Throws
  // WriteFailure when any write of the log failed.
  void finish();

 private:
  class Buffer;
  OutputFile file_;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

}  // namespace redactor
