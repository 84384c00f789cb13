#include "recording_file.h"

#include <vector>

#include "qvr_velocity_use.h"

namespace qvrpy {

namespace {

std::string* log_sink = nullptr;

void collect_log_line(char* line) {
  if (log_sink != nullptr && line != nullptr) log_sink->append(line);
}

void collect_console_line(const char* line, void* lines) {
  if (line != nullptr) static_cast<std::string*>(lines)->append(line);
}

void set_sinks(std::string* lines) {
  log_sink = lines;
  qvr_set_log_function(lines != nullptr ? collect_log_line : nullptr);
  qvr_set_console_function(lines != nullptr ? collect_console_line : nullptr,
                           lines);
}

// The library's reason for a failed opening or read: its last log line,
// without the line end.
std::string failure_message(const std::string& log, const std::string& path) {
  std::string text = log;
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  std::size_t line_start = text.find_last_of('\n');
  if (line_start != std::string::npos) text.erase(0, line_start + 1);
  if (text.empty()) text = "cannot open " + path;
  return text;
}

// The velocity pairs a read may show: normal speed, of any position kind
// (each block start narrows them to its own kind), and none without
// velocities; the library skips the rest.
int velocity_use(const ReadOptions& options) {
  if (!options.samples || !options.velocity) return 0;
  return QVR_VELOCITY_GAZE | QVR_VELOCITY_HREF | QVR_VELOCITY_RAW;
}

}  // namespace

LogCapture::LogCapture(std::string& lines) : outer_(log_sink) {
  set_sinks(&lines);
}

LogCapture::~LogCapture() { set_sinks(outer_); }

RecordingFile::RecordingFile(const std::string& path,
                             const ReadOptions& options, std::string& log) {
  // The same library options the converter opens with: repairs on unless
  // turned off, failsafe scan on request, events always indexed (the
  // repairs of samples inside blinks need them), the message log merged on
  // request, samples indexed only when shown.
  CONFIG config{};
  config.default_rx = MISSING_VALUE;
  config.default_ry = MISSING_VALUE;
  int consistency = (options.repair ? 2 : 0) + (options.failsafe ? 4 : 0);
  int load_events = options.message_log ? 3 : 1;
  int load_samples = options.samples ? 1 : 0;
  int status = 0;
  std::string open_log;
  {
    LogCapture capture(open_log);
    handle_ = qvr_open_file_ex(path.c_str(), consistency, load_events,
                               load_samples, &config, &status);
  }
  log += open_log;
  if (handle_ == nullptr) throw QvrError(failure_message(open_log, path));
  qvr_set_velocity_use(handle_, velocity_use(options));
}

RecordingFile::~RecordingFile() { qvr_close_file(handle_); }

void RecordingFile::check_read(const std::string& log) const {
  if (qvr_get_read_status(handle_) != 0)
    throw QvrError(failure_message(log, "the recording"));
}

std::string RecordingFile::preamble() const {
  int length = qvr_get_preamble_text_length(handle_);
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  qvr_get_preamble_text(handle_, text.data(), length + 1);
  return std::string(text.data());
}

}  // namespace qvrpy
