#include "sample_columns.h"

#include <cstring>

#include "number_format.h"
#include "options.h"

namespace qvr2asc {

namespace {

constexpr INT16 kNotRecordedWord = -32768;

char* put_text(char* out, const char* text) {
  std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

// One flag character: `set` when the bit is on, "." when it is off.
char* put_flag(char* out, unsigned word, unsigned bit, char set) {
  *out = (word & bit) != 0 ? set : '.';
  return out + 1;
}

// A stored word with its missing mark, as a value for put_value.
double word_value(INT16 word, double scale) {
  return word == kNotRecordedWord ? static_cast<double>(MISSING_VALUE)
                                  : word / scale;
}

}  // namespace

SampleEyes sample_eyes(const RECORDINGS& recording, const FSAMPLE& sample) {
  SampleEyes e;
  e.left = (recording.eye == 1 || recording.eye == 3) &&
           (sample.flags & SAMPLE_LEFT) != 0;
  e.right = (recording.eye == 2 || recording.eye == 3) &&
            (sample.flags & SAMPLE_RIGHT) != 0;
  e.L = options.output_left && e.left;
  e.R = options.output_right && e.right;
  e.B = e.left && e.right;
  return e;
}

char* put_sample_time(char* out, const FSAMPLE& sample) {
  if (!options.float_time) return number_format::put_unsigned(out, sample.time);
  // Taken in double: single precision holds whole milliseconds only up to
  // 2^24 and halves up to 2^23, far below the times of a tracker clock that
  // has run for a few hours, and would print times that are not the
  // sample's.
  double t = static_cast<double>(sample.time) +
             ((sample.flags & SAMPLE_HALF_MS) != 0 ? 0.5 : 0.0);
  char* start = out;
  out = number_format::put_fixed(out, t, 1, 0);
  while (out - start < 8) *out++ = ' ';  // "%-8.1f": left-justified
  return out;
}

char* put_status_flags(char* out, const FSAMPLE& sample, const SampleEyes& eyes,
                       int recording_mode, bool pose_flags) {
  unsigned errors = sample.errors;
  *out++ = '\t';
  out = put_flag(out, errors, 0x1000, 'I');
  if (pose_flags) out = put_flag(out, errors, 0x0002, 'W');
  if (eyes.L && recording_mode != 0) {
    out = put_flag(out, errors, 0x0100, 'C');
    out = put_flag(out, errors, 0x0400, 'R');
  }
  if (eyes.R && recording_mode != 0) {
    out = put_flag(out, errors, 0x0200, 'C');
    out = put_flag(out, errors, 0x0800, 'R');
  }
  if (options.full_head_marker_flags) {
    out = put_text(out, " error: ");
    // "%x" of the word.
    char digits[8];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[errors & 0xF];
      errors >>= 4;
    } while (errors != 0);
    while (n > 0) *out++ = digits[--n];
  }
  return out;
}

bool has_target_columns(const FSAMPLE& sample, int head_data_mode) {
  return options.output_target && head_data_mode == 2 &&
         (sample.flags & SAMPLE_HEADPOS) != 0 &&
         (sample.htype == 182 || sample.htype == 183);
}

char* put_target_columns(char* out, const FSAMPLE& sample,
                         const SampleEyes& eyes) {
  *out++ = ' ';
  out = put_value(out, 1, word_value(sample.hdata[0], 1.0));
  out = put_value(out, 1, word_value(sample.hdata[1], 1.0));
  out =
      put_value(out, 1, word_value(sample.hdata[2], 10.0));  // stored in tenths
  if (!options.output_flags) return out;
  *out++ = ' ';
  // Five state flags of the target, then whether the target and the left
  // eye touch the top, bottom, left and right edges of the camera image.
  static constexpr struct {
    unsigned bit;
    char set;
  } kTargetFlags[] = {
      {0x4000, 'M'}, {0x2000, 'A'}, {0x1000, 'N'}, {0x0800, 'C'}, {0x0400, 'F'},
      {0x0080, 'T'}, {0x0040, 'B'}, {0x0020, 'L'}, {0x0010, 'R'}, {0x0008, 'T'},
      {0x0004, 'B'}, {0x0002, 'L'}, {0x0001, 'R'}};
  unsigned word = static_cast<UINT16>(sample.hdata[3]);
  for (const auto& f : kTargetFlags) out = put_flag(out, word, f.bit, f.set);
  if (eyes.B && sample.htype == 183) {
    // The right eye's edges, recorded only in binocular target data.
    unsigned right = static_cast<UINT16>(sample.hdata[6]);
    out = put_flag(out, right, 0x8, 'T');
    out = put_flag(out, right, 0x4, 'B');
    out = put_flag(out, right, 0x2, 'L');
    out = put_flag(out, right, 0x1, 'R');
  }
  return out;
}

char* put_head_pose_columns(char* out, const FSAMPLE& s,
                            const SampleEyes& eyes) {
  const bool full = options.full_head_marker_flags != 0;
  if (!options.no_head_tracking) {
    for (int i = 0; i < 3; ++i) out = put_value(out, 3, s.headRotation[i]);
    for (int i = 0; i < 3; ++i) out = put_value(out, 3, s.headPosition[i]);
  }
  UINT32 markers = s.headMarkerFlags;
  *out++ = '\t';
  out = put_flag(out, markers, 8, 'X');  // IMU only
  out = put_flag(out, markers, 4, 'X');  // marker age
  out = put_flag(out, markers, 2, 'X');  // marker missing
  out = put_flag(out, markers, 1, 'X');  // marker warning
  if (full) {
    *out++ = '\t';
    for (int bit = 31; bit >= 0; --bit)
      *out++ = ((markers >> bit) & 1) != 0 ? '1' : '0';
  }
  if (!options.no_extended_data) {
    if (full) {
      if (eyes.left) out = put_value(out, 3, s.unused_headInSpaceX[0]);
      if (eyes.right) out = put_value(out, 3, s.unused_headInSpaceX[1]);
    }
    if (eyes.L || eyes.R) out = put_value(out, 3, s.headInSpaceX);
    if (full) {
      if (eyes.left) out = put_value(out, 3, s.unused_headInSpaceY[0]);
      if (eyes.right) out = put_value(out, 3, s.unused_headInSpaceY[1]);
    }
    if (eyes.L || eyes.R) out = put_value(out, 3, s.headInSpaceY);
    if (eyes.L) out = put_value(out, 3, s.eyeInHeadX[0]);
    if (eyes.R) out = put_value(out, 3, s.eyeInHeadX[1]);
    if (eyes.L && eyes.R)
      out = put_value(out, 3, s.eyeInHeadX[2]);  // cyclopean
    if (eyes.L) out = put_value(out, 3, s.eyeInHeadY[0]);
    if (eyes.R) out = put_value(out, 3, s.eyeInHeadY[1]);
    if (eyes.L && eyes.R) out = put_value(out, 3, s.eyeInHeadY[2]);
    if (options.head_resolution) {
      out = put_value(out, 3, s.hrgx);
      out = put_value(out, 3, s.hrgy);
      out = put_value(out, 3, s.ergx);
      out = put_value(out, 3, s.ergy);
    }
  }
  if (options.pupil_ellipse) {
    for (int e = 0; e < 2; ++e) {
      if (!(e == 0 ? eyes.left : eyes.right)) continue;
      out = put_value(out, 3, s.ex[e]);
      out = put_value(out, 3, s.ey[e]);
      out = put_value(out, 3, s.emajor[e]);
      out = put_value(out, 3, s.eminor[e]);
      out = put_value(out, 3, s.eangle[e]);
    }
  }
  return out;
}

}  // namespace qvr2asc
