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
// smoothed velocity model instead of the plain one.  A plain recording is
// written trial by trial, so that one of gigabytes (about 1.5 MB a minute:
// 2 GB in 23 hours) needs no more memory than a trial.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvr_writer.h"
#include "synthetic_gaze.h"

namespace {

using namespace synth;

// Fixations and saccades from `t` until about `t + length`; a fixation is
// interrupted by a blink now and then.
std::vector<Segment> plan_trial(Random& rng, std::uint32_t t,
                                std::uint32_t length) {
  std::vector<Segment> plan;
  const std::uint32_t end = t + length;
  double x = 960.0, y = 540.0;
  while (t < end) {
    std::uint32_t len = static_cast<std::uint32_t>(rng.between(150, 450));
    if (rng.next() < 0.08 && len > 200) {
      const std::uint32_t half = len / 2,
                          blink =
                              static_cast<std::uint32_t>(rng.between(70, 160));
      plan.push_back({Kind::Fixation, t, t + half - 1, x, y, x, y});
      plan.push_back({Kind::Blink, t + half, t + half + blink - 1, x, y, x, y});
      plan.push_back(
          {Kind::Fixation, t + half + blink, t + len + blink - 1, x, y, x, y});
      t += len + blink;
    } else {
      plan.push_back({Kind::Fixation, t, t + len - 1, x, y, x, y});
      t += len;
    }
    if (t >= end) break;
    const double nx = rng.between(150.0, 1770.0),
                 ny = rng.between(120.0, 960.0);
    const double amplitude = std::hypot(nx - x, ny - y) / kResolution;
    const auto dur = static_cast<std::uint32_t>(20 + 2.2 * amplitude);
    plan.push_back({Kind::Saccade, t, t + dur - 1, x, y, nx, ny});
    t += dur;
    x = nx;
    y = ny;
  }
  return plan;
}

// The samples of a trial; the button goes down at `press` for 180 ms, and
// every 1000 ms the experiment notes the frame it shows.
void write_samples(qvrw::QvrWriter& w, const std::vector<Segment>& plan,
                   Random& rng, std::uint32_t press, std::uint32_t first) {
  for (const Segment& s : plan) {
    write_events(w, s, true);
    for (std::uint32_t t = s.start; t <= s.end; ++t) {
      FSAMPLE smp = sample_at(s, t, rng);
      smp.rx = static_cast<float>(kResolution + 0.01 * std::sin(t / 5000.0));
      smp.ry =
          static_cast<float>(kResolution - 0.8 + 0.01 * std::cos(t / 5000.0));
      smp.errors = 0;
      smp.input = 0;
      smp.buttons = t >= press && t < press + 180 ? 0x0001 : 0x0000;
      w.sample(smp);
      if (t == press) w.button(t, 0x0101);
      if (t == press + 180) w.button(t, 0x0100);
      if ((t - first) % 1000 == 999)
        w.message(t, format("FRAME_SHOWN %d", (t - first) / 16));
    }
    write_events(w, s, false);
  }
}

std::string trial_description(int trial) {
  std::string text =
      format("TRIAL_NOTE trial %d shows a search display of twenty-four items;",
             trial);
  for (int i = 0; i < 12; ++i)
    text +=
        format(" item %d at ring position %d degrees with contrast %d percent;",
               i + 1, i * 30, 40 + 5 * i);
  return text;
}

// One trial in its own block; returns the time after it and adds its
// sample milliseconds to `samples`.
std::uint32_t write_trial(qvrw::QvrWriter& w, Random& rng, int trial,
                          std::uint32_t t, std::uint32_t length) {
  w.message(t, format("TRIALID %d", trial));
  w.message(t + 1,
            std::string("!V TRIAL_VAR condition ") + kConditions[trial % 3]);
  w.message(t + 1, format("!V TRIAL_VAR set_size %d", 8 + 8 * (trial % 3)));
  w.message(t + 2, "!V CLEAR 128 128 128");
  for (int i = 0; i < 4; ++i)
    w.message(t + 3, format("!V IAREA RECTANGLE %d %d 300 %d 460 target", i + 1,
                            200 + 400 * i, 360 + 400 * i));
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
  if (trial % 25 == 0)
    w.long_message(first + 1, format("t%d", trial), trial_description(trial));
  const auto press =
      static_cast<std::uint32_t>(first + (end - first) * rng.between(0.6, 0.9));
  write_samples(w, plan, rng, press, first);
  w.message(end, format("!V TRIAL_VAR response_time %d",
                        static_cast<int>(press - first)));
  w.message(end, "TRIAL_RESULT 1");
  w.message(end, "TRIAL_END");
  w.end_block(end + 1);
  return end + 1500;
}

// The file of a plain recording, written as its items are made.
class PlainPieces {
 public:
  PlainPieces(const char* path, bool compressed)
      : file(compressed ? nullptr : std::fopen(path, "wb")) {
    ok = compressed || file != nullptr;
  }
  ~PlainPieces() {
    if (file != nullptr) std::fclose(file);
  }
  PlainPieces(const PlainPieces&) = delete;
  PlainPieces& operator=(const PlainPieces&) = delete;

  // The items written since the last call (the header before the first).
  void write(qvrw::QvrWriter& w) {
    if (!headerDone) put(w.header_bytes());
    headerDone = true;
    put(w.take_item_bytes());
  }
  bool finish(qvrw::QvrWriter& w) {
    write(w);
    const bool closed = file != nullptr && std::fclose(file) == 0;
    file = nullptr;
    return ok && closed;
  }

 private:
  void put(const qvrw::Bytes& bytes) {
    if (file != nullptr && !bytes.empty() &&
        std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      ok = false;
  }

  std::FILE* file;
  bool ok = true;
  bool headerDone = false;
};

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
    std::printf(
        "usage: make_long_recording out.qvr [minutes] [-plain] [-lt]\n");
    return 2;
  }
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(lt ? qvrw::TrackerModel::LT : qvrw::TrackerModel::MX, 4);
  Random rng(20261215u);
  PlainPieces pieces(out, compressed);
  std::uint32_t t = 5400000;
  w.message(t, "DISPLAY_COORDS 0 0 1919 1079");
  w.message(t + 1, "GAZE_COORDS 0.00 0.00 1919.00 1079.00");
  t += 500;
  const auto total = static_cast<std::uint64_t>(minutes * 60000.0);
  std::uint64_t done = 0;
  for (int trial = 1; done < total; ++trial) {
    auto length = static_cast<std::uint32_t>(rng.between(8000, 12000));
    if (done + length > total)
      length = static_cast<std::uint32_t>(total - done);
    if (length < 1000) length = 1000;
    const std::uint32_t first = t + 10;  // the block start (write_trial)
    t = write_trial(w, rng, trial, t, length);
    done += t - 1500 - first + 1;  // the plan ends near first + length
    if (!compressed) pieces.write(w);
  }
  w.end_tag();
  if (!(compressed ? w.write_file(out) : pieces.finish(w))) {
    std::printf("make_long_recording: cannot write %s\n", out);
    return 1;
  }
  std::printf("make_long_recording: wrote %s (%llu ms of samples)\n", out,
              static_cast<unsigned long long>(done));
  return 0;
}
