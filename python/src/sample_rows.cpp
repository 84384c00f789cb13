#include "sample_rows.h"

#include <cmath>

#include "href.h"

namespace qvrpy {

namespace {

// Pupil sizes below the model's minimum mark an eye the tracker did not
// really see: its position is not trusted, and the converter shows it
// missing.
using qvr2asc::model::kMinPupil;
using qvr2asc::model::pupil_too_small;

constexpr float kMissing = MISSING_VALUE;
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

struct EyeValues {
  float x = kMissing, y = kMissing, pupil = kMissing;
};

// Position and pupil of one present eye in the block's kind.  The pupil
// column shows the size where the position is known, and where the pupil
// was too small (but not 0) for the position to be trusted; it is missing
// elsewhere (where the converter prints 0).
EyeValues eye_values(const FSAMPLE& s, int eye, int kind) {
  EyeValues v;
  if ((s.flags & SAMPLE_PUPILSIZE) != 0) {
    v.pupil = s.pa[eye];
    if (v.pupil < kMinPupil) {
      if (v.pupil == 0) v.pupil = kMissing;  // no pupil at all
      return v;
    }
  }
  if (kind == kGaze && (s.flags & SAMPLE_GAZEXY) != 0) {
    v.x = s.gx[eye];
    v.y = s.gy[eye];
  } else if (kind == kHref && (s.flags & SAMPLE_HREFXY) != 0) {
    v.x = s.hx[eye];
    v.y = s.hy[eye];
  } else if (kind == kRawPupil && (s.flags & SAMPLE_PUPILXY) != 0) {
    v.x = s.px[eye];
    v.y = s.py[eye];
  }
  if (v.x == kMissing || v.y == kMissing) v.pupil = kMissing;
  return v;
}

// The sample's resolution as its line uses it, by the block's kind.
void sample_resolution(const FSAMPLE& s, int kind, float& rx, float& ry) {
  rx = s.rx;
  ry = s.ry;
  if (kind == kHref) {
    // At the mean HREF position of the eyes that pass the pupil check; the
    // sample's own values when there is none.
    qvr2asc::model::href_sample_resolution(s, true, rx, ry);
  } else if (kind == kGaze) {
    if ((s.flags & SAMPLE_GAZERES) == 0) rx = ry = kMissing;
  } else if (kind == kRawPupil) {
    rx = ry = kMissing;
  }
}

void velocity_of(const FSAMPLE& s, int eye, int kind, float& vx, float& vy) {
  if (kind == kHref) {
    vx = s.hxvel[eye], vy = s.hyvel[eye];
  } else if (kind == kRawPupil) {
    vx = s.rxvel[eye], vy = s.ryvel[eye];
  } else {
    vx = s.gxvel[eye], vy = s.gyvel[eye];
  }
}

// A sample whose pupil value is negative carries raw camera values in its
// fields; the converter gives such a sample a line with its time only.
bool is_raw(const FSAMPLE& s, const bool present[2]) {
  return (present[0] && s.pa[0] < 0) || (present[1] && s.pa[1] < 0);
}

void add_time(SampleTable& t, const FSAMPLE& s) {
  t.time.push_back(static_cast<double>(s.time) +
                   ((s.flags & SAMPLE_HALF_MS) != 0 ? 0.5 : 0.0));
}

void add_missing_row(SampleTable& t, const ReadOptions& options) {
  for (int e = 0; e < 2; ++e) {
    if (!(e == 0 ? options.left : options.right)) continue;
    t.x[e].push_back(kNaNf);
    t.y[e].push_back(kNaNf);
    t.pupil[e].push_back(kNaNf);
    if (options.velocity) {
      t.vx[e].push_back(kNaNf);
      t.vy[e].push_back(kNaNf);
    }
  }
  if (options.resolution) {
    t.res_x.push_back(kNaNf);
    t.res_y.push_back(kNaNf);
  }
}

}  // namespace

void add_sample(SampleTable& t, const FSAMPLE& s, ReadState& state,
                const ReadOptions& options) {
  const RECORDINGS& block = state.block;
  const bool present[2] = {
      block_has_left(block) && (s.flags & SAMPLE_LEFT) != 0,
      block_has_right(block) && (s.flags & SAMPLE_RIGHT) != 0};
  add_time(t, s);
  // The raw layout is decided by the first sample of a block.
  if (state.raw_sample_mode != 0 && is_raw(s, present)) {
    state.raw_sample_mode = 1;
    add_missing_row(t, options);
    return;
  }
  if (state.raw_sample_mode == -1) state.raw_sample_mode = 0;

  const int kind = state.sample_kind;
  float rx, ry;
  sample_resolution(s, kind, rx, ry);
  state.resolution.add(rx, ry);

  for (int e = 0; e < 2; ++e) {
    if (!(e == 0 ? options.left : options.right)) continue;
    if (!present[e]) {
      t.x[e].push_back(kNaNf);
      t.y[e].push_back(kNaNf);
      t.pupil[e].push_back(kNaNf);
      if (options.velocity) {
        t.vx[e].push_back(kNaNf);
        t.vy[e].push_back(kNaNf);
      }
      continue;
    }
    EyeValues v = eye_values(s, e, kind);
    t.x[e].push_back(column_value(v.x));
    t.y[e].push_back(column_value(v.y));
    t.pupil[e].push_back(column_value(v.pupil));
    if (options.velocity) {
      // Missing where the position is.
      float vx, vy;
      velocity_of(s, e, kind, vx, vy);
      t.vx[e].push_back(v.x != kMissing ? column_value(vx) : kNaNf);
      t.vy[e].push_back(v.y != kMissing ? column_value(vy) : kNaNf);
    }
  }
  if (options.resolution) {
    bool own = usable_resolution(rx) && usable_resolution(ry);
    t.res_x.push_back(own ? rx : kNaNf);
    t.res_y.push_back(own ? ry : kNaNf);
  }
}

}  // namespace qvrpy
