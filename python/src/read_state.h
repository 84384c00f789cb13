// What the converter carries from item to item while it walks a recording,
// and which changes the values of later rows: the block in force, the
// position kinds it decided, and the resolution sums of its END line.
#ifndef QVR_PYTHON_READ_STATE_H
#define QVR_PYTHON_READ_STATE_H

#include <cmath>
#include <limits>

#include "block_contents.h"
#include "qvr_records.h"
#include "read_options.h"
#include "resolution.h"

namespace qvrpy {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record value as a column value: the missing marker becomes NaN.
inline float column_value(float v) {
  return v == MISSING_VALUE ? std::numeric_limits<float>::quiet_NaN() : v;
}
inline double column_value(double v) {
  return v == static_cast<double>(MISSING_VALUE) ? kNaN : v;
}

using qvr2asc::model::ResolutionSums;
using qvr2asc::model::usable_resolution;

struct ReadState {
  bool in_block = false;
  RECORDINGS block{};
  int sample_kind = kGaze;   // kind the block's samples show
  int event_kind = kGaze;    // kind the block's events carry
  int raw_sample_mode = -1;  // -1 undecided, 0 normal, 1 raw block
  ResolutionSums resolution;
};

using qvr2asc::model::block_has_events;
using qvr2asc::model::block_has_left;
using qvr2asc::model::block_has_right;
using qvr2asc::model::block_has_samples;

}  // namespace qvrpy

#endif
