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
#include "synthetic_gaze.h"

namespace {

using namespace synth;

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
      plan.push_back(
          {Kind::Fixation, t + half + 110, t + len + 109, x, y, x, y});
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

void write_samples(qvrw::QvrWriter& w, const std::vector<Segment>& plan,
                   Random& rng, std::uint32_t press_time) {
  for (const Segment& s : plan) {
    write_events(w, s, true);
    for (std::uint32_t t = s.start; t <= s.end; ++t) {
      FSAMPLE smp = sample_at(s, t, rng);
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

std::string trial_description(int trial) {
  std::string text = format(
      "TRIAL_NOTE trial %d shows a search display of twenty-four items on a "
      "grey background;",
      trial);
  for (int i = 0; i < 12; ++i)
    text +=
        format(" item %d at ring position %d degrees with contrast %d percent;",
               i + 1, i * 30, 40 + 5 * i);
  return text;
}

std::uint32_t write_trial(qvrw::QvrWriter& w, Random& rng, int trial,
                          std::uint32_t t) {
  w.message(t, format("TRIALID %d", trial));
  std::string condition = "!V TRIAL_VAR condition ";
  condition += kConditions[(trial - 1) % 3];
  w.message(t + 1, condition);
  // A tracker starts a block at the time of its first sample; a block that
  // starts earlier reads as one that lost samples, which the converter
  // repairs and reports.
  const std::uint32_t first = t + 20;
  qvrw::BlockSettings block;
  block.time = first;
  block.sample_rate = 1000.0f;
  block.sample_content = kContent;
  w.start_block(block);

  std::vector<Segment> plan = plan_trial(rng, first);
  const std::uint32_t end = plan.back().end;
  w.message(first, "TRIAL_START");
  w.message(first + 1, "DISPLAY ON");
  if (trial == 2)
    w.long_message(t + 22, format("n%d", trial), trial_description(trial));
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
    std::printf(
        "usage: qvrdemo out.qvr [-z]\n"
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
