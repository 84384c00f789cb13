// Fuzz target: the redactor's walk of the redactable events of a recording
// and the chain of match patterns over them, on a copy in memory.
//
// Input: option lines, a NUL byte, then the bytes of the recording.  An
// option line is a letter and its values, separated by tabs:
//
//   x                     no short circuit (-x)
//   c <character>         redaction character (-c)
//   s <text>              replacement string of -a / -A (-s)
//   d <codec>             codec (-d)
//   m|M|a|A <match>       match options (-m, -M, -a, -A)
//   r|R <match> <items>   replace options (-r, -R)
//   z <number>            the recording is a plain one that the target
//                         compresses itself (see zip_recording.h), the
//                         number's low four bits choosing how
//
// Options that the command line refuses, and match strings that no pattern
// can be built from, end the input early, as they end the program before any
// file is copied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "codec.h"
#include "driver.h"
#include "events.h"
#include "fuzz_input.h"
#include "options.h"
#include "patterns.h"
#include "run_failure.h"
#include "utf8.h"
#include "warning.h"
#include "zip_recording.h"

namespace {

using namespace redactor;
using fuzzing::cutFields;

// More patterns add little but slow every input down.
constexpr std::size_t kMaxPatterns = 8;

const char* matchKind(std::string_view letter) {
  struct Kind {
    std::string_view letter;
    const char* name;
  };
  static constexpr Kind kKinds[] = {
      {"m", "match"},       {"M", "match_no_case"},
      {"r", "replace"},     {"R", "replace_no_case"},
      {"a", "replace_all"}, {"A", "replace_all_no_case"},
  };
  for (const Kind& kind : kKinds)
    if (kind.letter == letter) return kind.name;
  return nullptr;
}

struct Job {
  GlobalOption gopts;
  std::vector<MatchOption> mopts;
  std::optional<fuzzing::Deflation> deflation;
};

// The options of one input, or none when the command line would refuse them.
std::optional<Job> readOptions(std::string_view text) {
  Job job;
  int occurrence = 0;
  for (std::string_view line : cutFields(text, '\n', SIZE_MAX)) {
    const std::vector<std::string_view> f = cutFields(line, '\t', 3);
    const std::string value = f.size() > 1 ? std::string(f[1]) : std::string();
    if (f[0] == "x") {
      job.gopts.no_short_circuit = true;
    } else if (f[0] == "c") {
      if (!isValidUtf8(value) || codePointCount(value) != 1)
        return std::nullopt;
      job.gopts.redaction_char = value;
    } else if (f[0] == "s") {
      if (!isValidUtf8(value)) return std::nullopt;
      job.gopts.replace_string = value;
    } else if (f[0] == "d") {
      if (!Codec::exists(value)) return std::nullopt;
      job.gopts.codec = value;
    } else if (f[0] == "z") {
      job.deflation = fuzzing::deflationFromBits(
          static_cast<unsigned>(std::atoi(value.c_str())));
    } else if (const char* kind = matchKind(f[0])) {
      const auto num = static_cast<std::size_t>(MatchOption::numFor(kind));
      if (f.size() < 1 + num || job.mopts.size() == kMaxPatterns) continue;
      std::vector<std::string> args(f.begin() + 1, f.begin() + 1 + num);
      job.mopts.emplace_back(kind, MatchOrder{occurrence++, 0},
                             std::move(args));
    }
  }
  return job;
}

// Swallows the warnings.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The messages of a compressed recording lie inside its zlib stream, where a
// single changed byte corrupts everything after it: whatever happened, the
// bytes after the preamble must be as they were.
void checkCompressedStreamUntouched(std::string_view before,
                                    const std::vector<std::uint8_t>& after) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(before.data());
  if (!isCompressed({bytes, before.size()})) return;
  const std::size_t endp = before.find("ENDP:\n");
  const std::size_t from = endp == std::string_view::npos ? 0 : endp + 6;
  if (std::memcmp(bytes + from, after.data() + from, before.size() - from) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static NullBuffer nothing;
  static std::ostream quiet(&nothing);
  setErrorStream(&quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string_view> parts =
      cutFields(fuzzing::asText(data, size), '\0', 2);
  // An empty file is refused before it is mapped.
  if (parts.size() < 2 || parts[1].empty()) return 0;
  std::optional<Job> job = readOptions(parts[0]);
  if (!job) return 0;
  PatternChain chain;
  try {
    for (const MatchOption& mopt : job->mopts)
      chain.push_back(makePattern(job->gopts, mopt));
  } catch (const PatternRefused&) {
    return 0;
  }

  std::string_view recording = parts[1];
  std::vector<std::uint8_t> zipped;
  if (job->deflation) {
    zipped = fuzzing::zipRecording(recording, *job->deflation);
    recording = fuzzing::asText(zipped.data(), zipped.size());
  }
  // An exact-size block, so that a read past the end of the copy is seen.
  std::vector<std::uint8_t> copy(recording.begin(), recording.end());
  std::ostringstream log;
  resetWarnings();
  try {
    qvrredact(job->gopts, chain, "Fuzz.qvr", Map(copy), log);
  } catch (const RunFailure&) {
    // A recording the redactor refuses to walk further: a clean end.
  } catch (const std::runtime_error& e) {
    // The pattern engine gave up on a text (a match limit).
    if (!std::string_view(e.what()).starts_with("Cannot match ")) throw;
  }
  checkCompressedStreamUntouched(recording, copy);
  return 0;
}
