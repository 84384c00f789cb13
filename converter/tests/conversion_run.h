// Whole conversions by the real qvr2asc program (QVR2ASC_PATH): each test
// gets a directory of its own for its recordings (and whatever lies beside
// them), runs the program there and reads back what it wrote.
#ifndef QVR2ASC_TESTS_CONVERSION_RUN_H
#define QVR2ASC_TESTS_CONVERSION_RUN_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ConversionRun : public testing::Test {
 protected:
  // The directory is named qvr2asc_<kind>_<process>_<test>.
  explicit ConversionRun(std::string kind) : kind_(std::move(kind)) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qvr2asc_" + kind_ + "_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the program quietly, overwriting without asking, with `args`
  // (options and names as on a command line); the console text is kept.
  // Returns the exit status, which the caller expects to be 0 unless it
  // says otherwise.
  int run(const std::string& args, int expected_status = 0) {
    const std::string command = "cd '" + dir_.string() + "' && '" QVR2ASC_PATH "' -q -y " +
                                args + " >console.txt 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_EQ(code, expected_status) << command;
    console_ = read_file(dir_ / "console.txt");
    return code;
  }

  // The text of an .asc file after its header (the conversion's date, the
  // preamble and the arguments), or all of it when it has none.
  std::string asc_body(const std::string& asc) const {
    const std::string all = read_file(dir_ / asc);
    const std::size_t end = all.find("\n**\n\n");
    return end == std::string::npos ? all : all.substr(end + 5);
  }

  static std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
  std::string console_;

 private:
  std::string kind_;
};

#endif  // QVR2ASC_TESTS_CONVERSION_RUN_H
