// Recording block lines.  Nothing is written yet.
#include "block_writer.h"

int print_recording(QVRFILE* handle, RECORDINGS* recording) {
  if (recording != nullptr && recording->state != 0)
    return print_start(recording, handle);
  return 1;
}

int print_start(RECORDINGS*, QVRFILE*) { return 1; }
