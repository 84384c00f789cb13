// Names on the command line against the data file and the .asc file names.
#include "file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qvr2asc {

namespace {

// Checks the naming rules with tables of given and expected names, and with names at the exact
// limit of the buffer. Two helpers turn a false return into the text "<refused>", so that success
// and refusal are compared in the same way. No file is opened, so the paths in the tables need not
// exist.
std::string data_name(const std::string& given) {
  char out[kFileNameSize];
  return form_data_file_name(given.c_str(), out) ? out : "<refused>";
}

// Runs both steps in sequence, as for a real output name; "<refused>" can come from either of
// them.
std::string asc_name(const std::string& output, const std::string& path = "") {
  char formed[kFileNameSize];
  if (!form_data_file_name(output.c_str(), formed)) return "<refused>";
  char out[kFileNameSize];
  return form_asc_file_name(formed, path.c_str(), out) ? out : "<refused>";
}

TEST(FileNames, DataFileNames) {
  // The dot counts only at the fourth place from the end: my.results has a "u" there and gets
  // .qvr, while .abc has its dot there and stays.
  const std::pair<const char*, const char*> cases[] = {
      {"run1", "run1.qvr"},
      {"run1.qvr", "run1.qvr"},
      {"a.QVR", "a.QVR"},
      {"out.txt", "out.txt"},
      {"my.results", "my.results.qvr"},
      {"abc", "abc.qvr"},
      {".qv", ".qv.qvr"},
      {".abc", ".abc"},
      {"", ".qvr"},
      {"data/s1", "data/s1.qvr"},
  };
  for (auto [given, expected] : cases)
    EXPECT_EQ(data_name(given), expected) << given;
}

TEST(FileNames, AscFileNames) {
  struct {
    const char* output;
    const char* path;
    const char* expected;
  } cases[] = {
      {"data/s1.qvr", "", "data/s1.asc"},
      {"data/s1.qvr", "out/", "out/s1.asc"},
      {"data\\s1.qvr", "out/", "out/s1.asc"},
      {"result.txt", "", "result.asc"},
      {"result", "", "result.asc"},
      {"my.results", "", "my.results.asc"},
      {"a.qvr", "", "a.asc"},
      {"out", "", "out.asc"},
      {"run.v2.qvr", "", "run.v2.asc"},
      {"dir.x/ab", "", "dir.x/ab.asc"},    // formed as dir.x/ab.qvr
      {"a/b\\c.qvr", "p/", "p/b\\c.asc"},  // a "/" wins over a "\\"
  };
  for (auto& c : cases)
    EXPECT_EQ(asc_name(c.output, c.path), c.expected)
        << c.output << " in " << c.path;
}

TEST(FileNames, ADotInADirectoryNameIsNoExtension) {
  char out[kFileNameSize];
  // Skips form_data_file_name, which would pass this name unchanged. The last dot is at 1 and the
  // base name starts at 4, so .asc is appended.
  ASSERT_TRUE(form_asc_file_name("a.b/c", "", out));  // kept as given: ".b/c"
  EXPECT_STREQ(out, "a.b/c.asc");
}

TEST(FileNames, InputNamesOfThePairing) {
  EXPECT_TRUE(is_input_file_name("b.qvr"));
  EXPECT_TRUE(is_input_file_name("B.QvR"));
  EXPECT_FALSE(is_input_file_name(".qvr"));  // not longer than four
  EXPECT_FALSE(is_input_file_name("out"));
  EXPECT_FALSE(is_input_file_name("out.txt"));
  EXPECT_FALSE(is_input_file_name("qvr"));
}

TEST(FileNames, NamesThatDoNotFitAreRefused) {
  // 507 characters plus .qvr make 511, which with the NUL fill the 512 bytes; one more is refused.
  EXPECT_EQ(data_name(std::string(507, 'n')), std::string(507, 'n') + ".qvr");
  EXPECT_EQ(data_name(std::string(508, 'n')), "<refused>");
  EXPECT_EQ(data_name(std::string(507, 'n') + ".qvr"),
            std::string(507, 'n') + ".qvr");
  EXPECT_EQ(data_name(std::string(508, 'n') + ".qvr"), "<refused>");
  // A directory that makes the .asc name too long.
  std::string dir(500, 'd');
  dir += '/';
  // The folder takes 501 characters: s1.asc brings the name to 507, s123456789.asc to 515.
  EXPECT_EQ(asc_name("s1.qvr", dir), dir + "s1.asc");
  EXPECT_EQ(asc_name("s123456789.qvr", dir), "<refused>");
  // A base name without a dot grows by ".asc".
  char out[kFileNameSize];
  EXPECT_FALSE(form_asc_file_name(std::string(508, 'x').c_str(), "", out));
  EXPECT_STREQ(out, "");
}

TEST(FileNames, SessionNames) {
  // The long name is first cut after the digit 2, at 29 characters; dropping four more removes
  // z012 and leaves a to y.
  const std::pair<const char*, const char*> cases[] = {
      {"Test.qvr", "Test"},
      {"data/Test.qvr", "Test"},
      {"data\\x/y\\Test.qvr", "Test"},
      {"abc", ""},
      {"abcd", ""},
      {"abcdefghijklmnopqrstuvwxyz0123456789.qvr", "abcdefghijklmnopqrstuvwxy"},
  };
  for (auto [given, expected] : cases) {
    char out[30];
    form_session_name(given, out);
    EXPECT_STREQ(out, expected) << given;
  }
}

}  // namespace

}  // namespace qvr2asc
