/*
 * Formats raw pupil and corneal-reflection values, and the resolution computed from the screen
 * setup, as columns of text. The column functions append at `out` and return the new end without a
 * terminating NUL, so calls chain and the caller must provide enough room. Values are fetched per
 * sample and eye through the qvr_ functions, then pass through small helpers that fix the width,
 * the sign and the treatment of missing values. Two flags in RunState limit the physical setup and
 * the label line to once per run.
 */
#include "raw_columns.h"

#include <cstring>

#include "number_format.h"
#include "options.h"
#include "print.h"
#include "value_printer.h"

namespace qvr2asc {

namespace {

constexpr float kMissing = MISSING_VALUE;

char* put_text(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

// "\t%8.3f": raw values are printed as they come, missing marks included.
char* put_raw_float(char* out, float v) {
  *out++ = '\t';
  // Three decimals in at least eight characters: 1.5 becomes "   1.500", and longer numbers widen
  // the column. put_fixed needs kMaxText bytes of room even for a short number.
  return number_format::put_fixed(out, v, 3, 8);
}

char* put_raw_unsigned(char* out, UINT32 v) {
  *out++ = '\t';
  return number_format::put_unsigned(out, v);
}

// "\t%d" of a size that may hold a signed byte.
char* put_raw_int(char* out, UINT32 v) {
  *out++ = '\t';
  // The bits are read as signed, so 0xFFFFFFFF prints as -1. Widening to long long before the
  // negation keeps the most negative 32-bit value from overflowing.
  long long i = static_cast<int32_t>(v);
  if (i < 0) {
    *out++ = '-';
    i = -i;
  }
  return number_format::put_unsigned(out, static_cast<unsigned long long>(i));
}

// "\t%7.3f" whatever "-t" and "-fp" say, or the missing text.
char* put_raw_coordinate(char* out, float v) {
  if (v == kMissing) return put_missing(out);
  *out++ = '\t';
  return number_format::put_fixed(out, v, 3, 7);
}

float difference(float a, float b) {
  // Subtracting from a missing mark would give a large number that looks like a measurement, so
  // one missing operand makes the result missing.
  return a == kMissing || b == kMissing ? kMissing : a - b;
}

// Both the label line and put_raw_eye ask this, so that names and values of the second reflection
// appear under the same condition.
bool has_cr2(const FSAMPLE& s) {
  return (s.flags & SAMPLE_HEADPOS) != 0 && (s.htype == 196 || s.htype == 200);
}

}  // namespace

// Appends four values, x and y for eye 0 and then eye 1, whichever eyes were recorded.
char* put_setup_resolution(RunState& run, char* out, FSAMPLE* sample) {
  // The setup is handed over before the first resolution is calculated and not repeated for later
  // samples.
  if (options.physical_setup_state == 1 && !run.physical_setup_computed) {
    qvr_compute_physical_setup(options.simulation_screen_distance,
                               options.simulation_screen_distance_bot,
                               options.screen_phys_l, options.screen_phys_t,
                               options.screen_phys_r, options.screen_phys_b,
                               options.screen_pixel_l, options.screen_pixel_t,
                               options.screen_pixel_r, options.screen_pixel_b);
    run.physical_setup_computed = true;
  }
  const float width = options.screen_pixel_r - options.screen_pixel_l;
  const float height = options.screen_pixel_b - options.screen_pixel_t;
  for (int eye = 0; eye < 2; ++eye) {
    double rx, ry;
    qvr_calculate_ppd(width, height, sample, eye, &rx, &ry);
    out = put_value(out, 2, rx);
    out = put_value(out, 2, ry);
  }
  return out;
}

// Appends fourteen columns for one eye. Reflection size and window position are fetched without an
// eye, so a second call for the other eye asks for the same values.
char* put_raw_pupil_cr(char* out, QVRFILE* handle, FSAMPLE* sample, int eye) {
  float pupil[2], cr[2], pcr[2];
  UINT32 pupil_size[2], cr_size[2], window[2];
  qvr_get_uncorrected_raw_pupil(handle, sample, eye, pupil);
  qvr_get_uncorrected_raw_cr(handle, sample, eye, cr);
  const UINT32 pupil_area = qvr_get_uncorrected_pupil_area(handle, sample, eye);
  const UINT32 cr_area = qvr_get_uncorrected_cr_area(handle, sample, eye);
  qvr_get_pupil_dimension(handle, sample, eye, pupil_size);
  qvr_get_cr_dimension(handle, sample, cr_size);
  qvr_get_window_position(handle, sample, window);
  qvr_get_pupil_cr(handle, sample, eye, pcr);
  for (float v : {pupil[0], pupil[1], cr[0], cr[1]})
    out = put_raw_float(out, v);
  out = put_raw_unsigned(out, pupil_area);
  out = put_raw_unsigned(out, cr_area);
  // These six go through the signed printer, unlike the areas above, so a negative value keeps its
  // minus sign.
  for (UINT32 v : {pupil_size[0], pupil_size[1], cr_size[0], cr_size[1],
                   window[0], window[1]})
    out = put_raw_int(out, v);
  out = put_raw_float(out, pcr[0]);
  return put_raw_float(out, pcr[1]);
}

// The first sample passed in decides which eyes and reflections are named; later calls return at
// once.
void write_raw_labels_once(RunState& run, const FSAMPLE& s) {
  if (run.raw_labels_written) return;
  run.raw_labels_written = true;
  // The longest line, both eyes with second reflections, takes 155 bytes.
  char line[256];
  char* out = put_text(line, "LABELS:");
  const bool cr2 = has_cr2(s);
  if ((s.flags & SAMPLE_LEFT) != 0) {
    out = put_text(
        out, "LPUP.X\tLPUP.Y\tLPUP.A\tLCR.X\tLCR.Y\tLCR.A\tLPCR.X\tLPCR.Y");
    if (cr2) out = put_text(out, "\tLCR2.X\tLCR2.Y\tLCR2.A");
  }
  if ((s.flags & SAMPLE_RIGHT) != 0) {
    // The leading tab separates this group from the left eye's names.
    out = put_text(
        out, "\tRPUP.X\tRPUP.Y\tRPUP.A\tRCR.X\tRCR.Y\tRCR.A\tRPCR.X\tRPCR.Y");
    if (cr2) out = put_text(out, "\tRCR2.X\tRCR2.Y\tRCR2.A");
  }
  *out++ = '\n';
  print_raw(line, static_cast<std::size_t>(out - line));
}

// Appends eight columns, or eleven with a second reflection, in the order of the label names:
// pupil x, y and area, reflection x, y and area, then the differences.
char* put_raw_eye(char* out, QVRFILE* handle, FSAMPLE* sample, int eye) {
  float pupil[2], cr[2];
  qvr_get_uncorrected_raw_pupil(handle, sample, eye, pupil);
  qvr_get_uncorrected_raw_cr(handle, sample, eye, cr);
  out = put_raw_coordinate(out, pupil[0]);
  out = put_raw_coordinate(out, pupil[1]);
  out = put_value(out, 1, qvr_get_uncorrected_pupil_area(handle, sample, eye));
  out = put_raw_coordinate(out, cr[0]);
  out = put_raw_coordinate(out, cr[1]);
  out = put_value(out, 1, qvr_get_uncorrected_cr_area(handle, sample, eye));
  // Pupil minus reflection: 1200.5 and 1100.25 give "100.250".
  out = put_raw_coordinate(out, difference(pupil[0], cr[0]));
  out = put_raw_coordinate(out, difference(pupil[1], cr[1]));
  if (has_cr2(*sample)) {
    float cr2[2];
    qvr_get_uncorrected_raw_cr2(handle, sample, eye, cr2);
    out = put_raw_coordinate(out, cr2[0]);
    out = put_raw_coordinate(out, cr2[1]);
    out = put_value(out, 1, qvr_get_uncorrected_cr2_area(handle, sample, eye));
  }
  return out;
}

}  // namespace qvr2asc
