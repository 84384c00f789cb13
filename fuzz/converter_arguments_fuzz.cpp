// Fuzz target: the converter's command line, and the names it forms from it.
//
// Input: the arguments after the program name, separated by NUL bytes.  The
// options are read into the options record as the program reads them; the
// names are then paired and formed into data file, .asc and session names as
// the driver forms them, without opening a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "file_names.h"
#include "fuzz_input.h"
#include "options.h"
#include "options_setup.h"

// The target calls into the converter's namespace throughout.
using namespace qvr2asc;

namespace {

using fuzzing::cutFields;

constexpr std::size_t kMaxArguments = 64;

void require(bool holds) {
  if (!holds) std::abort();
}

// A text buffer of the options record holds its terminating NUL.
template <std::size_t N>
bool terminated(const char (&text)[N]) {
  return std::memchr(text, '\0', N) != nullptr;
}

void checkOptions() {
  require(terminated(options.arguments_used));
  require(terminated(options.debug_file_name));
  require(terminated(missing_string));
  require(options.filter_count >= 0 && options.filter_count <= kMaxFilterTexts);
  for (int i = 0; i < options.filter_count; ++i)
    require(terminated(options.filter_texts[i]));
  require(options.extra_precision >= 0 && options.extra_precision <= 5);
  require(options.output_path.empty() || options.output_path.back() == '/');
}

// The names of one input and its output, as the driver forms them.
void formNames(const char* input, const char* output) {
  char data_name[kFileNameSize];
  char output_name[kFileNameSize];
  char asc_name[kFileNameSize];
  char session[30];
  form_session_name(input, session);
  if (!form_data_file_name(input, data_name)) return;
  if (output == nullptr)
    std::strcpy(output_name, data_name);
  else if (!form_data_file_name(output, output_name))
    return;
  form_asc_file_name(output_name, options.output_path.c_str(), asc_name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The options' messages go to standard output.
  require(std::freopen("/dev/null", "w", stdout) != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Each argument in a block of its own size, so that a read past its end
  // is seen.
  std::vector<std::unique_ptr<char[]>> storage;
  static char program[] = "qvr2asc";
  std::vector<char*> argv{program};
  if (size > 0)
    for (std::string_view arg :
         cutFields(fuzzing::asText(data, size), '\0', kMaxArguments)) {
      storage.push_back(std::make_unique<char[]>(arg.size() + 1));
      std::memcpy(storage.back().get(), arg.data(), arg.size());
      argv.push_back(storage.back().get());
    }
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  init_options();
  std::vector<const char*> names;
  if (!parse_options(argc, argv.data(), names)) return 0;
  checkOptions();
  for (std::size_t i = 0; i < names.size();) {
    const char* output = nullptr;
    if (i + 1 < names.size() && !is_input_file_name(names[i + 1]))
      output = names[i + 1];
    formNames(names[i], output);
    i += output != nullptr ? 2 : 1;
  }
  return 0;
}
