// What changes while the converter runs, apart from what the command line
// set (the options): the driver owns one ConversionState for the whole run
// and hands it to the writers, which keep in it what later lines depend on.
// Its parts follow the lifetimes of the run: the run part lives from the
// first file to the last, the file part starts afresh with every file, and
// the block part is decided anew at every block start.
#ifndef QVR2ASC_CONVERSION_STATE_H
#define QVR2ASC_CONVERSION_STATE_H

#include "display_mapping.h"
#include "geom_config.h"
#include "options.h"
#include "position_kinds.h"
#include "qvr_records.h"
#include "resolution.h"
#include "video_lookup.h"

namespace qvr2asc {

// Kept from file to file.
struct RunState {
  // The screen geometry of the "!GEOM" messages, for the 3D gaze columns.
  GeomState geom;
  // The display and tracker area of the display coordinate messages.
  DisplayArea display;
  // Last progress percentage shown; -1 before the first.
  int percent = -1;
  // The last answer to the overwrite question ('A': overwrite every file).
  char reply = 'N';
  // The physical set-up given by the command line has been handed to the
  // library (at the first sample line that shows its resolution).
  bool physical_setup_computed = false;
  // The LABELS line of raw sample lines has been written (once per run).
  bool raw_labels_written = false;
  // Last start time of each kind's start event and of its end event, per
  // eye: index 4 * kind + eye for the start, 4 * kind + 2 + eye for the end
  // (kinds: blink, saccade, fixation); kNoEventTime when none yet.
  static constexpr UINT32 kNoEventTime = 0xFFFFFFFFu;
  UINT32 event_pairs[12] = {kNoEventTime, kNoEventTime, kNoEventTime,
                            kNoEventTime, kNoEventTime, kNoEventTime,
                            kNoEventTime, kNoEventTime, kNoEventTime,
                            kNoEventTime, kNoEventTime, kNoEventTime};
};

// Started afresh for every file.
struct FileState {
  int tracker_revision = 0;  // tracker model of the preamble (3 LT, 4 Q)
  int file_revision = 0;     // format revision, as each block start reads it
  // The column header lines have been written (each once per file).
  bool sample_header_done = false;
  bool event_header_done = false;
  // Sample lines show the pose flags: decided at the file's first sample.
  bool print_pose_flags = false;
  // The resolution values since the last END line.
  model::ResolutionSums resolution;
  // The frame table of the current block ("-i", "-SCENECAM"): opened at
  // each block start, kept when the next block's cannot be opened, and
  // closed at the end of the file.
  FrameLookup frames;
};

// Decided at every block start.  A value the block start does not decide
// (the event kind of a block without events, the sample kind of one without
// samples) stays as the last block left it.
struct BlockState {
  // Head data shown: 0 none, 1 head markers ("-hpos"), 2 head/target data
  // (Vorsan LT), 3 head pose (Vorsan Q).  Before the first block, what
  // "-hpos" asked for.
  int head_data_mode = 0;
  // -1 undecided (before the block's first sample), 0 normal, 1 raw
  // camera samples.
  int raw_sample_mode = -1;
  int sample_type = model::kGaze;          // kind of sample lines
  int event_position_type = model::kGaze;  // kind of event lines
};

struct ConversionState {
  ConversionState() = default;
  // The start of a run with the options of the command line.
  explicit ConversionState(const OPTIONS& o) {
    block.head_data_mode = o.head_data_mode;
  }
  RunState run;
  FileState file;
  BlockState block;
};

}  // namespace qvr2asc

#endif
