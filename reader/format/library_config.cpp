/*
 * Holds the process-wide settings, with two strings owning the bytes that the exposed char
 * pointers refer to, so a caller's name buffers may go once a setter returns.
 */
#include "library_config.h"

#include <string>

namespace qvr {

namespace {
std::string debugFileName;   // owns default_config.debug_file_name
std::string messageLogName;  // owns plogMsgFile
}  // namespace

CONFIG default_config = {MISSING_VALUE, MISSING_VALUE, 0, nullptr};
char* plogMsgFile = nullptr;

void setDefaultConfig(const CONFIG& config) {
  default_config.default_rx = config.default_rx;
  default_config.default_ry = config.default_ry;
  default_config.enable_debug = config.enable_debug;
  if (config.enable_debug == 1 && config.debug_file_name != nullptr) {
    debugFileName = config.debug_file_name;
    default_config.debug_file_name = debugFileName.data();
  } else {
    // Any other enable_debug value is kept, but without a file name.
    default_config.debug_file_name = nullptr;
  }
}

void setMessageLogFileName(const char* name) {
  if (name == nullptr) {
    plogMsgFile = nullptr;
    return;
  }
  messageLogName = name;
  // Taken again after each assignment, which may reallocate the string and leave the earlier
  // pointer dangling.
  plogMsgFile = messageLogName.data();
}

}  // namespace qvr
