// The trials of a recording as the library collects them, taken before the
// walk: where each starts in the item stream and its start and end times.
#ifndef QVR_PYTHON_TRIAL_SPANS_H
#define QVR_PYTHON_TRIAL_SPANS_H

#include <vector>

#include "qvr.h"

namespace qvrpy {

struct TrialSpan {
  long start_index = 0;  // position of the trial's first item
  double start = 0, end = 0;
};

struct TrialSpans {
  std::vector<TrialSpan> spans;
  // The trials run from TRIALID message to TRIALID message; false when the
  // recording has none, and the trials are its recording blocks.
  bool by_marker = false;
};

// Collects the trials with "TRIALID" as their start marker, and when that
// gives no more than the recording blocks, one per block.  Leaves the
// library's trials collected per block (as the converter has them) and the
// reading position at the start of the stream, as a fresh collection does.
// The log lines of the collections themselves ("Set TrialEndMesage Empty")
// say nothing about the recording and are dropped.
TrialSpans collect_trial_spans(QVRFILE* handle, bool message_log);

}  // namespace qvrpy

#endif
