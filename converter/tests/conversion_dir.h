// A scratch folder for one end-to-end conversion test: the test writes its
// recordings into it with the project's recording writer, runs the real
// program there, and reads back the .asc and the console text.  The folder
// is named after the running test and removed with the object.
#ifndef QVR2ASC_TESTS_CONVERSION_DIR_H
#define QVR2ASC_TESTS_CONVERSION_DIR_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qvr_writer.h"

namespace qvr2asc {

#ifndef QVR2ASC_PATH
#error "QVR2ASC_PATH must name the program under test"
#endif

class ConversionDir {
 public:
  // `kind` tells the folders of the test programs apart.
  explicit ConversionDir(const std::string& kind)
      : path_(std::filesystem::temp_directory_path() /
              ("qvr2asc_" + kind + "_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(path_);
  }
  ~ConversionDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ConversionDir(const ConversionDir&) = delete;
  ConversionDir& operator=(const ConversionDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }

  // Writes what `w` holds as `name` (a file name in the folder).
  bool write(qvrw::QvrWriter& w, const std::string& name) const {
    return w.write_file((path_ / name).string());
  }

  // Runs `qvr2asc -q -y <args>` in the folder, without a terminal; the
  // console text is kept for console().  Expects a zero exit status.
  void run(const std::string& args) { run_with("-q -y " + args); }
  // The same with only the options given (`-y` included when wanted).
  void run_with(const std::string& args) {
    std::string command = "cd '" + path_.string() + "' && '" QVR2ASC_PATH "' " +
                          args + " >console.txt 2>&1 </dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    console_ = read("console.txt");
  }
  const std::string& console() const { return console_; }

  // The whole text of a file in the folder ("" when there is none).
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // An .asc without its first line, which carries the date of the
  // conversion.
  std::string asc_after_date(const std::string& name) const {
    std::string all = read(name);
    if (all.rfind("** CONVERTED FROM", 0) == 0)
      all.erase(0, all.find('\n') + 1);
    return all;
  }

  // An .asc after its whole header (the preamble ends in "**" and an empty
  // line).
  std::string asc_after_header(const std::string& name) const {
    std::string all = read(name);
    std::size_t end = all.find("\n**\n\n");
    return end == std::string::npos ? all : all.substr(end + 5);
  }

 private:
  std::filesystem::path path_;
  std::string console_;
};

}  // namespace qvr2asc

#endif
