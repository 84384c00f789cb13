// Message log lines, written as text (see message_log_writer.h).
#include "message_log_writer.h"

#include <charconv>
#include <cstdio>

namespace qvrw {

// Only later lines are affected; text already built keeps its endings, so calling this midway
// gives a log with mixed line ends.
MessageLogWriter& MessageLogWriter::crlf(bool on) {
  line_end_ = on ? "\r\n" : "\n";
  return *this;
}

MessageLogWriter& MessageLogWriter::sync(double log_time, double tracker_time,
                                         int order) {
  // With sync(1000, 5000) the offset is 4000, so message_at(5250, ...) is written at log time
  // 1250.
  offset_ = tracker_time - log_time;
  return line(number(log_time) + " TRACKER_TIME " + std::to_string(order) +
              " " + number(tracker_time));
}

MessageLogWriter& MessageLogWriter::message(double log_time,
                                            std::string_view text) {
  // The separating blank is added here, so an empty text still leaves the number followed by one
  // blank.
  std::string l = number(log_time);
  l += ' ';
  l += text;
  return line(l);
}

MessageLogWriter& MessageLogWriter::message_at(double tracker_time,
                                               std::string_view text) {
  return message(tracker_time - offset_, text);
}

MessageLogWriter& MessageLogWriter::end(double log_time) {
  return line(number(log_time) + " Quit logger");
}

MessageLogWriter& MessageLogWriter::line(std::string_view text) {
  text_ += text;
  text_ += line_end_;
  return *this;
}

MessageLogWriter& MessageLogWriter::raw(std::string_view bytes) {
  text_ += bytes;
  return *this;
}

std::string MessageLogWriter::number(double v) {
  char buf[512];  // the largest double in fixed notation has 309 digits
  // Without a precision argument to_chars picks the shortest digits that read back exactly. It
  // writes no closing NUL, so the string is cut at the returned end pointer.
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

bool MessageLogWriter::write_file(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text_.data(), 1, text_.size(), f) == text_.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // can also report a failure to flush buffered bytes.
  return std::fclose(f) == 0 && ok;
}

std::string message_log_beside(std::string_view data_file) {
  // The slash stays in the directory part: "runs/a.qvr" gives "runs/qk_messages.log", and a bare
  // "a.qvr" gives just the log's name.
  const std::size_t slash = data_file.rfind('/');
  std::string dir(slash == std::string_view::npos
                      ? std::string_view()
                      : data_file.substr(0, slash + 1));
  return dir + "qk_messages.log";
}

}  // namespace qvrw
