// Resolution values (pixels or HREF units per degree): which are plausible,
// how an event's start and end values combine, and the sums behind a
// block's END line.
#ifndef QVR2ASC_MODEL_RESOLUTION_H
#define QVR2ASC_MODEL_RESOLUTION_H

#include "qvr_records.h"

namespace qvr2asc::model {

// Plausible resolutions; others are not averaged.
inline bool usable_resolution(float r) { return r > 0.01f && r < 10000.0f; }

inline float same_resolution(float v) { return v; }

// The mean of an event's start and end resolution value, each used only
// when valid (neither missing nor not recorded), through `map`;
// MISSING_VALUE when neither is valid.
template <typename Map = float (*)(float)>
inline float combine_resolution(float a, float b, Map map = same_resolution) {
  bool va = a != MISSING_VALUE && a != NOT_RECORDED;
  bool vb = b != MISSING_VALUE && b != NOT_RECORDED;
  if (va && vb) return map(a + b) * 0.5f;
  if (va) return map(a);
  if (vb) return map(b);
  return MISSING_VALUE;
}

// Sums of the resolution pairs collected since the last END line, and the
// number of pairs in them: samples (or, without samples, events) add, the
// END line averages and clears.
struct ResolutionSums {
  double x = 0, y = 0, count = 0;
  // Adds the pair when both values are plausible.
  void add(float rx, float ry) {
    if (!usable_resolution(rx) || !usable_resolution(ry)) return;
    x += rx;
    y += ry;
    count += 1;
  }
};

}  // namespace qvr2asc::model

#endif
