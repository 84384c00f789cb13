// bench_floor: the least work any converter must do for a recording.
//
//   bench_floor in.qvr in.asc out.asc
//
// A converter has to inflate the item stream of a compressed recording,
// turn every number of its text into digits, and write the text.  This
// program does exactly that and times it:
//   1. inflate: reads in.qvr and inflates everything after the preamble
//      with zlib into a reused buffer (nothing is kept);
//   2. format and write: reproduces in.asc into out.asc, formatting every
//      number once with std::to_chars at the precision it is printed with
//      and copying the text between numbers, written in 1 MiB blocks.
// To know the numbers it first parses in.asc, a piece at a time; that
// parsing is not timed.  out.asc must come out identical to in.asc, which
// the benchmark script checks.
//
// Prints one "name value" pair per line: the wall-clock seconds of each
// part and of both ("inflate_seconds", "format_write_seconds",
// "floor_seconds"), the same as processor seconds ("..._cpu_seconds"),
// "inflated_bytes" and "numbers".
#include <zlib.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Wall-clock and processor time together: on a shared machine the processor
// time of a run is the steadier figure.
struct Stopwatch {
  double wall = 0, cpu = 0;
  std::chrono::steady_clock::time_point wall_start;
  double cpu_start = 0;

  static double cpu_now() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  }
  void start() {
    wall_start = std::chrono::steady_clock::now();
    cpu_start = cpu_now();
  }
  void stop() {
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                          wall_start)
                .count();
    cpu += cpu_now() - cpu_start;
  }
};

// ---- 1. inflation ----

// Offset of the item stream: the byte after the line "ENDP:\n".
long item_stream_offset(FILE* f) {
  char line[4096];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strcmp(line, "ENDP:\n") == 0) return std::ftell(f);
  return -1;
}

// Inflates the rest of `f`; returns the number of bytes produced, or -1.
long long inflate_rest(FILE* f) {
  constexpr std::size_t kChunk = 1 << 18;
  std::unique_ptr<unsigned char[]> in(new unsigned char[kChunk]);
  std::unique_ptr<unsigned char[]> out(new unsigned char[kChunk]);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  long long produced = 0;
  int ret = Z_OK;
  while (ret != Z_STREAM_END) {
    z.avail_in = static_cast<uInt>(std::fread(in.get(), 1, kChunk, f));
    if (z.avail_in == 0) break;
    z.next_in = in.get();
    do {
      z.avail_out = kChunk;
      z.next_out = out.get();
      ret = inflate(&z, Z_NO_FLUSH);
      if (ret != Z_OK && ret != Z_STREAM_END) {
        inflateEnd(&z);
        return -1;
      }
      produced += static_cast<long long>(kChunk - z.avail_out);
    } while (z.avail_out == 0 && ret != Z_STREAM_END);
  }
  inflateEnd(&z);
  return ret == Z_STREAM_END ? produced : -1;
}

// ---- 2. numbers of the text ----

// A piece of the text: literal bytes, then (unless kind is None) a number.
struct Piece {
  enum Kind : std::int8_t { None, Integer, Fixed };
  std::uint32_t literal_begin;
  std::uint32_t literal_length;
  Kind kind;
  std::int8_t precision;  // Fixed: digits after the point
  long long integer;
  double value;
};

bool is_separator(char c) {
  return c == '\t' || c == ' ' || c == '\n' || c == '\r';
}

// Whether [b, e) is a number as the converter prints them: "-?d+" or
// "-?d+.d+"; fills the piece's number.
bool parse_number(const char* b, const char* e, Piece& p) {
  const char* digits = b + (b < e && *b == '-');
  const char* dot = digits;
  while (dot < e && *dot >= '0' && *dot <= '9') ++dot;
  if (dot == digits) return false;
  if (dot == e) {
    if (dot - digits > 18) return false;
    auto r = std::from_chars(b, e, p.integer);
    if (r.ptr != e) return false;
    // "-0" must stay "-0": not an integer of to_chars.
    if (p.integer == 0 && *b == '-') return false;
    p.kind = Piece::Integer;
    return true;
  }
  if (*dot != '.' || dot + 1 == e) return false;
  for (const char* q = dot + 1; q < e; ++q)
    if (*q < '0' || *q > '9') return false;
  if (e - dot - 1 > 20 || e - b > 40) return false;
  auto r = std::from_chars(b, e, p.value, std::chars_format::fixed);
  if (r.ptr != e) return false;
  p.kind = Piece::Fixed;
  p.precision = static_cast<std::int8_t>(e - dot - 1);
  return true;
}

// Splits text[0, n) into pieces: every whitespace-delimited token that is a
// number becomes one; everything else is literal text.
void parse_text(const char* text, std::size_t n, std::vector<Piece>& pieces) {
  pieces.clear();
  std::size_t literal = 0, i = 0;
  while (i < n) {
    if (is_separator(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !is_separator(text[j])) ++j;
    Piece p{};
    if (parse_number(text + i, text + j, p)) {
      p.literal_begin = static_cast<std::uint32_t>(literal);
      p.literal_length = static_cast<std::uint32_t>(i - literal);
      pieces.push_back(p);
      literal = j;
    }
    i = j;
  }
  Piece tail{};
  tail.literal_begin = static_cast<std::uint32_t>(literal);
  tail.literal_length = static_cast<std::uint32_t>(n - literal);
  tail.kind = Piece::None;
  pieces.push_back(tail);
}

// Output in 1 MiB blocks.
class Output {
 public:
  explicit Output(FILE* f) : f_(f), buf_(new char[kSize]) {}
  char* room(std::size_t n) {
    if (kSize - used_ < n) flush();
    return buf_.get() + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  bool flush() {
    ok_ = ok_ && std::fwrite(buf_.get(), 1, used_, f_) == used_;
    used_ = 0;
    return ok_;
  }
  // Text too long for a block goes out directly.
  void write(const char* text, std::size_t n) {
    flush();
    ok_ = ok_ && std::fwrite(text, 1, n, f_) == n;
  }
  static constexpr std::size_t kLong = 1 << 19;

 private:
  static constexpr std::size_t kSize = 1 << 20;
  FILE* f_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

void write_pieces(const char* text, const std::vector<Piece>& pieces,
                  Output& out) {
  for (const Piece& p : pieces) {
    char* o;
    if (p.literal_length > Output::kLong) {
      out.write(text + p.literal_begin, p.literal_length);
      o = out.room(64);
    } else {
      o = out.room(p.literal_length + 64);
      std::memcpy(o, text + p.literal_begin, p.literal_length);
      o += p.literal_length;
    }
    if (p.kind == Piece::Integer)
      o = std::to_chars(o, o + 24, p.integer).ptr;
    else if (p.kind == Piece::Fixed)
      o = std::to_chars(o, o + 64, p.value, std::chars_format::fixed,
                        p.precision)
              .ptr;
    out.commit(o);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: bench_floor in.qvr in.asc out.asc\n");
    return 2;
  }
  // 1. Inflation, reading the file included.
  Stopwatch inflate_time, format_time;
  inflate_time.start();
  FILE* qvr = std::fopen(argv[1], "rb");
  if (qvr == nullptr || item_stream_offset(qvr) < 0) {
    std::printf("bench_floor: cannot read the item stream of %s\n", argv[1]);
    return 1;
  }
  const long long inflated = inflate_rest(qvr);
  std::fclose(qvr);
  inflate_time.stop();
  if (inflated < 0) {
    std::printf("bench_floor: %s is not a complete compressed recording\n",
                argv[1]);
    return 1;
  }

  // 2. Formatting and writing, timed piece by piece around the parsing.
  FILE* in = std::fopen(argv[2], "rb");
  FILE* out_file = std::fopen(argv[3], "wb");
  if (in == nullptr || out_file == nullptr) {
    std::printf("bench_floor: cannot open %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  constexpr std::size_t kPiece = 4 << 20;
  std::unique_ptr<char[]> text(new char[kPiece]);
  std::vector<Piece> pieces;
  Output out(out_file);
  long long numbers = 0;
  std::size_t carried = 0;  // bytes of an unfinished line kept from before
  for (;;) {
    const std::size_t got =
        std::fread(text.get() + carried, 1, kPiece - carried, in);
    const std::size_t have = carried + got;
    if (have == 0) break;
    // Whole lines only, so that no number is split; the last piece of the
    // file may end without a line end.
    std::size_t n = have;
    if (got != 0) {
      while (n > 0 && text[n - 1] != '\n') --n;
      if (n == 0) n = have;  // a line longer than the piece
    }
    parse_text(text.get(), n, pieces);
    numbers += static_cast<long long>(pieces.size()) - 1;
    format_time.start();
    write_pieces(text.get(), pieces, out);
    format_time.stop();
    carried = have - n;
    std::memmove(text.get(), text.get() + n, carried);
    if (got == 0 && carried == 0) break;
  }
  std::fclose(in);
  format_time.start();
  const bool ok = out.flush() && std::fclose(out_file) == 0;
  format_time.stop();
  if (!ok) {
    std::printf("bench_floor: writing %s failed\n", argv[3]);
    return 1;
  }
  std::printf("inflate_seconds %.3f\n", inflate_time.wall);
  std::printf("inflate_cpu_seconds %.3f\n", inflate_time.cpu);
  std::printf("format_write_seconds %.3f\n", format_time.wall);
  std::printf("format_write_cpu_seconds %.3f\n", format_time.cpu);
  std::printf("floor_seconds %.3f\n", inflate_time.wall + format_time.wall);
  std::printf("floor_cpu_seconds %.3f\n", inflate_time.cpu + format_time.cpu);
  std::printf("inflated_bytes %lld\n", inflated);
  std::printf("numbers %lld\n", numbers);
  return 0;
}
