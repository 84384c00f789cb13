// The walk over the items of one open recording (internal to the driver).
#ifndef QVR2ASC_ITEM_LOOP_H
#define QVR2ASC_ITEM_LOOP_H

#include "conversion_state.h"
#include "file_names.h"
#include "qvr.h"

namespace qvr2asc {

// Working state of the conversion of one file.
struct FileConversion {
  ConversionState* state = nullptr;  // the run's, owned by the driver
  QVRFILE* handle = nullptr;
  const char* given_name = nullptr;  // as on the command line
  char input_name[kFileNameSize] = {};
  bool in_block = false;    // a block start is current
  RECORDINGS block{};       // copy of the current block start
  int events = 0;           // events written
  int samples = 0;          // samples written
  int recordings = 0;       // block starts and ends seen
  long long last_key = -1;  // half-millisecond key of the last sample; -1 none
  long long next_frame = -1;   // time of the next video frame; -1 none yet
  bool frame_written = false;  // a frame message went out for next_frame
  int block_number = 0;
  char session_name[30] = {};
  // Set when the file cannot be converted whole (the recording could not be
  // read to its end): its .asc is discarded, and what stood under the name
  // stays.
  bool failed = false;
};

// Walks every item until ITEM_NONE, showing progress against `total` items
// and handing each item to its writer; stops early at the first failed
// write to the .asc file (print_failed).
void convert_items(FileConversion& fc, int total);

}  // namespace qvr2asc

#endif
