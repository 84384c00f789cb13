// An open recording: the library handle, opened with the converter's
// library options for a read, and closed when the object goes.
#ifndef QVR_PYTHON_RECORDING_FILE_H
#define QVR_PYTHON_RECORDING_FILE_H

#include <stdexcept>
#include <string>

#include "qvr.h"
#include "read_options.h"

namespace qvrpy {

// Opening failed, or a read stopped early; the message is the library's.
class QvrError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// While it lives, the library's log lines, and the lines it would write to
// standard output, are collected in `lines` in the order they come, instead
// of going to standard output, where they would interleave with a user's
// own output.  The sinks are process-wide, as the library's state is; a
// capture made inside another one takes the lines until it ends, and the
// outer one takes them again.
class LogCapture {
 public:
  explicit LogCapture(std::string& lines);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  std::string* outer_;
};

class RecordingFile {
 public:
  // Throws QvrError with the library's message when the file cannot be
  // opened as a recording.  Log lines of the opening go to `log`.
  RecordingFile(const std::string& path, const ReadOptions& options,
                std::string& log);
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  QVRFILE* handle() const { return handle_; }
  // Throws QvrError, with the library's last line in `log`, once the
  // library has stopped the walk early (the recording changed while it was
  // read).
  void check_read(const std::string& log) const;
  std::string preamble() const;

 private:
  QVRFILE* handle_ = nullptr;
};

}  // namespace qvrpy

#endif
