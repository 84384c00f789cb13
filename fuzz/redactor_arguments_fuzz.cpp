// Fuzz target: the redactor's command line and argument files.
//
// Input: sections separated by 0xFF bytes (a byte that valid UTF-8 never
// holds).  The first section is the command line, its arguments separated by
// NUL bytes; every further section is the text of an argument file, handed
// out in the order in which the files are read, whatever their names.  A
// file asked for when no section is left cannot be read.
//
// Every input is parsed in a folder of its own that holds a few recordings,
// so that names on the command line can name existing files; the working
// folder is given back afterwards, so that libFuzzer's relative paths hold.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "codec.h"
#include "fuzz_input.h"
#include "options.h"
#include "utf8.h"
#include "warning.h"

namespace {

using namespace redactor;
using fuzzing::cutFields;

constexpr std::size_t kMaxSections = 16;
constexpr std::size_t kMaxArguments = 64;

// The folder with the recordings, and the working folder, open.
int recordingsFolder = -1;
int workingFolder = -1;
std::filesystem::path folderName;

void removeFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folderName, ignored);
}

// Thrown by the exit handler: the parser ended the program.
struct ProgramEnded {
  int status;
};

class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void require(bool holds) {
  if (!holds) std::abort();
}

bool endsWithQvr(const std::string& name) {
  if (name.size() < 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  for (char& c : suffix)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".qvr";
}

// What the driver relies on in a parse that did not end the program.
void checkParsed(const ParsedArguments& parsed) {
  require(!parsed.names.empty() && !parsed.mopts.empty());
  std::set<std::string> seen;
  for (const std::string& name : parsed.names) {
    require(endsWithQvr(name));
    require(name.find('\0') == std::string::npos);
    require(seen.insert(name).second);
  }
  require(std::is_sorted(parsed.mopts.begin(), parsed.mopts.end()));
  for (const MatchOption& mopt : parsed.mopts) {
    require(static_cast<int>(mopt.args().size()) ==
            MatchOption::numFor(mopt.name()));
    (void)mopt.text();  // the line the log starts with
  }
  const GlobalOption& g = parsed.gopts;
  require(isValidUtf8(g.redaction_char) &&
          codePointCount(g.redaction_char) == 1);
  require(isValidUtf8(g.replace_string));
  require(Codec::exists(g.codec));
  (void)g.text();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() /
      ("qvr_fuzz_redactor_arguments_" + std::to_string(::getpid()));
  folderName = dir;
  std::atexit(removeFolder);
  fs::create_directories(dir / "Folder.qvr");
  for (const char* name :
       {"Test.qvr", "Test.QVR", "Sub1.qvr", "Sub2.qvr", "Test_redacted.qvr"})
    std::ofstream(dir / name, std::ios::binary) << "QVR";
  recordingsFolder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  workingFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(recordingsFolder >= 0 && workingFolder >= 0);

  static NullBuffer nothing;
  static std::ostream quiet(&nothing);
  setErrorStream(&quiet);
  setOutputStream(&quiet);
  setExitHandler([](int status) { throw ProgramEnded{status}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string_view> sections =
      cutFields(fuzzing::asText(data, size), '\xFF', kMaxSections);
  std::vector<std::string> args;
  if (!sections[0].empty())
    for (std::string_view arg : cutFields(sections[0], '\0', kMaxArguments))
      args.emplace_back(arg);
  std::size_t next = 1;
  const ArgumentFileReader read =
      [&](const std::string&) -> std::optional<std::string> {
    if (next >= sections.size()) return std::nullopt;
    return std::string(sections[next++]);
  };
  resetWarnings();
  require(::fchdir(recordingsFolder) == 0);
  try {
    checkParsed(parse(args, read));
  } catch (const ProgramEnded& ended) {
    require(ended.status == 0 || ended.status == 2);
  }
  require(::fchdir(workingFolder) == 0);
  return 0;
}
