// qvrdemo: writes a realistic demo recording with the recording writer.
//
//   qvrdemo out.qvr [-z]
//
// Three trials of a visual search task, each in its own recording block:
// binocular gaze at 1000 Hz with fixations, saccades and one blink per
// trial, the trial messages an experiment writes (TRIALID, start, display,
// variables, result, end), a button press and a long message.  The output is
// the same on every run (a fixed seed); -z writes the compressed form.
#include <cmath>
#include <cstdint>
#include <cstdio>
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
  // Uniform in [0, 1).
  double next() {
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

// One stretch of gaze behaviour: a fixation at (x0, y0), a saccade from
// (x0, y0) to (x1, y1), or a blink (no gaze) at (x0, y0).
struct Segment {
  Kind kind;
  std::uint32_t start, end;  // inclusive, ms
  double x0, y0, x1, y1;
};

constexpr double kResolution = 37.2;         // pixels per degree
constexpr double kRightEyeOffset = 6.0;      // pixels; the eyes never agree exactly
constexpr std::uint16_t kContent = qvrw::kDefaultSampleContent;

// A trial: fixate the centre, then search four targets; one blink in the
// middle of the third fixation.
std::vector<Segment> plan_trial(Random& rng, std::uint32_t t) {
  std::vector<Segment> plan;
  double x = 960.0, y = 540.0;
  for (int fix = 0; fix < 5; ++fix) {
    std::uint32_t len = static_cast<std::uint32_t>(rng.between(180, 420));
    if (fix == 2) {
      std::uint32_t half = len / 2;
      plan.push_back({Kind::Fixation, t, t + half - 1, x, y, x, y});
      plan.push_back({Kind::Blink, t + half, t + half + 109, x, y, x, y});
      plan.push_back({Kind::Fixation, t + half + 110, t + len + 109, x, y, x, y});
      t += len + 110;
    } else {
      plan.push_back({Kind::Fixation, t, t + len - 1, x, y, x, y});
      t += len;
    }
    if (fix == 4) break;
    double nx = rng.between(200.0, 1720.0), ny = rng.between(150.0, 930.0);
    double amplitude = std::hypot(nx - x, ny - y) / kResolution;
    std::uint32_t dur = static_cast<std::uint32_t>(20 + 2.2 * amplitude);
    plan.push_back({Kind::Saccade, t, t + dur - 1, x, y, nx, ny});
    t += dur;
    x = nx;
    y = ny;
  }
  return plan;
}

// Gaze of one eye at time t inside a segment; fixational noise included.
void gaze_at(const Segment& s, std::uint32_t t, Random& rng, double& gx, double& gy) {
  double f = 0.0;
  if (s.kind == Kind::Saccade && s.end > s.start) {
    double u = static_cast<double>(t - s.start) / (s.end - s.start);
    f = u * u * (3.0 - 2.0 * u);  // smooth acceleration and braking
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
    double amplitude = std::hypot(s.x1 - s.x0, s.y1 - s.y0) / kResolution;
    double seconds = (s.end - s.start + 1) / 1000.0;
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
  for (int eye = 0; eye < 2; ++eye) {
    int type = start_type(s.kind) + (at_start ? 0 : 1);
    w.event(event_for(s, type, eye));
  }
}

void write_samples(qvrw::QvrWriter& w, const std::vector<Segment>& plan, Random& rng,
                   std::uint32_t press_time) {
  for (const Segment& s : plan) {
    write_events(w, s, true);
    for (std::uint32_t t = s.start; t <= s.end; ++t) {
      FSAMPLE smp = qvrw::blank_sample(t, kContent);
      for (int eye = 0; eye < 2; ++eye) {
        double gx, gy;
        gaze_at(s, t, rng, gx, gy);
        if (s.kind == Kind::Blink) {
          smp.pa[eye] = 0.0f;  // gaze stays missing
        } else {
          smp.gx[eye] = static_cast<float>(gx + (eye == 1 ? kRightEyeOffset : 0.0));
          smp.gy[eye] = static_cast<float>(gy);
          smp.pa[eye] = pupil_at(t, eye);
        }
      }
      smp.rx = static_cast<float>(kResolution);
      smp.ry = static_cast<float>(kResolution - 0.8);
      smp.errors = 0;
      smp.input = 0;
      smp.buttons = t >= press_time && t < press_time + 150 ? 0x0001 : 0x0000;
      w.sample(smp);
      if (t == press_time) w.button(t, 0x0101);        // button 1 pressed
      if (t == press_time + 150) w.button(t, 0x0100);  // and released
    }
    write_events(w, s, false);
  }
}

const char* const kConditions[] = {"congruent", "incongruent", "neutral"};

// Texts with numbers are formatted rather than concatenated from literals,
// which GCC 12 misreports at -O2 (-Wrestrict).
std::string format(const char* fmt, int a, int b = 0, int c = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

std::string trial_description(int trial) {
  std::string text = format("TRIAL_NOTE trial %d shows a search display of twenty-four items on a "
                            "grey background;",
                            trial);
  for (int i = 0; i < 12; ++i)
    text += format(" item %d at ring position %d degrees with contrast %d percent;", i + 1, i * 30,
                   40 + 5 * i);
  return text;
}

std::uint32_t write_trial(qvrw::QvrWriter& w, Random& rng, int trial, std::uint32_t t) {
  w.message(t, format("TRIALID %d", trial));
  std::string condition = "!V TRIAL_VAR condition ";
  condition += kConditions[(trial - 1) % 3];
  w.message(t + 1, condition);
  qvrw::BlockSettings block;
  block.time = t + 10;
  block.sample_rate = 1000.0f;
  block.sample_content = kContent;
  w.start_block(block);

  std::vector<Segment> plan = plan_trial(rng, t + 20);
  const std::uint32_t end = plan.back().end;
  w.message(t + 20, "TRIAL_START");
  w.message(t + 21, "DISPLAY ON");
  if (trial == 2) w.long_message(t + 22, format("n%d", trial), trial_description(trial));
  write_samples(w, plan, rng, end - 300);
  w.message(end, "TRIAL_RESULT 1");
  w.message(end, "TRIAL_END");
  w.end_block(end + 1);
  return end + 1000;
}

void write_demo(qvrw::QvrWriter& w) {
  Random rng(20260310u);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  std::uint32_t t = 2400000;
  w.message(t, "DISPLAY_COORDS 0 0 1919 1079");
  w.message(t + 1, "GAZE_COORDS 0.00 0.00 1919.00 1079.00");
  t += 500;
  for (int trial = 1; trial <= 3; ++trial) t = write_trial(w, rng, trial, t);
  w.end_tag();
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = nullptr;
  bool compressed = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-z") == 0)
      compressed = true;
    else if (out == nullptr)
      out = argv[i];
    else
      out = "";
  }
  if (out == nullptr || *out == '\0') {
    std::printf("usage: qvrdemo out.qvr [-z]\n"
                "  writes a demo recording (three trials of binocular 1000 Hz gaze);\n"
                "  -z writes the compressed form\n");
    return 2;
  }
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  write_demo(w);
  if (!w.write_file(out)) {
    std::printf("qvrdemo: cannot write %s\n", out);
    return 1;
  }
  std::printf("qvrdemo: wrote %s (%zu bytes)\n", out, w.bytes().size());
  return 0;
}
