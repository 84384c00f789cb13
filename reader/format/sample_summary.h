// What the scan looks at in a sample record.  The scan reads every sample of
// a recording once more than the walk does, and building the whole public
// record for it (some eighty fields set to their defaults, a division per
// coordinate) cost about a third of the scan.  These few fields hold what
// the public record would hold; the rest are only stepped over.
#pragma once

#include "qvr_records.h"

namespace qvr {

struct SampleSummary {
  // A value as FSAMPLE holds it, kept as the number stored in the record and
  // the prescaler it is divided by (0 for none).  The division is the
  // dearest step of decoding and the scan needs few of the values, so it is
  // made only when one is asked for.
  struct Scaled {
    float stored = 0;
    float divisor = 0;
    float value() const { return divisor != 0 ? stored / divisor : stored; }
    // value() < 0 without the division where it cannot be: a stored number
    // of 0 or more divided by a prescaler (always above 0) is not below 0.
    bool negative() const { return stored < 0 && value() < 0; }
  };

  UINT32 time = 0;
  UINT16 flags = 0;  // the record's content bits (FSAMPLE::flags)
  // As FSAMPLE::gx: NOT_RECORDED for an eye without a gaze group.
  Scaled gx[2];
  // As FSAMPLE::pa: a record without a pupil group leaves them as the
  // sample before left them.
  Scaled pa[2];
  UINT16 input = 0;  // as FSAMPLE::input
  INT16 htype = 0;   // as FSAMPLE::htype
};

}  // namespace qvr
