// The .asc output file: the overwrite dialogue on standard input, the
// byte-order mark, the output directory, and the print routine.
#include "output_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "options_setup.h"
#include "print.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

class OutputFile : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/conv-output-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    init_options();
  }
  void TearDown() override {
    close_output_file();
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const {
    return (dir_ / name).string();
  }

  static void write_file(const std::string& p, const std::string& text) {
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
    ASSERT_NE(std::freopen(p.c_str(), "r", stdin), nullptr);
  }
  // Opens, prints one line and closes; returns the result of the opening and
  // the console text.
  std::pair<int, std::string> convert(const std::string& output_name,
                                      const char* line = "converted\n") {
    testing::internal::CaptureStdout();
    int r = open_output_file(output_name.c_str(), reply);
    if (r == 0) {
      print("%s", line);
      close_output_file();
    }
    return {r, testing::internal::GetCapturedStdout()};
  }

  char reply = 'N';  // as at the start of a run
  fs::path dir_;
};

TEST_F(OutputFile, NewFileIsCreatedWithoutQuestion) {
  answer("");
  auto [r, console] = convert(path("s1.qvr"));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(console, "");
  EXPECT_EQ(read_file(path("s1.asc")), "converted\n");
  EXPECT_EQ(print_target(), nullptr);
}

// The overwrite question for two files whose .asc files exist, a and then
// b, by the answers on standard input.
TEST_F(OutputFile, OverwriteAnswers) {
  struct Case {
    const char* answers;
    bool overwrite_option;
    char reply_after_a;  // the answer remembered after the first question
    bool a_asked, a_overwritten, b_asked, b_overwritten;
  } cases[] = {
      // "y" answers one question: the next file is asked again.
      {"y\n", false, 'Y', true, true, true, false},
      {"Y\nn\n", false, 'Y', true, true, true, false},
      // "a" overwrites this file and every later one without asking.
      {"a\n", false, 'A', true, true, false, true},
      // Only the first character counts, and the rest of a long answer does
      // not answer the next question.
      {"yes, and a lot more text: aaaaaaaaaa\nn\n", false, 'Y', true, true,
       true, false},
      // Anything else, and the end of standard input, declines.
      {"\n", false, '\n', true, false, true, false},
      {"n\n", false, 'N', true, false, true, false},
      {"no way\n", false, 'N', true, false, true, false},
      {"x", false, 'X', true, false, true, false},
      {"", false, 'N', true, false, true, false},
      // The overwrite option asks nothing.
      {"", true, 'N', false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answers \"" << c.answers << "\""
                                    << (c.overwrite_option ? " -y" : ""));
    init_options();
    mutable_options().overwrite = c.overwrite_option ? 1 : 0;
    reply = 'N';
    write_file(path("a.asc"), "old");
    write_file(path("b.asc"), "old");
    answer(c.answers);
    const auto a = convert(path("a.qvr"));
    EXPECT_EQ(reply, c.reply_after_a);
    const auto b = convert(path("b.qvr"));
    const struct {
      const char* name;
      std::pair<int, std::string> result;
      bool asked, overwritten;
    } files[] = {{"a", a, c.a_asked, c.a_overwritten},
                 {"b", b, c.b_asked, c.b_overwritten}};
    for (const auto& f : files) {
      const std::string asc = path(std::string(f.name) + ".asc");
      EXPECT_EQ(f.result.first, f.overwritten ? 0 : 1) << f.name;
      EXPECT_EQ(f.result.second,
                f.asked ? asc +
                              " already exists. Do you want to overwrite ? "
                              "[Y/N/A]"
                        : "")
          << f.name;
      EXPECT_EQ(read_file(asc), f.overwritten ? "converted\n" : "old")
          << f.name;
    }
    EXPECT_EQ(print_target(), nullptr);
  }
}

TEST_F(OutputFile, Utf8StartsWithByteOrderMark) {
  mutable_options().utf8 = 1;
  EXPECT_EQ(convert(path("s1.qvr"), "** CONVERTED FROM\n").first, 0);
  EXPECT_EQ(read_file(path("s1.asc")), "\xEF\xBB\xBF** CONVERTED FROM\n");
}

TEST_F(OutputFile, OutputDirectoryTakesTheBaseName) {
  fs::create_directory(dir_ / "out");
  mutable_options().output_path = path("out") + "/";
  EXPECT_EQ(convert("data\\s1.qvr").first, 0);
  EXPECT_EQ(convert("data/s2.txt").first, 0);
  EXPECT_EQ(read_file(path("out/s1.asc")), "converted\n");
  EXPECT_EQ(read_file(path("out/s2.asc")), "converted\n");
}

TEST_F(OutputFile, FileThatCannotBeCreated) {
  auto [r, console] = convert(path("missing/s1.qvr"));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(console,
            "Could not open output file " + path("missing/s1.asc") + " \n");
}

TEST_F(OutputFile, DirectoryAndNameTooLongForTheBuffer) {
  mutable_options().output_path = std::string(505, 'd') + "/";
  auto [r, console] = convert("s1.qvr");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(console,
            "Could not open output file " + options.output_path + "s1.qvr \n");
}

// Until it is closed the file is written under a hidden name in its folder
// and the final name keeps what stood there; closing renames it over that,
// discarding removes it.
TEST_F(OutputFile, EarlierFileStaysUntilTheNewOneIsComplete) {
  mutable_options().overwrite = 1;
  const auto hidden_files = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".qvr2asc-", 0) == 0) names.push_back(name);
    }
    return names;
  };
  const std::string text(3 << 20, 'n');
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "closed" : "discarded");
    write_file(path("s1.asc"), "old");
    ASSERT_EQ(open_output_file(path("s1.qvr").c_str(), reply), 0);
    print_raw(text.data(), text.size());  // goes out at once
    EXPECT_EQ(read_file(path("s1.asc")), "old");
    EXPECT_EQ(hidden_files().size(), 1u);
    if (complete) {
      EXPECT_EQ(close_output_file(), 0);
    } else {
      discard_output_file();
    }
    EXPECT_EQ(print_target(), nullptr);
    EXPECT_EQ(read_file(path("s1.asc")), complete ? text : "old");
    EXPECT_TRUE(hidden_files().empty());
  }
}

TEST_F(OutputFile, FailedWritesAreReportedAtClose) {
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  set_print_target(full);
  print_reset_errors();
  print("%s\n", std::string(5000, 'x').c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(close_output_file(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                "Failed write to output file", 0),
            0u);
  EXPECT_EQ(print_target(), nullptr);
}

TEST_F(OutputFile, PrintCarriesManyLinesAndLongTextsInOrder) {
  ASSERT_EQ(open_output_file(path("big.qvr").c_str(), reply), 0);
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

}  // namespace qvr2asc
