// What a recording block holds, from its start (or end) record: which eyes
// and whether samples, events or both.
#ifndef QVR2ASC_MODEL_BLOCK_CONTENTS_H
#define QVR2ASC_MODEL_BLOCK_CONTENTS_H

#include "qvr_records.h"

namespace qvr2asc::model {

// `eye`: 1 left, 2 right, 3 both.
inline bool block_has_left(const RECORDINGS& r) {
  return r.eye == 1 || r.eye == 3;
}
inline bool block_has_right(const RECORDINGS& r) {
  return r.eye == 2 || r.eye == 3;
}
// `record_type`: 1 samples, 2 events, 3 both.
inline bool block_has_samples(const RECORDINGS& r) {
  return r.record_type == 1 || r.record_type == 3;
}
inline bool block_has_events(const RECORDINGS& r) {
  return r.record_type == 2 || r.record_type == 3;
}

}  // namespace qvr2asc::model

#endif
