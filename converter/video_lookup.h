// Video frame times of scene-camera recordings: one lookup table per
// recording block, read from the data file's name plus block number ".ett".
#ifndef QVR2ASC_VIDEO_LOOKUP_H
#define QVR2ASC_VIDEO_LOOKUP_H

// Makes the table of block `session` of data file `name` current.  0 on
// success, -1 when it cannot be read.
int openLookupTable(const char* name, int session, int create_if_missing);
// Releases the current table.
void closeLookupTable();
// Recording time of the next frame; -1 when there is no table or no frame.
int getNextFrameTime();
// Frame number of the frame getNextFrameTime returned last, or -1.
int getLastFrameNumber();

#endif
