// The converter's options: one program-wide record filled from the command
// line before the first file is converted, and read by every other module.
// A few fields are working state of the writers (marked below); they live
// here so that every module reads one record.
#ifndef QVR2ASC_OPTIONS_H
#define QVR2ASC_OPTIONS_H

#include <cstdio>
#include <string>
#include <vector>

namespace qvr2asc {

// Buffer sizes of the texts the record holds, terminating NUL included.
inline constexpr int kArgumentsUsedSize = 512;
inline constexpr int kOptionTextSize = 256;  // filter texts, debug file name
inline constexpr int kMaxFilterTexts = 10;
inline constexpr int kMissingStringSize = 20;

struct OPTIONS {
  int output_events;
  int use_tabs;
  int event_position_type;  // set per block by the block writer
  int output_messages;
  int output_resolution;
  float default_rx;
  float default_ry;
  int fixed_resolution;
  int output_eye_events;
  int sample_type;  // set per block by the block writer
  int output_velocity;
  int load_message_log;
  int no_headers;
  int preferred_sample_type;
  int output_flags;
  int full_head_marker_flags;
  int display_mapping;
  int gaze_3d_output;
  int gaze_3d_screen;
  int gaze_3d_eye;
  int video_frames;
  int head_data_mode;  // reassigned at every block start
  int file_revision;   // per file
  int extra_precision;
  int output_average;
  int fast_velocity;
  int output_left;
  int output_right;
  int output_samples;
  int output_start_events;
  int consistency_mode;
  int verbose;
  int hide_viewer_commands;
  std::string log_file_name;  // kept from "-d", not used further
  std::string output_path;    // empty, or a directory ending in "/"
  FILE* output_file;          // the open .asc file, or null
  int raw_pupil_cr;
  int overwrite;
  int float_time;
  int output_input;
  int output_buttons;
  int failsafe;
  int output_target;
  int utf8;
  int no_time_check;
  int message_offset;
  int raw_sample_mode;  // per block: -1 undecided, 0 normal, 1 raw samples
  int no_pupil_check;
  int debug_log;
  char debug_file_name[kOptionTextSize];
  char filter_texts[kMaxFilterTexts][kOptionTextSize];
  int filter_count;
  float simulation_screen_distance;
  float simulation_screen_distance_bot;
  float screen_phys_l;
  float screen_phys_t;
  float screen_phys_r;
  float screen_phys_b;
  float screen_pixel_l;
  float screen_pixel_t;
  float screen_pixel_r;
  float screen_pixel_b;
  int physical_setup_state;  // 0 none given, 1 given, 2 computed
  int tracker_revision;      // per file
  char arguments_used[kArgumentsUsedSize];
  int head_resolution;
  int pupil_ellipse;
  int sample_header_done;  // per file
  int event_header_done;   // per file
  int no_head_tracking;
  int no_extended_data;
  int geom_messages;
};

extern OPTIONS options;
// "-q": no banner, preamble box, progress or summary.
extern int quiet;
// Text written for a missing value; "-miss" replaces it.
extern char missing_string[kMissingStringSize];

// Sets every field of `options` (and `quiet`, `missing_string`) to its default.
void init_options();

// Reads the command line once.  Options go into `options`; every other
// argument is appended, in order, to `file_names`.  Returns 1 when the command
// line was read, 0 when reading failed (the run then ends with status 1).
// Messages go to standard output.
int parse_options(int argc, char* argv[], std::vector<const char*>& file_names);

}  // namespace qvr2asc

#endif
