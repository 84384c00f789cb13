// Match patterns: a match string compiled into pieces that are kept or
// replaced, and the three ways a matching string is redacted (mask with the
// redaction character, replace by items, replace the whole string).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace redactor {

enum class Persistence { Keep, Replace };

// One piece of a compiled match string.  `text` is the piece as written,
// escapes still in it.  The first piece is anchored at the start of the
// searched text when it begins with a glob, the last at its end when it
// ends with one.
struct Piece {
  Persistence action;
  std::string text;
  bool operator==(const Piece&) const = default;
};

// The outcome of redact() when no part of the text matched.  It is an
// ordinary outcome, counted by the driver, not an error.
class NotRedacted : public std::exception {
 public:
  const char* what() const noexcept override { return "not redacted"; }
};

// A match string that cannot be compiled.  `status` 2 refusals go through
// the command-line error path, status 1 ends the run with the message alone.
class PatternRefused : public std::runtime_error {
 public:
  PatternRefused(const std::string& message, int status)
      : std::runtime_error(message), status(status) {}
  int status;
};

// Splits a match string into pieces.  Throws PatternRefused with the bare
// message ("Integer-only match string is not permitted.", "Glob-only match
// string is not permitted.", or "" for an empty match string).
std::vector<Piece> compilePieces(const std::string& matchString);

// The regular expression (PCRE2 syntax) for a list of pieces: one capturing
// group per piece, globs as lazy runs of anything but a line feed, the
// anchors spelled out.
std::string piecesToRegex(const std::vector<Piece>& pieces);

// Splits a replacement argument at unescaped commas; "\," gives a comma.
// Throws PatternRefused("empty replacement string", 2) for an empty item.
std::vector<std::string> replacementItems(const std::string& argument);

// -m / -M: every character of a replaced piece becomes the redaction
// character.  Base of the other two kinds.
class MatchPattern {
 public:
  MatchPattern(const GlobalOption& gopts, const MatchOption& mopt);
  virtual ~MatchPattern();
  MatchPattern(const MatchPattern&) = delete;
  MatchPattern& operator=(const MatchPattern&) = delete;

  // The redacted text, or none when nothing matched (NotRedacted).  An
  // empty match that follows an earlier one ends the search; an empty text
  // is never redacted.
  virtual std::optional<std::string> tryRedact(std::string_view text);

  // As tryRedact, but throws NotRedacted when nothing matched.
  std::string redact(std::string_view text);

  bool short_circuit() const { return short_circuit_; }
  bool nocase() const { return nocase_; }
  const std::vector<Persistence>& action() const { return action_; }
  const MatchOption& option() const { return option_; }

 protected:
  // The replacement for one replaced group: `group` is its index within
  // the match, `matched` the text it matched.
  virtual std::string replacement(std::size_t group, std::string_view matched);
  // Called at the start of every match.
  virtual void startMatch() {}

  // Finds the leftmost match in `subject`; on success stores the offsets of
  // the whole match and of each group (pairs of begin/end byte offsets).
  // The match may be empty (globs alone before a final line feed).  Throws
  // std::runtime_error when the engine gives up (invalid UTF-8, a match
  // limit).
  bool find(std::string_view subject, std::vector<std::size_t>& groups) const;
  bool findFrom(std::string_view subject, std::vector<std::size_t>& groups,
                uint32_t options) const;

  bool short_circuit_;
  std::vector<Persistence> action_;
  std::vector<std::size_t> groups_;  // reused offsets of the current match

 private:
  struct Regex;
  MatchOption option_;
  bool nocase_;
  std::string redaction_char_;
  std::unique_ptr<Regex> rx_;
};

// -r / -R: replaced pieces take the replacement items in turn, from the
// first item at the start of every match, recycled when they run out.
class ReplacePattern : public MatchPattern {
 public:
  ReplacePattern(const GlobalOption& gopts, const MatchOption& mopt);
  const std::vector<std::string>& items() const { return replace_; }

 protected:
  std::string replacement(std::size_t group, std::string_view matched) override;
  void startMatch() override { cursor_ = 0; }

 private:
  std::vector<std::string> replace_;
  std::size_t cursor_ = 0;
};

// -a / -A: a match anywhere replaces the whole text by the -s string.
// Always short-circuits.
class ReplaceAllPattern : public MatchPattern {
 public:
  ReplaceAllPattern(const GlobalOption& gopts, const MatchOption& mopt);
  std::optional<std::string> tryRedact(std::string_view text) override;

 private:
  std::string replace_;
};

// Builds one pattern per match option, in the same order (the order of
// precedence).  A refused match string ends the program: the refusals
// through error() (status 2), an empty match string with
// "Invalid match string from <option>." and status 1.
std::vector<std::unique_ptr<MatchPattern>> patterns(
    const GlobalOption& gopts, const std::vector<MatchOption>& mopts);

// Builds one pattern; throws PatternRefused with the full message (the
// option prefix included) instead of ending the program.
std::unique_ptr<MatchPattern> makePattern(const GlobalOption& gopts,
                                          const MatchOption& mopt);

}  // namespace redactor
