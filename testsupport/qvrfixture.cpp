// qvrfixture: writes the small recordings the Python package is tested on.
//
//   qvrfixture blocks out.qvr [-z]     four blocks of different kinds
//   qvrfixture truncated out.qvr       the same, cut off in its last block
//   qvrfixture long out.qvr [-z]       200 gaze blocks, 60,000 samples:
//                                      more than a reader buffers at once
//   qvrfixture quality out.qvr         two trials whose data quality
//                                      measures can be worked out by hand
//   qvrfixture trials out.qvr [-z]     two trials, the first TRIALID inside
//                                      its block, the second before it
//   qvrfixture trials3 out.qvr [-z]    the same and a block without one
//   qvrfixture damaged out.qvr [-z]    a fixation that ends before it
//                                      starts, field codes no decoder knows
//
// "blocks" holds what a reader must tell apart: messages before the first
// block (a calibration geometry message among them, which the converter
// leaves out by default), a binocular gaze block at 1000 Hz with missing
// gaze, pupils too small to trust, a blink, buttons and an input change; a
// left-eye HREF block at 500 Hz; a right-eye raw pupil block at 250 Hz; and
// a binocular block at 2000 Hz whose second samples fall on half
// milliseconds.  The output is the same on every run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qvr_writer.h"
#include "synthetic_gaze.h"

namespace {

using namespace synth;

constexpr std::uint32_t kStart = 100000;

void gaze_block(qvrw::QvrWriter& w, Random& rng, std::uint32_t t) {
  qvrw::BlockSettings block;
  block.time = t;
  w.start_block(block);
  w.message(t + 1, "TRIAL_START gaze block");
  const std::vector<Segment> plan = {
      {Kind::Fixation, t + 2, t + 101, 500, 400, 500, 400},
      {Kind::Saccade, t + 102, t + 131, 500, 400, 900, 300},
      {Kind::Fixation, t + 132, t + 191, 900, 300, 900, 300},
      {Kind::Blink, t + 192, t + 231, 900, 300, 900, 300},
      {Kind::Fixation, t + 232, t + 300, 900, 300, 900, 300},
  };
  for (const Segment& s : plan) {
    write_events(w, s, true);
    for (std::uint32_t u = s.start; u <= s.end; ++u) {
      FSAMPLE smp = sample_at(s, u, rng);
      smp.rx = static_cast<float>(kResolution);
      smp.ry = static_cast<float>(kResolution - 0.8);
      if (u % 37 == 0) smp.gx[0] = MISSING_VALUE;  // a lost left gaze
      if (u % 53 == 0) smp.pa[1] = 10.0f;          // a pupil too small to trust
      if (u % 71 == 0) smp.rx = MISSING_VALUE;     // no resolution
      smp.errors = 0;
      smp.input = 0;
      smp.buttons = 0;
      w.sample(smp);
      if (u == t + 150) w.button(u, 0x0101);  // button 1 pressed
      if (u == t + 170) w.button(u, 0x0300);  // released, button 2 changed too
      if (u == t + 180) w.input(u, 5);
    }
    write_events(w, s, false);
  }
  w.message(t + 300, "TRIAL_END gaze block");
  w.end_block(t + 301);
}

// A left-eye block of HREF positions whose events carry HREF positions.
void href_block(qvrw::QvrWriter& w, std::uint32_t t) {
  qvrw::BlockSettings block;
  block.time = t;
  block.sample_rate = 500.0f;
  block.eye = 1;
  block.pos_type = 128;
  block.sample_content = qvrw::kSampleLeft | qvrw::kSampleHrefXY |
                         qvrw::kSamplePupilSize | qvrw::kSampleStatus;
  block.pupil_prescale = 2;  // diameter
  w.start_block(block);
  for (std::uint32_t u = t + 2; u <= t + 200; u += 2) {
    FSAMPLE smp = qvrw::blank_sample(u, block.sample_content);
    float phase = static_cast<float>(u - t);
    smp.hx[0] = -1200.0f + 13.0f * phase;
    smp.hy[0] = 800.0f - 7.0f * phase;
    smp.pa[0] = u % 30 == 0 ? 12.0f : 700.0f + phase;
    smp.errors = 0;
    w.sample(smp);
  }
  FEVENT fix = qvrw::blank_event(ITEM_FIXATION_END, 0, t + 2, t + 99);
  fix.hstx = -1180, fix.hsty = 790, fix.henx = -100, fix.heny = 120;
  fix.havx = -640, fix.havy = 455, fix.sta = 702, fix.ena = 790, fix.ava = 745;
  w.event(fix, {qvrw::kStartTime, qvrw::kEndTime, qvrw::kStartHref,
                qvrw::kEndHref, qvrw::kAvgHref, qvrw::kStartPupil,
                qvrw::kEndPupil, qvrw::kAvgPupil});
  FEVENT sacc = qvrw::blank_event(ITEM_SACCADE_END, 0, t + 100, t + 139);
  sacc.hstx = -100, sacc.hsty = 120, sacc.henx = 600, sacc.heny = -170;
  sacc.svel = 30, sacc.evel = 25, sacc.avel = 140, sacc.pvel = 310;
  w.event(sacc,
          {qvrw::kStartTime, qvrw::kEndTime, qvrw::kStartHref, qvrw::kEndHref,
           qvrw::kStartVel, qvrw::kEndVel, qvrw::kAvgVel, qvrw::kPeakVel});
  w.end_block(t + 201);
}

// A right-eye block of raw pupil positions; its saccade has velocities but
// no resolution.
void raw_pupil_block(qvrw::QvrWriter& w, std::uint32_t t) {
  qvrw::BlockSettings block;
  block.time = t;
  block.sample_rate = 250.0f;
  block.eye = 2;
  block.pos_type = 64;
  block.sample_content =
      qvrw::kSampleRight | qvrw::kSamplePupilXY | qvrw::kSamplePupilSize;
  block.crmode = 0;
  block.file_filter = 1;
  w.start_block(block);
  for (std::uint32_t u = t + 4; u <= t + 200; u += 4) {
    FSAMPLE smp = qvrw::blank_sample(u, block.sample_content);
    smp.px[1] = 3000.0f + static_cast<float>(u - t);
    smp.py[1] =
        u % 48 == 0 ? MISSING_VALUE : -2000.0f + static_cast<float>(u - t);
    smp.pa[1] = 900.0f;
    w.sample(smp);
  }
  FEVENT sacc = qvrw::blank_event(ITEM_SACCADE_END, 1, t + 40, t + 71);
  sacc.hstx = sacc.gstx = 3040, sacc.hsty = sacc.gsty = -1960;
  sacc.henx = sacc.genx = 3071, sacc.heny = sacc.geny = -1929;
  sacc.avel = 90, sacc.pvel = 200;
  w.event(sacc, {qvrw::kStartTime, qvrw::kEndTime, qvrw::kStartRaw,
                 qvrw::kEndRaw, qvrw::kAvgVel, qvrw::kPeakVel});
  FEVENT blink = qvrw::blank_event(ITEM_BLINK_END, 1, t + 100, t + 139);
  w.event(blink);
  w.end_block(t + 201);
}

// Two samples with the same stored time: the reader places the second half
// a millisecond later.
void fast_block(qvrw::QvrWriter& w, Random& rng, std::uint32_t t) {
  qvrw::BlockSettings block;
  block.time = t;
  block.sample_rate = 2000.0f;
  w.start_block(block);
  Segment still{Kind::Fixation, t + 1, t + 20, 300, 200, 300, 200};
  for (std::uint32_t u = still.start; u <= still.end; ++u) {
    for (int half = 0; half < 2; ++half) {
      FSAMPLE smp = sample_at(still, u, rng);
      smp.rx = smp.ry = static_cast<float>(kResolution);
      smp.errors = smp.input = smp.buttons = 0;
      w.sample(smp);
    }
  }
  write_events(w, still, true);
  write_events(w, still, false);
  w.end_block(t + 21);
}

qvrw::QvrWriter blocks_recording(bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  Random rng(20261215u);
  std::uint32_t t = kStart;
  w.message(t, "SESSION_NOTE fixture recording for the reader package");
  w.message(t + 1, "!GEOM 0 0 400 300 700");
  w.message(t + 2, "!V DRAW_LINE 1 2 3 4");
  w.message(t + 3, "  -12 !V TRIAL_VAR offset message");
  gaze_block(w, rng, t + 10);
  w.message(t + 500, "BETWEEN_BLOCKS");
  href_block(w, t + 1000);
  raw_pupil_block(w, t + 2000);
  fast_block(w, rng, t + 3000);
  w.end_tag();
  return w;
}

// The samples of `s` for the eyes of `content`, at `step` ms: fixations
// alternate between two positions `jitter` pixels apart (even and odd
// times), in x on the left eye and in y on the right; the left gaze of the
// times in [`lost_from`, `lost_to`) is missing.  The left pupil is 1000
// before `t_pupil` and 1200 from then on, the right one 1100.
struct Stretch {
  Segment s;
  double jitter;
};

void quality_samples(qvrw::QvrWriter& w, const Stretch& st,
                     std::uint16_t content, std::uint32_t step,
                     std::uint32_t lost_from, std::uint32_t lost_to,
                     std::uint32_t t_pupil) {
  const Segment& s = st.s;
  for (std::uint32_t u = s.start; u <= s.end; u += step) {
    FSAMPLE smp = qvrw::blank_sample(u, content);
    const double f =
        s.kind == Kind::Saccade ? (u - s.start) / double(s.end - s.start) : 0.0;
    const double x = s.x0 + (s.x1 - s.x0) * f, y = s.y0 + (s.y1 - s.y0) * f;
    const double half = (u / step) % 2 == 0 ? -st.jitter / 2 : st.jitter / 2;
    smp.rx = smp.ry = 40.0f;
    smp.errors = smp.input = smp.buttons = 0;
    if (s.kind != Kind::Blink) {
      smp.gx[0] = static_cast<float>(x + half);
      smp.gy[0] = static_cast<float>(y);
      smp.pa[0] = u < t_pupil ? 1000.0f : 1200.0f;
      smp.gx[1] = static_cast<float>(x + kRightEyeOffset);
      smp.gy[1] = static_cast<float>(y + 0.75 * half);
      smp.pa[1] = 1100.0f;
    } else {
      smp.pa[0] = smp.pa[1] = 0.0f;
    }
    if (u >= lost_from && u < lost_to) {
      smp.gx[0] = smp.gy[0] = MISSING_VALUE;
      smp.pa[0] = 0.0f;
    }
    w.sample(smp);
  }
}

// Display 0 0 1279 1023 (centre 639.5, 511.5), 40 pixels per degree.
// Trial 1: a binocular 1000 Hz block of 1000 ms from 20 ms after its
// TRIALID: fixation (5, 0) deg jittering 4 px, saccade, fixation (-5, -5)
// deg jittering 8 px, blink, fixation (0, 0) deg still; ten samples are
// not recorded at all and the left gaze is lost for six more.  Trial 2: a
// left-eye 500 Hz block of 990 ms, one fixation jittering 2 px, ten
// samples without gaze.
qvrw::QvrWriter quality_recording() {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, false);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  const std::uint32_t t = 201000;
  w.message(200000, "DISPLAY_COORDS 0 0 1279 1023");
  w.message(t - 20, "TRIALID 1");
  qvrw::BlockSettings block;
  block.time = t;
  w.start_block(block);
  const std::vector<Stretch> plan = {
      {{Kind::Fixation, t, t + 399, 839.5, 511.5, 839.5, 511.5}, 4},
      {{Kind::Saccade, t + 400, t + 439, 839.5, 511.5, 439.5, 311.5}, 0},
      {{Kind::Fixation, t + 440, t + 799, 439.5, 311.5, 439.5, 311.5}, 8},
      {{Kind::Blink, t + 800, t + 899, 439.5, 311.5, 439.5, 311.5}, 0},
      {{Kind::Fixation, t + 900, t + 999, 639.5, 511.5, 639.5, 511.5}, 0},
  };
  for (const Stretch& st : plan) {
    write_events(w, st.s, true);
    if (st.s.start == t) {  // samples t + 100 to t + 109 are never recorded
      Stretch before = st, after = st;
      before.s.end = t + 99;
      after.s.start = t + 110;
      quality_samples(w, before, kContent, 1, t + 200, t + 206, t + 440);
      quality_samples(w, after, kContent, 1, t + 200, t + 206, t + 440);
    } else {
      quality_samples(w, st, kContent, 1, t + 200, t + 206, t + 440);
    }
    write_events(w, st.s, false);
  }
  w.end_block(t + 1000);

  const std::uint32_t t2 = 203010;
  w.message(t2 - 10, "TRIALID 2");
  block.time = t2;
  block.sample_rate = 500.0f;
  block.eye = 1;
  block.sample_content = qvrw::kSampleLeft | qvrw::kSampleGazeXY |
                         qvrw::kSampleGazeRes | qvrw::kSamplePupilSize |
                         qvrw::kSampleStatus;
  w.start_block(block);
  const Stretch still{
      {Kind::Fixation, t2, t2 + 988, 739.5, 611.5, 739.5, 611.5}, 2};
  w.event(event_for(still.s, ITEM_FIXATION_START, 0));
  quality_samples(w, still, block.sample_content, 2, t2 + 500, t2 + 520, t2);
  w.event(event_for(still.s, ITEM_FIXATION_END, 0));
  w.end_block(t2 + 990);
  w.end_tag();
  return w;
}

qvrw::QvrWriter long_recording(bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  Random rng(20261216u);
  for (std::uint32_t b = 0; b < 200; ++b) gaze_block(w, rng, kStart + 400 * b);
  w.end_tag();
  return w;
}

// A short binocular gaze block from `t` to `t` + 91 with a fixation.
void short_block(
    qvrw::QvrWriter& w, Random& rng, std::uint32_t t,
    const std::vector<std::pair<std::uint32_t, const char*>>& messages) {
  qvrw::BlockSettings block;
  block.time = t;
  w.start_block(block);
  const Segment still{Kind::Fixation, t, t + 90, 640, 480, 640, 480};
  write_events(w, still, true);
  std::size_t next = 0;
  for (std::uint32_t u = still.start; u <= still.end; ++u) {
    while (next < messages.size() && messages[next].first == u)
      w.message(u, messages[next++].second);
    FSAMPLE smp = sample_at(still, u, rng);
    smp.rx = smp.ry = static_cast<float>(kResolution);
    smp.errors = smp.input = smp.buttons = 0;
    w.sample(smp);
  }
  write_events(w, still, false);
  w.end_block(t + 91);
}

// Trials as experiments mark them: the first TRIALID after its block's
// start (the block's first samples belong to no trial) with its result
// after the block's end, the second before its block, with variables and a
// result after the end of the recording's last block; with `third`, a
// block without a TRIALID follows, which ends the second trial at its
// block's end.
qvrw::QvrWriter trials_recording(bool compressed, bool third) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  Random rng(20261217u);
  w.message(1000, "SESSION_NOTE trials fixture");
  short_block(w, rng, 1010,
              {{1012, "TRIALID 1"}, {1013, "!V TRIAL_VAR colour red"}});
  w.message(1150, "TRIAL_RESULT 3");
  w.message(2000, "TRIALID  2 ");
  w.message(2001, "!V TRIAL_VAR colour blue");
  w.message(2002, "!V TRIAL_VAR rt 512");
  short_block(w, rng, 2010, {{2050, "!V TRIAL_VAR rt 498.5"}});
  w.message(2200, "TRIAL_RESULT 0");
  if (third) short_block(w, rng, 3010, {{3020, "BLOCK_NOTE"}});
  w.message(3500, "SESSION_END");
  w.end_tag();
  return w;
}

// A fixation whose end says it started before its start event, and a
// message with two field codes the decoder does not know.
qvrw::QvrWriter damaged_recording(bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  Random rng(20261218u);
  short_block(w, rng, 1500, {});
  qvrw::BlockSettings block;
  block.time = 2000;
  w.start_block(block);
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 2040, 2040));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 2010, 2030));
  w.put_word(qvrw::event_tag(ITEM_MESSAGE, 0, 0));
  w.put_u8(qvrw::kStartTime).put_long(2050);
  const std::string text("TRIAL_END");
  w.put_u8(qvrw::kString).put_word(static_cast<std::uint16_t>(text.size() + 1));
  w.put_bytes(text).put_u8(0);
  w.put_u8(0x7F).put_u8(0xEE).put_u8(qvrw::kFieldEnd);
  w.end_block(2100);
  w.end_tag();
  return w;
}

int usage() {
  std::printf(
      "usage: qvrfixture blocks|truncated|long|quality|trials|trials3|damaged "
      "out.qvr [-z]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return usage();
  const bool compressed = argc == 4 && std::strcmp(argv[3], "-z") == 0;
  const std::string kind = argv[1];
  qvrw::Bytes bytes;
  if (kind == "blocks") {
    bytes = blocks_recording(compressed).bytes();
  } else if (kind == "truncated") {
    qvrw::QvrWriter w = blocks_recording(compressed);
    bytes = qvrw::truncate(w.bytes(),
                           w.header_size() + w.item_bytes().size() * 9 / 10);
  } else if (kind == "long") {
    bytes = long_recording(compressed).bytes();
  } else if (kind == "quality") {
    bytes = quality_recording().bytes();
  } else if (kind == "trials" || kind == "trials3") {
    bytes = trials_recording(compressed, kind == "trials3").bytes();
  } else if (kind == "damaged") {
    bytes = damaged_recording(compressed).bytes();
  } else {
    return usage();
  }
  if (!qvrw::write_bytes(argv[2], bytes)) {
    std::printf("qvrfixture: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
