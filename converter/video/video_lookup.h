// Video frame times of scene-camera recordings: one frame table per
// recording block, read from the data file's name without its suffix, the
// block number and ".ett" (rec.qvr, block 2: rec2.ett).  One table of a
// FrameLookup is current at a time; the functions below work on it.
#ifndef QVR2ASC_VIDEO_LOOKUP_H
#define QVR2ASC_VIDEO_LOOKUP_H

#include <memory>

#include "frame_table.h"

namespace qvr2asc {

// The current table of a conversion (none at the start) and the entry
// getNextFrameTime returned last.
struct FrameLookup {
  std::unique_ptr<AVIQVRTimeLookupTime> lookuptable;
  // Points into lookuptable; null when no frame was returned.
  const AVIQVRTime* lastreturn = nullptr;
};

// Makes the table of block `session` of data file `name` current: 0 on
// success, -1 after a console line when it cannot be.  A table file that
// cannot be opened leaves the current table in place; one that cannot be
// read, or whose names do not fit the table, leaves no table current.
// Tables are never created: `create_if_missing` only chooses the message for
// a missing file.
int openLookupTable(FrameLookup& lookup, const char* name, int session,
                    int create_if_missing);
// Releases the current table.
void closeLookupTable(FrameLookup& lookup);
// Recording time of the next frame of the current table, or -1 when there
// is no table or no further frame.  The two entries of a frame that has a
// pair are read together and the earlier time counts.
long long getNextFrameTime(FrameLookup& lookup);
// Frame number of the frame getNextFrameTime returned last, or -1.
int getLastFrameNumber(const FrameLookup& lookup);
// Frame number of the current table's frame within 30 of `time`, or -1.
int findFrameNumberForQVRTimeInCurrentLookupTable(const FrameLookup& lookup,
                                                  long long time);
// The same for the table of block `session` of the current table's data
// file, which becomes current first; -1 when that table cannot be made
// current.
int findFrameNumberForQVRTime(FrameLookup& lookup, int session, long long time);
// Base name of the current table's data file; empty without a table.
const char* getCurrentSessionName(const FrameLookup& lookup);

}  // namespace qvr2asc

#endif
