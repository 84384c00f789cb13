// Video frame lookup.  Not implemented: no table ever opens, so no frame
// messages are written.
#include "video_lookup.h"

int openLookupTable(const char*, int, int) { return -1; }
void closeLookupTable() {}
int getNextFrameTime() { return -1; }
int getLastFrameNumber() { return -1; }
