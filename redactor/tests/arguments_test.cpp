/*
 * Runs the argument parser on whole command lines and checks what comes out: input names, match
 * options in precedence order, global options, warnings, and the status and message of a refusal.
 * The fixture makes a scratch directory the current one, because the parser looks its names up on
 * disk, and tryParse() turns an ended program into a status that a test can compare. Text on the
 * error stream gathers in the trap over a whole test, so the loops over tables empty it before
 * each row. Line cutting for argument files is tested apart, on plain strings.
 */
#include "arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "exit_trap.h"

namespace redactor {
namespace {

namespace fs = std::filesystem;

// Every test runs in a fresh directory that holds a few recordings, so
// that names can be checked for existence.
class ArgumentsTest : public ::testing::Test {
 protected:
  // The process id and the test's name in the path keep test processes that run at the same time
  // out of each other's directories. Removing the directory first clears what an aborted run with
  // the same id may have left. Folder.qvr carries the suffix of a recording, so that nothing but
  // its being a directory can get it refused.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("redactor_args_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    for (const char* name :
         {"Test.qvr", "Test.QVR", "Sub1.qvr", "Sub2.qvr", "Test_redacted.qvr"})
      write(name, "QVR");
    fs::create_directory("Folder.qvr");
  }
  // Leaves the directory before deleting it, so that the process does not stay in a current
  // directory that no longer exists.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Binary mode keeps "\r" and "\n" exactly as a test spells them. The stream is a temporary,
  // closed at the end of the statement, so the file is complete on return.
  static void write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  // Parses; on an ended program returns its status, else -1.
  int tryParse(const std::vector<std::string>& args) {
    // When parse() throws, the assignment does not happen and result_ keeps the values of the call
    // before. A test must therefore check the returned status before it looks at result_. The
    // value -1 cannot be confused with the statuses expected here, 0 and 2.
    try {
      result_ = parse(args);
      return -1;
    } catch (const ProgramExit& e) {
      return e.status;
    }
  }
  // Takes the first value of each option, so an option with a match string and its replacement
  // would show its match string alone.
  std::vector<std::string> matchStrings() const {
    std::vector<std::string> out;
    for (const MatchOption& m : result_.mopts) out.push_back(m.args()[0]);
    return out;
  }

  // Lives as long as the fixture object, which GoogleTest creates anew for each test, so no test
  // sees the output of another.
  ExitTrap trap_;
  ParsedArguments result_;

 private:
  fs::path old_, dir_;
};

// The first number of a MatchOrder is the occurrence of an option, the second the place of the
// string within it: "-m one two three" gives {0, 0}, {0, 1} and {0, 2}. The name is that of the
// long option even when the short one was typed.
TEST_F(ArgumentsTest, OneOccurrenceGivesOneRecordPerString) {
  ASSERT_EQ(tryParse({"Test.qvr", "-m", "one", "two", "three"}), -1);
  ASSERT_EQ(result_.mopts.size(), 3u);
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(result_.mopts[l].order(), (MatchOrder{0, l}));
    EXPECT_EQ(result_.mopts[l].name(), "match");
  }
  EXPECT_EQ(matchStrings(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(result_.names, std::vector<std::string>{"Test.qvr"});
  EXPECT_EQ(trap_.err.str(), "");
}

// Occurrences are counted across different match options together. Here "-m one two" is occurrence
// 0, "-a four" is 1 and "-m three" is 2, so the last record has the order {2, 0} although it is
// the second -m.
TEST_F(ArgumentsTest, PrecedenceFollowsTheOccurrences) {
  ASSERT_EQ(
      tryParse({"Test.qvr", "-m", "one", "two", "-a", "four", "-m", "three"}),
      -1);
  EXPECT_EQ(matchStrings(),
            (std::vector<std::string>{"one", "two", "four", "three"}));
  EXPECT_EQ(result_.mopts[2].name(), "replace_all");
  EXPECT_EQ(result_.mopts[3].order(), (MatchOrder{2, 0}));
}

struct ParseCase {
  std::vector<std::string> args;
  std::vector<std::string> names;
  std::vector<std::string> strings;  // match strings in precedence order
  // The whole text expected on the error stream, not a part of it; empty means that nothing may be
  // printed.
  std::string warnings;
};

TEST_F(ArgumentsTest, AcceptedCommandLines) {
  // In the third row Test_redacted gains its suffix and becomes the name just ignored, so the
  // "Ignoring" warning is not printed again. In "-m x y -- Test.qvr" the "--" ends the values of
  // -m, which would otherwise take the names as well. In the last row "-xmc" stands for -x
  // followed by -m with the value c.
  const ParseCase cases[] = {
      {{"Test", "-m", "x"},
       {"Test.qvr"},
       {"x"},
       "WARNING: Adding .qvr file type suffix to Test\n"},
      {{"Test.QVR", "-m", "x"}, {"Test.QVR"}, {"x"}, ""},
      {{"Test_redacted.qvr", "Test_redacted", "Test.qvr", "-m", "x"},
       {"Test.qvr"},
       {"x"},
       "WARNING: Ignoring redacted file: Test_redacted.qvr\n"
       "WARNING: Adding .qvr file type suffix to Test_redacted\n"},
      {{"Missing.qvr", "Folder.qvr", "Sub1.qvr", "-m", "x"},
       {"Sub1.qvr"},
       {"x"},
       "WARNING: Does not exist: Missing.qvr\n"
       "WARNING: Is a directory: Folder.qvr\n"},
      {{"Sub2.qvr", "Sub1.qvr", "Sub2.qvr", "-m", "x"},
       {"Sub2.qvr", "Sub1.qvr"},
       {"x"},
       ""},
      {{"-x", "Test.qvr", "-m", "x"}, {"Test.qvr"}, {"x"}, ""},
      {{"-m", "x", "y", "--", "Test.qvr", "Sub1.qvr"},
       {"Test.qvr", "Sub1.qvr"},
       {"x", "y"},
       ""},
      {{"Test.qvr", "--", "Sub1.qvr", "-m", "x"},
       {"Test.qvr", "Sub1.qvr", "-m.qvr"},
       {},
       ""},
      // Values that begin with a hyphen.
      {{"Test.qvr", "-m", "-5", "-1.5", "-.5", "-", "-Doe, J."},
       {"Test.qvr"},
       {"-5", "-1.5", "-.5", "-", "-Doe, J."},
       ""},
      // Long options abbreviated, and "=" before a single value.
      {{"Test.qvr", "--match", "a", "--match-n", "b", "--replace-all-", "c",
        "--red", "#"},
       {"Test.qvr"},
       {"a", "b", "c"},
       ""},
      {{"--match=a b", "Test.qvr"}, {"Test.qvr"}, {"a b"}, ""},
      {{"Test.qvr", "-ma", "-m=b", "--match=", "-r=a", "-xmc"},
       {"Test.qvr"},
       {"a", "b", "", "c"},
       ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    trap_.err.str("");
    resetWarnings();
    // An empty list marks a row that must be refused: its "-m x" comes after "--", so both words
    // count as names and no match option is left.
    if (c.strings.empty()) {
      // Names after "--" include what looks like an option.
      EXPECT_EQ(tryParse(c.args), 2);
      EXPECT_NE(trap_.err.str().find("No match options provided"),
                std::string::npos);
      continue;
    }
    // The row is recognised by its last argument, so "-xmc" has to stay last in it and no other
    // row may end that way.
    if (c.args.back() == "-xmc") {
      // -r=a gives -r exactly one value: refused as an odd count.
      EXPECT_EQ(tryParse(c.args), 2);
      EXPECT_NE(trap_.err.str().find("Option -r needs \u00D72 values: 1 "
                                     "values given"),
                std::string::npos);
      continue;
    }
    // Stops the test on a refusal, since result_ would still hold an earlier row's values and the
    // comparisons below would mislead.
    ASSERT_EQ(tryParse(c.args), -1) << trap_.err.str();
    EXPECT_EQ(result_.names, c.names);
    EXPECT_EQ(matchStrings(), c.strings);
    EXPECT_EQ(trap_.err.str(), c.warnings);
  }
}

// A named input that cannot be redacted is dropped with a warning that says
// why, and remembered, so that the run ends with status 1 once the others
// are done.  A redacted file is dropped on purpose and is not remembered.
TEST_F(ArgumentsTest, UnusableInputsAreDroppedAndRemembered) {
  // A link to itself can never be resolved, which gives the system error quoted in the expected
  // warning.
  fs::create_symlink("Loop.qvr", "Loop.qvr");
  // Opening a FIFO for reading normally blocks until a writer comes. A parser that opened its
  // inputs before checking their kind could hang here instead of failing.
  ASSERT_EQ(::mkfifo("Pipe.qvr", 0600), 0);
  write("job.txt", "Gone.qvr\n");
  struct Case {
    std::vector<std::string> names;
    std::string warnings;
    bool skipped;
  };
  // "Test.qvr/Inner.qvr" leads through a regular file, which the system reports with another error
  // than a missing name, yet the warning must be the same. The first row shows that a repeated
  // name is dropped silently and does not count as skipped. The last row shows that a name from an
  // argument file counts like one from the command line.
  const std::vector<Case> cases = {
      {{"Test.qvr", "Test.qvr"}, "", false},
      {{"Test_redacted.qvr", "Test.qvr"},
       "WARNING: Ignoring redacted file: Test_redacted.qvr\n",
       false},
      {{"Missing.qvr", "Test.qvr"},
       "WARNING: Does not exist: Missing.qvr\n",
       true},
      {{"Test.qvr/Inner.qvr", "Test.qvr"},
       "WARNING: Does not exist: Test.qvr/Inner.qvr\n",
       true},
      {{"Test.qvr", "Folder.qvr"},
       "WARNING: Is a directory: Folder.qvr\n",
       true},
      {{"Folder", "Test.qvr"},
       "WARNING: Adding .qvr file type suffix to Folder\n"
       "WARNING: Is a directory: Folder.qvr\n",
       true},
      {{"Loop.qvr", "Test.qvr"},
       "WARNING: Cannot be read: Loop.qvr (Too many levels of symbolic "
       "links)\n",
       true},
      {{"Pipe.qvr", "Test.qvr"},
       "WARNING: Not a regular file: Pipe.qvr\n",
       true},
      {{"Test.qvr", "-f", "job.txt"},
       "WARNING: Does not exist: Gone.qvr\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    trap_.err.str("");
    // Two rows expect "Is a directory: Folder.qvr". As a warning is printed once per run, those
    // already given must be forgotten, or the later row would lack its line.
    resetWarnings();
    std::vector<std::string> args = c.names;
    // The match option goes last because it takes the arguments that follow it as values; in the
    // job.txt row it also ends the values of -f.
    args.insert(args.end(), {"-m", "x"});
    ASSERT_EQ(tryParse(args), -1) << trap_.err.str();
    EXPECT_EQ(result_.names, std::vector<std::string>{"Test.qvr"});
    EXPECT_EQ(trap_.err.str(), c.warnings);
    EXPECT_EQ(result_.skippedInputs, c.skipped);
  }
  // Without the permission to read it (not testable as root, who reads
  // every file).
  if (::geteuid() != 0) {
    write("Locked.qvr", "QVR");
    fs::permissions("Locked.qvr", fs::perms::none);
    trap_.err.str("");
    resetWarnings();
    ASSERT_EQ(tryParse({"Locked.qvr", "Test.qvr", "-m", "x"}), -1);
    EXPECT_EQ(trap_.err.str(),
              "WARNING: Cannot be read: Locked.qvr (Permission denied)\n");
    EXPECT_TRUE(result_.skippedInputs);
  }
}

// "-c#" carries its value attached, "-xma" is the flag -x and then -m with the value a, and "-s=NO
// NAME" drops the "=" before the value. The two -m therefore give a, then b.
TEST_F(ArgumentsTest, AttachedAndClusteredShortOptions) {
  ASSERT_EQ(tryParse({"Test.qvr", "-c#", "-xma", "-mb", "-s=NO NAME",
                      "--codec=cp1252"}),
            -1)
      << trap_.err.str();
  EXPECT_EQ(result_.gopts.redaction_char, "#");
  EXPECT_TRUE(result_.gopts.no_short_circuit);
  EXPECT_EQ(result_.gopts.replace_string, "NO NAME");
  EXPECT_EQ(result_.gopts.codec, "cp1252");
  EXPECT_EQ(matchStrings(), (std::vector<std::string>{"a", "b"}));
}

// Within the command line the later value replaces the earlier one. Between argument files it is
// the other way round, as GlobalOptionsMergeByPrecedence checks: the first file to set an option
// wins.
TEST_F(ArgumentsTest, GlobalOptionsLastValueWins) {
  ASSERT_EQ(tryParse({"Test.qvr", "-c", "#", "-c", "?", "-s", "A", "-s", "B",
                      "-d", "ascii", "-m", "x"}),
            -1);
  EXPECT_EQ(result_.gopts.redaction_char, "?");
  EXPECT_EQ(result_.gopts.replace_string, "B");
  EXPECT_EQ(result_.gopts.codec, "ascii");
  EXPECT_FALSE(result_.gopts.no_short_circuit);
}

// Length is counted in characters, not bytes: "\xC3\xA9" is two bytes but one character and
// passes, while "\xC3" alone is an incomplete UTF-8 sequence and is refused. The plain space is
// accepted although other separators are not.
TEST_F(ArgumentsTest, RedactionCharacterCategories) {
  for (const char* ok :
       {" ", "?", "\xC3\xA9", "\xE2\x80\x94", "\xE2\x96\x88"}) {
    EXPECT_EQ(tryParse({"Test.qvr", "-m", "x", "-c", ok}), -1) << ok;
    EXPECT_EQ(result_.gopts.redaction_char, ok);
  }
  const std::pair<const char*, const char*> bad[] = {
      {"ab", "Must be a single character"},
      {"", "Must be a single character"},
      {"\xC3", "Must be a single character"},
      {"\t", "Must be printable"},
      {"\xC2\xA0", "Must be printable"},      // no-break space, Zs
      {"\xE2\x80\xA8", "Must be printable"},  // line separator, Zl
      {"\xE2\x80\x8B", "Must be printable"},  // zero-width space, Cf
      {"\xEE\x80\x80", "Must be printable"},  // private use, Co
  };
  for (const auto& [value, message] : bad) {
    trap_.err.str("");
    EXPECT_EQ(tryParse({"Test.qvr", "-m", "x", "-c", value}), 2) << value;
    EXPECT_TRUE(trap_.err.str().ends_with(
        std::string("qvrredact: error: argument -c/--redaction-char: ") +
        message + "\n"))
        << trap_.err.str();
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  // The text after "qvrredact: error: ", without the closing newline. It must be the very end of
  // the output.
  std::string message;
};

TEST_F(ArgumentsTest, RefusedCommandLines) {
  // A match value ending in .qvr, in either case, is taken for a recording that the option
  // swallowed, hence "Value missing". After "=" an option has exactly one value, so in "--match=a
  // b" the b is left over. "--mat" fits two options and is refused, whereas "--match" is accepted
  // as an exact name although --match-no-case begins with it too.
  const ErrorCase cases[] = {
      {{}, "Insufficient arguments given: run qvrredact --help"},
      {{"-x", "-c", "#"}, "Insufficient arguments given: run qvrredact --help"},
      {{"Test.qvr"},
       "No match options provided, no redaction has been defined"},
      {{"-m", "x"}, "No QVR was named by command line nor any argument file"},
      {{"Missing.qvr", "-m", "x"},
       "No QVR was named by command line nor any argument file"},
      {{"-m", "name", "Test.qvr"},
       "Value missing for arg -m : -m name Test.qvr"},
      {{"Test.qvr", "--match", "a", "B.QVR"},
       "Value missing for arg --match : --match a B.QVR"},
      {{"Test.qvr", "--match=-x"},
       "Value missing for arg --match : --match -x"},
      {{"Test.qvr", "--match-n", "a", "B.qvr"},
       "Value missing for arg --match-n : --match-n a B.qvr"},
      {{"Test.qvr", "--replace-n=a"},
       "Option --replace-n needs \u00D72 values: 1 values given"},
      {{"Test.qvr", "-A=--file-args"},
       "Value missing for arg -A : -A --file-args"},
      {{"Test.qvr", "-r", "a", "b", "c"},
       "Option -r needs \u00D72 values: 3 values given"},
      {{"Test.qvr", "-R", "a"},
       "Option -R needs \u00D72 values: 1 values given"},
      {{"Test.qvr", "-m"},
       "argument -m/--match: expected at least one argument"},
      {{"Test.qvr", "-m", "--", "x"},
       "argument -m/--match: expected at least one argument"},
      {{"Test.qvr", "-m", "x", "-c"},
       "argument -c/--redaction-char: expected one argument"},
      {{"Test.qvr", "-m", "x", "-d", "nonsense"},
       "argument -d/--codec: unknown codec: nonsense"},
      {{"Test.qvr", "-m", "x", "-q"}, "unrecognized arguments: -q"},
      {{"Test.qvr", "-m", "x", "--matches"},
       "unrecognized arguments: --matches"},
      {{"Test.qvr", "-x", "Sub1.qvr", "-m", "x"},
       "unrecognized arguments: Sub1.qvr"},
      {{"Test.qvr", "--match=a", "b"}, "unrecognized arguments: b"},
      {{"Test.qvr", "--mat=x"},
       "ambiguous option: --mat could match --match, --match-no-case"},
      {{"Test.qvr", "-m", "x", "-s", "\xFF"},
       "argument -s/--replace-string: not valid UTF-8 text"},
      {{"Test.qvr", "--mat", "x"},
       "ambiguous option: --mat could match --match, --match-no-case"},
      {{"Test.qvr", "-m", "x", "--re", "y"},
       "ambiguous option: --re could match --redaction-char, --replace-string, "
       "--replace, --replace-no-case, --replace-all, --replace-all-no-case"},
      {{"Test.qvr", "-m", "x", "--no-short-circuit=1"},
       "argument -x/--no-short-circuit: ignored explicit argument '1'"},
      {{"Te\nst.qvr", "-m", "x"}, "argument qvr: Invalid QVR name: Te\nst.qvr"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    trap_.err.str("");
    EXPECT_EQ(tryParse(c.args), 2);
    const std::string err = trap_.err.str();
    // Searched for anywhere, as warnings may come before it: the Missing.qvr row prints one first.
    // That is also why the loop need not reset the warnings.
    EXPECT_NE(err.find("usage: qvrredact "), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("qvrredact: error: " + c.message + "\n")) << err;
  }
}

// Both arguments become Gone.qvr, so the second adds no line and the usage text must follow
// directly after the two warnings. The status is 2 because no input remains.
TEST_F(ArgumentsTest, WarningsComeBeforeTheErrorAndOnlyOnce) {
  EXPECT_EQ(tryParse({"Gone", "Gone", "-m", "x"}), 2);
  const std::string err = trap_.err.str();
  EXPECT_TRUE(
      err.starts_with("WARNING: Adding .qvr file type suffix to Gone\n"
                      "WARNING: Does not exist: Gone.qvr\n"
                      "usage: qvrredact "))
      << err;
}

// "--he" is an abbreviation of --help. The line has no match option and would be refused
// otherwise, so help has to end the program before that check. Its text goes to the output stream,
// not the error stream.
TEST_F(ArgumentsTest, HelpEndsWithStatusZero) {
  EXPECT_EQ(tryParse({"Test.qvr", "--he"}), 0);
  const std::string help = trap_.out.str();
  EXPECT_TRUE(help.starts_with("usage: qvrredact")) << help;
  // Each fragment must stand unbroken on one line of the help text; rewrapping the text inside one
  // makes the search fail.
  for (const char* part :
       {"(default: False)", "(default: *)", "(default: REDACTED)",
        "(default: utf-8)", "short circuiting:", "match string syntax:",
        "argument files:", "command line arguments:", "examples:",
        "redactable strings:", "RECORDED BY", "STRINGS CHANGED",
        "This is a magnificent string!", "Test_redacted.qvr", "Test_log.txt",
        "Names one or more files that contain a list of"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  EXPECT_EQ(trap_.err.str(), "");
}

// ---- Argument files ------------------------------------------------------

struct CutCase {
  std::string line;
  std::vector<std::string> args;
};

TEST(CutLine, ShellLikeRules) {
  // Outside quotes a backslash makes the next character literal; in single quotes it is an
  // ordinary character; in double quotes it escapes a quote or a backslash and otherwise stays, so
  // "a\b" in quotes keeps its backslash. Adjacent pieces join into one argument, which is why ''
  // vanishes inside a''b but gives an empty argument when alone. Neither "#" nor "*" has a special
  // meaning.
  const CutCase cases[] = {
      {"a b\t c  ", {"a", "b", "c"}},
      {"", {}},
      {"-m \"name *\"", {"-m", "name *"}},
      {"-m name *", {"-m", "name", "*"}},
      {"'a b' \"c d\"", {"a b", "c d"}},
      {"a\\ b", {"a b"}},
      {"\\*", {"*"}},
      {"'\\*' \"\\*\"", {"\\*", "\\*"}},
      {"\"a\\\"b\" \"a\\\\b\" \"a\\b\"", {"a\"b", "a\\b", "a\\b"}},
      {"'a\\'", {"a\\"}},
      {"a''b '' \"\"", {"ab", "", ""}},
      {"x\"y z\"w'1 2'", {"xy zw1 2"}},
      {"#not a comment", {"#not", "a", "comment"}},
      {"'it''s'", {"its"}},
      {"\"'\" '\"'", {"'", "\""}},
      {"Zo\xC3\xAB \\\xC3\xAB", {"Zo\xC3\xAB", "\xC3\xAB"}},
  };
  for (const CutCase& c : cases) {
    std::vector<std::string> out;
    std::string problem;
    EXPECT_TRUE(cutLine(c.line, out, problem)) << c.line;
    EXPECT_EQ(out, c.args) << c.line;
  }
  // The third line ends in an escaped quote, which does not close the string. The last closes its
  // single quotes but then opens double ones.
  for (const char* bad : {"\"abc", "'abc", "a \"b\\\"", "abc\\", "'a'\"b"}) {
    std::vector<std::string> out;
    std::string problem;
    EXPECT_FALSE(cutLine(bad, out, problem)) << bad;
    EXPECT_FALSE(problem.empty());
  }
}

TEST_F(ArgumentsTest, ArgumentFilesFollowTheCommandLine) {
  // Mixes the line endings "\r\n", "\r" and "\n", each of which must separate arguments. Test.qvr
  // is named on the command line too and must appear once in the result.
  write("one.txt", "Sub1.qvr Test.qvr\r\n-m b -a c\r-m 'name *'\n");
  // The lines of a file are joined: a name after -M would be its value.
  write("two.txt", "\xEF\xBB\xBFSub2.qvr\n\n-M d\n");
  ASSERT_EQ(tryParse({"Test.qvr", "-m", "a", "-f", "one.txt", "-f", "two.txt"}),
            -1)
      << trap_.err.str();
  EXPECT_EQ(result_.names,
            (std::vector<std::string>{"Test.qvr", "Sub1.qvr", "Sub2.qvr"}));
  EXPECT_EQ(matchStrings(),
            (std::vector<std::string>{"a", "b", "c", "name *", "d"}));
  // The count of occurrences runs on from the command line through the files in their order: a is
  // 0, the three options of one.txt are 1 to 3, and d from two.txt is 4.
  const std::vector<MatchOrder> orders = {
      {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  for (std::size_t i = 0; i < orders.size(); ++i)
    EXPECT_EQ(result_.mopts[i].order(), orders[i]);
}

TEST_F(ArgumentsTest, GlobalOptionsMergeByPrecedence) {
  // The "#" is a value here, since argument files have no comments.
  write("one.txt", "-c # -s ONE -x\n");
  write("two.txt", "-c % -d cp1252 -s TWO\n");
  ASSERT_EQ(
      tryParse({"Test.qvr", "-c", "?", "-f", "one.txt", "two.txt", "-m", "x"}),
      -1)
      << trap_.err.str();
  EXPECT_EQ(result_.gopts.redaction_char, "?");    // command line wins
  EXPECT_EQ(result_.gopts.replace_string, "ONE");  // first file to set it
  EXPECT_EQ(result_.gopts.codec, "cp1252");
  EXPECT_TRUE(result_.gopts.no_short_circuit);
  // A value on the command line equal to the default holds nothing off.
  ASSERT_EQ(tryParse({"Test.qvr", "-c", "*", "-f", "two.txt", "-m", "x"}), -1);
  EXPECT_EQ(result_.gopts.redaction_char, "%");
}

// Names and match options both come from the file, so the checks that some were given must wait
// until the argument files have been read.
TEST_F(ArgumentsTest, ArgumentFilesAloneSuffice) {
  write("job.txt", "Test.qvr -m x\n");
  ASSERT_EQ(tryParse({"-f", "job.txt"}), -1);
  EXPECT_EQ(result_.names, std::vector<std::string>{"Test.qvr"});
}

TEST_F(ArgumentsTest, RefusedArgumentFiles) {
  write("nested.txt", "Test.qvr -m x -f other.txt\n");
  write("quote.txt", "-m x\n-m \"open\n");
  // A backslash at the end of a line does not continue it on the next; it is an escape with
  // nothing to escape.
  write("backslash.txt", "-m x\\\n");
  write("odd.txt", "-r a b c\n");
  write("binary.txt", "-m \xFF\n");
  // The explicit length is needed because a string built from the pointer alone would stop at the
  // NUL: 8 bytes up to the name, 8 for "Test.qvr", 1 for the NUL, 4 for ".qvr" and 1 for the
  // newline make 22. A C call given this name would see just Test.qvr, an existing file, so the
  // name itself has to be refused.
  write("nul.txt", std::string("-m x -- Test.qvr\0.qvr\n", 22));
  // None of these command lines has a match option, so the fault in the file must be reported
  // ahead of that lack. The length 45 is 32 bytes of message and 13 of name, counting the NUL.
  const ErrorCase cases[] = {
      {{"Test.qvr", "-f", "nested.txt"},
       "Option -f/--file-args used by argument file nested.txt\n"
       "That option can only be given on the command line, e.g.\n"
       "    qvrredact -f argfile.txt"},
      {{"Test.qvr", "-f", "quote.txt"},
       "Argument file quote.txt, line 2: No closing quotation"},
      {{"Test.qvr", "-f", "backslash.txt"},
       "Argument file backslash.txt, line 1: No escaped character"},
      {{"Test.qvr", "-f", "missing.txt"},
       "Cannot read argument file missing.txt"},
      {{"Test.qvr", "-f", "Folder.qvr"},
       "Cannot read argument file Folder.qvr"},
      {{"Test.qvr", "-f", "odd.txt"},
       "Option -r needs \u00D72 values: 3 values given"},
      {{"Test.qvr", "-f", "nul.txt"},
       std::string("argument qvr: Invalid QVR name: Test.qvr\0.qvr", 45)},
      {{"Test.qvr", "-f", "binary.txt"},
       "Argument file binary.txt is not valid UTF-8 text"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.message);
    trap_.err.str("");
    EXPECT_EQ(tryParse(c.args), 2);
    EXPECT_TRUE(
        trap_.err.str().ends_with("qvrredact: error: " + c.message + "\n"))
        << trap_.err.str();
  }
}

}  // namespace
}  // namespace redactor
