/*
 * Assembles the text that the program shows about its own use: a short synopsis, and a full help
 * that begins with that same synopsis. The full help is put together from two fixed blocks of
 * prose, which are printed exactly as typed, and a table of arguments between them, whose
 * descriptions are wrapped at run time to a column layout. The synopsis, the table and the prose
 * are separate literals, so a change to an option has to be made by hand in each place that
 * mentions it.
 */
#include "help.h"

#include <sstream>
#include <vector>

namespace redactor {
namespace {

// Only reflow() and the splitting of long invocations apply this limit. The synopsis and the two
// prose blocks are printed as typed, so their lines must be kept short by hand.
constexpr std::size_t kWidth = 79;   // lines of the help stay within this
// Together with kWidth this leaves 55 columns for the words of a help text.
constexpr std::size_t kIndent = 24;  // column where option help texts start

// One row of the argument table. Both members point at string literals, which live as long as the
// program, so nothing is owned or copied here.
struct OptionHelp {
  const char* invocation;
  const char* text;
};

// Help texts of the options; each is reflowed to the width of the screen.
const std::vector<OptionHelp>& optionHelps() {
  // Built on the first call and kept. The order is the printing order, and the first row must stay
  // the positional argument, because helpText() puts the options heading before the second.
  // Adjacent literals are joined without a separator, so each piece needs its own trailing space:
  // without it two words run together, and reflow() cannot part them again.
  static const std::vector<OptionHelp> helps = {
      {"qvr",
       "Name of original QVR(s) to be redacted. File type suffix .qvr will "
       "automatically be appended when it is found to be missing "
       "(case-insensitive matching)."},
      {"-h, --help", "show this help message and exit"},
      {"-x, --no-short-circuit",
       "Disables short-circuit so that all match options are applied to "
       "each redactable string. (default: False)"},
      {"-c char, --redaction-char char",
       "Each character of a substring that is found to match a string that "
       "is provided by options -m or -M is replaced with this character. "
       "Must be a single, printable character. (default: *)"},
      {"-s string, --replace-string string",
       "When a line of preamble or a message is found to match the string "
       "that is provided by any -a or -A option then the entire line or "
       "message will be replaced with this string. (default: REDACTED)"},
      {"-d name, --codec name",
       "Name the codec that is used to convert redactable strings from QVR "
       "binary to text and back again. Standard codecs are supported, "
       "including utf-8, utf-16, utf-32, ascii, cp1252, and more. "
       "(default: utf-8)"},
      {"-m string [string ...], --match string [string ...]",
       "Any redactable substring from the QVR is replaced by a string of "
       "equal length that consists entirely of repetitions of the "
       "redaction character that was specified using option -c. Use "
       "case-sensitive string comparisons."},
      {"-M string [string ...], --match-no-case string [string ...]",
       "Same as -m, but string comparisons are case-insensitive."},
      {"-r match replace [match replace ...], "
       "--replace match replace [match replace ...]",
       "Any redactable substring from the QVR that conforms to the pattern "
       "of 'match' is replaced with the contents of 'replace'. When 'match' "
       "holds several pairs of parentheses, or several globs and no "
       "parentheses, each of them is paired from left to right with an item "
       "of the comma-separated list 'replace'. The items are recycled in "
       "the same order when there are more substrings to replace than "
       "items. An escaping backslash gives a literal comma within an item, "
       "as in \"A\\,B\". Use case-sensitive string comparisons."},
      {"-R match replace [match replace ...], "
       "--replace-no-case match replace [match replace ...]",
       "Same as -r, but string comparisons are case-insensitive."},
      {"-a string [string ...], --replace-all string [string ...]",
       "Any string from the QVR is replaced entirely by the global "
       "redaction string that is given by option -s if any portion of it "
       "should conform to the pattern that is given in the matching string "
       "of this option. Use case-sensitive string comparisons."},
      {"-A string [string ...], --replace-all-no-case string [string ...]",
       "Same as -a, but string comparisons are case-insensitive."},
      {"-f name [name ...], --file-args name [name ...]",
       "Names one or more files that contain a list of command line "
       "argument strings."},
  };
  return helps;
}

// Reflows text into lines of at most kWidth columns, each line indented by
// `indent` spaces; `first` is the column already taken on the first line.
void reflow(std::ostream& out, const std::string& text, std::size_t indent,
            std::size_t first) {
  // Extraction by white space drops the original spacing, so a line feed or a double space inside
  // a help text has no effect on the output.
  std::istringstream words(text);
  std::string word;
  std::size_t column = first;
  bool lineStart = true;
  // Pads from what the caller has already printed up to the text column. For example, "  -h,
  // --help" takes 12 columns, so 12 spaces follow and the text starts at column 24. If `first`
  // were at or beyond the indent, no space at all would be put before the first word; the caller
  // keeps it at least two columns short.
  if (column < indent) {
    out << std::string(indent - column, ' ');
    column = indent;
  }
  while (words >> word) {
    // The 1 stands for the space that would go before the word. A line may fill the width exactly:
    // at column 70 a word of 8 gives 79 and stays, a word of 9 gives 80 and wraps. The lineStart
    // test keeps a word too long for any line from producing an empty line before it; such a word
    // is printed whole and runs over the limit.
    if (!lineStart && column + 1 + word.size() > kWidth) {
      out << "\n" << std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    // The first word after the indent gets no space, which keeps the left edge of the text
    // straight.
    if (!lineStart) {
      out << ' ';
      ++column;
    }
    out << word;
    column += word.size();
    lineStart = false;
  }
  // Ends the last line in every case, so the caller can start the next entry or heading without
  // checking the column.
  out << "\n";
}

// Printed without reflowing, so its line breaks and blank lines are what the user sees. It ends in
// a line feed; the extra one that helpText() adds becomes the blank line before the argument
// table.
const char* const kDescription =
    R"HELP(Redacts or replaces substrings in the preamble and the messages of a QVR
file. An altered copy of the file is created; the input file remains
untouched.

Each redactable string is tested against the match strings in order until
one redaction or replacement is made, unless option -x disables this
short-circuiting. The order of the match strings is therefore their order of
precedence.

The output is named by appending "_redacted" to the name of the input, so
that Test.qvr is redacted into Test_redacted.qvr. A log named with
"_log.txt" (Test_log.txt) compares the unredacted value of every message and
preamble line that was changed with its value in the output, and ends with
the number of strings that each match option changed (STRINGS CHANGED).

Messages are found by walking the records of the item stream. A compressed
item stream (the first line of the file ends in " ZIP") is inflated, its
messages are redacted by the same rules, and it is deflated again into the
copy: the preamble and the inflated stream keep every byte position, only
the length of the compressed stream changes, and the log gives both lengths.
A compressed stream that is damaged cannot be examined whole: the run then
ends with status 1 and leaves no copy.

At least one QVR file and at least one of the options -m/-M, -r/-R, -a/-A
or -f must be given. These options take a variable number of strings, so
the names of the QVR files come first, or are separated from the options by
a double dash:

    qvrredact Test.qvr -m string
    qvrredact [options] -m string -- Test.qvr
)HELP";

// The named delimiter of the raw string is needed here: one of the examples contains a closing
// parenthesis directly followed by a double quote, which would end a raw string without a
// delimiter. Backslashes are likewise printed as typed, so the match string examples must not be
// escaped. The final line feed is also the end of the whole help text.
const char* const kSections =
    R"HELP(short circuiting:
  A string is redacted once, by the match option of highest precedence whose
  pattern it conforms to. Option -x turns this off: the redactions are then
  chained, each working on the result of the one before. For example
      -x -m "th" "is"
  turns "this" into "**is" and then into "****". Options -a and -A always
  short-circuit, since they replace the whole string with the -s string.

redactable strings:
  Only two kinds of string are offered to the match options:
    - the lines of the preamble that begin with "RECORDED BY" (in any case);
      no other preamble line is ever changed;
    - the text of every message, a long message as one text. A message that
      begins with a command of the analysis viewer keeps its head, the
      command with its fixed arguments, and only the rest is offered:
        TRIALID T1                  offers "T1"
        !V CLEAR 1 2 3 4            offers "4"
        !V CLEAR 1 2 3              offers nothing
      The heads kept are the command names TRIALID, TRIAL_RESULT,
      TRIAL_VAR_LABELS, V_TRIAL_GROUPING, TRIAL_VAR_DATA, TRIAL_VAR,
      DRAW_LIST and TARGET_POS, and DISPLAY_COORDS, GAZE_COORDS, IMGLOAD,
      CLEAR, DRAWLINE, DRAWBOX, FILLBOX, FIXPOINT, VFRAME, IAREA, V_RT and
      V_CRT with their numbers or keywords.
  A match string aimed at anything else, such as a serial number in another
  preamble line or the name of a viewer command, changes nothing: after the
  last file, every match option that changed nothing in any file is named in
  a warning.

match string syntax:
  A match string is literal text, with a few characters of special meaning:
    *       A glob: matches any run of characters within a line, as short as
            possible. A run of globs counts as one glob. A glob at the start
            or the end of a match string runs to the start or the end of the
            searched string.
    ( )     Parentheses select the part of a match that is replaced; text
            outside them, globs included, must match but is preserved.
            Parentheses do not nest: the body runs from an opening
            parenthesis to the next closing one.
    \*  \(  \)
            A backslash makes a star or a parenthesis literal. Any other
            backslash stands for itself.
  Without parentheses, each glob is replaced and the literal text between
  globs is preserved; without parentheses and globs, the whole match string
  is replaced. Match strings made only of digits (with white space) and
  match strings made only of a glob are refused. What is replaced:
    original                    the text "original", wherever it occurs
    name *                      all that follows "name " in the string
    A*B                         the shortest text between A and B
    *name*: (*)                 all that follows the first ": " after "name"
    DOB (*)/(*)/(*)             day, month and year after "DOB "
    one (two (three) four) five
                                "two (three", as parentheses do not nest
    one (two \(three\) four) five
                                "two (three) four"
    one \* \(two\) three        the whole text "one * (two) three"

argument files:
  An argument file named with -f holds command line arguments: names of QVR
  files and options, any number on a line, cut at white space and quoted as
  in a POSIX shell. Argument files are a shorthand for long argument lists;
  they help to develop a redaction job step by step, to repeat one
  redaction on many files, to document what was changed, and to map
  personal information to anonymous categories. Option -f may not appear
  inside an argument file. The command line takes precedence over argument
  files: its match options come first, and a global option that it sets
  holds off the argument files.

command line arguments:
  Enclose a match string of several words, or one that holds characters
  special to the shell (such as * ( ) \ ! $ " '), in quotes. In POSIX shells
  use single quotes, or a backslash before each special character. The
  Windows command prompt knows only double quotes: single quotes are passed
  on as part of the string.

examples:
  Redacting the string "This is the original string.":
    -m original                 This is the ******** string.
    -m "the * string"           This is the ******** string.
    -m "This* (ori*) *."        This is the ******** string.
    -r string sine              This is the original sine.
    -r "This * string." "jolly good"
                                This jolly good string.
    -r "This* (the) (ori*) *(.)" "a,magnificent,!"
                                This is a magnificent string!
    -a "This is *"              REDACTED

  "-m one -m two -m three" may be shortened to "-m one two three". Separate
  occurrences are needed where precedence requires them:
    qvrredact Test.qvr -m one two -a four -m three

  Reusing one argument file for several recordings:
    qvrredact Sub1.qvr -f job.txt
    qvrredact Sub2.qvr -f job.txt
  Redacting a list of recordings with shared options in one call:
    qvrredact Sub1.qvr Sub2.qvr Sub3.qvr -f job.txt
  Mapping names to anonymous labels, with a file names.txt holding lines
  such as
    -R "Jane Doe" SUB1
    -R "John Roe" SUB2
  and using several argument files in one call, whose order is their order
  of precedence:
    qvrredact Test.qvr -f names.txt job.txt
)HELP";

}  // namespace

const std::string& usageText() {
  // Created once, so the returned reference stays valid for later callers. The continuation lines
  // are aligned by hand under the first option.
  static const std::string usage =
      "usage: qvrredact [-h] [-x] [-c char] [-s string] [-d name]\n"
      "                 [-m string [string ...]] [-M string [string ...]]\n"
      "                 [-r match replace [match replace ...]]\n"
      "                 [-R match replace [match replace ...]]\n"
      "                 [-a string [string ...]] [-A string [string ...]]\n"
      "                 [-f name [name ...]]\n"
      "                 [qvr ...]\n";
  return usage;
}

// Builds the text anew on each call, in the order synopsis, description, arguments, sections.
std::string helpText() {
  std::ostringstream out;
  out << usageText() << "\n" << kDescription << "\n";
  const auto& helps = optionHelps();
  out << "positional arguments:\n";
  for (std::size_t i = 0; i < helps.size(); ++i) {
    // Index 0 is the positional argument, already under its own heading; everything from index 1
    // on is listed as an option.
    if (i == 1) out << "\noptions:\n";
    std::string invocation = std::string("  ") + helps[i].invocation;
    // The first comma followed by a space is the one between the short and the long form, as no
    // short form in the table contains such a pair itself.
    const std::size_t comma = invocation.find(", ");
    // With the present table only -r and -R are long enough. The line for -r would take 83
    // columns, so it becomes one line of 39 and one of 45, the second indented by two like the
    // first.
    if (invocation.size() > kWidth && comma != std::string::npos)
      invocation.replace(comma, 2, ",\n  ");  // short and long form apart
    out << invocation;
    // The text shares the line only if at least two spaces remain between it and the invocation. "
    // -h, --help" passes with 12 + 2, while "  -d name, --codec name" has 23 columns and 23 + 2
    // exceeds 24, so its text starts on the next line. A split invocation always comes here too,
    // so its embedded line feed never distorts the column count passed below.
    if (invocation.size() + 2 > kIndent) {
      out << "\n";
      // Column 0, because a line feed has just been written; reflow() then pads the full indent.
      reflow(out, helps[i].text, kIndent, 0);
    } else {
      reflow(out, helps[i].text, kIndent, invocation.size());
    }
  }
  // The last entry already ended its line, so this line feed gives a blank line before the
  // sections.
  out << "\n" << kSections;
  return out.str();
}

}  // namespace redactor
