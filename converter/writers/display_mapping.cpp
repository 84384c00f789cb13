// Display area mapping.  Recordings made with a scene camera describe two
// frames in messages: "DISPLAY_COORDS left top right bottom" the display's
// pixel rectangle, "DISPLAY_AREA_COORDS left top right bottom" the tracker
// area within the scene.  With "-SCENECAM" or "-gazemap" positions and
// resolutions are scaled from the display into the tracker area widened by
// a margin of 1/0.95 - 1 of its size on each side.
//
// The six values belong to the run: a file's messages stay in force for the
// files converted after it until new messages replace them.
#include "display_mapping.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "options.h"
#include "qvr_records.h"

namespace qvr2asc {

namespace {

constexpr float kMissing = MISSING_VALUE;

float trackerLeft = kMissing, trackerTop = kMissing;
float trackerRight = kMissing, trackerBottom = kMissing;
float displayWidth = kMissing, displayHeight = kMissing;

// Reads four decimal integers after `word` in `text`, wherever the word
// stands (the message may carry a prefix such as a viewer command).
bool read_four_after(const char* text, const char* word, long v[4]) {
  const char* p = std::strstr(text, word);
  if (p == nullptr) return false;
  p += std::strlen(word);
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    errno = 0;
    v[i] = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v[i] < INT_MIN || v[i] > INT_MAX)
      return false;
    p = end;
  }
  return true;
}

// The tracker area widened by its margin: `low` - m and `high` + m.
void widened(float low, float high, float& wlow, float& whigh) {
  const float span = high - low;
  const float margin =
      static_cast<float>(static_cast<double>(span) / 0.95 - span);
  wlow = low - margin;
  whigh = high + margin;
}

bool mapping_active(float v) {
  return options.display_mapping && v != kMissing && trackerLeft != kMissing &&
         trackerTop != kMissing && trackerRight != kMissing &&
         trackerBottom != kMissing && displayWidth != kMissing &&
         displayHeight != kMissing;
}

}  // namespace

void parseDisplayCoords(const char* text) {
  if (text == nullptr) return;
  long v[4];
  displayWidth = displayHeight = kMissing;
  if (!read_four_after(text, "DISPLAY_COORDS", v)) return;
  // A display of no width or height cannot be mapped from: the mapping
  // stays off until a usable message arrives.
  if (v[2] == v[0] || v[3] == v[1]) return;
  displayWidth = static_cast<float>(v[2] - v[0]);
  displayHeight = static_cast<float>(v[3] - v[1]);
}

void parseDisplayAreaCoords(const char* text) {
  if (text == nullptr) return;
  long v[4];
  if (!read_four_after(text, "DISPLAY_AREA_COORDS", v)) {
    trackerLeft = trackerTop = trackerRight = trackerBottom = kMissing;
    return;
  }
  trackerLeft = static_cast<float>(v[0]);
  trackerTop = static_cast<float>(v[1]);
  trackerRight = static_cast<float>(v[2]);
  trackerBottom = static_cast<float>(v[3]);
}

float getMappedX(float v) {
  if (!mapping_active(v)) return v;
  float l, r;
  widened(trackerLeft, trackerRight, l, r);
  return l + (v / displayWidth) * (r - l);
}

float getMappedY(float v) {
  if (!mapping_active(v)) return v;
  float t, b;
  widened(trackerTop, trackerBottom, t, b);
  return t + (v / displayHeight) * (b - t);
}

float getMappedPPDX(float v) {
  if (!mapping_active(v)) return v;
  float l, r;
  widened(trackerLeft, trackerRight, l, r);
  return (r - l) * (v / displayWidth);
}

float getMappedPPDY(float v) {
  if (!mapping_active(v)) return v;
  float t, b;
  widened(trackerTop, trackerBottom, t, b);
  return (b - t) * (v / displayHeight);
}

}  // namespace qvr2asc
