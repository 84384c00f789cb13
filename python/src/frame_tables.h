// The columns a recording is read into: one growing vector per column, so
// that the module can hand each over to numpy without a copy and pandas can
// take it as a column of a data frame.  Values are kept in the type of the
// record field they come from (float for sample values) or, where the
// converter computes with them, in double; times are whole milliseconds
// except sample times, which carry the half millisecond.
#ifndef QVR_PYTHON_FRAME_TABLES_H
#define QVR_PYTHON_FRAME_TABLES_H

#include <cstdint>
#include <string>

#include "column_allocator.h"

namespace qvrpy {

// One row per sample.  Only the columns the options ask for are filled;
// x, y and pupil are per eye (0 left, 1 right).
struct SampleTable {
  Column<double> time;
  Column<float> x[2], y[2], pupil[2];
  Column<float> vx[2], vy[2];
  Column<float> res_x, res_y;
};

// Columns every eye-event end line starts with: the eye (0 left, 1 right),
// start and end time and the duration as the converter counts it.
struct EventTimes {
  Column<std::int8_t> eye;
  Column<std::int64_t> start, end, duration;
};

struct FixationTable {
  EventTimes times;
  Column<double> x, y, pupil;     // average gaze and pupil size
  Column<double> href_x, href_y;  // average HREF position (HREF blocks)
  Column<double> res_x, res_y;    // when asked for
};

struct SaccadeTable {
  EventTimes times;
  Column<double> start_x, start_y, end_x, end_y, amplitude, peak_velocity;
  // HREF blocks only: start and end in HREF units and the amplitude there.
  Column<double> href_start_x, href_start_y, href_end_x, href_end_y,
      href_amplitude;
  Column<double> res_x, res_y;
};

struct MessageTable {
  Column<std::int64_t> time;
  std::string text;            // all texts, one after another
  Column<std::uint64_t> ends;  // end of each text in `text`
};

// One row per changed button.
struct ButtonTable {
  Column<std::int64_t> time, button, state;
};

struct InputTable {
  Column<std::int64_t> time, value;
};

// One row per recording block.  Times are doubles so that a block whose
// start or end the file lacks can hold NaN there.
struct BlockTable {
  Column<double> start, end;
  Column<std::int8_t> eye;              // 1 left, 2 right, 3 both
  Column<double> rate;                  // samples per second
  Column<std::int8_t> samples, events;  // the block records them
  Column<std::int16_t> sample_kind;     // 64, 128, 192; 0 when no samples shown
  Column<std::int16_t> event_kind;      // position kind of the events
  Column<std::int8_t> pupil;            // 0 area, 1 diameter
  Column<std::int8_t> tracking;         // 0 pupil only, 1 corneal reflection
  Column<std::int16_t> filter;
  Column<double> res_x, res_y;  // average resolution of the END line
};

struct TrialTable {
  Column<std::int64_t> start, end;
};

// Everything one read produces.
struct FrameTables {
  SampleTable samples;
  FixationTable fixations;
  SaccadeTable saccades;
  EventTimes blinks;
  MessageTable messages;
  ButtonTable buttons;
  InputTable inputs;
  BlockTable blocks;
};

}  // namespace qvrpy

#endif
