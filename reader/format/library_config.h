// Process-wide settings shared by every open file.  The library has no
// locks: it is used from one thread at a time.
#pragma once

#include "qvr_records.h"

namespace qvr {

// The CONFIG every file object points to; opening a file with a CONFIG
// overwrites it for all open files.
extern CONFIG default_config;

// Copies a caller's CONFIG into default_config (the debug file name as a
// fresh library-owned copy when enable_debug is 1, none otherwise).
void setDefaultConfig(const CONFIG& config);

// Name of the message log set through the interface; null until set.
extern char* plogMsgFile;
void setMessageLogFileName(const char* name);

}  // namespace qvr
