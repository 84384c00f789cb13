/*
 * Checks match options as they are built and renders option records as text. The MatchOption
 * constructor compares the argument count with numFor, and the accessors rely on that check when
 * they index the arguments. Both text forms quote their values through quoteIfSpaced.
 */
#include "options.h"

#include <stdexcept>

#include "utf8.h"

namespace redactor {

std::string quoteIfSpaced(const std::string& text) {
  return containsWhiteSpace(text) ? "\"" + text + "\"" : text;
}

std::string GlobalOption::text() const {
  std::string out;
  if (no_short_circuit) out += "--no-short-circuit\n";
  // Appended piece by piece: GCC 12 warns (-Wrestrict, a known false
  // positive) on a string literal added to a temporary string here.
  out.append("--redaction-char ").append(quoteIfSpaced(redaction_char));
  out.append("\n--replace-string ").append(quoteIfSpaced(replace_string));
  out.append("\n--codec ").append(quoteIfSpaced(codec)).append("\n");
  return out;
}

int MatchOption::numFor(const std::string& name) {
  if (name == "replace" || name == "replace_no_case") return 2;
  if (name == "match" || name == "match_no_case" || name == "replace_all" ||
      name == "replace_all_no_case")
    return 1;
  return 0;
}

MatchOption::MatchOption(std::string name, MatchOrder order,
                         std::vector<std::string> args)
    : name_(std::move(name)), order_(order), args_(std::move(args)) {
  // The parameters have been moved from by now, so the checks read the members.
  const int num = numFor(name_);
  if (num == 0) throw std::invalid_argument("unknown match option " + name_);
  if (static_cast<int>(args_.size()) != num)
    throw std::invalid_argument("match option " + name_ + " takes " +
                                std::to_string(num) + " strings, not " +
                                std::to_string(args_.size()));
}

bool MatchOption::nocase() const {
  static const std::string suffix = "_no_case";
  // The size test must come first: for "match" the subtraction 5 - 8 would wrap round and compare
  // would throw std::out_of_range.
  return name_.size() > suffix.size() &&
         name_.compare(name_.size() - suffix.size(), suffix.size(), suffix) ==
             0;
}

std::string MatchOption::match(bool addquotes) const {
  return addquotes ? quoteIfSpaced(args_[0]) : args_[0];
}

std::optional<std::string> MatchOption::replace(bool addquotes) const {
  // The constructor lets only replace and replace_no_case hold two strings, so the count alone
  // tells the kind.
  if (args_.size() < 2) return std::nullopt;
  return addquotes ? quoteIfSpaced(args_[1]) : args_[1];
}

std::string MatchOption::name2opt() const {
  std::string opt = "--" + name_;
  for (char& c : opt)
    if (c == '_') c = '-';
  return opt;
}

std::string MatchOption::text() const {
  std::string out = name2opt();
  // An empty match string leaves the bare option, so match with "" gives "--match".
  for (const std::string& arg : args_)
    if (!arg.empty()) out.append(" ").append(quoteIfSpaced(arg));
  return out;
}

}  // namespace redactor
