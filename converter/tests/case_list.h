// A case list: conversions to run, one a line, each naming the recording,
// the command-line options and the file that holds the text the conversion
// must give, separated by "|":
//
//     events.qvr | -e -res | events/e-res.asc
//
// Blank lines and lines beginning with "#" are left out.  Lists and
// expected files live in the tests' expected/ folder (QVR2ASC_EXPECTED_DIR).
#ifndef QVR2ASC_TESTS_CASE_LIST_H
#define QVR2ASC_TESTS_CASE_LIST_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvr2asc {

#ifndef QVR2ASC_EXPECTED_DIR
#error "QVR2ASC_EXPECTED_DIR must name the folder of the expected outputs"
#endif

struct ListedCase {
  int line;               // in the list, for messages
  std::string recording;  // a recording the test writes
  std::string options;
  std::string expected;  // a file name relative to the expected/ folder
};

inline std::string expected_path(const std::string& name) {
  return std::string(QVR2ASC_EXPECTED_DIR) + "/" + name;
}

// The whole text of a file in the expected/ folder; a test failure when
// it cannot be read.
inline std::string read_expected(const std::string& name) {
  std::ifstream in(expected_path(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "no expected file " << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The cases of the list `name`; a test failure for a line that does not
// have its three fields, or for a list without cases.
inline std::vector<ListedCase> read_case_list(const std::string& name) {
  std::vector<ListedCase> cases;
  std::ifstream in(expected_path(name));
  EXPECT_TRUE(in.good()) << "no case list " << name;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (trimmed(text).empty() || trimmed(text)[0] == '#') continue;
    const size_t a = text.find('|');
    const size_t b = a == std::string::npos ? a : text.find('|', a + 1);
    if (b == std::string::npos || text.find('|', b + 1) != std::string::npos) {
      ADD_FAILURE() << name << ":" << line << ": not three fields";
      continue;
    }
    cases.push_back({line, trimmed(text.substr(0, a)),
                     trimmed(text.substr(a + 1, b - a - 1)),
                     trimmed(text.substr(b + 1))});
  }
  EXPECT_FALSE(cases.empty()) << name << " has no cases";
  return cases;
}

}  // namespace qvr2asc

#endif
