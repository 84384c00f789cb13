#include "driver.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "arguments.h"
#include "codec.h"
#include "compressed_stream.h"
#include "log_file.h"
#include "output_file.h"
#include "run_failure.h"
#include "temporary_cleanup.h"
#include "utf8.h"
#include "viewer_commands.h"
#include "warning.h"

namespace redactor {

namespace {

constexpr std::size_t kTcatLength = 32;
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";  // U+2026

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// An output name that leads to the input itself (a link) is refused before
// anything is written: the user has most likely mistyped.
void refuseInputAsOutput(const std::string& input, const std::string& output) {
  std::error_code same;
  if (std::filesystem::equivalent(output, input, same))
    throw RunFailure("Cannot write " + output +
                     ": it is the input file itself");
}

// Copies the input byte for byte into the copy's file.  The input is opened
// for reading only.
void copyFile(const std::string& input, OutputFile& copy) {
  Fd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) throw RunFailure(systemError("Cannot read " + input));
  struct stat inStat {};
  if (::fstat(in.get(), &inStat) != 0 || !S_ISREG(inStat.st_mode))
    throw RunFailure("Cannot read " + input + ": not a regular file");

  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw RunFailure(systemError("Cannot read " + input));
    if (got == 0) break;
    if (int error = copy.write(buffer.data(), static_cast<std::size_t>(got)))
      throw copy.failure(error);
  }
}

// The whole copy mapped for writing.  close() flushes the map to the file;
// a map released by a failure is not flushed, as its copy is not kept.
class MappedCopy {
 public:
  MappedCopy(const std::string& input, const OutputFile& copy) : copy_(copy) {
    struct stat st {};
    if (::fstat(copy.fd(), &st) != 0) throw copy.failure(errno);
    if (st.st_size == 0) throw RunFailure("Cannot redact empty file: " + input);
    size_ = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED,
                     copy.fd(), 0);
    // A copy that cannot be mapped cannot be redacted: it must not stay.
    if (p == MAP_FAILED)
      throw WriteFailure(systemError("Cannot map " + copy.name()));
    data_ = static_cast<std::uint8_t*>(p);
  }
  ~MappedCopy() {
    if (data_) ::munmap(data_, size_);
  }
  MappedCopy(const MappedCopy&) = delete;
  MappedCopy& operator=(const MappedCopy&) = delete;

  Map map() const { return {data_, size_}; }

  void close() {
    const int error = ::msync(data_, size_, MS_SYNC) == 0 ? 0 : errno;
    ::munmap(data_, size_);
    data_ = nullptr;
    if (error != 0) throw copy_.failure(error);
  }

 private:
  const OutputFile& copy_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Gives both outputs their names, the log first; when the copy then cannot
// take its name, the log is taken back, so that neither stands alone.  A
// signal waits until both are done.
void finishBoth(LogFile& log, OutputFile& copy) {
  SignalsHeld held;
  log.finish();
  try {
    copy.finish();
  } catch (const WriteFailure&) {
    ::unlink(log.name().c_str());
    throw;
  }
}

std::string repeated(const std::string& unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Stages a fill in place of a redaction that needs more bytes than the
// original.  Personal text is never left in place: when even the redaction
// character needs too many bytes (a multi-byte character over one-byte
// text), "*" fills instead, and failing that the rest is cleared.
void stageFill(const GlobalOption& gopts, QvrEvent& event, std::size_t index,
               const std::string& original, const std::string& prefix,
               const std::string& rest, std::ostream& log) {
  std::size_t count = codePointCount(rest);
  try {
    event.stage(index, prefix + repeated(gopts.redaction_char, count));
    return;
  } catch (const QvrEventGetsLongerError&) {
  }
  log << "Cannot fill \"" << tcat(original) << "\" with \""
      << gopts.redaction_char
      << "\" because size in bytes increases; filled with \"*\" instead.\n";
  try {
    event.stage(index, prefix + repeated("*", count));
  } catch (const QvrEventGetsLongerError&) {
    event.stage(index, prefix);
  }
}

Codec openCodec(const std::string& name) {
  try {
    return Codec(name);
  } catch (const CodecError& e) {
    throw RunFailure(e.what());
  }
}

// What the driver keeps per input file.
struct FileState {
  std::string name;  // the input, as named in warnings
  std::string logName;
  bool warnedLonger = false;  // the over-length warning is given once
  StringCounts counts;        // strings redacted, per pattern
};

// Runs every string that the event offers through the chain and stages the
// results, each behind its kept viewer-command prefix.  Returns whether any
// string was redacted.
bool redactEvent(const GlobalOption& gopts, PatternChain& patterns,
                 QvrEvent& event, FileState& state, std::ostream& log) {
  bool redacted = false;
  for (const auto& [index, text] : event.strings()) {
    auto [prefix, rest] = split(text);
    std::string result;
    try {
      result = redactstring(gopts, patterns, rest, &state.counts);
    } catch (const NotRedacted&) {
      continue;
    }
    redacted = true;
    try {
      event.stage(index, prefix + result);
    } catch (const QvrEventGetsLongerError&) {
      if (!state.warnedLonger) {
        warning(state.name + " : redacted string longer than original, see " +
                state.logName);
        state.warnedLonger = true;
      }
      log << "Cannot redact \"" << tcat(text) << "\" into \""
          << tcat(prefix + result) << "\" because size in bytes increases.\n";
      stageFill(gopts, event, index, text, prefix, rest, log);
    }
  }
  return redacted;
}

// The end of a finished log: one line per match option, in order of
// precedence, with its text form as in the OPTIONS block and the number of
// strings it redacted.
void writeStringsChanged(std::ostream& log, const PatternChain& patterns,
                         const StringCounts& counts) {
  log << "\nSTRINGS CHANGED:\n";
  for (std::size_t i = 0; i < patterns.size(); ++i)
    log << patterns[i]->option().text() << "\t" << counts[i] << "\n";
}

}  // namespace

OutputNames outputNames(const std::string& input) {
  std::size_t cut = input.size() >= 4 ? input.size() - 4 : 0;
  std::string prefix = input.substr(0, cut);
  std::string suffix = input.substr(cut);
  return {prefix + "_redacted" + suffix, prefix + "_log.txt"};
}

std::string tcat(std::string_view text) {
  if (codePointCount(text) <= kTcatLength) return std::string(text);
  return std::string(firstCodePoints(text, kTcatLength)) +
         std::string(kEllipsis);
}

std::string redactstring(const GlobalOption&, PatternChain& patterns,
                         std::string_view text, StringCounts* counts) {
  // Nothing to hide in an empty string, and no pattern may claim one.
  if (text.empty()) throw NotRedacted();
  if (counts && counts->size() < patterns.size())
    counts->resize(patterns.size(), 0);
  std::string current(text);
  bool redacted = false;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    MatchPattern& pattern = *patterns[i];
    std::optional<std::string> result = pattern.tryRedact(current);
    if (!result) continue;
    if (counts) ++(*counts)[i];
    redacted = true;
    current = std::move(*result);
    if (pattern.short_circuit()) break;
  }
  if (!redacted) throw NotRedacted();
  return current;
}

Redaction qvrredact(const GlobalOption& gopts, PatternChain& patterns,
                    const std::string& name, Map map, std::ostream& log) {
  const Codec codec = openCodec(gopts.codec);
  // The messages of a compressed recording are walked in its inflated
  // stream and redacted there; the stream is then deflated again.
  std::unique_ptr<CompressedItemStream> zipped;
  if (isCompressed(map))
    zipped = std::make_unique<CompressedItemStream>(map, name);
  FileState state{name, outputNames(name).log, false,
                  StringCounts(patterns.size(), 0)};
  std::string previousCategory;

  auto events = zipped ? std::make_unique<QvrEvents>(
                             map, codec, zipped->window(), zipped->writer())
                       : std::make_unique<QvrEvents>(map, codec);
  while (std::unique_ptr<QvrEvent> event = events->next()) {
    if (event->category() != previousCategory) {
      log << "\n\nEvent category : " << event->category() << "\n\n";
      previousCategory = event->category();
    }
    bool redacted = redactEvent(gopts, patterns, *event, state, log);
    event->flush();
    if (redacted) log << event->log() << "\n";
  }
  if (std::size_t n = events->damagedStretches())
    warning(name + " : " + std::to_string(n) +
            " damaged stretches, messages in them found by their byte "
            "pattern");
  Redaction result{std::move(state.counts), nullptr};
  if (!zipped) return result;
  result.stream = zipped->recompress();
  log << "item stream recompressed: " << result.stream->size() << " bytes, was "
      << zipped->compressedSize() << "\n";
  return result;
}

StringCounts redactFile(const GlobalOption& gopts,
                        const std::vector<MatchOption>& mopts,
                        PatternChain& patterns, const std::string& name) {
  const OutputNames names = outputNames(name);
  outputStream() << name << " redacted to " << names.copy << " with log "
                 << names.log << "\n"
                 << std::flush;
  refuseInputAsOutput(name, names.copy);
  refuseInputAsOutput(name, names.log);
  OutputFile copy(names.copy);
  copyFile(name, copy);
  LogFile log(names.log);
  log.stream() << "OPTIONS:\n" << gopts.text();
  for (const MatchOption& mopt : mopts) log.stream() << mopt.text() << "\n";

  // A copy cut short by a failure is never left: it would still hold the
  // personal text of the events not reached, under the name of a redacted
  // file, so its temporary file goes.  After a recording that cannot be
  // walked further the log keeps what it says so far, which shows where the
  // run stopped; an output that cannot be written leaves neither.
  StringCounts counts;
  try {
    MappedCopy mapped(name, copy);
    Redaction redaction =
        qvrredact(gopts, patterns, name, mapped.map(), log.stream());
    counts = std::move(redaction.counts);
    mapped.close();
    if (redaction.stream) redaction.stream->replaceIn(copy);
  } catch (const WriteFailure&) {
    throw;
  } catch (const RunFailure&) {
    log.finish();
    throw;
  }
  writeStringsChanged(log.stream(), patterns, counts);
  finishBoth(log, copy);
  return counts;
}

int runRedactor(int argc, const char* const* argv) {
  ParsedArguments args = parse(argc, argv);
  PatternChain chain = patterns(args.gopts, args.mopts);
  StringCounts total(chain.size(), 0);
  try {
    for (const std::string& name : args.names) {
      const StringCounts counts =
          redactFile(args.gopts, args.mopts, chain, name);
      for (std::size_t i = 0; i < total.size(); ++i) total[i] += counts[i];
    }
  } catch (const RunFailure& e) {
    fail(e.what(), 1);
  } catch (const std::exception& e) {
    fail(e.what(), 1);
  }
  // A pattern aimed at text that is never offered (a preamble line other
  // than RECORDED BY, a viewer command's kept head) would otherwise pass
  // unnoticed.
  for (std::size_t i = 0; i < total.size(); ++i)
    if (total[i] == 0) warning(chain[i]->option().text() + " changed nothing");
  // An input that was named but skipped is a recording left unredacted.
  return args.skippedInputs ? 1 : 0;
}

}  // namespace redactor
