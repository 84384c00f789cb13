// What the converter carries from item to item while it walks a recording,
// and which changes the values of later rows: the block in force, the
// position kinds it decided, and the resolution sums of its END line.
#ifndef QVR_PYTHON_READ_STATE_H
#define QVR_PYTHON_READ_STATE_H

#include <cmath>
#include <limits>

#include "qvr_records.h"
#include "read_options.h"

namespace qvrpy {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record value as a column value: the missing marker becomes NaN.
inline float column_value(float v) {
  return v == MISSING_VALUE ? std::numeric_limits<float>::quiet_NaN() : v;
}
inline double column_value(double v) {
  return v == static_cast<double>(MISSING_VALUE) ? kNaN : v;
}

// Plausible resolutions (pixels per degree); others are not averaged.
inline bool usable_resolution(float r) { return r > 0.01f && r < 10000.0f; }

struct ResolutionSums {
  double x = 0, y = 0, count = 0;
  void add(float rx, float ry) {
    if (!usable_resolution(rx) || !usable_resolution(ry)) return;
    x += rx;
    y += ry;
    count += 1;
  }
};

struct ReadState {
  bool in_block = false;
  RECORDINGS block{};
  int sample_kind = kGaze;   // kind the block's samples show
  int event_kind = kGaze;    // kind the block's events carry
  int raw_sample_mode = -1;  // -1 undecided, 0 normal, 1 raw block
  ResolutionSums resolution;
};

inline bool block_has_left(const RECORDINGS& r) {
  return r.eye == 1 || r.eye == 3;
}
inline bool block_has_right(const RECORDINGS& r) {
  return r.eye == 2 || r.eye == 3;
}
inline bool block_has_samples(const RECORDINGS& r) {
  return r.record_type == 1 || r.record_type == 3;
}
inline bool block_has_events(const RECORDINGS& r) {
  return r.record_type == 2 || r.record_type == 3;
}

}  // namespace qvrpy

#endif
