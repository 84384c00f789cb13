/*
 * Turns gaze segments into the two kinds of record a recording holds: per-time samples and start
 * or end events, for both eyes. Samples interpolate a position within the segment and add random
 * noise, while events are computed from the segment's end points alone. Both take pupil size from
 * the same function and shift the right eye by the same offset, so they agree up to the noise.
 * Samples advance the caller's generator, so their order affects the values.
 */
#include "synthetic_gaze.h"

#include <cmath>
#include <cstdio>

namespace synth {
namespace {

// Gaze of one eye at time t inside a segment, with fixational noise.
void gaze_at(const Segment& s, std::uint32_t t, Random& rng, double& gx,
             double& gy) {
  double f = 0.0;
  // The length check avoids 0/0 for a one-millisecond saccade; t must not precede s.start, as the
  // unsigned difference would wrap.
  if (s.kind == Kind::Saccade && s.end > s.start) {
    const double u = static_cast<double>(t - s.start) / (s.end - s.start);
    // A quarter of the way through, u = 0.25 gives f = 0.15625.
    f = u * u * (3.0 - 2.0 * u);  // smooth acceleration and braking
  }
  gx = s.x0 + (s.x1 - s.x0) * f + rng.between(-0.6, 0.6);
  gy = s.y0 + (s.y1 - s.y0) * f + rng.between(-0.6, 0.6);
}

int start_type(Kind k) {
  return k == Kind::Fixation  ? ITEM_FIXATION_START
         : k == Kind::Saccade ? ITEM_SACCADE_START
                              : ITEM_BLINK_START;
}

}  // namespace

float pupil_at(std::uint32_t t, int eye) {
  return static_cast<float>(
      std::lround(1020.0 + 60.0 * std::sin(t / 900.0) + 15.0 * eye));
}

FEVENT event_for(const Segment& s, int type, int eye) {
  FEVENT ev = qvrw::blank_event(type, eye, s.start, s.end);
  const double dx = eye == 1 ? kRightEyeOffset : 0.0;
  ev.gstx = static_cast<float>(s.x0 + dx);
  ev.gsty = static_cast<float>(s.y0);
  ev.genx = static_cast<float>(s.x1 + dx);
  ev.geny = static_cast<float>(s.y1);
  ev.gavx = static_cast<float>((s.x0 + s.x1) / 2 + dx);
  ev.gavy = static_cast<float>((s.y0 + s.y1) / 2);
  ev.sta = pupil_at(s.start, eye);
  ev.ena = pupil_at(s.end, eye);
  ev.ava = pupil_at((s.start + s.end) / 2, eye);
  ev.supd_x = ev.eupd_x = static_cast<float>(kResolution);
  ev.supd_y = ev.eupd_y = static_cast<float>(kResolution - 0.8);
  if (s.kind == Kind::Saccade) {
    const double amplitude = std::hypot(s.x1 - s.x0, s.y1 - s.y0) / kResolution;
    // Both end times count: 100 to 149 is 50 ms, so 372 pixels (10 degrees) average 200 degrees
    // per second.
    const double seconds = (s.end - s.start + 1) / 1000.0;
    ev.avel = static_cast<float>(amplitude / seconds);
    ev.pvel = static_cast<float>(1.8 * amplitude / seconds);
    ev.svel = 28.0f;
    ev.evel = 31.5f;
  }
  return ev;
}

void write_events(qvrw::QvrWriter& w, const Segment& s, bool at_start) {
  // Adding 1 relies on each end code directly following its start code.
  for (int eye = 0; eye < 2; ++eye)
    w.event(event_for(s, start_type(s.kind) + (at_start ? 0 : 1), eye));
}

FSAMPLE sample_at(const Segment& s, std::uint32_t t, Random& rng) {
  FSAMPLE smp = qvrw::blank_sample(t, kContent);
  for (int eye = 0; eye < 2; ++eye) {
    double gx, gy;
    // Called even in a blink, so every sample uses four random draws.
    gaze_at(s, t, rng, gx, gy);
    if (s.kind == Kind::Blink) {
      smp.pa[eye] = 0.0f;  // no gaze while the eye is closed
    } else {
      smp.gx[eye] = static_cast<float>(gx + (eye == 1 ? kRightEyeOffset : 0.0));
      smp.gy[eye] = static_cast<float>(gy);
      smp.pa[eye] = pupil_at(t, eye);
    }
  }
  return smp;
}

std::string format(const char* fmt, int a, int b, int c) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

}  // namespace synth
