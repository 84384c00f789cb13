// The file object's side of the experiment's message log: its name and
// reading it when the file is opened.  The log is read before the item
// stream is scanned; the cursors merge its messages into the stream when
// it asks for a merge.
#include <cstring>

#include "library_config.h"
#include "message_log.h"
#include "qvr.h"
#include "qvr_file.h"

namespace qvr {

// The log lies beside the recording ("qk_messages.log" in the data file's
// directory) unless the interface named one for every file.
void QVRFile::setMessageLogName(const char* fileName) {
  if (plogMsgFile != nullptr) {
    setEyeLogFileName(plogMsgFile);
    return;
  }
  const char* slash = std::strrchr(fileName, '/');
  const size_t dirLength =
      slash != nullptr ? static_cast<size_t>(slash - fileName) + 1 : 0;
  setEyeLogFileName(std::string(fileName, dirLength) + "qk_messages.log");
}

// An empty name changes nothing.
void QVRFile::setEyeLogFileName(const std::string& name) {
  if (name.empty()) return;
  eyeLogFileName = name;
  print_log("Log file name %s \n", eyeLogFileName.c_str());
}

// A log that cannot be opened leaves the merge off with nothing more said;
// one without an end line is counted but not merged.
int QVRFile::openEyeLogFile() {
  if (eyeLogFileName.empty()) return -1;
  messageLog = MessageLog::read(eyeLogFileName);
  if (messageLog == nullptr) return -1;
  numOfLogMsg = static_cast<int>(messageLog->messages().size());
  return numOfLogMsg;
}

}  // namespace qvr
