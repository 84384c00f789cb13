// The column groups of a sample line that are more than a list of numbers:
// the time, the status flags, the target data and the head pose.  Each
// writes its text at `out` and returns the end of what it wrote; the caller
// provides the room (see kSampleLineRoom).
#ifndef QVR2ASC_SAMPLE_COLUMNS_H
#define QVR2ASC_SAMPLE_COLUMNS_H

#include <cstddef>

#include "qvr_records.h"
#include "value_printer.h"

namespace qvr2asc {

// Room for the longest sample line: about a hundred columns at most, each
// within kMaxValueText, plus the flag texts.  One line fits the output
// routine's buffer.
inline constexpr std::size_t kSampleLineRoom = 128 * kMaxValueText;

// Which eyes a sample shows.  An eye is present when the block records it
// and the sample carries it; it is written when it is present and the
// options keep that eye.
struct SampleEyes {
  bool left = false;   // left eye present
  bool right = false;  // right eye present
  bool L = false;      // left eye written
  bool R = false;      // right eye written
  bool B = false;      // both eyes present, whatever is written
};

SampleEyes sample_eyes(const RECORDINGS& recording, const FSAMPLE& sample);

// "%u" of the time, or with "-ftime" "%-8.1f" of the time plus the half
// millisecond.
char* put_sample_time(char* out, const FSAMPLE& sample);

// The status flag column: a tab, "I" (interpolated), "W" (calibration
// warning, only with pose flags), and per written eye "C" (missing) and "R"
// (recovery) when the block tracked the corneal reflection.
char* put_status_flags(char* out, const FSAMPLE& sample, const SampleEyes& eyes,
                       int recording_mode, bool pose_flags);

// Whether the sample carries target data that is written (kinds 182, 183)
// in a block of head data mode `head_data_mode`.
bool has_target_columns(const FSAMPLE& sample, int head_data_mode);
// A space, target x, y and distance, then the target flag characters.
char* put_target_columns(char* out, const FSAMPLE& sample,
                         const SampleEyes& eyes);

// Head rotation and position, the head marker flags, head-in-space and
// eye-in-head angles, resolutions and pupil ellipses of the extended data.
char* put_head_pose_columns(char* out, const FSAMPLE& sample,
                            const SampleEyes& eyes);

}  // namespace qvr2asc

#endif
