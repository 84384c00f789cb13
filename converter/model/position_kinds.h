// The position kinds of a recording block (as its records code them), and
// the kind that the block's sample lines show.
#ifndef QVR2ASC_MODEL_POSITION_KINDS_H
#define QVR2ASC_MODEL_POSITION_KINDS_H

#include "qvr_records.h"

namespace qvr2asc::model {

inline constexpr int kRawPupil = 64;  // camera pupil position
inline constexpr int kHref = 128;     // head-referenced position
inline constexpr int kGaze = 192;     // gaze on the display

// The kind a block's samples show: `preferred` when the block's `sflags`
// declare it or declare no kind at all; otherwise gaze when declared, else
// the other declared kind (HREF before raw pupil).
int choose_sample_kind(int preferred, UINT16 sflags);

}  // namespace qvr2asc::model

#endif
