// The conversion driver: the run over the command-line names and the steps
// of one file around the item loop.
#include "driver.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "driver_calls.h"
#include "file_names.h"
#include "item_loop.h"
#include "options.h"
#include "options_setup.h"
#include "output_file.h"
#include "print.h"
#include "qvr.h"
#include "usage.h"

namespace qvr2asc {

namespace {

constexpr int kVorsanLT = 3;

// The local date and time in the 24-character calendar form with its line
// end, e.g. "Tue Dec 15 04:30:00 2026\n".
std::string local_date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &tm) == 0)
    return "\n";
  return text;
}

// Opens the recording with the library options the command line asked for.
QVRFILE* open_recording(const char* input_name) {
  CONFIG config{};
  config.default_rx =
      options.fixed_resolution ? options.default_rx : MISSING_VALUE;
  config.default_ry =
      options.fixed_resolution ? options.default_ry : MISSING_VALUE;
  config.enable_debug = options.debug_log ? 1 : 0;
  // The record's field is not const; the library reads the name and keeps
  // a copy of its own.
  char debug_name[kOptionTextSize];
  std::memcpy(debug_name, options.debug_file_name, sizeof debug_name);
  config.debug_file_name = options.debug_log ? debug_name : nullptr;
  int consistency = options.consistency_mode + (options.failsafe ? 4 : 0) +
                    (options.no_time_check ? 8 : 0) +
                    (options.message_offset ? 16 : 0);
  int loadevents = options.load_message_log ? 3 : 1;
  int loadsamples = options.output_samples || options.video_frames ? 1 : 0;
  int status = 0;
  return driver_calls.qvr_open_file_ex(input_name, consistency, loadevents,
                                       loadsamples, &config, &status);
}

// The header lines of the .asc file and the preamble box on the console.
void write_preamble(const FileConversion& fc) {
  int length = driver_calls.qvr_get_preamble_text_length(fc.handle);
  fc.state->file.tracker_revision =
      driver_calls.qvr_get_vorsan_revision(fc.handle);
  if (length <= 0) return;
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  driver_calls.qvr_get_preamble_text(fc.handle, text.data(), length + 1);
  text.back() = '\0';
  if (options.output_events) {
    print("** CONVERTED FROM %s using qvrapi %s on %s", fc.input_name,
          qvr_get_version(), local_date().c_str());
    // The preamble goes out whole, however long: one formatted call would
    // cut it at the formatting buffer's size.
    print_raw(text.data(), std::strlen(text.data()));
    print("** ARGUMENTS USED: %s\n**\n\n", options.arguments_used);
  }
  if (!quiet) print_preamble_text(fc.input_name, text.data());
}

void print_summary(const FileConversion& fc) {
  if (!quiet)
    std::printf("Converted successfully: %d events, %d samples, %d blocks.\n",
                fc.events, fc.samples, fc.recordings / 2);
  if (fc.recordings % 2 != 0)
    std::printf("There are trials not starting or ending properly.\n");
}

// Both names in their 512-byte buffers; false (with a message) when one
// does not fit.
bool form_names(FileConversion& fc, const char* output_given,
                char (&output_name)[kFileNameSize]) {
  const char* too_long = nullptr;
  if (!form_data_file_name(fc.given_name, fc.input_name))
    too_long = fc.given_name;
  else if (output_given == nullptr)
    std::strcpy(output_name, fc.input_name);
  else if (!form_data_file_name(output_given, output_name))
    too_long = output_given;
  if (too_long == nullptr) return true;
  std::printf("File name too long: %s \n", too_long);
  return false;
}

}  // namespace

void print_preamble_text(const char* input_name, const char* preamble) {
  std::string rule(79, '=');
  std::string title = std::string("Preamble of file ") + input_name;
  size_t n = title.size() < 79 ? title.size() : 79;
  std::string head((79 - n) / 2, '=');
  head += title;
  if (head.size() < 79) head.append(79 - head.size(), '=');
  std::printf("%s\n", head.c_str());
  const char* p = preamble;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\n');
    size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    std::string line(p, len);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("|%-77s|\n", line.size() < 2 ? "" : line.c_str() + 2);
    p += len + (end != nullptr ? 1 : 0);
  }
  std::printf("%s\n\n", rule.c_str());
}

int process_qvr_file(ConversionState& state, const char* input_given,
                     const char* output_given) {
  state.file = FileState{};
  state.block.raw_sample_mode = -1;
  FileConversion fc;
  fc.state = &state;
  fc.given_name = input_given;
  char output_name[kFileNameSize];
  if (!form_names(fc, output_given, output_name)) return -1;

  fc.handle = open_recording(fc.input_name);
  if (fc.handle == nullptr) {
    std::printf("Could not process %s \n", fc.input_name);
    return -1;
  }
  close_output_file();
  if (open_output_file(output_name, state.run.reply) != 0) {
    // The open recording is released either way.
    driver_calls.qvr_close_file(fc.handle);
    return -1;
  }
  write_preamble(fc);
  // Collects the trials before reading.
  driver_calls.qvr_get_trial_count(fc.handle);
  int total = driver_calls.qvr_get_element_count(fc.handle);

  bool lt_warning = false;
  int& head_data_mode = state.block.head_data_mode;
  if (driver_calls.qvr_get_vorsan_revision(fc.handle) == kVorsanLT &&
      head_data_mode != 0) {
    head_data_mode = 0;
    std::printf("Warning: VorsanLT data file. No marker fields available. \n");
    lt_warning = true;
  }
  convert_items(fc, total);
  // A walk that the library stopped (the recording changed while it was
  // read, which it has logged) converted only part of the file.
  if (driver_calls.qvr_get_read_status(fc.handle) != 0) fc.failed = true;
  driver_calls.qvr_close_file(fc.handle);
  if (fc.failed) discard_output_file();
  const int written = fc.failed ? -1 : close_output_file();
  if (written == 0) print_summary(fc);
  if (lt_warning) head_data_mode = 1;
  return written == 0 ? 0 : -1;
}

int process(int argc, char* argv[]) {
  init_options();
  std::vector<const char*> names;
  if (!parse_options(argc, argv, names)) return 1;
  ConversionState state(options);
  if (!quiet) print_banner();
  int status = 0;
  for (size_t i = 0; i < names.size();) {
    if (!quiet) std::printf("processing file %s \n", names[i]);
    const char* output = nullptr;
    if (i + 1 < names.size() && !is_input_file_name(names[i + 1]))
      output = names[i + 1];
    if (process_qvr_file(state, names[i], output) != 0) status = 1;
    i += output != nullptr ? 2 : 1;
  }
  return status;
}

}  // namespace qvr2asc
