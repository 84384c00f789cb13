// Message filters.  Viewer commands ("!V", "!EG") draw on the experimenter's
// display and clutter an analysis; "!GEOM", "!MIPI" and "!IMU" lines carry
// calibration geometry that only a few users want to see.
#include "message_filter.h"

#include <cstring>

#include "options.h"

namespace qvr2asc {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when at least `min_left` characters remain at `command` and they
// begin with `prefix`.
bool command_is(const char* command, std::size_t left, std::size_t min_left,
                const char* prefix) {
  return left >= min_left &&
         std::strncmp(command, prefix, std::strlen(prefix)) == 0;
}

bool is_viewer_command(const char* command, std::size_t left) {
  return command_is(command, left, 3, "!V") ||
         command_is(command, left, 4, "!EG");
}

bool is_geometry_message(const char* command, std::size_t left) {
  return command_is(command, left, 6, "!GEOM") ||
         command_is(command, left, 6, "!MIPI") ||
         command_is(command, left, 5, "!IMU");
}

bool matches_filter_text(const char* text) {
  for (int i = 0; i < options.filter_count && i < kMaxFilterTexts; ++i)
    if (std::strstr(text, options.filter_texts[i]) != nullptr) return true;
  return false;
}

}  // namespace

std::size_t command_position(const char* text) {
  std::size_t i = 0;
  while (text[i] == ' ') ++i;
  if (text[i] == '-') ++i;
  while (is_digit(text[i])) ++i;
  while (text[i] == ' ') ++i;
  return i;
}

bool message_passes_filters(const LSTRING* message) {
  if (!options.output_messages) return false;
  if (message == nullptr || message->len <= 0) return false;
  const char* text = &message->c;
  std::size_t length = std::strlen(text);
  std::size_t at = command_position(text);
  const char* command = text + at;
  std::size_t left = length - at;
  if (options.hide_viewer_commands && is_viewer_command(command, left))
    return false;
  if (matches_filter_text(text)) return false;
  if (!options.geom_messages && is_geometry_message(command, left))
    return false;
  return true;
}

}  // namespace qvr2asc
