// The sample columns built on the camera's raw values and on the physical
// display set-up: per-eye pixels per degree ("-SEPRES"), the raw pupil and
// corneal-reflection columns ("-cl"), and the raw layout of samples whose
// pupil sizes carry packed camera values.  Each put_ function writes at
// `out` (within the sample line's room) and returns the end of its text.
#ifndef QVR2ASC_RAW_COLUMNS_H
#define QVR2ASC_RAW_COLUMNS_H

#include "conversion_state.h"
#include "qvr.h"

namespace qvr2asc {

// Pixels per degree of the left and then the right eye from the physical
// set-up, which is computed at the first call of the run.
char* put_setup_resolution(RunState& run, char* out, FSAMPLE* sample);

// Raw pupil x, y, CR x, y ("%8.3f"), pupil and CR area ("%u"), pupil and
// CR width and height, camera window x, y ("%d"), pupil minus CR x, y.
char* put_raw_pupil_cr(char* out, QVRFILE* handle, FSAMPLE* sample, int eye);

// The raw layout's "LABELS:" line, once per run (the first raw sample of
// the run decides its names).
void write_raw_labels_once(RunState& run, const FSAMPLE& sample);

// The raw layout of one eye: pupil x, y, area, CR x, y, area, pupil minus
// CR x, y, and with second-CR data its x, y, area.
char* put_raw_eye(char* out, QVRFILE* handle, FSAMPLE* sample, int eye);

}  // namespace qvr2asc

#endif
