/*
 * Builds the column-name text that precedes the sample lines and prints it in one piece. The
 * writer reaches it at a file's first sample: decide_pose_flags runs first, and its result is
 * passed to write_sample_header, which appends names to one string and then the legends. The names
 * follow the order in which the sample writers put their values and repeat their tests on options,
 * eyes and block modes. A column moved or made conditional there needs the same change here.
 */
#include "sample_header.h"

#include <string>

#include "options.h"
#include "print.h"

namespace qvr2asc {

namespace {

// The cast gives -32768; the plain constant 0x8000 is 32768 and would never equal a signed 16-bit
// htype.
constexpr INT16 kNoHeadData = static_cast<INT16>(0x8000);

// Follows put_head_pose_columns group by group. The left and right tests ask whether an eye is
// present, L and R whether it is written: with both present and only the left written, the full
// layout names both per-eye head-in-space angles but only the left eye-in-head angle, and no
// cyclopean one.
void add_head_pose_names(std::string& h, const SampleEyes& eyes) {
  const bool full = options.full_head_marker_flags != 0;
  if (!options.no_head_tracking)
    h += "head-rotation-x\thead-rotation-y\thead-rotation-z\t"
         "head-position-x\thead-position-y\thead-position-z\t";
  h += "head-marker-flags\t";
  if (!options.no_extended_data) {
    if (full && eyes.left) h += "head-in-space-left-x\t";
    if (full && eyes.right) h += "head-in-space-right-x\t";
    if (eyes.L || eyes.R) h += "head-in-space-x\t";
    if (full && eyes.left) h += "head-in-space-left-y\t";
    if (full && eyes.right) h += "head-in-space-right-y\t";
    if (eyes.L || eyes.R) h += "head-in-space-y\t";
    if (eyes.L) h += "eye-in-head-left-x\t";
    if (eyes.R) h += "eye-in-head-right-x\t";
    if (eyes.L && eyes.R) h += "eye-in-head-cyclopean-x\t";
    if (eyes.L) h += "eye-in-head-left-y\t";
    if (eyes.R) h += "eye-in-head-right-y\t";
    if (eyes.L && eyes.R) h += "eye-in-head-cyclopean-y\t";
    if (options.head_resolution)
      h += "head-in-space-resolution-x\thead-in-space-resolution-y\t"
           "eye-in-head-resolution-x\teye-in-head-resolution-y\t";
  }
  if (options.pupil_ellipse) {
    if (eyes.left)
      h += "pupil-ellipse-left-x\tpupil-ellipse-left-y\tpupil-ellipse-major-"
           "left-axis\t"
           "pupil-ellipse-minor-left-axis\tpupil-ellipse-left-angle\t";
    if (eyes.right)
      h += "pupil-ellipse-right-x\tpupil-ellipse-right-y\tpupil-ellipse-major-"
           "right-axis\t"
           "pupil-ellipse-minor-right-axis\tpupil-ellipse-angle-right\t";
  }
}

void add_legends(std::string& h, const SampleEyes& eyes, bool cr_legend,
                 bool pose_flags, int head_data_mode) {
  if (cr_legend) {
    h += "\n** CR_FLAGS:\tinterpolated\t";
    if (pose_flags) h += "calibration-warning\t";
    h += eyes.B ? "left-missing\tleft-recovery\tright-missing\tright-recovery\n"
                : "missing\trecovery\n";
  }
  if (head_data_mode == 2)
    h += "\n** TARGET_FLAGS:\ttarget\tmissing\textreme-angle\ttarget-near-eye\t"
         "too-close, "
         "too-far\ttarget-top-edge\tbottom-edge\tleft-edge\tright-edge\t"
         "left-eye-top\tleft-eye-bottom\tleft-eye-left\tleft-eye-right\t"
         "right-eye-top\tright-eye-bottom\tright-eye-left\tright-eye-right\n";
  if (pose_flags) {
    h += "\n** HEAD_MARKER_FLAGS:\tHEAD_MARKER_IMU_ONLY\tHEAD_MARKER_AGE3\t"
         "HEAD_MARKER_MISSING\tHEAD_MARKER_WARNING\t";
    if (options.full_head_marker_flags) h += "\n** HEAD_MARKER_FLAGS_FULL:\n";
  }
  // Ends the names line when no legend was added, and the marker legend when that came last.
  h += "\n";
}

}  // namespace

// The caller keeps this answer for the whole file, so later samples without head data do not
// change the set of status flags.
bool decide_pose_flags(const ConversionState& st, const FSAMPLE& first) {
  return st.block.head_data_mode == 3 && st.file.file_revision > 1 &&
         first.htype != kNoHeadData;
}

// Asked for the header and again for each normal line, so a sample lacking SAMPLE_STATUS has no
// flag column even if the header names one.
bool has_status_flags(const ConversionState& st, const FSAMPLE& sample) {
  // file_revision holds the file's format revision from the block start;
  // the first format revision has no status word worth showing.
  return options.output_flags && st.file.file_revision > 0 &&
         (sample.flags & SAMPLE_STATUS) != 0;
}

void write_sample_header(const ConversionState& st, const FSAMPLE& first,
                         const SampleEyes& eyes, bool pose_flags) {
  const int head_data_mode = st.block.head_data_mode;
  std::string h = "** COLUMNS\n** time\t";
  if (eyes.L) h += "left-x\tleft-y\tleft-p\t";
  if (eyes.R) h += "right-x\tright-y\tright-p\t";
  // Tests presence, not output: both eyes' pairs appear even when the options drop one eye.
  if (eyes.B && options.physical_setup_state != 0)
    h += "left-rx\tleft-ry\tright-rx\tright-ry\t";
  if (options.output_velocity) {
    if (eyes.L) h += "left-xvel\tleft-yvel\t";
    if (eyes.R) h += "right-xvel\tright-yvel\t";
  }
  if (options.output_resolution) h += "xres\tyres\t";
  if (head_data_mode == 1)
    h += "marker_1\tmarker_2\tmarker_3\tmarker_4\tmarker_5\tmarker_6\tmarker_"
         "7\tmarker_8\t";
  if (options.output_input) h += "input\t";
  if (options.output_buttons) h += "buttons\t";
  // Kept in a variable so that the column name and its legend appear together.
  bool cr_legend = has_status_flags(st, first);
  if (cr_legend) h += "CR-flags\t";
  if (st.block.sample_type == qvr2asc::model::kGaze && eyes.B &&
      options.output_average)
    h += "avg-gx\tavg-gy\t";
  if (has_target_columns(first, head_data_mode))
    h += "target-x\ttarget-y\ttarget-dist\ttarget-flags\t";
  if (head_data_mode == 3 && st.file.file_revision > 1 &&
      first.htype != kNoHeadData)
    add_head_pose_names(h, eyes);
  add_legends(h, eyes, cr_legend, pose_flags, head_data_mode);
  print_raw(h.data(), h.size());
}

}  // namespace qvr2asc
