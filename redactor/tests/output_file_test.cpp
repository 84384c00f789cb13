// Outputs written under a temporary name: a place that cannot be written
// into is named with its reason, and an output takes its name only when it
// is finished.
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace redactor {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl =
        (fs::temp_directory_path() / "qvrredact_out_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const {
    return (dir_ / name).string();
  }

  std::set<std::string> folderNames() const {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      names.insert(e.path().filename().string());
    return names;
  }

  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, PlaceThatCannotBeWrittenIntoIsNamedWithItsReason) {
  std::ofstream(path("plain")) << "a file, not a folder";
  struct Case {
    std::string name;
    std::string reason;
  };
  for (const Case& c :
       {Case{path("plain/Test_redacted.qvr"), "Not a directory"},
        Case{path("missing/Test_log.txt"), "No such file or directory"},
        Case{"/proc/Test_log.txt", "No such file or directory"}}) {
    SCOPED_TRACE(c.name);
    try {
      OutputFile file(c.name);
      ADD_FAILURE() << "created";
    } catch (const WriteFailure& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot write " + c.name + ": " + c.reason);
    }
  }
  EXPECT_EQ(folderNames(), std::set<std::string>{"plain"});
}

TEST_F(OutputFileTest, TakesItsNameOnlyWhenFinished) {
  const std::string name = path("Test_redacted.qvr");
  std::ofstream(name) << "old";
  {
    OutputFile file(name);
    ASSERT_EQ(file.write("new", 3), 0);
    EXPECT_EQ(read(name), "old");
  }  // never finished: the temporary file goes, the old file stays
  EXPECT_EQ(folderNames(), std::set<std::string>{"Test_redacted.qvr"});
  EXPECT_EQ(read(name), "old");

  {
    OutputFile file(name);
    ASSERT_EQ(file.write("new", 3), 0);
    file.finish();
  }
  EXPECT_EQ(folderNames(), std::set<std::string>{"Test_redacted.qvr"});
  EXPECT_EQ(read(name), "new");
  // The permissions of any new file, not those of a private temporary one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
}  // namespace redactor
