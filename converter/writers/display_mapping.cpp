// Display area mapping.  Recordings made with a scene camera describe two
// frames in messages: "DISPLAY_COORDS left top right bottom" the display's
// pixel rectangle, "DISPLAY_AREA_COORDS left top right bottom" the tracker
// area within the scene.  With "-SCENECAM" or "-gazemap" positions and
// resolutions are scaled from the display into the tracker area widened by
// a margin of 1/0.95 - 1 of its size on each side.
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

bool mapping_active(const DisplayArea& a, float v) {
  return options.display_mapping && v != kMissing &&
         a.trackerLeft != kMissing && a.trackerTop != kMissing &&
         a.trackerRight != kMissing && a.trackerBottom != kMissing &&
         a.displayWidth != kMissing && a.displayHeight != kMissing;
}

}  // namespace

void parseDisplayCoords(DisplayArea& area, const char* text) {
  if (text == nullptr) return;
  long v[4];
  area.displayWidth = area.displayHeight = kMissing;
  if (!read_four_after(text, "DISPLAY_COORDS", v)) return;
  // A display of no width or height cannot be mapped from: the mapping
  // stays off until a usable message arrives.
  if (v[2] == v[0] || v[3] == v[1]) return;
  area.displayWidth = static_cast<float>(v[2] - v[0]);
  area.displayHeight = static_cast<float>(v[3] - v[1]);
}

void parseDisplayAreaCoords(DisplayArea& area, const char* text) {
  if (text == nullptr) return;
  long v[4];
  if (!read_four_after(text, "DISPLAY_AREA_COORDS", v)) {
    area.trackerLeft = area.trackerTop = kMissing;
    area.trackerRight = area.trackerBottom = kMissing;
    return;
  }
  area.trackerLeft = static_cast<float>(v[0]);
  area.trackerTop = static_cast<float>(v[1]);
  area.trackerRight = static_cast<float>(v[2]);
  area.trackerBottom = static_cast<float>(v[3]);
}

float getMappedX(const DisplayArea& a, float v) {
  if (!mapping_active(a, v)) return v;
  float l, r;
  widened(a.trackerLeft, a.trackerRight, l, r);
  return l + (v / a.displayWidth) * (r - l);
}

float getMappedY(const DisplayArea& a, float v) {
  if (!mapping_active(a, v)) return v;
  float t, b;
  widened(a.trackerTop, a.trackerBottom, t, b);
  return t + (v / a.displayHeight) * (b - t);
}

float getMappedPPDX(const DisplayArea& a, float v) {
  if (!mapping_active(a, v)) return v;
  float l, r;
  widened(a.trackerLeft, a.trackerRight, l, r);
  return (r - l) * (v / a.displayWidth);
}

float getMappedPPDY(const DisplayArea& a, float v) {
  if (!mapping_active(a, v)) return v;
  float t, b;
  widened(a.trackerTop, a.trackerBottom, t, b);
  return (b - t) * (v / a.displayHeight);
}

}  // namespace qvr2asc
