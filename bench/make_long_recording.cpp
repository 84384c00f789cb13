// make_long_recording: writes a long recording for the conversion benchmark.
//
//   make_long_recording out.qvr [minutes] [-plain] [-lt]
//
// Binocular gaze at 1000 Hz for the given number of minutes of samples
// (default 60), as a visual search experiment records it: trials of 8 to 12
// seconds, each in its own recording block, with fixations, saccades and
// blinks on both eyes, the messages an experiment writes around and inside
// a trial (trial variables, display commands, an interest-area list, a long
// message now and then), and a button press with its release.  The output is
// compressed unless -plain is given, and the same on every run (fixed seed).
// -lt writes a Vorsan LT preamble, whose tracker generation selects the
// smoothed velocity model instead of the plain one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvr_writer.h"

namespace {

// A small deterministic generator, so that the recording does not depend on
// the standard library's distributions.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  double next() {  // uniform in [0, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ >> 8) / 16777216.0;
  }
  double between(double lo, double hi) { return lo + (hi - lo) * next(); }
  int between(int lo, int hi) { return lo + static_cast<int>((hi - lo + 1) * next()); }

 private:
  std::uint32_t state_;
};

enum class Kind { Fixation, Saccade, Blink };

// One stretch of gaze: a fixation at (x0, y0), a saccade from (x0, y0) to
// (x1, y1), or a blink (no gaze) at (x0, y0).  Times inclusive, in ms.
struct Segment {
  Kind kind;
  std::uint32_t start, end;
  double x0, y0, x1, y1;
};

constexpr double kResolution = 37.2;     // pixels per degree
constexpr double kRightEyeOffset = 6.0;  // pixels between the eyes' gaze
constexpr std::uint16_t kContent = qvrw::kDefaultSampleContent;

// Fixations and saccades from `t` until about `t + length`; a fixation is
// interrupted by a blink now and then.
std::vector<Segment> plan_trial(Random& rng, std::uint32_t t, std::uint32_t length) {
  std::vector<Segment> plan;
  const std::uint32_t end = t + length;
  double x = 960.0, y = 540.0;
  while (t < end) {
    std::uint32_t len = static_cast<std::uint32_t>(rng.between(150, 450));
    if (rng.next() < 0.08 && len > 200) {
      const std::uint32_t half = len / 2, blink = static_cast<std::uint32_t>(rng.between(70, 160));
      plan.push_back({Kind::Fixation, t, t + half - 1, x, y, x, y});
      plan.push_back({Kind::Blink, t + half, t + half + blink - 1, x, y, x, y});
      plan.push_back({Kind::Fixation, t + half + blink, t + len + blink - 1, x, y, x, y});
      t += len + blink;
    } else {
      plan.push_back({Kind::Fixation, t, t + len - 1, x, y, x, y});
      t += len;
    }
    if (t >= end) break;
    const double nx = rng.between(150.0, 1770.0), ny = rng.between(120.0, 960.0);
    const double amplitude = std::hypot(nx - x, ny - y) / kResolution;
    const auto dur = static_cast<std::uint32_t>(20 + 2.2 * amplitude);
    plan.push_back({Kind::Saccade, t, t + dur - 1, x, y, nx, ny});
    t += dur;
    x = nx;
    y = ny;
  }
  return plan;
}

// Gaze of one eye at time t inside a segment, with fixational noise.
void gaze_at(const Segment& s, std::uint32_t t, Random& rng, double& gx, double& gy) {
  double f = 0.0;
  if (s.kind == Kind::Saccade && s.end > s.start) {
    const double u = static_cast<double>(t - s.start) / (s.end - s.start);
    f = u * u * (3.0 - 2.0 * u);
  }
  gx = s.x0 + (s.x1 - s.x0) * f + rng.between(-0.6, 0.6);
  gy = s.y0 + (s.y1 - s.y0) * f + rng.between(-0.6, 0.6);
}

float pupil_at(std::uint32_t t, int eye) {
  return static_cast<float>(std::lround(1020.0 + 60.0 * std::sin(t / 900.0) + 15.0 * eye));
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
    const double seconds = (s.end - s.start + 1) / 1000.0;
    ev.avel = static_cast<float>(amplitude / seconds);
    ev.pvel = static_cast<float>(1.8 * amplitude / seconds);
    ev.svel = 28.0f;
    ev.evel = 31.5f;
  }
  return ev;
}

int start_type(Kind k) {
  return k == Kind::Fixation ? ITEM_FIXATION_START
                             : k == Kind::Saccade ? ITEM_SACCADE_START : ITEM_BLINK_START;
}

void write_events(qvrw::QvrWriter& w, const Segment& s, bool at_start) {
  for (int eye = 0; eye < 2; ++eye)
    w.event(event_for(s, start_type(s.kind) + (at_start ? 0 : 1), eye));
}

std::string format(const char* fmt, int a, int b = 0, int c = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// The samples of a trial; the button goes down at `press` for 180 ms, and
// every 1000 ms the experiment notes the frame it shows.
void write_samples(qvrw::QvrWriter& w, const std::vector<Segment>& plan, Random& rng,
                   std::uint32_t press, std::uint32_t first) {
  for (const Segment& s : plan) {
    write_events(w, s, true);
    for (std::uint32_t t = s.start; t <= s.end; ++t) {
      FSAMPLE smp = qvrw::blank_sample(t, kContent);
      for (int eye = 0; eye < 2; ++eye) {
        double gx, gy;
        gaze_at(s, t, rng, gx, gy);
        if (s.kind == Kind::Blink) {
          smp.pa[eye] = 0.0f;  // no gaze while the eye is closed
        } else {
          smp.gx[eye] = static_cast<float>(gx + (eye == 1 ? kRightEyeOffset : 0.0));
          smp.gy[eye] = static_cast<float>(gy);
          smp.pa[eye] = pupil_at(t, eye);
        }
      }
      smp.rx = static_cast<float>(kResolution + 0.01 * std::sin(t / 5000.0));
      smp.ry = static_cast<float>(kResolution - 0.8 + 0.01 * std::cos(t / 5000.0));
      smp.errors = 0;
      smp.input = 0;
      smp.buttons = t >= press && t < press + 180 ? 0x0001 : 0x0000;
      w.sample(smp);
      if (t == press) w.button(t, 0x0101);
      if (t == press + 180) w.button(t, 0x0100);
      if ((t - first) % 1000 == 999) w.message(t, format("FRAME_SHOWN %d", (t - first) / 16));
    }
    write_events(w, s, false);
  }
}

const char* const kConditions[] = {"congruent", "incongruent", "neutral"};

std::string trial_description(int trial) {
  std::string text = format("TRIAL_NOTE trial %d shows a search display of twenty-four items;", trial);
  for (int i = 0; i < 12; ++i)
    text += format(" item %d at ring position %d degrees with contrast %d percent;", i + 1, i * 30,
                   40 + 5 * i);
  return text;
}

// One trial in its own block; returns the time after it and adds its
// sample milliseconds to `samples`.
std::uint32_t write_trial(qvrw::QvrWriter& w, Random& rng, int trial, std::uint32_t t,
                          std::uint32_t length) {
  w.message(t, format("TRIALID %d", trial));
  w.message(t + 1, std::string("!V TRIAL_VAR condition ") + kConditions[trial % 3]);
  w.message(t + 1, format("!V TRIAL_VAR set_size %d", 8 + 8 * (trial % 3)));
  w.message(t + 2, "!V CLEAR 128 128 128");
  for (int i = 0; i < 4; ++i)
    w.message(t + 3, format("!V IAREA RECTANGLE %d %d 300 %d 460 target", i + 1, 200 + 400 * i,
                            360 + 400 * i));
  qvrw::BlockSettings block;
  block.time = t + 10;
  block.sample_rate = 1000.0f;
  block.sample_content = kContent;
  w.start_block(block);

  // The first sample comes with the block start, as a tracker writes it.
  const std::uint32_t first = block.time;
  std::vector<Segment> plan = plan_trial(rng, first, length);
  const std::uint32_t end = plan.back().end;
  w.message(first, "SYNCTIME");
  w.message(first, "DISPLAY ON");
  if (trial % 25 == 0) w.long_message(first + 1, format("t%d", trial), trial_description(trial));
  const auto press = static_cast<std::uint32_t>(first + (end - first) * rng.between(0.6, 0.9));
  write_samples(w, plan, rng, press, first);
  w.message(end, format("!V TRIAL_VAR response_time %d", static_cast<int>(press - first)));
  w.message(end, "TRIAL_RESULT 1");
  w.message(end, "TRIAL_END");
  w.end_block(end + 1);
  return end + 1500;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = nullptr;
  double minutes = 60.0;
  bool compressed = true, lt = false, bad = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-plain") == 0)
      compressed = false;
    else if (std::strcmp(argv[i], "-lt") == 0)
      lt = true;
    else if (out == nullptr)
      out = argv[i];
    else if ((minutes = std::atof(argv[i])) <= 0.0)
      bad = true;
  }
  if (out == nullptr || bad) {
    std::printf("usage: make_long_recording out.qvr [minutes] [-plain] [-lt]\n");
    return 2;
  }
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(lt ? qvrw::TrackerModel::LT : qvrw::TrackerModel::MX, 4);
  Random rng(20261215u);
  std::uint32_t t = 5400000;
  w.message(t, "DISPLAY_COORDS 0 0 1919 1079");
  w.message(t + 1, "GAZE_COORDS 0.00 0.00 1919.00 1079.00");
  t += 500;
  const auto total = static_cast<std::uint64_t>(minutes * 60000.0);
  std::uint64_t done = 0;
  for (int trial = 1; done < total; ++trial) {
    auto length = static_cast<std::uint32_t>(rng.between(8000, 12000));
    if (done + length > total) length = static_cast<std::uint32_t>(total - done);
    if (length < 1000) length = 1000;
    const std::uint32_t first = t + 10;  // the block start (write_trial)
    t = write_trial(w, rng, trial, t, length);
    done += t - 1500 - first + 1;  // the plan ends near first + length
  }
  w.end_tag();
  if (!w.write_file(out)) {
    std::printf("make_long_recording: cannot write %s\n", out);
    return 1;
  }
  std::printf("make_long_recording: wrote %s (%llu ms of samples)\n", out,
              static_cast<unsigned long long>(done));
  return 0;
}
