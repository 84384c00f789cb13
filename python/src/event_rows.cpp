#include "event_rows.h"

#include <cmath>
#include <cstring>

#include "href.h"
#include "resolution.h"

namespace qvrpy {

namespace {

constexpr UINT16 kReadVelocity = 0x0100;    // avel and pvel supplied
constexpr UINT16 kReadResolution = 0x0200;  // supd and eupd supplied

constexpr double kMissing = MISSING_VALUE;

bool has(const FEVENT& ev, UINT16 bit) { return (ev.read & bit) != 0; }
using qvr2asc::model::href_amplitude;

// The resolution of an event from its start and end values: their mean
// when both are valid, the valid one, or missing.
float combine(float a, float b) {
  return qvr2asc::model::combine_resolution(a, b);
}

// How many HREF units one degree spans at an HREF position.
void href_resolution(float x, float y, double& rx, double& ry) {
  qvr2asc::model::HrefResolution r =
      qvr2asc::model::href_event_resolution(x, y);
  rx = r.x;
  ry = r.y;
}

void add_times(EventTimes& t, const FEVENT& ev, unsigned interval) {
  t.eye.push_back(ev.eye == 0 ? 0 : 1);
  t.start.push_back(ev.sttime);
  t.end.push_back(ev.entime);
  // Unsigned, as the converter counts it: an end before the start wraps.
  t.duration.push_back(static_cast<double>(
      static_cast<UINT32>(ev.entime - ev.sttime + interval)));
}

void push(Column<double>& column, double v) {
  column.push_back(column_value(v));
}
// A value of single precision: a record field, or a resolution computed in
// double as the converter prints it.
void push(Column<float>& column, double v) {
  column.push_back(static_cast<float>(column_value(v)));
}

void add_fixation(FixationTable& t, const FEVENT& ev, unsigned interval,
                  int kind, const ReadOptions& options) {
  add_times(t.times, ev, interval);
  push(t.x, ev.gavx);
  push(t.y, ev.gavy);
  push(t.pupil, ev.ava);
  push(t.href_x, kind == kHref ? ev.havx : kMissing);
  push(t.href_y, kind == kHref ? ev.havy : kMissing);
  if (!options.resolution) return;
  double rx = kMissing, ry = kMissing;
  if (has(ev, kReadResolution)) {
    rx = combine(ev.supd_x, ev.eupd_x);
    ry = combine(ev.supd_y, ev.eupd_y);
  } else if (kind == kHref) {
    href_resolution(ev.gavx, ev.gavy, rx, ry);
  }
  push(t.res_x, rx);
  push(t.res_y, ry);
}

void add_saccade(SaccadeTable& t, const FEVENT& ev, unsigned interval, int kind,
                 const ReadOptions& options) {
  add_times(t.times, ev, interval);
  const bool href = kind == kHref;
  push(t.href_start_x, href ? ev.hstx : kMissing);
  push(t.href_start_y, href ? ev.hsty : kMissing);
  push(t.href_end_x, href ? ev.henx : kMissing);
  push(t.href_end_y, href ? ev.heny : kMissing);
  push(t.href_amplitude, href ? href_amplitude(ev) : kMissing);
  push(t.start_x, ev.gstx);
  push(t.start_y, ev.gsty);
  push(t.end_x, ev.genx);
  push(t.end_y, ev.geny);

  const unsigned duration = ev.entime - ev.sttime + interval;
  double amplitude = kMissing, peak = kMissing;
  if (has(ev, kReadResolution)) {
    float rx = combine(ev.supd_x, ev.eupd_x);
    float ry = combine(ev.supd_y, ev.eupd_y);
    if (rx != MISSING_VALUE && ry != MISSING_VALUE) {
      float dx = (ev.gstx - ev.genx) / rx;
      float dy = (ev.gsty - ev.geny) / ry;
      amplitude = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    }
    if (has(ev, kReadVelocity)) peak = ev.pvel;
  } else if (has(ev, kReadVelocity)) {
    // Without resolutions the amplitude comes from the mean velocity; raw
    // pupil blocks have no degrees, so there it is velocity times duration.
    amplitude = kind == kRawPupil
                    ? static_cast<float>(duration) * ev.avel
                    : static_cast<float>(duration) / 1000.0f * ev.avel;
    peak = ev.pvel;
  }
  push(t.amplitude, amplitude);
  push(t.peak_velocity, peak);
  if (!options.resolution) return;
  double rx = kMissing, ry = kMissing;
  if (href) {
    href_resolution((ev.hstx + ev.henx) / 2, (ev.hsty + ev.heny) / 2, rx, ry);
  } else if (has(ev, kReadResolution)) {
    rx = combine(ev.supd_x, ev.eupd_x);
    ry = combine(ev.supd_y, ev.eupd_y);
  }
  push(t.res_x, rx);
  push(t.res_y, ry);
}

// Where a message's command starts: after leading spaces and a time offset
// ("-12 !V ...").
std::size_t command_position(const char* text) {
  std::size_t i = 0;
  while (text[i] == ' ') ++i;
  if (text[i] == '-') ++i;
  while (text[i] >= '0' && text[i] <= '9') ++i;
  while (text[i] == ' ') ++i;
  return i;
}

bool command_is(const char* command, std::size_t left, std::size_t min_left,
                const char* prefix) {
  return left >= min_left &&
         std::strncmp(command, prefix, std::strlen(prefix)) == 0;
}

// The converter leaves out messages without text and, by default, those
// carrying calibration geometry ("!GEOM", "!MIPI", "!IMU").
void add_message(MessageTable& t, const FEVENT& ev) {
  if (ev.message == nullptr || ev.message->len <= 0) return;
  const char* text = &ev.message->c;
  std::size_t length = std::strlen(text);
  std::size_t at = command_position(text);
  const char* command = text + at;
  std::size_t left = length - at;
  if (command_is(command, left, 6, "!GEOM") ||
      command_is(command, left, 6, "!MIPI") ||
      command_is(command, left, 5, "!IMU"))
    return;
  t.time.push_back(ev.sttime);
  t.text.append(text, length);
  t.ends.push_back(t.text.size());
}

void add_buttons(ButtonTable& t, const FEVENT& ev) {
  unsigned changed = ev.buttons >> 8;
  for (int n = 1; n <= 8; ++n) {
    if ((changed & (1u << (n - 1))) == 0) continue;
    t.time.push_back(ev.sttime);
    t.button.push_back(n);
    t.state.push_back((ev.buttons >> (n - 1)) & 1);
  }
}

// Event resolutions count towards the END line only when no samples are
// read (samples give it then) and the block's events carry gaze.
void collect_resolution(const FEVENT& ev, ReadState& state,
                        const ReadOptions& options) {
  if (state.event_kind != kGaze || !has(ev, kReadResolution) || options.samples)
    return;
  state.resolution.add(ev.supd_x, ev.supd_y);
  state.resolution.add(ev.eupd_x, ev.eupd_y);
}

bool eye_selected(const FEVENT& ev, const ReadOptions& options) {
  return ev.eye == 0 ? options.left : options.right;
}

}  // namespace

void add_event(FrameTables& tables, const FEVENT& ev, unsigned interval,
               ReadState& state, const ReadOptions& options) {
  collect_resolution(ev, state, options);
  if (!options.events) return;
  switch (ev.type) {
    case ITEM_FIXATION_END:
      if (eye_selected(ev, options))
        add_fixation(tables.fixations, ev, interval, state.event_kind, options);
      break;
    case ITEM_SACCADE_END:
      if (eye_selected(ev, options))
        add_saccade(tables.saccades, ev, interval, state.event_kind, options);
      break;
    case ITEM_BLINK_END:
      if (eye_selected(ev, options)) add_times(tables.blinks, ev, interval);
      break;
    case ITEM_MESSAGE:
      add_message(tables.messages, ev);
      break;
    case ITEM_BUTTON:
      add_buttons(tables.buttons, ev);
      break;
    case ITEM_INPUT:
      tables.inputs.time.push_back(ev.sttime);
      tables.inputs.value.push_back(ev.input);
      break;
    default:
      break;
  }
}

}  // namespace qvrpy
