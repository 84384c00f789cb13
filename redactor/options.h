// The redactor's option records: the global options of a run and one record
// per match behaviour (a match string, or a match string with its
// replacement argument), with the text forms written at the head of a log.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace redactor {

// Global redaction options.  Text is held as UTF-8.
struct GlobalOption {
  bool no_short_circuit = false;            // -x
  std::string redaction_char = "*";         // -c, exactly one code point
  std::string replace_string = "REDACTED";  // -s
  std::string codec = "utf-8";              // -d

  // One line per option in field order, each ending in a line feed:
  // "--no-short-circuit" only when set, then "--redaction-char *",
  // "--replace-string REDACTED", "--codec utf-8".  A value that contains
  // white space is enclosed in double quotes.
  std::string text() const;
};

// (G, L): G numbers the occurrences of match-like options in the order in
// which they were parsed, across the command line and all argument files;
// L numbers the strings (or pairs) within one occurrence.
using MatchOrder = std::pair<int, int>;

// One match behaviour, immutable.  `name` is one of match, match_no_case,
// replace, replace_no_case, replace_all, replace_all_no_case.
class MatchOption {
 public:
  // Throws std::invalid_argument for an unknown name or when args.size()
  // differs from the number of strings the kind takes.
  MatchOption(std::string name, MatchOrder order,
              std::vector<std::string> args);

  const std::string& name() const { return name_; }
  MatchOrder order() const { return order_; }
  int num() const { return static_cast<int>(args_.size()); }
  const std::vector<std::string>& args() const { return args_; }

  // Number of strings per behaviour for a kind name: 2 for replace and
  // replace_no_case, 1 for the others, 0 for an unknown name.
  static int numFor(const std::string& name);

  // True for the kinds whose name ends in "_no_case".
  bool nocase() const;

  // The match string; with addquotes it is enclosed in double quotes when
  // it contains white space.
  std::string match(bool addquotes = false) const;
  // The replacement argument of replace/replace_no_case, none otherwise.
  std::optional<std::string> replace(bool addquotes = false) const;
  // The long option: "--" and the name with '_' turned into '-'.
  std::string name2opt() const;
  // Long option, match string and (for -r/-R) replacement argument joined
  // by single spaces, quoted as by addquotes; empty arguments are left out.
  std::string text() const;

  // Records compare by order alone.
  friend bool operator==(const MatchOption& a, const MatchOption& b) {
    return a.order_ == b.order_;
  }
  friend std::strong_ordering operator<=>(const MatchOption& a,
                                          const MatchOption& b) {
    return a.order_ <=> b.order_;
  }

 private:
  std::string name_;
  MatchOrder order_;
  std::vector<std::string> args_;
};

// Encloses text in double quotes when it contains white space (Unicode).
std::string quoteIfSpaced(const std::string& text);

}  // namespace redactor
