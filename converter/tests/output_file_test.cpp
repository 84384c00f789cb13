// The .asc output file: the overwrite dialogue on standard input, the
// byte-order mark, the output directory, and the print routine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "options.h"
#include "output_file.h"
#include "print.h"

namespace fs = std::filesystem;

namespace {

// Runs the conversion's output routines against real files in a fresh temporary directory. Each
// test prepares existing files, options and scripted answers, then mostly goes through convert(),
// which opens, prints and closes while collecting the console text. The routines share global
// state (options, reply and standard input), so SetUp resets the first two, and tests that expect
// a question must call answer() before converting.
class OutputFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/conv-output-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    init_options();
    // The last reply outlives a single opening: after an "a", later files are overwritten without
    // a question. Without this reset that could carry over into the next test.
    reply = 'N';
  }
  void TearDown() override {
    close_output_file();
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static void write_file(const std::string& p, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so it can be read straight away.
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Standard input reads `answers` from here on.
  void answer(const std::string& answers) {
    std::string p = path("stdin.txt");
    write_file(p, answers);
    // Reopening also drops input left unread from an earlier script and clears end-of-file. An
    // empty script gives end-of-file at the first read.
    ASSERT_NE(std::freopen(p.c_str(), "r", stdin), nullptr);
  }
  // Opens, prints one line and closes; returns the result of the opening and
  // the console text.
  std::pair<int, std::string> convert(const std::string& output_name,
                                      const char* line = "converted\n") {
    testing::internal::CaptureStdout();
    int r = open_output_file(output_name.c_str());
    // After a failed opening nothing may be printed: with no output file, print writes to standard
    // output and the line would end up in the captured console text.
    if (r == 0) {
      print("%s", line);
      close_output_file();
    }
    return {r, testing::internal::GetCapturedStdout()};
  }

  fs::path dir_;
};

TEST_F(OutputFile, NewFileIsCreatedWithoutQuestion) {
  answer("");
  auto [r, console] = convert(path("s1.qvr"));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(console, "");
  EXPECT_EQ(read_file(path("s1.asc")), "converted\n");
  EXPECT_EQ(options.output_file, nullptr);
}

TEST_F(OutputFile, AnswerYOverwrites) {
  write_file(path("s1.asc"), "old");
  answer("y\n");
  auto [r, console] = convert(path("s1.qvr"));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(console, path("s1.asc") + " already exists. Do you want to overwrite ? [Y/N/A]");
  EXPECT_EQ(read_file(path("s1.asc")), "converted\n");
  EXPECT_EQ(reply, 'Y');
}

TEST_F(OutputFile, AnswerAOverwritesThisAndEveryLaterFile) {
  write_file(path("a.asc"), "old");
  write_file(path("b.asc"), "old");
  // One answer serves two files. A second question would meet end-of-file, which counts as a
  // refusal, so the second result of 0 also shows that nothing was asked.
  answer("a\n");
  auto first = convert(path("a.qvr"));
  EXPECT_EQ(first.first, 0);
  EXPECT_NE(first.second, "");
  auto second = convert(path("b.qvr"));
  EXPECT_EQ(second.first, 0);
  EXPECT_EQ(second.second, "");  // not asked again
  EXPECT_EQ(read_file(path("b.asc")), "converted\n");
}

TEST_F(OutputFile, AnswerYAsksAgainForTheNextFile) {
  write_file(path("a.asc"), "old");
  write_file(path("b.asc"), "old");
  answer("Y\nn\n");
  EXPECT_EQ(convert(path("a.qvr")).first, 0);
  auto second = convert(path("b.qvr"));
  EXPECT_EQ(second.first, 1);
  EXPECT_NE(second.second, "");
  EXPECT_EQ(read_file(path("b.asc")), "old");
}

TEST_F(OutputFile, DeclinedAnswersLeaveTheFileUntouched) {
  // In turn: an empty line, a plain no, a longer word starting with n, another letter without a
  // line end, and end-of-file.
  for (const char* answers : {"\n", "n\n", "no way\n", "x", ""}) {
    write_file(path("s1.asc"), "old");
    answer(answers);
    auto [r, console] = convert(path("s1.qvr"));
    EXPECT_EQ(r, 1) << answers;
    EXPECT_EQ(read_file(path("s1.asc")), "old") << answers;
    EXPECT_EQ(options.output_file, nullptr);
  }
}

TEST_F(OutputFile, RestOfALongAnswerDoesNotAnswerTheNextQuestion) {
  write_file(path("a.asc"), "old");
  write_file(path("b.asc"), "old");
  // The tail is full of the letter a, so if it were left in the input, the next question could
  // read it as "all" and overwrite b.asc.
  answer("yes, and a lot more text: aaaaaaaaaa\nn\n");
  EXPECT_EQ(convert(path("a.qvr")).first, 0);
  EXPECT_EQ(convert(path("b.qvr")).first, 1);  // the "n" line answered
  EXPECT_EQ(read_file(path("b.asc")), "old");
}

TEST_F(OutputFile, OverwriteOptionAsksNothing) {
  write_file(path("s1.asc"), "old");
  options.overwrite = 1;
  answer("");
  auto [r, console] = convert(path("s1.qvr"));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(console, "");
  EXPECT_EQ(read_file(path("s1.asc")), "converted\n");
}

TEST_F(OutputFile, Utf8StartsWithByteOrderMark) {
  options.utf8 = 1;
  EXPECT_EQ(convert(path("s1.qvr"), "** CONVERTED FROM\n").first, 0);
  EXPECT_EQ(read_file(path("s1.asc")), "\xEF\xBB\xBF** CONVERTED FROM\n");
}

TEST_F(OutputFile, OutputDirectoryTakesTheBaseName) {
  fs::create_directory(dir_ / "out");
  options.output_path = path("out") + "/";
  // A backslash separates directories here too, and whatever the input's extension, the result
  // ends in .asc.
  EXPECT_EQ(convert("data\\s1.qvr").first, 0);
  EXPECT_EQ(convert("data/s2.txt").first, 0);
  EXPECT_EQ(read_file(path("out/s1.asc")), "converted\n");
  EXPECT_EQ(read_file(path("out/s2.asc")), "converted\n");
}

TEST_F(OutputFile, FileThatCannotBeCreated) {
  auto [r, console] = convert(path("missing/s1.qvr"));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(console, "Could not open output file " + path("missing/s1.asc") + " \n");
}

TEST_F(OutputFile, DirectoryAndNameTooLongForTheBuffer) {
  // 505 letters, the slash and the 6 characters of "s1.qvr" make 512 characters. The message then
  // shows the name still ending in .qvr, not .asc.
  options.output_path = std::string(505, 'd') + "/";
  auto [r, console] = convert("s1.qvr");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(console, "Could not open output file " + options.output_path + "s1.qvr \n");
}

TEST_F(OutputFile, FailedWritesAreReportedAtClose) {
  // On Linux this device opens normally but fails writes with "no space left".
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // This bypasses open_output_file, so the error state is reset by hand below. close_output_file
  // takes over the stream and clears the pointer.
  options.output_file = full;
  print_reset_errors();
  print("%s\n", std::string(5000, 'x').c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(close_output_file(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Failed write to output file", 0), 0u);
  EXPECT_EQ(options.output_file, nullptr);
}

TEST_F(OutputFile, PrintCarriesManyLinesAndLongTextsInOrder) {
  ASSERT_EQ(open_output_file(path("big.qvr").c_str()), 0);
  std::string expected;
  std::string long_text(200000, 'L');
  for (int i = 0; i < 40000; ++i) {
    print("%d\t%s\n", i, "sample");
    expected += std::to_string(i) + "\tsample\n";
    if (i == 20000) {
      print_raw(long_text.data(), long_text.size());
      expected += long_text;
    }
  }
  // One formatted call is cut at the formatting buffer's size.
  print("%s", std::string(70000, 'c').c_str());
  // The last place in the buffer holds the terminating null. The 70000 characters above must stay
  // at least this many, or the expected text would be too long.
  expected += std::string(kPrintBufferSize - 1, 'c');
  print("end\n");
  expected += "end\n";
  EXPECT_EQ(close_output_file(), 0);
  EXPECT_EQ(read_file(path("big.asc")), expected);
}

TEST_F(OutputFile, PrintWithoutFileGoesToStandardOutput) {
  testing::internal::CaptureStdout();
  print("line %d\n", 7);
  print_raw("raw\n", 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "line 7\nraw\n");
}

}  // namespace
