#pragma once
// Analysis-viewer commands at the head of a message.  A message such as
// "!V CLEAR 1 2 3 rest" drives the analysis viewer; its command name and its
// fixed arguments must survive redaction so that the viewer still reads the
// recording, and only what follows them may be redacted.

#include <string>
#include <string_view>
#include <utility>

namespace redactor {

// Splits a decoded text (UTF-8) into (kept prefix, redactable rest); their
// concatenation is the text.  The prefix is empty when the text carries no
// known command.  Throws RunFailure("Unexpected regex match failure: <text>")
// when a command that has fixed arguments does not carry them.
std::pair<std::string, std::string> split(std::string_view text);

}  // namespace redactor
