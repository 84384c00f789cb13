#pragma once
// The redactor's per-file driver: copy the recording, map the copy, run every
// redactable string through the chain of patterns, write the results back in
// place and log each change beside the original.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compressed_stream.h"
#include "events.h"
#include "options.h"
#include "patterns.h"

namespace redactor {

using PatternChain = std::vector<std::unique_ptr<MatchPattern>>;

// For each pattern of a chain, in its order: how many strings its redaction
// was produced for.  With -x one string can count for several patterns.
using StringCounts = std::vector<std::size_t>;

// The copy and the log beside an input name that ends in ".qvr" in any case:
// Test.qvr gives Test_redacted.qvr and Test_log.txt; Run1.QVR gives
// Run1_redacted.QVR and Run1_log.txt.
struct OutputNames {
  std::string copy;
  std::string log;
};
OutputNames outputNames(const std::string& input);

// The first 32 characters of the text, followed by "…" when it is longer.
std::string tcat(std::string_view text);

// Runs the patterns in order of precedence over one text.  A pattern that
// matches ends the chain when it short-circuits; otherwise its result is
// handed on.  Throws NotRedacted when no pattern matched (always for an
// empty text).  With `counts` (one entry per pattern), every pattern that
// redacted the text counts it.
std::string redactstring(const GlobalOption& gopts, PatternChain& patterns,
                         std::string_view text, StringCounts* counts = nullptr);

// Redacts one mapped copy and writes its log entries.  `name` is the input
// name, used in warnings.  Throws RunFailure on a recording that cannot be
// walked safely; what was flushed and logged so far stays in the map and
// the log stream.  Returns how many strings each pattern redacted and, for a
// compressed recording, the redacted item stream deflated again, which is to
// replace the copy's once the map is closed (null for a plain one).
struct Redaction {
  StringCounts counts;
  std::unique_ptr<RecompressedStream> stream;
};
Redaction qvrredact(const GlobalOption& gopts, PatternChain& patterns,
                    const std::string& name, Map map, std::ostream& log);

// Copies, maps and redacts one input file.  Throws RunFailure (a recording
// that cannot be walked safely; a WriteFailure for a full disk or a folder
// that cannot be written into); then the copy is not left under its name,
// and the log only after a RunFailure that is not a WriteFailure, with what
// it said so far.  The finished log ends with how many strings each match
// option redacted; these counts are returned.
StringCounts redactFile(const GlobalOption& gopts,
                        const std::vector<MatchOption>& mopts,
                        PatternChain& patterns, const std::string& name);

// The whole program: options, patterns, then every input in order, and at
// the end a warning for every match option that changed nothing.  Returns
// the exit status: 0, or 1 when a named input was skipped (missing, a
// folder, unreadable).  Run-ending failures end the program with status 1,
// command-line errors with status 2.
int runRedactor(int argc, const char* const* argv);

}  // namespace redactor
