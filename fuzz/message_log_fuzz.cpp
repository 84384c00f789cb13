// Fuzz target: the experiment's message log beside a recording, read when
// the recording is opened and merged into its stream, walked through the C
// interface as a client walks it: trials collected over the merged stream,
// the whole stream, a jump to a trial and the rest of the stream from there.
//
// Input: a byte that chooses the recording, then the bytes of the log.  The
// recordings are fixed, plain or compressed (bit 0 of the first byte):
// a short one (bit 1 clear), one block of samples from 1000 to 1100 ms
// with messages of its own, one of them a synchronisation message, so that
// logs whose times land near the items meet every case of the merge; and a
// long one (bit 1 set), a block of 800 samples from 1000 ms at 500 Hz with
// a trial message every 100 samples and a synchronisation message at
// 1801 ms, so that long logs merge into a long run of samples (whose
// velocities make each input cost some ten times a short one).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "qvr.h"
#include "qvr_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;

void require(bool ok) {
  if (!ok) std::abort();
}

void quiet(char*) {}

// The recordings, by the bits of the first input byte.
constexpr const char* kRecordings[] = {"short.qvr", "short_zip.qvr", "long.qvr",
                                       "long_zip.qvr"};

void writeShortRecording(qvrw::QvrWriter& w) {
  qvrw::BlockSettings block;
  block.time = 1000;
  w.start_block(block);
  for (std::uint32_t t = 1000; t < 1100; t += 4) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = s.gy[0] = s.gx[1] = s.gy[1] = 300.0f;
    w.sample(s);
    if (t == 1020) w.message(1021, "TRIAL start");
    if (t == 1040) w.message(1041, "TRACKER_TIME 1 1041");
    if (t == 1060) w.message(1062, "TRIAL end");
  }
  w.end_block(1100);
}

void writeLongRecording(qvrw::QvrWriter& w) {
  qvrw::BlockSettings block;
  block.time = 1000;
  block.sample_rate = 500.0f;
  w.start_block(block);
  for (std::uint32_t i = 0; i < 800; ++i) {
    const std::uint32_t t = 1000 + 2 * i;
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = s.gx[1] = 300.0f + static_cast<float>(i % 50);
    s.gy[0] = s.gy[1] = 200.0f + static_cast<float>(i % 30);
    w.sample(s);
    if (i % 100 == 10) w.message(t + 1, "TRIAL start");
    if (i % 100 == 90) w.message(t + 1, "TRIAL end");
    if (t == 1800) w.message(t + 1, "TRACKER_TIME 1 1801");
  }
  w.end_block(2600);
}

void writeRecordings() {
  for (int which = 0; which < 4; ++which) {
    qvrw::QvrWriter w;
    w.first_line(qvrw::FileKind::Vorsan5200, (which & 1) != 0);
    w.tracker_preamble(qvrw::TrackerModel::MX);
    if ((which & 2) != 0)
      writeLongRecording(w);
    else
      writeShortRecording(w);
    w.end_tag();
    require(w.write_file((folder / kRecordings[which]).string()));
  }
}

void removeFolder() {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Walks to the end of the stream; a walk longer than the stream has
// elements would never end.
void walkToTheEnd(QVRFILE* ef, int elements) {
  for (int steps = 0; qvr_get_next_data(ef) != ITEM_NONE; ++steps) {
    require(steps <= elements);
    qvr_get_float_data(ef);
    // Every text a client is handed ends inside its record.
    const FEVENT* ev = qvr_get_event_data(ef);
    if (ev != nullptr && ev->message != nullptr)
      require(std::strlen(&ev->message->c) < 66560);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The log's name is logged and a broken synchronisation line is reported
  // on standard output.
  require(std::freopen("/dev/null", "w", stdout) != nullptr);
  qvr_set_log_function(quiet);
  folder = fs::temp_directory_path() /
           ("qvr_fuzz_message_log_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  writeRecordings();
  std::atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const char* recording = kRecordings[data[0] & 3];
  {
    std::FILE* log = std::fopen((folder / "qk_messages.log").c_str(), "wb");
    require(log != nullptr);
    require(std::fwrite(data + 1, 1, size - 1, log) == size - 1);
    require(std::fclose(log) == 0);
  }
  int rv = 0;
  QVRFILE* ef = qvr_open_file((folder / recording).c_str(), 2, 3, 1, &rv);
  require(ef != nullptr);
  char start[] = "TRIAL start", end[] = "TRIAL end";
  qvr_set_trial_identifier(ef, start, end);
  const int elements = qvr_get_element_count(ef);
  require(elements >= 0);
  walkToTheEnd(ef, elements);
  if (qvr_get_trial_count(ef) > 0) {
    require(qvr_jump_to_trial(ef, 0) == 0);
    walkToTheEnd(ef, elements);
  }
  qvr_close_file(ef);
  return 0;
}
