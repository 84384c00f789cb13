// A decoded sample: the public FSAMPLE and the key of its index item.
#pragma once

#include <cstring>

#include "qvr_records.h"

namespace qvr {

struct Sample : FSAMPLE {
  // Ordering key: twice the time, plus one for a half-millisecond sample.
  // Kept by the sample queue; the decoder does not set it.
  UINT64 timeStamp;

  Sample() { clear(); }

  UINT64 getTimeStamp() const { return timeStamp; }
  UINT32 getTime() const { return time; }
  void updateTimeStamp(UINT64 key) { timeStamp = key; }
  void clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

  // Position of `eye` (0 left, 1 right) in the coordinates of `posType`
  // (192 gaze, 128 HREF, 64 raw pupil).  Returns 0 when the eye is absent,
  // else 1; x and y are MISSING_VALUE when the position is not usable.
  int getSampleData(float* x, float* y, int eye, int posType) const;
};

}  // namespace qvr
