// The message log writer: builds the text log that experiment software
// keeps beside a recording, on a clock of its own.
//
// The log is read line by line.  Lines before the first synchronisation
// line are ignored; after it every line is one of:
//   synchronisation  "<log ms> TRACKER_TIME <order> <tracker ms>": pairs a
//                    time of the log's clock with a time of the tracker's
//   message          "<log ms><text>": the text is everything after the
//                    number, its leading blank included
//   end              a line holding "Quit logger": nothing after it is read
// A reader moves a message to tracker time with the last synchronisation
// line before it: tracker = log - sync log + sync tracker.
//
// Like the recording writer, this one does not validate, so that tests can
// write damaged logs: any line can be written as it is, the end line can be
// left out, and a synchronisation line can lack its fields.
#ifndef QVR_MESSAGE_LOG_WRITER_H
#define QVR_MESSAGE_LOG_WRITER_H

#include <string>
#include <string_view>

namespace qvrw {

class MessageLogWriter {
 public:
  // Lines end in "\r\n" instead of "\n" from now on.
  MessageLogWriter& crlf(bool on = true);

  // A synchronisation line; messages given in tracker time (message_at)
  // are placed through it until the next one.
  MessageLogWriter& sync(double log_time, double tracker_time, int order = 0);
  // A message line at a time of the log's clock.
  MessageLogWriter& message(double log_time, std::string_view text);
  // A message line at a tracker time, moved to the log's clock through the
  // last synchronisation line (with none, the clocks are taken as equal).
  MessageLogWriter& message_at(double tracker_time, std::string_view text);
  // The end line.
  MessageLogWriter& end(double log_time);
  // Any line as it is; the line end is added.
  MessageLogWriter& line(std::string_view text);
  // Bytes as they are, no line end.
  MessageLogWriter& raw(std::string_view bytes);

  // A time as the log writes it: the shortest text that reads back as the
  // same double, without an exponent ("1500.25", "2000000").
  static std::string number(double v);

  const std::string& text() const { return text_; }
  // Writes text() to `path`; false when the file cannot be written.
  bool write_file(const std::string& path) const;

 private:
  std::string text_;
  std::string line_end_ = "\n";
  double offset_ = 0;  // tracker time - log time of the last sync line
};

// The log a reader looks for beside a data file when it is given no other
// name: "qk_messages.log" in the data file's directory.
std::string message_log_beside(std::string_view data_file);

}  // namespace qvrw

#endif  // QVR_MESSAGE_LOG_WRITER_H
