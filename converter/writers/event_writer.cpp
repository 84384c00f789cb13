// Event and message lines.  Each selected event becomes one line (a button
// item one line per changed button); on the way the writer collects the
// resolution of events for the END line when no samples are written, and
// reports events whose start and end times do not fit together.
#include "event_writer.h"

#include <cstdio>
#include <cstring>

#include "conversion_state.h"
#include "event_columns.h"
#include "event_header.h"
#include "message_filter.h"
#include "options.h"
#include "position_kinds.h"
#include "print.h"
#include "resolution.h"
#include "value_printer.h"

namespace qvr2asc {

namespace {

constexpr UINT16 kReadResolution = 0x0200;
using qvr2asc::model::kGaze;

constexpr UINT32 kNoTime = RunState::kNoEventTime;

const char* time_suffix() { return options.float_time ? ".0" : ""; }

int eye_index(const FEVENT& ev) { return ev.eye == 0 ? 0 : 1; }
char eye_letter(const FEVENT& ev) { return ev.eye == 0 ? 'L' : 'R'; }

bool is_start_event(int type) { return ITEM_IN_GROUP(type, ITEM_START_CODES); }
bool is_eye_event(int type) {
  return type >= ITEM_BLINK_START && type <= ITEM_FIXATION_END;
}

// Adds a resolution pair to the END line's sums when it is plausible.
// Without sample lines, the END line averages the resolutions of the gaze
// events of its block.
void collect_resolution(ConversionState& st, const FEVENT& ev) {
  if (st.block.event_position_type != kGaze) return;
  if ((ev.read & kReadResolution) == 0 || options.output_samples) return;
  st.file.resolution.add(ev.supd_x, ev.supd_y);
  st.file.resolution.add(ev.eupd_x, ev.eupd_y);
}

bool selected(const FEVENT& ev) {
  if (is_start_event(ev.type) && !options.output_start_events) return false;
  if (!options.output_events) return false;
  if (is_eye_event(ev.type)) {
    if (!options.output_eye_events) return false;
    if (ev.eye == 0 ? !options.output_left : !options.output_right)
      return false;
  }
  return true;
}

void remember_pair_time(RunState& run, const FEVENT& ev) {
  int kind = (ev.type - ITEM_BLINK_START) / 2;  // 0 blink, 1 saccade, 2 fix
  bool end = (ev.type - ITEM_BLINK_START) % 2 == 1;
  run.event_pairs[4 * kind + (end ? 2 : 0) + eye_index(ev)] = ev.sttime;
}

// "SFIX L   1000" and the other start lines: the name, the eye, the time.
void put_start(AscLine& line, const FEVENT& ev, const char* name,
               const char* space_after_eye) {
  line.text(name);
  if (options.use_tabs) {
    line.text("\t").character(eye_letter(ev)).text("\t");
  } else {
    line.text(" ").character(eye_letter(ev)).text(space_after_eye);
  }
  line.number(static_cast<unsigned long long>(ev.sttime)).text(time_suffix());
}

// End lines add the end time and the duration (an unsigned difference that
// wraps around when the end lies before the start).
void put_end_times(AscLine& line, const FEVENT& ev, unsigned duration) {
  line.text("\t").number(static_cast<unsigned long long>(ev.entime));
  line.text(time_suffix());
  line.text("\t").number(static_cast<unsigned long long>(duration));
  line.text(time_suffix());
}

void complain_end_before_start(const FEVENT& ev) {
  if (ev.entime >= ev.sttime) return;
  if (ev.type == ITEM_FIXATION_END) {
    std::printf("###ENDFIX end time is less than start time %u %u\n", ev.sttime,
                ev.entime);
  } else if (ev.type == ITEM_SACCADE_END) {
    std::printf("###ENDSACC end time is less than start time %u%s %u%s\n",
                ev.sttime, time_suffix(), ev.entime, time_suffix());
  } else if (ev.type == ITEM_BLINK_END && options.verbose) {
    std::printf("###ENDBLINK end time is less than start time %u%s %u%s\n",
                ev.sttime, time_suffix(), ev.entime, time_suffix());
  }
}

void write_eye_event(ConversionState& st, const FEVENT& ev, unsigned interval) {
  remember_pair_time(st.run, ev);
  unsigned duration = ev.entime - ev.sttime + interval;
  int position_type = st.block.event_position_type;
  AscLine line;
  switch (ev.type) {
    case ITEM_FIXATION_START:
      put_start(line, ev, "SFIX", "   ");
      break;
    case ITEM_FIXATION_END:
      put_start(line, ev, "EFIX", "   ");
      put_end_times(line, ev, duration);
      put_fixation_columns(line, st.run.display, ev, position_type);
      break;
    case ITEM_SACCADE_START:
      put_start(line, ev, "SSACC", "  ");
      break;
    case ITEM_SACCADE_END:
      put_start(line, ev, "ESACC", "  ");
      put_end_times(line, ev, duration);
      put_saccade_columns(line, st.run.display, ev, position_type, duration);
      break;
    case ITEM_BLINK_START:
      put_start(line, ev, "SBLINK", " ");
      break;
    default:  // ITEM_BLINK_END
      put_start(line, ev, "EBLINK", " ");
      put_end_times(line, ev, duration);
      break;
  }
  put_extended_columns(line, ev);
  line.text("\n");
}

void write_message(const FEVENT& ev) {
  if (!message_passes_filters(ev.message)) return;
  const char* text = &ev.message->c;
  {
    AscLine line;
    line.text("MSG\t").number(static_cast<unsigned long long>(ev.sttime));
    line.text(time_suffix()).text(options.use_tabs ? "\t" : " ");
  }
  // The text goes out as it is, whatever its length.
  print_raw(text, std::strlen(text));
  print_raw("\n", 1);
}

void write_buttons(const FEVENT& ev) {
  unsigned changed = ev.buttons >> 8;
  for (int n = 1; n <= 8; ++n) {
    if ((changed & (1u << (n - 1))) == 0) continue;
    AscLine line;
    line.text("BUTTON\t").number(static_cast<unsigned long long>(ev.sttime));
    line.text(time_suffix()).text("\t").number(static_cast<long long>(n));
    line.text("\t").number(static_cast<long long>((ev.buttons >> (n - 1)) & 1));
    line.text("\n");
  }
}

void write_input(const FEVENT& ev) {
  AscLine line;
  line.text("INPUT\t").number(static_cast<unsigned long long>(ev.sttime));
  line.text(time_suffix()).text("\t").number(static_cast<long long>(ev.input));
  line.text("\n");
}

void write_line(ConversionState& st, const FEVENT& ev, unsigned interval) {
  if (is_eye_event(ev.type))
    write_eye_event(st, ev, interval);
  else if (ev.type == ITEM_MESSAGE)
    write_message(ev);
  else if (ev.type == ITEM_BUTTON)
    write_buttons(ev);
  else if (ev.type == ITEM_INPUT)
    write_input(ev);
  else if (ev.type == ITEM_BREAK)
    print_raw("** BREAK IN DATA STREAM **\n", 27);
}

// With "-v", a start event and the end event that follows it must agree on
// the start time; a difference means an event was lost or changed.
void check_event_pairs(RunState& run) {
  static const char* const kKindNames[] = {"BLINK", "SAC", "FIX"};
  for (int kind = 0; kind < 3; ++kind) {
    for (int eye = 0; eye < 2; ++eye) {
      UINT32& start = run.event_pairs[4 * kind + eye];
      UINT32& end = run.event_pairs[4 * kind + 2 + eye];
      if (start == kNoTime || end == kNoTime) continue;
      if (start != end)
        std::printf("start time miss match %s %u %u %d\n", kKindNames[kind],
                    start, end, static_cast<int>(end - start));
      start = end = kNoTime;
    }
  }
}

}  // namespace

int print_event(ConversionState& st, FEVENT* event, unsigned int interval) {
  const FEVENT& ev = *event;
  if (!st.file.event_header_done && ev.type != ITEM_MESSAGE) {
    st.file.event_header_done = true;
    if (!options.no_headers && options.output_events &&
        !options.output_resolution)
      print_event_header(st.file.tracker_revision);
  }
  collect_resolution(st, ev);
  if (!selected(ev)) return 1;
  complain_end_before_start(ev);
  write_line(st, ev, interval);
  if (options.verbose) check_event_pairs(st.run);
  return 0;
}

}  // namespace qvr2asc
