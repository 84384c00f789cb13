// The resolution values (pixels per degree) of the event and sample lines
// since the last END line: the writers add, the END line averages and clears,
// and the driver clears them at the start of every file.
#ifndef QVR2ASC_RESOLUTION_SUMS_H
#define QVR2ASC_RESOLUTION_SUMS_H

namespace qvr2asc {

// Sums of the x and y resolutions, and the number of pairs in them.
extern double ppd_x, ppd_y, ppd_count;

}  // namespace qvr2asc

#endif
