// What the scan looks at in a sample record.  The scan reads every sample of
// a recording once more than the walk does, and building the whole public
// record for it (some eighty fields set to their defaults, a division per
// coordinate) cost about a third of the scan; these few fields are decoded
// exactly as the public record would hold them, and the rest are only
// stepped over.
#pragma once

#include "qvr_records.h"

struct SampleSummary {
  UINT32 time = 0;
  UINT16 flags = 0;  // the record's content bits (FSAMPLE::flags)
  // As FSAMPLE::gx: NOT_RECORDED for an eye without a gaze group.
  float gx[2] = {0, 0};
  // As FSAMPLE::pa: a record without a pupil group leaves them as the
  // sample before left them.
  float pa[2] = {0, 0};
  UINT16 input = 0;  // as FSAMPLE::input
  INT16 htype = 0;   // as FSAMPLE::htype
};
