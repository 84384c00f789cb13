/*
 * Redacts a zlib stream that follows a preamble, in two passes over the same compressed bytes,
 * with only a bounded stretch of inflated data in memory at a time. Pass 1 inflates through a
 * sliding window, and replacement bytes are staged by their inflated position. Pass 2 inflates
 * again, lays the staged bytes over the plain data and deflates the result into a temporary file.
 * recompress() first drives the window to the stream's end, so a cut or damaged stream stops the
 * run before anything is rebuilt; replaceIn() then puts the new stream into the output copy.
 */
#include "compressed_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "output_file.h"
#include "run_failure.h"

namespace redactor {

namespace {

// The walk's window: far more than the longest record and the run of
// records that ends a damaged stretch.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
// The bytes inflated and deflated at a time by the second pass.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

Bytef* bytef(const std::uint8_t* p) { return const_cast<Bytef*>(p); }

// Gives zlib the next stretch of `compressed` when it has taken the last;
// false when every byte has been given.
bool feed(z_stream& zs, std::span<const std::uint8_t> compressed) {
  // zlib advances next_in as it consumes input, so its distance from the start is the count of
  // bytes taken. This needs next_in to point at the start of `compressed` before the first call.
  const auto used =
      static_cast<std::size_t>(zs.next_in - bytef(compressed.data()));
  const std::size_t left = compressed.size() - used;
  if (zs.avail_in == 0)
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(left, 1 << 20));
  return left > 0;
}

std::string tempFailure(int error) {
  return std::string("Cannot write the recompressed item stream: ") +
         std::strerror(error);
}

}  // namespace

// ---- Pass 1 ----

InflatingWindow::InflatingWindow(std::span<const std::uint8_t> compressed,
                                 std::string input)
    : compressed_(compressed), input_(std::move(input)) {
  if (::inflateInit(&zs_) != Z_OK)
    throw RunFailure(input_ + " : compressed item stream cannot be inflated");
  zs_.next_in = bytef(compressed_.data());
  zs_.avail_in = 0;
  buffer_.resize(kWindowBytes);
  bytes_ = {buffer_.data(), 0};
}

InflatingWindow::~InflatingWindow() { ::inflateEnd(&zs_); }

// Slides the window to start at inflated position `keep`, then fills the freed room. `keep` must
// lie between start_ and the window's end, or the subtraction wraps. With a full window, start_ 0
// and keep 1,000,000, the last 48,576 bytes move to the front and up to 1,000,000 new ones follow.
// Earlier views into the buffer then show other data. False means no new bytes: the stream has
// ended or the kept bytes fill the window.
bool InflatingWindow::extend(std::size_t keep) {
  if (ended_) return false;
  // The bytes before `keep` make room for the next ones.
  const std::size_t drop = keep - start_;
  const std::size_t kept = bytes_.size() - drop;
  std::memmove(buffer_.data(), buffer_.data() + drop, kept);
  start_ = keep;
  if (kept == buffer_.size()) {
    bytes_ = {buffer_.data(), kept};
    return false;
  }
  zs_.next_out = buffer_.data() + kept;
  zs_.avail_out = static_cast<uInt>(buffer_.size() - kept);
  while (zs_.avail_out > 0 && !ended_) {
    const bool more = feed(zs_, compressed_);
    const int r = ::inflate(&zs_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      ended_ = true;
      // Surplus input can sit in the slice zlib holds (avail_in) or beyond it (next_in short of
      // the end), so both are checked.
      if (zs_.avail_in > 0 ||
          zs_.next_in != bytef(compressed_.data()) + compressed_.size())
        throw RunFailure(input_ +
                         " : compressed item stream is followed by bytes of "
                         "no stream, they cannot be examined");
    } else if (r == Z_BUF_ERROR && !more) {
      // Whatever zlib was still waiting for is missing: the stream was cut.
      throw RunFailure(input_ +
                       " : compressed item stream ends early, its messages "
                       "cannot all be examined");
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      throw RunFailure(input_ + " : compressed item stream is damaged (" +
                       (zs_.msg ? zs_.msg : "zlib error " + std::to_string(r)) +
                       "), its messages cannot all be examined");
    }
  }
  const std::size_t now = buffer_.size() - zs_.avail_out;
  bytes_ = {buffer_.data(), now};
  return now > kept;
}

// Each step keeps nothing, so the window has room again and the loop ends only at the stream's end
// or by a throw.
void InflatingWindow::finish() {
  while (!ended_) extend(end());
}

// A second write at the same position replaces the first. Pass 2 goes through the patches once,
// forwards, so it relies on ascending positions and no overlaps.
void StreamPatches::write(std::size_t position, std::string_view bytes) {
  patches_[position] = std::string(bytes);
}

// ---- Pass 2 ----

RecompressedStream::RecompressedStream(std::span<const std::uint8_t> compressed,
                                       const StreamPatches& patches,
                                       std::size_t at)
    : at_(at) {
  file_ = std::tmpfile();
  if (!file_) throw WriteFailure(tempFailure(errno));
  z_stream in{}, out{};
  if (::inflateInit(&in) != Z_OK) throw RunFailure("inflateInit failed");
  if (::deflateInit(&out, Z_DEFAULT_COMPRESSION) != Z_OK) {
    ::inflateEnd(&in);
    throw RunFailure("deflateInit failed");
  }
  struct Ends {
    z_stream& in;
    z_stream& out;
    ~Ends() {
      ::inflateEnd(&in);
      ::deflateEnd(&out);
    }
  } ends{in, out};

  std::vector<std::uint8_t> plain(kChunkBytes), packed(kChunkBytes);
  in.next_in = bytef(compressed.data());
  in.avail_in = 0;
  const auto& all = patches.patches();
  auto patch = all.begin();
  std::size_t done = 0;  // inflated position of plain[0]
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    in.next_out = plain.data();
    in.avail_out = static_cast<uInt>(plain.size());
    feed(in, compressed);
    r = ::inflate(&in, Z_NO_FLUSH);
    // Z_BUF_ERROR counts as a failure here too, because pass 1 has already inflated the same bytes
    // to their end.
    if (r != Z_OK && r != Z_STREAM_END)
      throw RunFailure("compressed item stream changed while it was redacted");
    const std::size_t got = plain.size() - in.avail_out;
    // The staged texts over the bytes of this chunk; one may reach into
    // the next.
    while (patch != all.end() && patch->first < done + got) {
      // Only the part of the patch inside this chunk is copied. If a chunk ends at 262,144, a
      // 10-byte patch at 262,140 gives 4 bytes now; the break below keeps it current, and the next
      // chunk takes the other 6 from offset 4.
      const std::size_t from = std::max(patch->first, done);
      const std::size_t to =
          std::min(patch->first + patch->second.size(), done + got);
      std::memcpy(plain.data() + (from - done),
                  patch->second.data() + (from - patch->first), to - from);
      if (to < patch->first + patch->second.size()) break;
      ++patch;
    }
    done += got;
    out.next_in = plain.data();
    out.avail_in = static_cast<uInt>(got);
    const int flush = r == Z_STREAM_END ? Z_FINISH : Z_NO_FLUSH;
    int d = Z_OK;
    // A full output buffer may mean that deflate holds more, so it is called again. At the end of
    // the input the loop also runs until Z_STREAM_END, or the stream would lack its tail.
    do {
      out.next_out = packed.data();
      out.avail_out = static_cast<uInt>(packed.size());
      d = ::deflate(&out, flush);
      put(packed.data(), packed.size() - out.avail_out);
    } while (out.avail_out == 0 || (flush == Z_FINISH && d != Z_STREAM_END));
  }
}

RecompressedStream::~RecompressedStream() {
  if (file_) std::fclose(file_);
}

void RecompressedStream::put(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size)
    throw WriteFailure(tempFailure(errno));
  size_ += size;
}

void RecompressedStream::replaceIn(OutputFile& copy) const {
  const std::size_t at = at_;
  if (std::fflush(file_) != 0) throw WriteFailure(tempFailure(errno));
  // Cutting the copy at the stream's start keeps the preamble and leaves no old bytes behind when
  // the new stream is shorter.
  if (::ftruncate(copy.fd(), static_cast<off_t>(at)) != 0 ||
      ::lseek(copy.fd(), static_cast<off_t>(at), SEEK_SET) < 0)
    throw copy.failure(errno);
  std::rewind(file_);
  std::vector<char> buffer(kChunkBytes);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_);
    if (got > 0)
      if (int error = copy.write(buffer.data(), got)) throw copy.failure(error);
    if (got < buffer.size()) break;
  }
  // A short read ends the loop on an error as well as at the end of the file; only ferror() tells
  // them apart.
  if (std::ferror(file_)) throw WriteFailure(tempFailure(errno));
}

// ---- Both passes ----

std::size_t CompressedItemStream::streamStart(Map map,
                                              const std::string& input) {
  std::optional<std::size_t> end = preambleEnd(map);
  if (!end)
    throw RunFailure(input +
                     " : compressed item stream not found, the preamble has "
                     "no end");
  // The stream begins right after the six bytes of the marker: an end at 100 gives 106.
  return *end + std::strlen("ENDP:\n");
}

CompressedItemStream::CompressedItemStream(Map map, const std::string& input)
    : at_(streamStart(map, input)),
      compressed_(map.subspan(at_)),
      window_(compressed_, input) {}

std::unique_ptr<RecompressedStream> CompressedItemStream::recompress() {
  window_.finish();
  return std::make_unique<RecompressedStream>(compressed_, patches_, at_);
}

}  // namespace redactor
