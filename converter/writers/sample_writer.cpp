// Sample lines.  This is the converter's hottest path (one line per sample,
// millions per recording), so a line is built in place in the output
// routine's buffer from pre-formatted pieces: no format string, no heap
// allocation and no velocity lookup that the options do not show.
#include "sample_writer.h"

#include <cmath>

#include "conversion_state.h"
#include "display_mapping.h"
#include "gaze3d_columns.h"
#include "href.h"
#include "options.h"
#include "position_kinds.h"
#include "print.h"
#include "qvr_velocity_use.h"
#include "raw_columns.h"
#include "resolution.h"
#include "sample_columns.h"
#include "sample_header.h"
#include "value_printer.h"

namespace qvr2asc {

static_assert(kSampleLineRoom <= kPrintBufferSize,
              "a sample line must fit the output buffer");

namespace {

using qvr2asc::model::kGaze;
using qvr2asc::model::kHref;
using qvr2asc::model::kMinPupil;
using qvr2asc::model::kRawPupil;
using qvr2asc::model::usable_resolution;

constexpr double kMissing = MISSING_VALUE;

// The resolution of an HREF sample at the mean position of its eyes.
void update_href_ppd(FSAMPLE& s) {
  float rx, ry;
  if (!qvr2asc::model::href_sample_resolution(s, !options.no_pupil_check, rx,
                                              ry))
    return;
  s.rx = rx;
  s.ry = ry;
}

// The velocity fields of the block's position kind, normal or fast.
void velocity_of(const FSAMPLE& s, int kind, int e, float& vx, float& vy) {
  const bool fast = options.fast_velocity != 0;
  switch (kind) {
    case kHref:
      vx = fast ? s.fhxvel[e] : s.hxvel[e];
      vy = fast ? s.fhyvel[e] : s.hyvel[e];
      break;
    case kRawPupil:
      vx = fast ? s.frxvel[e] : s.rxvel[e];
      vy = fast ? s.fryvel[e] : s.ryvel[e];
      break;
    default:
      vx = fast ? s.fgxvel[e] : s.gxvel[e];
      vy = fast ? s.fgyvel[e] : s.gyvel[e];
      break;
  }
}

// Positions written for one eye, kept for the velocity columns.
struct EyeColumns {
  float x = MISSING_VALUE;
  float y = MISSING_VALUE;
};

char* put_eye(const DisplayArea& area, char* out, const FSAMPLE& s, int kind,
              int eye, EyeColumns& written) {
  float p;
  get_sample_data(area, &s, &written.x, &written.y, &p, eye, kind);
  out = put_value(out, 1, written.x);
  out = put_value(out, 1, written.y);
  return put_value(out, 1, p);
}

// Velocity of a written eye; missing where its position is.
char* put_velocity(char* out, const FSAMPLE& s, int kind, int eye,
                   const EyeColumns& pos) {
  float vx, vy;
  velocity_of(s, kind, eye, vx, vy);
  out = put_value(out, 1, pos.x != MISSING_VALUE ? vx : kMissing);
  return put_value(out, 1, pos.y != MISSING_VALUE ? vy : kMissing);
}

char* put_resolution(char* out, const FSAMPLE& s) {
  bool own = !options.fixed_resolution && usable_resolution(s.rx) &&
             usable_resolution(s.ry);
  out = put_value(out, 2, own ? s.rx : options.default_rx);
  return put_value(out, 2, own ? s.ry : options.default_ry);
}

// The eight head marker words, when the sample carries all of them.
char* put_head_markers(char* out, const FSAMPLE& s) {
  bool all = (s.htype & 0x0F) > 7;
  for (int i = 0; i < 8; ++i)
    out = put_value(out, 0, all ? s.hdata[i] : kMissing);
  return out;
}

// Mean gaze of the two eyes; missing unless both eyes have a gaze position.
char* put_average_gaze(const DisplayArea& area, char* out, const FSAMPLE& s) {
  float lx, ly, rx, ry;
  get_sample_data(area, &s, &lx, &ly, nullptr, 0, kGaze);
  get_sample_data(area, &s, &rx, &ry, nullptr, 1, kGaze);
  if (lx == MISSING_VALUE || ly == MISSING_VALUE || rx == MISSING_VALUE ||
      ry == MISSING_VALUE) {
    out = put_missing(out);
    return put_missing(out);
  }
  out = put_value(out, 1, (lx + rx) / 2);
  return put_value(out, 1, (ly + ry) / 2);
}

// Everything of a normal line between the time and the target data.
char* put_eye_columns(ConversionState& st, char* out, QVRFILE* handle,
                      FSAMPLE* sample, const RECORDINGS& rec,
                      const SampleEyes& eyes) {
  const FSAMPLE& s = *sample;
  const int kind = st.block.sample_type;
  EyeColumns left, right;
  if (eyes.L) out = put_eye(st.run.display, out, s, kind, 0, left);
  if (eyes.R) out = put_eye(st.run.display, out, s, kind, 1, right);
  if (eyes.B && options.physical_setup_state != 0)
    out = put_setup_resolution(st.run, out, sample);
  if (options.output_velocity) {
    if (eyes.L) out = put_velocity(out, s, kind, 0, left);
    if (eyes.R) out = put_velocity(out, s, kind, 1, right);
  }
  if (options.output_resolution) out = put_resolution(out, s);
  if (st.block.head_data_mode == 1 && (s.flags & SAMPLE_HEADPOS) != 0)
    out = put_head_markers(out, s);
  if (options.output_input) out = put_value(out, 1, s.input);
  if (options.output_buttons) out = put_value(out, 1, s.buttons);
  if (has_status_flags(st, s))
    out = put_status_flags(out, s, eyes, rec.recording_mode,
                           st.file.print_pose_flags);
  if (kind == kGaze && eyes.B && options.output_average)
    out = put_average_gaze(st.run.display, out, s);
  if (options.raw_pupil_cr) {
    if (eyes.left) out = put_raw_pupil_cr(out, handle, sample, 0);
    if (eyes.right) out = put_raw_pupil_cr(out, handle, sample, 1);
  }
  return out;
}

// The groups every line ends with, raw or normal.
char* put_line_end(ConversionState& st, char* out, const FSAMPLE& s,
                   const SampleEyes& eyes) {
  if (has_target_columns(s, st.block.head_data_mode))
    out = put_target_columns(out, s, eyes);
  if ((s.flags & SAMPLE_EXTENDED) != 0)
    out = put_head_pose_columns(out, s, eyes);
  if (options.gaze_3d_output) out = put_gaze_3d_columns(st.run.geom, out, s);
  *out++ = '\n';
  return out;
}

bool is_raw_sample(const FSAMPLE& s, const SampleEyes& eyes) {
  return (eyes.left && s.pa[0] < 0) || (eyes.right && s.pa[1] < 0);
}

}  // namespace

bool get_sample_data(const DisplayArea& area, const FSAMPLE* s, float* x,
                     float* y, float* pupil, int eye, int kind) {
  float px = MISSING_VALUE, py = MISSING_VALUE, p = 0;
  bool present = (s->flags & (eye == 0 ? SAMPLE_LEFT : SAMPLE_RIGHT)) != 0;
  if (present && !options.no_pupil_check &&
      (s->flags & SAMPLE_PUPILSIZE) != 0) {
    p = s->pa[eye];
    if (p < kMinPupil) present = false;
  }
  if (present) {
    if (kind == kGaze && (s->flags & SAMPLE_GAZEXY) != 0) {
      px = getMappedX(area, s->gx[eye]);
      py = getMappedY(area, s->gy[eye]);
    } else if (kind == kHref && (s->flags & SAMPLE_HREFXY) != 0) {
      px = s->hx[eye];
      py = s->hy[eye];
    } else if (kind == kRawPupil && (s->flags & SAMPLE_PUPILXY) != 0) {
      px = s->px[eye];
      py = s->py[eye];
    }
    if (px == MISSING_VALUE || py == MISSING_VALUE) p = 0;
  }
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
  if (pupil != nullptr) *pupil = p;
  return present;
}

void updatePPD(ConversionState& st, FSAMPLE* s) {
  switch (st.block.sample_type) {
    case kHref:
      update_href_ppd(*s);
      break;
    case kGaze:
      if ((s->flags & SAMPLE_GAZERES) == 0) {
        s->rx = options.default_rx;
        s->ry = options.default_ry;
      }
      if (options.display_mapping) {
        s->rx = getMappedPPDX(st.run.display, s->rx);
        s->ry = getMappedPPDY(st.run.display, s->ry);
      }
      break;
    case kRawPupil:
      s->rx = options.default_rx;
      s->ry = options.default_ry;
      break;
    default:
      break;
  }
  st.file.resolution.add(s->rx, s->ry);
}

int write_raw_sample(ConversionState& st, QVRFILE* handle, RECORDINGS*,
                     FSAMPLE* sample) {
  write_raw_labels_once(st.run, *sample);
  char* out = print_reserve(kSampleLineRoom);
  out = put_sample_time(out, *sample);
  // Every eye the sample carries, whatever the block and the options say.
  if ((sample->flags & SAMPLE_LEFT) != 0)
    out = put_raw_eye(out, handle, sample, 0);
  if ((sample->flags & SAMPLE_RIGHT) != 0)
    out = put_raw_eye(out, handle, sample, 1);
  print_commit(out);
  return 0;
}

// The velocity pairs a sample line can show: one speed, chosen for the whole
// run, of whichever position kind the block writes.
static int velocity_use() {
  if (!options.output_samples || !options.output_velocity) return 0;
  return options.fast_velocity != 0
             ? QVR_VELOCITY_FAST_GAZE | QVR_VELOCITY_FAST_HREF |
                   QVR_VELOCITY_FAST_RAW
             : QVR_VELOCITY_GAZE | QVR_VELOCITY_HREF | QVR_VELOCITY_RAW;
}

int write_sample(ConversionState& st, QVRFILE* handle, RECORDINGS* recording,
                 FSAMPLE* sample) {
  // The reader computes every velocity pair of a sample unless told which
  // are used, and that is most of its work per sample.  The choice depends
  // on run-wide options only, so setting it here (for the samples still to
  // come) never leaves a later sample without what it shows; the first
  // sample of a file simply gets them all.
  qvr_set_velocity_use(handle, velocity_use());
  if (!options.output_samples) return 1;
  const FSAMPLE& s = *sample;
  const SampleEyes eyes = sample_eyes(*recording, s);
  if (!st.file.sample_header_done) {
    st.file.sample_header_done = true;
    st.file.print_pose_flags = decide_pose_flags(st, s);
    if (!options.no_headers)
      write_sample_header(st, s, eyes, st.file.print_pose_flags);
  }

  bool raw = false;
  int& raw_mode = st.block.raw_sample_mode;
  if (raw_mode != 0 && is_raw_sample(s, eyes)) {
    raw_mode = 1;
    write_raw_sample(st, handle, recording, sample);
    raw = true;
  } else if (raw_mode == -1) {
    raw_mode = 0;
  }

  char* out = print_reserve(kSampleLineRoom);
  if (!raw) {
    updatePPD(st, sample);
    out = put_sample_time(out, s);
    out = put_eye_columns(st, out, handle, sample, *recording, eyes);
  }
  print_commit(put_line_end(st, out, s, eyes));
  return 0;
}

}  // namespace qvr2asc
