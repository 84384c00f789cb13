// The option parser is written here rather than taken from a library: the
// redactor's rules (prefix abbreviation of long options, values that look
// like negative numbers or hold a space, "--" ending a list of values, a
// name list that must be one unbroken run) are met by no packaged parser.
#include "arguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "codec.h"
#include "help.h"
#include "utf8.h"
#include "warning.h"

namespace redactor {
namespace {

// Tells option() how many values to consume: none, exactly one, or the whole run of value tokens
// that follows.
enum class Arity { None, One, OneOrMore };

// apply() switches on this. Ids without a case of their own fall to its default branch, which
// treats them as match-like options, so a new option of another sort needs its own case there.
enum class Id {
  help,
  no_short_circuit,
  redaction_char,
  replace_string,
  codec,
  match,
  match_no_case,
  replace,
  replace_no_case,
  replace_all,
  replace_all_no_case,
  file_args,
};

// One row of the option table. matchName has to be set for the options that reach
// addMatchOption(), which passes it on to MatchOption; the others leave it null.
struct Spec {
  const char* shortName;
  const char* longName;
  Arity arity;
  Id id;
  const char* matchName;  // MatchOption name of the match-like options
};

// The single source of option names for exact lookup, prefix lookup and clusters. The declared
// length must equal the number of rows: a spare slot would hold null names, which exactOption()
// compares with a std::string. Row order is also the order in which an ambiguity message lists its
// candidates.
constexpr std::array<Spec, 12> kSpecs = {{
    {"-h", "--help", Arity::None, Id::help, nullptr},
    {"-x", "--no-short-circuit", Arity::None, Id::no_short_circuit, nullptr},
    {"-c", "--redaction-char", Arity::One, Id::redaction_char, nullptr},
    {"-s", "--replace-string", Arity::One, Id::replace_string, nullptr},
    {"-d", "--codec", Arity::One, Id::codec, nullptr},
    {"-m", "--match", Arity::OneOrMore, Id::match, "match"},
    {"-M", "--match-no-case", Arity::OneOrMore, Id::match_no_case,
     "match_no_case"},
    {"-r", "--replace", Arity::OneOrMore, Id::replace, "replace"},
    {"-R", "--replace-no-case", Arity::OneOrMore, Id::replace_no_case,
     "replace_no_case"},
    {"-a", "--replace-all", Arity::OneOrMore, Id::replace_all, "replace_all"},
    {"-A", "--replace-all-no-case", Arity::OneOrMore, Id::replace_all_no_case,
     "replace_all_no_case"},
    {"-f", "--file-args", Arity::OneOrMore, Id::file_args, nullptr},
}};

std::string displayName(const Spec& spec) {
  return std::string(spec.shortName) + "/" + spec.longName;
}

// One argument, classified.
struct Token {
  // option() dereferences spec, so it must be set on each Option token. A Terminator appears at
  // most once per source, since everything after the first "--" becomes a Value, a second "--"
  // included.
  enum Kind { Option, Value, Terminator, Unknown } kind;
  std::string text;                          // the argument as given
  const Spec* spec = nullptr;                // Option
  // Used in the messages about match-like options, so that they quote what the user wrote. For an
  // option out of a cluster or with an attached value it is the short name.
  std::string optionString;                  // Option: the option as typed (an
                                             // abbreviation stays abbreviated)
  std::optional<std::string> explicitValue;  // "=value" or attached value
};

Token plain(Token::Kind kind, const std::string& text) {
  return Token{kind, text, nullptr, {}, std::nullopt};
}

// "-5", "-1.5", "-.5": values, not options.
bool looksLikeNegativeNumber(const std::string& arg) {
  // A lone "-" has no digits and is not a number.
  if (arg.size() < 2 || arg[0] != '-') return false;
  std::size_t i = 1;
  // Advances i past a run of digits and returns the run's length, so the caller can tell an empty
  // run from a filled one.
  auto digits = [&] {
    const std::size_t start = i;
    while (i < arg.size() && arg[i] >= '0' && arg[i] <= '9') ++i;
    return i - start;
  };
  const std::size_t whole = digits();
  // Without a point at least one digit is needed. For "-5" whole is 1 and i is at the end, so it
  // counts as a number.
  if (i == arg.size()) return whole > 0;
  if (arg[i] != '.') return false;
  ++i;
  // Digits must follow the point and reach the end: "-.5" passes with whole at 0, while "-5." and
  // "-1.5x" do not.
  return digits() > 0 && i == arg.size();
}

const Spec* exactOption(const std::string& name) {
  for (const Spec& spec : kSpecs)
    if (name == spec.shortName || name == spec.longName) return &spec;
  return nullptr;
}

// A long option or an unambiguous prefix of one.  Sets `ambiguous` to the
// candidates when there are several.
const Spec* longOption(const std::string& name,
                       std::vector<const Spec*>& candidates) {
  // The list is filled afresh on each call, so the callers can test its size right after a null
  // result.
  candidates.clear();
  for (const Spec& spec : kSpecs) {
    // A full name wins over longer names that begin with it. For "--replace" the row
    // "--replace-string" comes earlier and is already in candidates when the exact row is reached,
    // so callers must look at the returned pointer before the list.
    if (name == spec.longName) return &spec;
    if (std::string_view(spec.longName).starts_with(name))
      candidates.push_back(&spec);
  }
  // "--co" fits only "--codec" and is accepted; "--ma" fits both match options, so the result is
  // null with two candidates; an unknown name gives null with none.
  return candidates.size() == 1 ? candidates.front() : nullptr;
}

[[noreturn]] void refuseAmbiguous(const std::string& name,
                                  const std::vector<const Spec*>& candidates) {
  std::string list;
  for (const Spec* c : candidates)
    list += std::string(list.empty() ? "" : ", ") + c->longName;
  error("ambiguous option: " + name + " could match " + list);
}

// Classifies the arguments of one source (the command line or one argument
// file).  After "--" every argument is a value.  A short flag followed by
// more letters ("-xm") is read as a cluster of short options.
std::vector<Token> classify(const std::vector<std::string>& args) {
  std::vector<Token> tokens;
  bool valuesOnly = false;
  for (const std::string& arg : args) {
    // The empty string and a lone "-" are too short to be options and count as values.
    if (valuesOnly || arg.size() < 2 || arg[0] != '-') {
      tokens.push_back(plain(Token::Value, arg));
      continue;
    }
    if (arg == "--") {
      tokens.push_back(plain(Token::Terminator, arg));
      valuesOnly = true;
      continue;
    }
    // Whole names are tried before anything else, so an option's own name is not mistaken for an
    // abbreviation or a cluster.
    if (const Spec* spec = exactOption(arg)) {
      tokens.push_back({Token::Option, arg, spec, arg, std::nullopt});
      continue;
    }
    std::vector<const Spec*> candidates;
    // Only the first "=" splits, so "--match=a=b" gives the value "a=b". This comes before the
    // test for a space, so "--match=a b" is still an option with a value.
    const std::size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      const std::string name = arg.substr(0, eq);
      const Spec* spec = exactOption(name);
      // Prefixes are accepted for long options only. The part before "=" must resolve by itself;
      // if it matches nothing, the whole argument goes on to the tests below.
      if (!spec && name.starts_with("--")) spec = longOption(name, candidates);
      if (spec) {
        tokens.push_back({Token::Option, arg, spec, name, arg.substr(eq + 1)});
        continue;
      }
      if (candidates.size() > 1) refuseAmbiguous(name, candidates);
    }
    // This must precede the cluster loop, which would otherwise take "-5" apart as a short option.
    // An argument such as "-c #" given as one piece holds a space and is therefore a value, not an
    // option.
    if (arg.find(' ') != std::string::npos || looksLikeNegativeNumber(arg)) {
      tokens.push_back(plain(Token::Value, arg));
      continue;
    }
    if (arg.starts_with("--")) {
      if (const Spec* spec = longOption(arg, candidates)) {
        tokens.push_back({Token::Option, arg, spec, arg, std::nullopt});
        continue;
      }
      if (candidates.size() > 1) refuseAmbiguous(arg, candidates);
      tokens.push_back(plain(Token::Unknown, arg));
      continue;
    }
    // A short option with its value attached ("-c#"), or a cluster of
    // short flags ("-xh").
    std::string rest = arg;
    // Each round peels off one flag and puts the dash back on the remainder: "-xm" gives -x, then
    // "-m" gives -m, which takes its values from the arguments that follow. The remainder loses
    // one character per round, so the loop ends.
    for (;;) {
      const Spec* spec = exactOption(rest.substr(0, 2));
      if (!spec) {
        // Only the part that could not be read is reported: "-xq" yields the option -x and the
        // unknown "-q".
        tokens.push_back(plain(Token::Unknown, rest));
        break;
      }
      if (rest.size() == 2) {
        tokens.push_back(
            {Token::Option, arg, spec, spec->shortName, std::nullopt});
        break;
      }
      // An option that takes values claims the rest of the argument, so "-xc#" is -x and then -c
      // with "#". Letters after it are not read as further flags.
      if (spec->arity != Arity::None) {
        tokens.push_back(
            {Token::Option, arg, spec, spec->shortName, rest.substr(2)});
        break;
      }
      tokens.push_back(
          {Token::Option, arg, spec, spec->shortName, std::nullopt});
      rest = "-" + rest.substr(2);
    }
  }
  return tokens;
}

// Ignores letter case, so "A.QVR" matches. The conversion goes through unsigned char because
// std::tolower is undefined for negative char values, which bytes of UTF-8 text can be.
bool endsWithQvr(const std::string& name) {
  if (name.size() < 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  std::transform(
      suffix.begin(), suffix.end(), suffix.begin(),
      [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return suffix == ".qvr";
}

// Why a named input cannot be redacted, as the warning that drops it, or
// none when it is a regular file that can be opened for reading.  Anything
// but a regular file is refused before it is opened: opening a pipe would
// wait for a writer.
std::optional<std::string> unusableInput(const std::string& name) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted and a dangling link is
  // reported as not existing.
  if (::stat(name.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "Does not exist: " + name;
    return "Cannot be read: " + name + " (" + std::strerror(errno) + ")";
  }
  if (S_ISDIR(st.st_mode)) return "Is a directory: " + name;
  if (!S_ISREG(st.st_mode)) return "Not a regular file: " + name;
  // Opening is the actual test of read permission; the descriptor is closed again at once and
  // nothing is read.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "Cannot be read: " + name + " (" + std::strerror(errno) + ")";
  ::close(fd);
  return std::nullopt;
}

// Printable: any character but those of the Unicode categories Other and
// Separator; the plain space counts as printable.
bool isPrintable(UChar32 c) {
  if (c == 0x20) return true;
  // u_charType gives the general category. The cases below are the refused ones, so letters,
  // marks, digits, punctuation and symbols pass, while a no-break space is refused as a space
  // separator.
  const int8_t type = u_charType(c);
  switch (type) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// The limit is one code point, not one visible character: a letter followed by a combining accent
// is refused. The UTF-8 check comes first so that U8_NEXT decodes a well-formed sequence.
void validateRedactionChar(const std::string& value) {
  if (!isValidUtf8(value) || codePointCount(value) != 1)
    error("argument -c/--redaction-char: Must be a single character");
  const auto* s = reinterpret_cast<const uint8_t*>(value.data());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, static_cast<int32_t>(value.size()), c);
  if (!isPrintable(c)) error("argument -c/--redaction-char: Must be printable");
}

// What one source (command line or argument file) gave.
struct Source {
  // Each source starts from the default options; parse() compares these with the defaults to see
  // what the source changed.
  GlobalOption gopts;
  std::vector<MatchOption> mopts;
  std::vector<std::string> names;  // accepted names, in order
  std::vector<std::string> files;  // -f
  bool namedAny = false;           // a name was given, even a dropped one
  bool skippedAny = false;         // a name was dropped as unusable
  bool usedFileArgs = false;
};

// Parses one source into a Source. The tokens are classified up front, then walked by index:
// option() consumes an option with its values and run() takes what is left as names. The match
// counter is shared by reference, so numbering goes on from one source to the next. Both
// references must outlive the parser.
class SourceParser {
 public:
  SourceParser(int& matchCounter, Source& out)
      : counter_(matchCounter), out_(out) {}

  void run(const std::vector<std::string>& args) {
    tokens_ = classify(args);
    // Unknown arguments are gathered and reported together at the end, so options and names before
    // and after them are still processed, with their own warnings and errors, first.
    std::vector<std::string> extras;
    bool namesTaken = false;
    std::size_t i = 0;
    while (i < tokens_.size()) {
      const Token& tok = tokens_[i];
      if (tok.kind == Token::Option) {
        i = option(i);
      } else if (tok.kind == Token::Unknown) {
        extras.push_back(tok.text);
        ++i;
      } else {
        // A run of values outside any option: the names.  Only the first
        // run is taken; "--" goes into the run and is dropped.
        std::vector<std::string> run;
        bool sawTerminator = false;
        for (; i < tokens_.size() && tokens_[i].kind != Token::Option &&
               tokens_[i].kind != Token::Unknown;
             ++i) {
          // The terminator lets names follow an option with an open-ended list: in "-m foo --
          // a.qvr" the list stops at "--", and the run that starts there holds just a.qvr.
          if (tokens_[i].kind == Token::Terminator && !sawTerminator) {
            sawTerminator = true;
            continue;
          }
          run.push_back(tokens_[i].text);
        }
        // Names must stand together. In "a.qvr -x b.qvr" the second run, b.qvr, ends up among the
        // unrecognized arguments.
        if (namesTaken) {
          extras.insert(extras.end(), run.begin(), run.end());
        } else {
          namesTaken = true;
          for (const std::string& name : run) addName(name);
        }
      }
    }
    if (!extras.empty()) {
      std::string list;
      for (const std::string& e : extras) list += (list.empty() ? "" : " ") + e;
      error("unrecognized arguments: " + list);
    }
  }

 private:
  // Handles the option at tokens_[i]; returns the index after its values.
  std::size_t option(std::size_t i) {
    const Token& tok = tokens_[i];
    const Spec& spec = *tok.spec;
    std::vector<std::string> values;
    std::size_t next = i + 1;
    if (spec.arity == Arity::None) {
      if (tok.explicitValue)
        error("argument " + displayName(spec) +
              ": ignored explicit argument '" + *tok.explicitValue + "'");
    } else if (tok.explicitValue) {
      // Values after it are not collected, even for an option that takes a list: in "-m=foo bar"
      // the word bar starts a run of names.
      values.push_back(*tok.explicitValue);  // "=value": exactly one value
    } else if (spec.arity == Arity::One) {
      // An option, an unknown argument or "--" in the next place does not count as the value.
      // error() does not return, so the index below is in range.
      if (next >= tokens_.size() || tokens_[next].kind != Token::Value)
        error("argument " + displayName(spec) + ": expected one argument");
      values.push_back(tokens_[next++].text);
    } else {
      // The list runs to the next option, unknown argument or "--", so file names placed right
      // after it are swallowed too; addMatchOption() catches those by their suffix.
      while (next < tokens_.size() && tokens_[next].kind == Token::Value)
        values.push_back(tokens_[next++].text);
      if (values.empty())
        error("argument " + displayName(spec) +
              ": expected at least one argument");
    }
    // Options take effect as they are met, so when a single-valued option is repeated within one
    // source the last one stays. option() has made sure that values is not empty for options that
    // need one.
    apply(spec, tok.optionString, values);
    return next;
  }

  void apply(const Spec& spec, const std::string& typed,
             const std::vector<std::string>& values) {
    switch (spec.id) {
      case Id::help:
        // Help is printed as soon as the walk reaches the option, before later arguments are
        // checked. endProgram() has to end the run, or control would go on into the next case.
        outputStream() << helpText() << std::flush;
        endProgram(0);
      case Id::no_short_circuit:
        out_.gopts.no_short_circuit = true;
        return;
      case Id::redaction_char:
        validateRedactionChar(values[0]);
        out_.gopts.redaction_char = values[0];
        return;
      case Id::replace_string:
        if (!isValidUtf8(values[0]))
          error("argument -s/--replace-string: not valid UTF-8 text");
        out_.gopts.replace_string = values[0];
        return;
      case Id::codec:
        if (!Codec::exists(values[0]))
          error("argument -d/--codec: unknown codec: " + values[0]);
        out_.gopts.codec = values[0];
        return;
      case Id::file_args:
        // The files are only noted here; parse() reads them once the command line is done, and
        // uses the flag to refuse the option inside an argument file.
        out_.usedFileArgs = true;
        out_.files.insert(out_.files.end(), values.begin(), values.end());
        return;
      default:
        addMatchOption(spec, typed, values);
    }
  }

  void addMatchOption(const Spec& spec, const std::string& typed,
                      const std::vector<std::string>& values) {
    for (const std::string& value : values) {
      // A separate argument that is an option name has already become an Option token, so this
      // concerns attached values such as "--match=-x". The two help names are allowed as values.
      if (exactOption(value) && value != "-h" && value != "--help") {
        refuseMissingValue(typed, values);
      }
      // A value ending in .qvr is taken as an input name swallowed by the list, as in "-m foo
      // a.qvr"; the user has to write "--" before the name or put the name first.
      if (endsWithQvr(value)) refuseMissingValue(typed, values);
    }
    const int num = MatchOption::numFor(spec.matchName);
    // The values must divide evenly into groups of num, which also keeps the iterators in the loop
    // below within the list.
    if (values.size() % static_cast<std::size_t>(num) != 0)
      error("Option " + typed + " needs \u00D7" + std::to_string(num) +
            " values: " + std::to_string(values.size()) + " values given");
    // One number is used per occurrence of an option, and l numbers the groups inside it. With num
    // 2, four values give group 0 from values 0 and 1, and group 1 from values 2 and 3, both with
    // the same g.
    const int g = counter_++;
    for (std::size_t l = 0; l * num < values.size(); ++l) {
      std::vector<std::string> group(values.begin() + l * num,
                                     values.begin() + (l + 1) * num);
      out_.mopts.emplace_back(
          spec.matchName, MatchOrder{g, static_cast<int>(l)}, std::move(group));
    }
  }

  [[noreturn]] void refuseMissingValue(const std::string& typed,
                                       const std::vector<std::string>& values) {
    std::string message = "Value missing for arg " + typed + " : " + typed;
    for (const std::string& v : values) message += " " + v;
    error(message);
  }

  void addName(std::string name) {
    // Set before any check, so that a dropped name still counts as given and parse() does not
    // answer with the message about insufficient arguments.
    out_.namedAny = true;
    // A nul byte (possible only from an argument file) would cut the name
    // short for the file system, so that another file, the input itself
    // among them, could be opened in its place.
    const std::size_t lf = name.find('\n');
    // A line feed is tolerated only as the last character: find() returns the first one, so "a\nb"
    // is refused.
    if ((lf != std::string::npos && lf + 1 != name.size()) ||
        name.find('\0') != std::string::npos)
      error("argument qvr: Invalid QVR name: " + name);
    if (!endsWithQvr(name)) {
      warning("Adding .qvr file type suffix to " + name);
      name += ".qvr";
    }
    // The suffix is present by now, so the subtraction cannot wrap. Both "x_redacted" and
    // "x_redacted.qvr" are dropped here, and unlike an unusable input this does not set
    // skippedAny.
    if (std::string_view(name)
            .substr(0, name.size() - 4)
            .ends_with("_redacted")) {
      warning("Ignoring redacted file: " + name);
      return;
    }
    if (std::optional<std::string> why = unusableInput(name)) {
      warning(*why);
      out_.skippedAny = true;
      return;
    }
    out_.names.push_back(name);
  }

  int& counter_;
  Source& out_;
  std::vector<Token> tokens_;
};

std::vector<std::string> readArgumentFile(const std::string& name,
                                          const ArgumentFileReader& read) {
  // Reading goes through the callback, so the parsing does not depend on where the text comes
  // from.
  std::optional<std::string> whole = read(name);
  if (!whole) error("Cannot read argument file " + name);
  std::string text = std::move(*whole);
  // The mark must go before the lines are cut, or it would become part of the first argument.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // editors' BOM
  if (!isValidUtf8(text))
    error("Argument file " + name + " is not valid UTF-8 text");
  std::vector<std::string> args;
  // Counts blank lines as well, so the number in a message matches what an editor shows.
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A line ends in a line feed, a carriage return, or both.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Steps over the second half of a CR LF pair, which would otherwise count as an extra empty
    // line. In "a\r\nb" end is 1, pos becomes 2 and then 3, where b begins.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
      ++pos;
    ++lineNumber;
    std::string problem;
    // args grows across lines, so an option and its values may stand on different lines. Each line
    // is cut by itself, so a quotation cannot run on into the next.
    if (!cutLine(line, args, problem))
      error("Argument file " + name + ", line " + std::to_string(lineNumber) +
            ": " + problem);
  }
  return args;
}

}  // namespace

// Returns the bytes unchanged, or nothing when opening or reading fails; an empty file gives an
// empty string, not a failure.
std::optional<std::string> readArgumentFileText(const std::string& name) {
  std::string text;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return std::nullopt;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  // fread returns 0 both at the end and on an error, so the two are told apart here, while the
  // stream is still open.
  const bool failed = std::ferror(file);  // a folder fails here (EISDIR)
  std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

// Splits a line in the manner of a shell: quoted and bare pieces that touch form one argument, so
// a'b c'"d" gives "ab cd". Arguments are appended to out, and those cut before a problem stay
// there. The special characters are all ASCII, so working on bytes leaves UTF-8 text whole.
bool cutLine(const std::string& line, std::vector<std::string>& out,
             std::string& problem) {
  std::string token;
  bool inToken = false;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // inToken, not the length of token, decides whether there is an argument, so a pair of
      // quotes with nothing between them gives an empty one.
      if (inToken) out.push_back(std::move(token));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      token.clear();
      inToken = false;
      continue;
    }
    inToken = true;
    if (c == '\\') {
      if (i + 1 >= n) {
        problem = "No escaped character";
        return false;
      }
      // Outside quotes a backslash makes the next character literal, a space or a quote included.
      token += line[++i];
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) {
        problem = "No closing quotation";
        return false;
      }
      // Between single quotes everything is literal, backslashes too.
      token.append(line, i + 1, close - i - 1);
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= n) {
          problem = "No closing quotation";
          return false;
        }
        if (line[i] == '"') break;
        // Between double quotes a backslash escapes only a quote or another backslash; before any
        // other character it stays in the text, so "a\n" keeps all three characters.
        if (line[i] == '\\' && i + 1 < n &&
            (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        token += line[i];
      }
    } else {
      token += c;
    }
  }
  // The last argument has no blank after it to end it.
  if (inToken) out.push_back(std::move(token));
  return true;
}

ParsedArguments parse(const std::vector<std::string>& args,
                      const ArgumentFileReader& read) {
  int counter = 0;  // G: counts on across the command line and all files
  Source command;
  SourceParser(counter, command).run(args);
  // Looks at the command line alone: an argument file may supply everything else, but with only
  // general options there is nothing to do.
  if (!command.namedAny && command.files.empty() && command.mopts.empty())
    error("Insufficient arguments given: run qvrredact --help");

  const GlobalOption defaults;
  GlobalOption merged = command.gopts;
  std::vector<std::string> names = command.names;
  std::vector<MatchOption> mopts = command.mopts;
  bool skipped = command.skippedAny;
  // Files are read in the order given, so their names and match options follow those of the
  // command line.
  for (const std::string& file : command.files) {
    Source source;
    SourceParser(counter, source).run(readArgumentFile(file, read));
    if (source.usedFileArgs)
      error("Option -f/--file-args used by argument file " + file +
            "\nThat option can only be given on the command line, e.g.\n"
            "    qvrredact -f argfile.txt");
    names.insert(names.end(), source.names.begin(), source.names.end());
    mopts.insert(mopts.end(), source.mopts.begin(), source.mopts.end());
    skipped = skipped || source.skippedAny;
    // The first source to set a value other than the default wins.
    const GlobalOption& g = source.gopts;
    // A default value typed on the command line cannot be told from one not given, so an argument
    // file can still replace it.
    if (merged.no_short_circuit == defaults.no_short_circuit)
      merged.no_short_circuit = g.no_short_circuit;
    if (merged.redaction_char == defaults.redaction_char)
      merged.redaction_char = g.redaction_char;
    if (merged.replace_string == defaults.replace_string)
      merged.replace_string = g.replace_string;
    if (merged.codec == defaults.codec) merged.codec = g.codec;
  }

  ParsedArguments result;
  std::set<std::string> seen;
  // Keeps the first of equal names, in order. The comparison is by text after the suffix was
  // added: "a" and "a.qvr" are one input, "a.qvr" and "./a.qvr" are two.
  for (const std::string& name : names)
    if (seen.insert(name).second) result.names.push_back(name);
  // Reached also when names were given but all were dropped with a warning.
  if (result.names.empty())
    error("No QVR was named by command line nor any argument file");
  if (mopts.empty())
    error("No match options provided, no redaction has been defined");
  // Being stable, the sort keeps options that compare equal in the order in which the sources gave
  // them.
  std::stable_sort(mopts.begin(), mopts.end());
  result.gopts = merged;
  result.skippedInputs = skipped;
  result.mopts = std::move(mopts);
  return result;
}

ParsedArguments parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Skips the program name; with nothing after it the list is empty and parse() ends with the
  // message about insufficient arguments.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args);
}

}  // namespace redactor
