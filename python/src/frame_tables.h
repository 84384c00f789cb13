// The columns a recording is read into: one growing vector per column, so
// that the module can hand each over to numpy without a copy and pandas can
// take it as a column of a data frame.  Positions, pupil sizes,
// resolutions and velocities keep the single precision of the record fields
// they come from; values the converter computes in double (amplitudes) stay
// double.  Every time is a double of milliseconds, so that the frames join
// on time: sample times carry the half millisecond.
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
  Column<double> start, end, duration;
};

struct FixationTable {
  EventTimes times;
  Column<float> x, y, pupil;     // average gaze and pupil size
  Column<float> href_x, href_y;  // average HREF position (HREF blocks)
  Column<float> res_x, res_y;    // when asked for
};

struct SaccadeTable {
  EventTimes times;
  Column<float> start_x, start_y, end_x, end_y;
  Column<double> amplitude;
  Column<float> peak_velocity;
  // HREF blocks only: start and end in HREF units and the amplitude there.
  Column<float> href_start_x, href_start_y, href_end_x, href_end_y;
  Column<double> href_amplitude;
  Column<float> res_x, res_y;
};

struct MessageTable {
  Column<double> time;
  std::string text;            // all texts, one after another
  Column<std::uint64_t> ends;  // end of each text in `text`
};

// One row per changed button.
struct ButtonTable {
  Column<double> time;
  Column<std::int64_t> button, state;
};

struct InputTable {
  Column<double> time;
  Column<std::int64_t> value;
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
  Column<float> res_x, res_y;  // average resolution of the END line
};

// The frames that rows of a trial can fall in, in the order of
// TrialRuns::rows.
enum TrialFrame {
  kSampleRows,
  kFixationRows,
  kSaccadeRows,
  kBlinkRows,
  kMessageRows,
  kButtonRows,
  kInputRows,
  kTrialFrames
};

// The trial of every row, as runs: from row rows[f][i] of frame f on (until
// the next run) the rows belong to trial[i], counted from 1; 0 is outside
// every trial.  The walk's rows of one trial follow each other, so a few
// runs give the column of every frame.
struct TrialRuns {
  Column<std::int32_t> trial;
  Column<std::uint64_t> rows[kTrialFrames];
};

// Texts one after another, each ending at its entry of `ends`.
struct TextColumn {
  std::string text;
  Column<std::uint64_t> ends;
  void add(const char* s, std::size_t n) {
    text.append(s, n);
    ends.push_back(text.size());
  }
};

// One row per trial, and the trial variables and results its messages set
// (one row per message, in order: a later one overrides an earlier one).
struct TrialTable {
  Column<std::int64_t> trial;
  Column<double> start, end;
  TextColumn id;
  Column<std::int8_t> has_id;  // the trial began at a TRIALID message
  Column<std::int64_t> variable_trial;
  TextColumn variable_name, variable_value;
  Column<std::int64_t> result_trial;
  TextColumn result;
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
  TrialRuns trial_runs;
};

}  // namespace qvrpy

#endif
