// The two velocity models and the window positions they work on.
//
// Everything is computed in single precision, with the constants as
// single-precision literals: the results are compared against the tracker's
// own online velocities, and double arithmetic would change the last bits.
#include "velocity.h"

#include <algorithm>
#include <cmath>

namespace qvr {

namespace {

constexpr int kMaxWindow = 39;
// Degrees per radian as the tracker rounds it.
constexpr double kDegreesPerRadian = 57.2958;

bool present(float v) { return v != MISSING_VALUE; }

// A resolution taken from the file or the HREF plane is trusted only within
// these bounds (pixels per degree).
bool plausibleResolution(float r) { return 0.01 < r && r < 10000.0; }

float mean2(const float* v) { return (v[0] + v[1]) * 0.5f; }
float mean4(const float* v) { return (((v[0] + v[1]) + v[2]) + v[3]) * 0.25f; }
float mean8(const float* v) {
  return (((mean2(v) + mean2(v + 2)) + mean2(v + 4)) + mean2(v + 6)) * 0.25f;
}

// Backward and forward differences need both of their operands: a missing
// marker used as a number would give a velocity of about 1e8 times the rate.
float backwardForm(const float* x, int m, float racc, float rate) {
  if (!present(x[m]) || !present(x[m - 1])) return MISSING_VALUE;
  return rate * (x[m] - x[m - 1]) / racc;
}

float forwardForm(const float* x, int m, float racc, float rate) {
  if (!present(x[m]) || !present(x[m + 1])) return MISSING_VALUE;
  return rate * (x[m + 1] - x[m]) / racc;
}

float threePointForm(const float* x, int m, float racc, float rate) {
  return rate * (x[m + 1] - x[m - 1]) * 0.5f / racc;
}

// The resolution pair for a velocity, or false when it is not plausible.
bool resolutionFor(int positionType, float defaultRx, float defaultRy,
                   const FSAMPLE* middle, float x0, float y0, float& rx,
                   float& ry) {
  if (defaultRx != MISSING_VALUE) {
    rx = defaultRx;
    ry = defaultRy;
    return true;
  }
  if (positionType == kHrefPosition && present(x0) && present(y0)) {
    // Degrees per HREF unit at this point of the HREF plane.
    const double x = x0, y = y0, h = kHrefDistance;
    const double r2 = (x * x + h * h) + y * y;
    rx = static_cast<float>(r2 / std::sqrt(y * y + h * h) / kDegreesPerRadian);
    ry = static_cast<float>(r2 / std::sqrt(x * x + h * h) / kDegreesPerRadian);
  } else if (middle != nullptr) {
    rx = middle->rx;
    ry = middle->ry;
  } else {
    return false;
  }
  return plausibleResolution(rx) && plausibleResolution(ry);
}

}  // namespace

VelocityPair windowPosition(const FSAMPLE* s, int eye, int positionType) {
  const VelocityPair missing{MISSING_VALUE, MISSING_VALUE};
  if (s == nullptr || eye < 0 || eye > 1) return missing;
  const unsigned mask = eye == 0 ? SAMPLE_LEFT : SAMPLE_RIGHT;
  if ((s->flags & mask) == 0) return missing;
  // A pupil this small is a blink or a lost pupil: its position is noise.
  if ((s->flags & SAMPLE_PUPILSIZE) != 0 && s->pa[eye] < 15.0f) return missing;
  if (positionType == kGazePosition && (s->flags & SAMPLE_GAZEXY) != 0)
    return {s->gx[eye], s->gy[eye]};
  if (positionType == kHrefPosition && (s->flags & SAMPLE_HREFXY) != 0)
    return {s->hx[eye], s->hy[eye]};
  if (positionType == kRawPosition && (s->flags & SAMPLE_PUPILXY) != 0)
    return {s->px[eye], s->py[eye]};
  return missing;
}

float calcVelocity_non_vs5200(bool fastVelocity, const float* x, int xlen,
                              float racc, float sampleRate) {
  if (xlen < 3) return MISSING_VALUE;
  const int m = xlen / 2;
  const float r = sampleRate;
  if (!fastVelocity && xlen > 5 && present(x[m - 2])) {
    if (!present(x[m + 1])) return backwardForm(x, m, racc, r);
    if (!present(x[m - 1])) return forwardForm(x, m, racc, r);
    if (!present(x[m + 2])) return threePointForm(x, m, racc, r);
    return r * (x[m + 1] + (-x[m - 2] - x[m - 1]) + x[m + 2]) / 6.0f / racc;
  }
  if (!present(x[m + 1])) return backwardForm(x, m, racc, r);
  if (!present(x[m - 1])) return forwardForm(x, m, racc, r);
  return threePointForm(x, m, racc, r);
}

namespace {

// Half span and factor of the smoothed model's four group means; the groups
// widen with the rate so that they always span about the same time.
struct SmoothedGroups {
  int half;
  float factor;
};

SmoothedGroups smoothedGroups(float samples_per_second) {
  if (samples_per_second < 500.0f) return {2, 1.0f};
  if (samples_per_second < 1000.0f) return {4, 1.2f};
  if (samples_per_second < 2000.0f) return {9, 1.0909091f};
  return {19, 1.0434783f};
}

}  // namespace

int velocityHalfSpan(int vorsanRevision, int sampleRate) {
  if (vorsanRevision < 3) return 2;
  return smoothedGroups(static_cast<float>(sampleRate)).half;
}

float calcVelocity_vs5200(bool use_fast_velocity, const float* xd,
                          int total_samples, float xres,
                          float samples_per_second) {
  const auto [half, factor] = smoothedGroups(samples_per_second);
  const int m = total_samples / 2;
  if (m - half < 0 || total_samples <= 2 * half || total_samples < m + half)
    return MISSING_VALUE;
  for (int i = m - half; i <= m + half; ++i)
    if (!present(xd[i])) return xd[i];

  const float* x = xd + m;
  float g0, g1, g3, g4;
  switch (half) {
    case 2:
      g0 = x[-2], g1 = x[-1], g3 = x[1], g4 = x[2];
      break;
    case 4:
      g0 = mean2(x - 4), g1 = mean2(x - 2), g3 = mean2(x + 1),
      g4 = mean2(x + 3);
      break;
    case 9:
      g0 = mean4(x - 9), g1 = mean4(x - 5), g3 = mean4(x + 2),
      g4 = mean4(x + 6);
      break;
    default:
      g0 = mean8(x - 19), g1 = mean8(x - 11), g3 = mean8(x + 4),
      g4 = mean8(x + 12);
      break;
  }
  float v =
      use_fast_velocity ? (g3 - g1) * 0.5f : (g3 + (-g0 - g1) + g4) * 0.167f;
  v = v * factor;
  return (250.0f / xres) * v;
}

VelocityPair getVelocity(bool fastVelocity, int outputSampleType,
                         int sampleRate, float defaultRx, float defaultRy,
                         const FSAMPLE* const* window, int count, int eye,
                         int vorsanRevision) {
  VelocityPair out{MISSING_VALUE, MISSING_VALUE};
  if (count < 1 || count > kMaxWindow) return out;
  // Positions are taken only where a model can read them; the entries
  // further out stay missing and are never looked at.
  float x[kMaxWindow], y[kMaxWindow];
  std::fill(x, x + count, MISSING_VALUE);
  std::fill(y, y + count, MISSING_VALUE);
  const int m = count / 2;
  const int span = velocityHalfSpan(vorsanRevision, sampleRate);
  for (int i = std::max(0, m - span); i <= std::min(count - 1, m + span); ++i) {
    const VelocityPair p = windowPosition(window[i], eye, outputSampleType);
    x[i] = p.x;
    y[i] = p.y;
  }
  float rx, ry;
  if (!resolutionFor(outputSampleType, defaultRx, defaultRy, window[m], x[m],
                     y[m], rx, ry))
    return out;

  const float rate = static_cast<float>(sampleRate);
  auto model = [&](const float* v, float res) {
    return vorsanRevision < 3
               ? calcVelocity_non_vs5200(fastVelocity, v, count, res, rate)
               : calcVelocity_vs5200(fastVelocity, v, count, res, rate);
  };
  if (rx > 0.01 && rx != MISSING_VALUE) out.x = model(x, rx);
  if (ry > 0.01 && ry != MISSING_VALUE) out.y = model(y, ry);
  return out;
}

}  // namespace qvr
