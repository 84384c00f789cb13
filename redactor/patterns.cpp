#include "patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "utf8.h"
#include "warning.h"

namespace redactor {
namespace {

constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP;

// A glob: any run of characters but a line feed, as short as possible.
// Spelled out rather than '.', whose idea of a line end depends on the
// engine's newline setting.
const char* const kGlob = "[^\\n]*?";
// The final glob before the end anchor can stop only at the first line
// feed or the end of the text: taking that run at once and giving nothing
// back matches exactly what the lazy glob matches, and fails at once where
// the lazy glob would retry every shorter length.
const char* const kFinalGlob = "[^\\n]*+";
// The end anchor: the end of the text, or just before a line feed that is
// the text's very last character.
const char* const kEndAnchor = "(?=\\n?\\z)";

bool isEscaped(const std::string& s, std::size_t i) {
  return i > 0 && s[i - 1] == '\\';
}

std::string pcre2Message(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
    return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

// True when the whole string is optional white space, decimal digits and
// optional white space (Unicode white space and digits).
bool isIntegerOnly(const std::string& s) {
  static const char* const pattern = "\\A\\s*\\d+\\s*\\z";
  int code;
  PCRE2_SIZE offset;
  pcre2_code* rx = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern),
                                 PCRE2_ZERO_TERMINATED, kCompileOptions, &code,
                                 &offset, nullptr);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(rx, nullptr);
  const int rc = pcre2_match(rx, reinterpret_cast<PCRE2_SPTR>(s.data()),
                             s.size(), 0, 0, md, nullptr);
  pcre2_match_data_free(md);
  pcre2_code_free(rx);
  return rc > 0;
}

// Collapses every glob (a run of stars whose first star is not escaped)
// into a single star.
std::string collapseGlobs(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '*' && !isEscaped(s, i)) {
      while (i + 1 < s.size() && s[i + 1] == '*') ++i;
    }
  }
  return out;
}

// Splits by parenthesis pairs: the first unescaped '(' that has an
// unescaped ')' at least two characters later opens a pair; the body runs
// to the first unescaped ')' that leaves it non-empty.  Text before a pair
// is kept, the body replaced, and the search goes on after the pair.
std::vector<Piece> splitByParentheses(const std::string& s) {
  std::vector<Piece> pieces;
  std::size_t rest = 0;
  for (;;) {
    std::size_t open = s.find('(', rest);
    while (open != std::string::npos && isEscaped(s, open))
      open = s.find('(', open + 1);
    if (open == std::string::npos) break;
    std::size_t close = s.find(')', open + 2);
    while (close != std::string::npos && isEscaped(s, close))
      close = s.find(')', close + 1);
    if (close == std::string::npos) break;
    if (open > rest)
      pieces.push_back({Persistence::Keep, s.substr(rest, open - rest)});
    pieces.push_back(
        {Persistence::Replace, s.substr(open + 1, close - open - 1)});
    rest = close + 1;
  }
  if (!pieces.empty() && rest < s.size())
    pieces.push_back({Persistence::Keep, s.substr(rest)});
  return pieces;
}

// Wraps every glob in parentheses, so that each becomes a replaced piece.
std::string parenthesiseGlobs(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '*' && !isEscaped(s, i))
      out += "(*)";
    else
      out += s[i];
  }
  return out;
}

// Cuts a string without parenthesis pairs at its globs: each glob is a
// replaced piece, the text between globs a kept one; a string without
// globs is one replaced piece.
std::vector<Piece> splitAtGlobs(const std::string& s) {
  std::vector<Piece> pieces;
  std::string literal;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '*' && !isEscaped(s, i)) {
      if (!literal.empty()) pieces.push_back({Persistence::Keep, literal});
      literal.clear();
      pieces.push_back({Persistence::Replace, "*"});
    } else {
      literal += s[i];
    }
  }
  if (!literal.empty())
    pieces.push_back(
        {pieces.empty() ? Persistence::Replace : Persistence::Keep, literal});
  return pieces;
}

// A piece read as a sequence of globs and literal text: a backslash before
// '*', '(' or ')' makes that character literal and is dropped, any other
// character (a backslash before anything else included) stands for itself.
struct Element {
  bool glob;
  std::string literal;  // the text itself, unescaped
};

std::vector<Element> readPiece(const std::string& piece) {
  std::vector<Element> elements;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    if (c == '\\' && i + 1 < piece.size() &&
        (piece[i + 1] == '*' || piece[i + 1] == '(' || piece[i + 1] == ')')) {
      c = piece[++i];
    } else if (c == '*') {
      elements.push_back({true, {}});
      continue;
    }
    if (elements.empty() || elements.back().glob)
      elements.push_back({false, {}});
    elements.back().literal += c;
  }
  return elements;
}

// Appends literal text to a regular expression: ASCII punctuation and the
// space are escaped, everything else stands for itself.
void appendLiteral(std::string& rx, const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = u >= 0x80 || (c >= '0' && c <= '9') ||
                       (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '_' || u < 0x20;
    if (!plain) rx += '\\';
    rx += c;
  }
}

bool endsWithGlob(const std::string& piece) {
  const std::size_t n = piece.size();
  return n > 0 && piece[n - 1] == '*' && !(n > 1 && piece[n - 2] == '\\');
}

std::string refusalPrefix(const MatchOption& mopt) {
  std::string prefix = mopt.name2opt() + " " + mopt.match(true);
  if (auto replace = mopt.replace(true)) prefix += " " + *replace;
  return prefix + ": ";
}

}  // namespace

std::vector<Piece> compilePieces(const std::string& matchString) {
  if (isIntegerOnly(matchString))
    throw PatternRefused("Integer-only match string is not permitted.", 2);
  const std::string s = collapseGlobs(matchString);
  if (s == "*" || s == "(*)")
    throw PatternRefused("Glob-only match string is not permitted.", 2);
  std::vector<Piece> pieces = splitByParentheses(s);
  if (!pieces.empty()) return pieces;
  // No pair of parentheses.  Every glob is wrapped in a pair and the string
  // split again, so that each glob is replaced and the text between globs
  // kept; without globs the whole string is wrapped, which makes it one
  // replaced piece.  A lone parenthesis of the string can pair with an added
  // one and drop out of the pieces ("a(b*" would match "ab(" and a glob,
  // "a)b" would match "ab)"), and a trailing backslash escapes an added ')'.
  // The pieces must give back the string itself; where they do not, the
  // string is cut at its globs as it stands.
  const bool hasGlob = parenthesiseGlobs(s) != s;
  pieces = splitByParentheses(hasGlob ? parenthesiseGlobs(s) : "(" + s + ")");
  std::string joined;
  for (const Piece& piece : pieces) joined += piece.text;
  if (joined != s) pieces = splitAtGlobs(s);
  return pieces;
}

std::string piecesToRegex(const std::vector<Piece>& pieces) {
  std::string rx;
  if (pieces.empty()) return rx;
  std::vector<std::vector<Element>> read;
  for (const Piece& piece : pieces) read.push_back(readPiece(piece.text));
  if (pieces.front().text.starts_with('*')) rx += "\\A";
  const bool anchorEnd = endsWithGlob(pieces.back().text);
  for (std::size_t p = 0; p < read.size(); ++p) {
    rx += '(';
    for (std::size_t e = 0; e < read[p].size(); ++e) {
      if (!read[p][e].glob) {
        appendLiteral(rx, read[p][e].literal);
        continue;
      }
      // The literal text that follows this glob, up to the next glob or the
      // end, across piece boundaries.
      std::string next;
      bool more = false;
      for (std::size_t q = p, f = e + 1; q < read.size() && !more; ++q, f = 0)
        for (; f < read[q].size(); ++f) {
          if (read[q][f].glob) {
            more = true;
            break;
          }
          next += read[q][f].literal;
        }
      if (next.empty() && !more && anchorEnd) {
        rx += kFinalGlob;
      } else if (!next.empty() && next.find('\n') == std::string::npos) {
        // The lazy glob stops at the first place where the text after it
        // follows.  If the rest of the match fails from there, it fails
        // from every later place too (a glob cannot cross a line feed, and
        // the text between the places holds none), so the glob need never
        // try a longer run: the group is atomic.  Without this, a long
        // line with many candidate starts costs time by the square of its
        // length.
        rx += "(?>";
        rx += kGlob;
        rx += "(?=";
        appendLiteral(rx, next);
        rx += "))";
      } else {
        rx += kGlob;
      }
    }
    rx += ')';
  }
  if (anchorEnd) rx += kEndAnchor;
  return rx;
}

std::vector<std::string> replacementItems(const std::string& argument) {
  std::vector<std::string> items(1);
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c == ',' && !isEscaped(argument, i)) {
      items.emplace_back();
    } else if (c == '\\' && i + 1 < argument.size() && argument[i + 1] == ',') {
      // "\," is a comma within the item; the comma is taken next round.
    } else {
      items.back() += c;
    }
  }
  for (const std::string& item : items)
    if (item.empty()) throw PatternRefused("empty replacement string", 2);
  return items;
}

// ---- MatchPattern -------------------------------------------------------

struct MatchPattern::Regex {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  ~Regex() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

MatchPattern::MatchPattern(const GlobalOption& gopts, const MatchOption& mopt)
    : short_circuit_(!gopts.no_short_circuit),
      option_(mopt),
      nocase_(mopt.nocase()),
      redaction_char_(gopts.redaction_char),
      rx_(new Regex) {
  const std::string& matchString = mopt.args()[0];
  if (!isValidUtf8(matchString))
    throw PatternRefused(
        refusalPrefix(mopt) + "match string is not valid UTF-8", 2);
  std::vector<Piece> pieces;
  try {
    pieces = compilePieces(matchString);
  } catch (const PatternRefused& refusal) {
    throw PatternRefused(refusalPrefix(mopt) + refusal.what(), refusal.status);
  }
  if (pieces.empty())
    throw PatternRefused("Invalid match string from " + mopt.text() + ".", 1);
  for (const Piece& piece : pieces) action_.push_back(piece.action);

  const std::string rx = piecesToRegex(pieces);
  int code;
  PCRE2_SIZE offset;
  rx_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rx.data()), rx.size(),
                            kCompileOptions | (nocase_ ? PCRE2_CASELESS : 0),
                            &code, &offset, nullptr);
  if (!rx_->code)
    throw PatternRefused(refusalPrefix(mopt) + pcre2Message(code), 2);
  pcre2_jit_compile(rx_->code, PCRE2_JIT_COMPLETE);  // the interpreter serves
                                                     // where JIT is missing
  rx_->data = pcre2_match_data_create_from_pattern(rx_->code, nullptr);
  groups_.reserve(2 * (pieces.size() + 1));
}

MatchPattern::~MatchPattern() = default;

bool MatchPattern::find(std::string_view subject,
                        std::vector<std::size_t>& groups) const {
  return findFrom(subject, groups, 0);
}

bool MatchPattern::findFrom(std::string_view subject,
                            std::vector<std::size_t>& groups,
                            uint32_t options) const {
  const int rc =
      pcre2_match(rx_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                  subject.size(), 0, options, rx_->data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0)
    throw std::runtime_error("Cannot match " + option_.text() + ": " +
                             pcre2Message(rc));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(rx_->data);
  groups.assign(ovector, ovector + 2 * (action_.size() + 1));
  return true;
}

std::optional<std::string> MatchPattern::tryRedact(std::string_view text) {
  std::string result;
  std::size_t pos = 0;
  bool found = false;
  // Each remainder is searched as a text of its own, so that a start anchor
  // applies at the start of every remainder.  The first search checks the
  // text is valid UTF-8; every later remainder starts at a match end.
  uint32_t options = 0;
  while (pos < text.size()) {
    const std::string_view subject = text.substr(pos);
    if (!findFrom(subject, groups_, options)) break;
    // Only globs can match empty, and only where the remainder is a lone
    // line feed: such a match leaves the remainder as it was, so searching
    // on would find it forever.  It counts once, as the first match.
    if (found && groups_[0] == groups_[1]) break;
    options = PCRE2_NO_UTF_CHECK;
    found = true;
    startMatch();
    result.append(subject.substr(0, groups_[0]));
    for (std::size_t g = 0; g < action_.size(); ++g) {
      const std::size_t begin = groups_[2 * (g + 1)];
      const std::size_t end = groups_[2 * (g + 1) + 1];
      const std::string_view matched = subject.substr(begin, end - begin);
      if (action_[g] == Persistence::Keep)
        result.append(matched);
      else
        result.append(replacement(g, matched));
    }
    pos += groups_[1];
  }
  if (!found) return std::nullopt;
  result.append(text.substr(pos));
  return result;
}

std::string MatchPattern::redact(std::string_view text) {
  std::optional<std::string> result = tryRedact(text);
  if (!result) throw NotRedacted();
  return std::move(*result);
}

std::string MatchPattern::replacement(std::size_t, std::string_view matched) {
  std::string out;
  const std::size_t n = codePointCount(matched);
  out.reserve(n * redaction_char_.size());
  for (std::size_t i = 0; i < n; ++i) out += redaction_char_;
  return out;
}

// ---- ReplacePattern -----------------------------------------------------

ReplacePattern::ReplacePattern(const GlobalOption& gopts,
                               const MatchOption& mopt)
    : MatchPattern(gopts, mopt) {
  const std::string argument = mopt.replace().value_or("");
  try {
    if (!isValidUtf8(argument))
      throw PatternRefused("replacement string is not valid UTF-8", 2);
    replace_ = replacementItems(argument);
  } catch (const PatternRefused& refusal) {
    throw PatternRefused(refusalPrefix(mopt) + refusal.what(), refusal.status);
  }
}

std::string ReplacePattern::replacement(std::size_t, std::string_view) {
  const std::string& item = replace_[cursor_];
  cursor_ = (cursor_ + 1) % replace_.size();
  return item;
}

// ---- ReplaceAllPattern --------------------------------------------------

ReplaceAllPattern::ReplaceAllPattern(const GlobalOption& gopts,
                                     const MatchOption& mopt)
    : MatchPattern(gopts, mopt), replace_(gopts.replace_string) {
  short_circuit_ = true;  // the whole string is gone: nothing to chain
  action_ = {Persistence::Replace};
}

std::optional<std::string> ReplaceAllPattern::tryRedact(std::string_view text) {
  // Globs alone match an empty text too; there is nothing in it to replace.
  if (text.empty() || !find(text, groups_)) return std::nullopt;
  return replace_;
}

// ---- Building the chain -------------------------------------------------

std::unique_ptr<MatchPattern> makePattern(const GlobalOption& gopts,
                                          const MatchOption& mopt) {
  const std::string& name = mopt.name();
  if (name.starts_with("match"))
    return std::make_unique<MatchPattern>(gopts, mopt);
  if (name.starts_with("replace_all"))
    return std::make_unique<ReplaceAllPattern>(gopts, mopt);
  return std::make_unique<ReplacePattern>(gopts, mopt);
}

std::vector<std::unique_ptr<MatchPattern>> patterns(
    const GlobalOption& gopts, const std::vector<MatchOption>& mopts) {
  std::vector<std::unique_ptr<MatchPattern>> chain;
  chain.reserve(mopts.size());
  for (const MatchOption& mopt : mopts) {
    try {
      chain.push_back(makePattern(gopts, mopt));
    } catch (const PatternRefused& refusal) {
      if (refusal.status == 2) error(refusal.what());
      fail(refusal.what(), refusal.status);
    }
  }
  return chain;
}

}  // namespace redactor
