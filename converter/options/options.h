// The converter's options: one program-wide record that the command line
// fills before the first file is converted, and that nothing changes while
// the files are converted (what does change lives in the driver's
// ConversionState).  The conversion sees it through the const views below;
// only the command-line parser and the tests' set-up change it
// (options_setup.h).  Each field names the option that sets it; an int that
// says so is a switch (0 off, 1 on).
#ifndef QVR2ASC_OPTIONS_H
#define QVR2ASC_OPTIONS_H

#include <string>

namespace qvr2asc {

// Buffer sizes of the texts the record holds, terminating NUL included.
inline constexpr int kArgumentsUsedSize = 512;
inline constexpr int kOptionTextSize = 256;  // filter texts, debug file name
inline constexpr int kMaxFilterTexts = 10;
inline constexpr int kMissingStringSize = 20;

struct OPTIONS {
  // What is written.
  int output_events;        // event, message, block lines; "-s", "-ne" off
  int output_samples;       // sample lines; "-e", "-ns" and "-neye" off
  int output_messages;      // MSG lines; "-nm" off
  int output_eye_events;    // fixation, saccade, blink lines; "-neye" off
  int output_start_events;  // SFIX, SSACC, SBLINK lines; "-nst" off
  int output_buttons;       // BUTTON lines and the sample column; "-b"
  int output_input;         // INPUT lines and the sample column; "-INPUT"
  int output_left;          // left eye; "-r" and "-nl" off
  int output_right;         // right eye; "-l" and "-nr" off
  int output_velocity;      // velocity columns; "-vel"
  int fast_velocity;        // fast velocity pairs; "-f..." (with "-vel")
  int output_resolution;    // resolution columns; "-res", "-x"
  int output_average;       // mean gaze of both eyes; "-a"
  int output_flags;         // the status flag column; "-nf" off
  int output_target;        // target columns of head/target data; "-nt" off
  int raw_pupil_cr;         // raw pupil and corneal-reflection columns; "-cl"
  int head_data_mode;       // "-h...": 1, head marker columns (0 else)
  int full_head_marker_flags;  // every head marker flag; "-sfhmf"
  int head_resolution;         // head pose resolution columns; "-hr"
  int pupil_ellipse;           // pupil ellipse columns; "-pe"
  int no_extended_data;        // no head-in-space, eye-in-head columns; "-ned"
  int no_head_tracking;        // no head rotation and position columns; "-nht"
  int gaze_3d_output;          // 3D gaze columns; "-g3DScr" or "-g3DEye"
  int gaze_3d_screen;          // their screen intercept; "-g3DScr"
  int gaze_3d_eye;             // their eye positions; "-g3DEye"
  int geom_messages;           // "!GEOM" messages are read; "-geom"
  int video_frames;            // VFRAME messages; "-i", "-SCENECAM"
  int hide_viewer_commands;    // no viewer command MSG lines; "-nv"
  char filter_texts[kMaxFilterTexts][kOptionTextSize];  // "-fout": MSG lines
  int filter_count;                                     // containing them go
  // How it is written.
  int preferred_sample_type;  // 192 gaze "-sg", 128 HREF "-sh", 64 "-sp"
  int use_tabs;               // tabs after event names and eyes; "-t"
  int float_time;             // times with ".0"; "-ftime"
  int extra_precision;        // more decimals; "-fp" (1, 5 or the number)
  int no_headers;             // no "** COLUMNS" headers; "-eh" writes them
  int utf8;                   // byte-order mark on the .asc file; "-UTF8"
  int display_mapping;        // gaze into the display area; "-gazemap"
  int verbose;                // "-v": event pairs and blinks reported
  // Resolution.
  float default_rx;      // "-DEFRES"/"-SETRES" x and y; MISSING_VALUE when
  float default_ry;      // neither was given
  int fixed_resolution;  // "-SETRES": the given values replace the recorded
  // Physical set-up ("-SEPRES"): screen distances (top and bottom), the
  // screen's physical bounds and its pixel bounds.
  int physical_setup_state;  // 1 when "-SEPRES" gave one, else 0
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
  // Reading the recording (the library's open arguments).
  int consistency_mode;  // 2 repairs, 0 with "-z" (none)
  int failsafe;          // "-failsafe"
  int no_time_check;     // no time-stamp checks; "-nti"
  int message_offset;    // message times with their offsets; "-o"
  int load_message_log;  // the experiment's message log merged; "-logmsg"
  int no_pupil_check;    // small pupils do not hide positions; "-npa_check"
  int debug_log;         // the library's debug trace;
  char debug_file_name[kOptionTextSize];  // "-DEBUG <file>"
  // Output files.
  std::string output_path;  // "-p": empty, or a directory ending in "/"
  int overwrite;            // replace an existing .asc without asking; "-y"
  // Every argument of the command line, as the header shows them.
  char arguments_used[kArgumentsUsedSize];
};

// The records behind the views below, reached for writing only by the
// functions of options_setup.h.
class OptionsStore {
 public:
  static constexpr const OPTIONS& options() { return options_; }
  static constexpr const int& quiet() { return quiet_; }
  static constexpr const char (&missing_string())[kMissingStringSize] {
    return missing_string_;
  }

 private:
  friend OPTIONS& mutable_options();
  friend int& mutable_quiet();
  friend char (&mutable_missing_string())[kMissingStringSize];
  static OPTIONS options_;
  static int quiet_;
  static char missing_string_[kMissingStringSize];
};

// Read-only views, bound at compile time (no indirection on the way).
inline constexpr const OPTIONS& options = OptionsStore::options();
// "-q": no banner, preamble box, progress or summary.
inline constexpr const int& quiet = OptionsStore::quiet();
// Text written for a missing value; "-miss" replaces it.
inline constexpr const char (&missing_string)[kMissingStringSize] =
    OptionsStore::missing_string();

}  // namespace qvr2asc

#endif
