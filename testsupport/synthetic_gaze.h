// Synthetic gaze for the demo and benchmark recordings: a deterministic
// random source, gaze segments (fixation, saccade, blink) and the samples and
// events they give on both eyes.
#ifndef QVR_TESTSUPPORT_SYNTHETIC_GAZE_H
#define QVR_TESTSUPPORT_SYNTHETIC_GAZE_H

#include <cstdint>
#include <string>

#include "qvr_writer.h"

namespace synth {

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
  int between(int lo, int hi) {
    return lo + static_cast<int>((hi - lo + 1) * next());
  }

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

inline constexpr double kResolution = 37.2;     // pixels per degree
inline constexpr double kRightEyeOffset = 6.0;  // pixels between the eyes' gaze
inline constexpr std::uint16_t kContent = qvrw::kDefaultSampleContent;
inline const char* const kConditions[] = {"congruent", "incongruent",
                                          "neutral"};

// Pupil size of an eye at time t: a slow drift, a little larger on the right.
float pupil_at(std::uint32_t t, int eye);

// The event of `type` for eye `eye` that segment `s` gives.
FEVENT event_for(const Segment& s, int type, int eye);

// Writes the start (or end) events of `s` for both eyes.
void write_events(qvrw::QvrWriter& w, const Segment& s, bool at_start);

// A binocular sample at time t inside `s`: gaze with fixational noise, or
// none with a closed pupil in a blink.  Resolution, buttons and the other
// words are the caller's.
FSAMPLE sample_at(const Segment& s, std::uint32_t t, Random& rng);

// printf-style text with up to three integers.  Texts with numbers are
// formatted rather than concatenated from literals, which GCC 12 misreports
// at -O2 (-Wrestrict).
std::string format(const char* fmt, int a, int b = 0, int c = 0);

}  // namespace synth

#endif
