#pragma once
// The item stream of a compressed recording ("... ZIP"): one zlib stream from
// the end of the preamble to the end of the file.  It is redacted in two
// passes, each in bounded memory, never the whole stream at once:
//
//  1. InflatingWindow inflates the stream into a window that slides forward
//     under the record walk; the staged texts of its messages are kept by
//     position in StreamPatches.  A stream that ends early, fails its check
//     or is followed by bytes of no stream cannot be examined whole and ends
//     the run.
//  2. RecompressedStream inflates the stream again, puts the staged texts
//     over the same bytes and deflates the result into a temporary file,
//     which then replaces the copy's compressed stream.
//
// The inflated stream keeps every byte position; only the length of the
// compressed stream changes.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "events.h"
#include "record_walk.h"

namespace redactor {

class OutputFile;

class InflatingWindow : public StreamWindow {
 public:
  // `input` names the recording in failure messages.
  InflatingWindow(std::span<const std::uint8_t> compressed, std::string input);
  ~InflatingWindow() override;
  InflatingWindow(const InflatingWindow&) = delete;
  InflatingWindow& operator=(const InflatingWindow&) = delete;

  bool extend(std::size_t keep) override;
  bool exhausted() const override { return ended_; }

  // Inflates what the walk did not need, so that the stream is known whole.
  // Throws RunFailure like extend().
  void finish();

 private:
  std::span<const std::uint8_t> compressed_;
  std::string input_;
  z_stream zs_{};
  std::vector<std::uint8_t> buffer_;
  bool ended_ = false;
};

// The staged texts of the messages of a compressed stream, by position in
// the inflated stream.
class StreamPatches : public TextWriter {
 public:
  void write(std::size_t position, std::string_view bytes) override;
  const std::map<std::size_t, std::string>& patches() const { return patches_; }

 private:
  std::map<std::size_t, std::string> patches_;
};

class RecompressedStream {
 public:
  // Inflates `compressed` (which pass 1 found whole), puts the patches in
  // and deflates the result.  Throws WriteFailure when the temporary file
  // cannot be written.
  // `at`: where the compressed stream begins in the copy.
  RecompressedStream(std::span<const std::uint8_t> compressed,
                     const StreamPatches& patches, std::size_t at);
  ~RecompressedStream();
  RecompressedStream(const RecompressedStream&) = delete;
  RecompressedStream& operator=(const RecompressedStream&) = delete;

  // Bytes of the deflated stream.
  std::size_t size() const { return size_; }

  // Writes the stream into the copy in place of its compressed stream, and
  // cuts the copy after it.  The copy must no longer be mapped.  Throws
  // WriteFailure.
  void replaceIn(OutputFile& copy) const;

 private:
  void put(const std::uint8_t* data, std::size_t size);

  std::FILE* file_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_;
};

// The compressed item stream of a mapped copy under redaction: the window
// that the walk reads and the texts staged for it.
class CompressedItemStream {
 public:
  // Throws RunFailure when the file has no end of preamble, after which the
  // stream would begin.
  CompressedItemStream(Map map, const std::string& input);

  StreamWindow& window() { return window_; }
  TextWriter& writer() { return patches_; }
  // Bytes of the compressed stream in the copy.
  std::size_t compressedSize() const { return compressed_.size(); }

  // After the walk: makes sure that the stream is whole (RunFailure when it
  // is not), then deflates the redacted stream.
  std::unique_ptr<RecompressedStream> recompress();

 private:
  static std::size_t streamStart(Map map, const std::string& input);

  std::size_t at_;
  std::span<const std::uint8_t> compressed_;
  InflatingWindow window_;
  StreamPatches patches_;
};

}  // namespace redactor
