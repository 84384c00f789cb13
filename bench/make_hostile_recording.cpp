// make_hostile_recording: writes the recordings a hostile user would make to
// blow up a reader's time or memory, for measuring the converter on them.
//
//   make_hostile_recording kind out.qvr [count]
//
//   jumps      plain, 2000 Hz: bursts of four samples 5,000 ms apart, so that
//              every burst is followed by a gap of 9,999 missing samples
//              (count: bursts, default 100)
//   shortgaps  plain, 2000 Hz: runs of three samples with gaps of 1 to 30
//              missing samples between them (count: runs, default 100000)
//   far        compressed, 2000 Hz: identical samples 255 ms apart, each
//              followed by a gap of 509 missing samples (count: samples,
//              default 20000)
//   zeros      compressed: five items, then zero bytes (count: megabytes of
//              zeros, default 1024)
//   bomb       compressed, 1000 Hz: identical samples 1 ms apart that
//              inflate to 25 bytes each (count: samples, default
//              10,000,000)
//   messages   compressed: identical short messages (count: messages,
//              default 10,000,000)
//   pieces     compressed: one long message with identical continuation
//              records (count: pieces, default 10,000,000)
//   blocks     compressed: identical recording block starts and ends
//              (count: blocks, default 1,000,000)
//   events     compressed, in a block: identical fixation starts and ends
//              (count: fixations, default 5,000,000)
//   bare       compressed, 1000 Hz: samples 1 ms apart whose records carry
//              no data group, 3 bytes each, the smallest item there is
//              (count: samples, default 10,000,000)
//
// Compressed item streams are deflated as they are made, so that the
// writer's memory does not grow with the inflated size.  The output is the
// same on every run.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvr_writer.h"

namespace {

using Bytes = qvrw::Bytes;

qvrw::QvrWriter mx_writer(bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  return w;
}

qvrw::BlockSettings block_at(std::uint32_t time, float rate) {
  qvrw::BlockSettings b;
  b.time = time;
  b.sample_rate = rate;
  return b;
}

FSAMPLE gaze_sample(std::uint32_t time) {
  FSAMPLE s = qvrw::blank_sample(time, qvrw::kDefaultSampleContent);
  for (int e = 0; e < 2; ++e) {
    s.gx[e] = 500.0f + e;
    s.gy[e] = 400.0f + e;
    s.pa[e] = 800.0f;
  }
  s.rx = s.ry = 30.0f;
  s.errors = s.input = s.buttons = 0;
  return s;
}

// The header as it is, then a zlib stream of the item bytes handed to add().
class DeflatingFile {
 public:
  DeflatingFile(const char* path, const Bytes& header)
      : out(std::fopen(path, "wb")) {
    if (out != nullptr) std::fwrite(header.data(), 1, header.size(), out);
    deflateInit(&z, Z_BEST_COMPRESSION);
  }
  ~DeflatingFile() {
    deflateEnd(&z);
    if (out != nullptr) std::fclose(out);
  }
  void add(const std::uint8_t* data, std::size_t size) {
    pump(data, size, Z_NO_FLUSH);
  }
  void add(const Bytes& b) { add(b.data(), b.size()); }
  bool finish() {
    pump(nullptr, 0, Z_FINISH);
    const bool ok =
        out != nullptr && std::fflush(out) == 0 && std::ferror(out) == 0;
    return ok;
  }

 private:
  void pump(const std::uint8_t* data, std::size_t size, int flush) {
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    unsigned char buf[1 << 16];
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      if (out != nullptr) std::fwrite(buf, 1, sizeof buf - z.avail_out, out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  }

  std::FILE* out;
  z_stream z{};
};

bool write_jumps(const char* path, long count) {
  auto w = mx_writer(false);
  std::uint32_t t = 100000;
  w.start_block(block_at(t, 2000.0f));
  for (long b = 0; b < count; ++b, t += 5000)
    for (std::uint32_t u = t; u < t + 2; ++u) {
      w.sample(gaze_sample(u));  // the second of each pair is half a ms later
      w.sample(gaze_sample(u));
    }
  w.end_block(t);
  w.end_tag();
  return w.write_file(path);
}

bool write_short_gaps(const char* path, long count) {
  auto w = mx_writer(false);
  std::uint32_t t = 100000;
  w.start_block(block_at(t, 2000.0f));
  std::uint32_t key = 2 * t;
  std::uint32_t seed = 12345;
  for (long r = 0; r < count; ++r) {
    for (int i = 0; i < 3; ++i, ++key) w.sample(gaze_sample(key / 2));
    seed = seed * 1103515245u + 12345u;
    key += 1 + (seed >> 16) % 30;  // the missing samples
  }
  w.end_block(key / 2 + 1);
  w.end_tag();
  return w.write_file(path);
}

// A compressed file whose records from offset `from` to `to` of the item
// stream are written `count` times.
bool write_unit(const char* path, const qvrw::QvrWriter& w, std::size_t from,
                std::size_t to, long count) {
  const Bytes& items = w.item_bytes();
  DeflatingFile f(path, w.header_bytes());
  f.add(items.data(), to);
  for (long i = 1; i < count; ++i) f.add(items.data() + from, to - from);
  f.add(items.data() + to, items.size() - to);
  return f.finish();
}

// A compressed block of `count` identical samples `step` ms apart, each
// record the same bytes after the first three.
bool write_repeated(const char* path, long count, float rate,
                    std::uint32_t step) {
  auto w = mx_writer(true);
  std::uint32_t t = 100000;
  w.start_block(block_at(t, rate));
  for (int i = 0; i < 3; ++i) w.sample(gaze_sample(t++));
  t += step - 1;
  const std::size_t from = w.item_offset();
  w.sample(gaze_sample(t));
  const std::size_t to = w.item_offset();
  // The block end carries its absolute time: it follows the repeats as well.
  w.end_block(t + static_cast<std::uint32_t>(count - 1) * step + 1);
  w.end_tag();
  return write_unit(path, w, from, to, count);
}

bool write_messages(const char* path, long count) {
  auto w = mx_writer(true);
  const std::size_t from = w.item_offset();
  w.message(1000, "x");
  const std::size_t to = w.item_offset();
  w.end_tag();
  return write_unit(path, w, from, to, count);
}

bool write_pieces(const char* path, long count) {
  auto w = mx_writer(true);
  w.message(1000, "!V LONGMS_ST_1 a");
  const std::size_t from = w.item_offset();
  w.message(1000, "!V LONGMS_CONT_1 a");
  const std::size_t to = w.item_offset();
  w.end_tag();
  return write_unit(path, w, from, to, count);
}

bool write_blocks(const char* path, long count) {
  auto w = mx_writer(true);
  const std::size_t from = w.item_offset();
  w.start_block(block_at(1000, 1000.0f));
  w.end_block(1000);
  const std::size_t to = w.item_offset();
  w.end_tag();
  return write_unit(path, w, from, to, count);
}

bool write_events(const char* path, long count) {
  auto w = mx_writer(true);
  w.start_block(block_at(1000, 1000.0f));
  const std::size_t from = w.item_offset();
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 1001, 1001));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 1001, 1002));
  const std::size_t to = w.item_offset();
  w.end_block(1003);
  w.end_tag();
  return write_unit(path, w, from, to, count);
}

bool write_bare(const char* path, long count) {
  auto w = mx_writer(true);
  std::uint32_t t = 100000;
  qvrw::BlockSettings block = block_at(t, 1000.0f);
  block.sample_content = qvrw::kSampleLeft;
  block.eye = 1;
  w.start_block(block);
  w.sample(qvrw::blank_sample(t++, qvrw::kSampleLeft));
  const std::size_t from = w.item_offset();
  w.sample(qvrw::blank_sample(t, qvrw::kSampleLeft));
  const std::size_t to = w.item_offset();
  w.end_block(t + static_cast<std::uint32_t>(count));
  w.end_tag();
  return write_unit(path, w, from, to, count);
}

bool write_zeros(const char* path, long megabytes) {
  auto w = mx_writer(true);
  w.message(1000, "one");
  w.start_block(block_at(1001, 1000.0f));
  w.sample(gaze_sample(1001));
  w.sample(gaze_sample(1002));
  w.message(1003, "five");
  DeflatingFile f(path, w.header_bytes());
  f.add(w.item_bytes());
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  for (long m = 0; m < megabytes; ++m) f.add(zeros.data(), zeros.size());
  return f.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::printf(
        "usage: make_hostile_recording "
        "jumps|shortgaps|far|zeros|bomb|messages|pieces|blocks|events|bare "
        "out.qvr "
        "[count]\n");
    return 2;
  }
  const std::string kind = argv[1];
  const char* out = argv[2];
  const long given = argc == 4 ? std::atol(argv[3]) : 0;
  auto count = [&](long fallback) { return given > 0 ? given : fallback; };
  bool ok;
  if (kind == "jumps")
    ok = write_jumps(out, count(100));
  else if (kind == "shortgaps")
    ok = write_short_gaps(out, count(100000));
  else if (kind == "far")
    ok = write_repeated(out, count(20000), 2000.0f, 255);
  else if (kind == "zeros")
    ok = write_zeros(out, count(1024));
  else if (kind == "bomb")
    ok = write_repeated(out, count(10000000), 1000.0f, 1);
  else if (kind == "messages")
    ok = write_messages(out, count(10000000));
  else if (kind == "pieces")
    ok = write_pieces(out, count(10000000));
  else if (kind == "blocks")
    ok = write_blocks(out, count(1000000));
  else if (kind == "events")
    ok = write_events(out, count(5000000));
  else if (kind == "bare")
    ok = write_bare(out, count(10000000));
  else {
    std::printf("make_hostile_recording: unknown kind %s\n", kind.c_str());
    return 2;
  }
  if (!ok) {
    std::printf("make_hostile_recording: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
