// Fuzz target: the reader library, opened on a recording in memory through
// the same steps as a file, then used as its clients use it.
//
// Input: a form byte, two option bytes, then the bytes of the recording.
//
//   byte 0  the form: bit 0 clear, the recording as it is stored; bit 0 set,
//           a plain recording that the target compresses itself (see
//           zip_recording.h), so that mutations of its items reach the
//           decoder through inflation, with bits 1-2 the deflate level and
//           bits 3-4 how the zlib stream ends
//   byte 1  the opening: bits 0-1 consistency (repairs with 2), bit 2
//           failsafe, bit 3 no time fix, bit 4 message time offsets (the
//           consistency argument's bits), bit 5 no events, bit 6 no samples,
//           bit 7 a default resolution in CONFIG
//   byte 2  the reading: bits 0-5 the velocity pairs the samples get,
//           bit 6 trial markers "TRIALID" and "TRIAL_RESULT" (else trials
//           are the recording blocks), bit 7 the sample close to a time
//
// After opening: the preamble, the trials, a walk of every item with every
// delivery call and typed view that applies to it (raw pupil and corneal
// reflection values for samples), jumps to every trial with the next and
// previous ones, bookmarks set along the walk and gone back to, and close.
// The opening's message log (a file beside the recording) is left out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "memory_open.h"
#include "qvr.h"
#include "qvr_velocity_use.h"
#include "zip_recording.h"

namespace {

// The walk's length: a few thousand items show what a longer walk would,
// and some recordings of gaps make each sample read a whole batch of made
// samples again (seconds for a walk of 20,000 under the sanitizers).
constexpr int kMaxSteps = 4000;
constexpr int kMaxTrials = 64;

// Volatile sink, so that the reads are not optimised away.
volatile std::uint64_t g_sink = 0;

void use(std::uint64_t v) { g_sink = g_sink + v; }

void discardLog(char*) {}

void readSampleValues(QVRFILE* f, FSAMPLE* s) {
  float xy[2];
  UINT32 wh[2];
  for (int eye = 0; eye < 2; ++eye) {
    use(qvr_get_uncorrected_pupil_area(f, s, eye));
    use(qvr_get_uncorrected_raw_pupil(f, s, eye, xy));
    use(qvr_get_uncorrected_cr_area(f, s, eye));
    use(qvr_get_uncorrected_raw_cr(f, s, eye, xy));
    use(qvr_get_uncorrected_cr2_area(f, s, eye));
    use(qvr_get_uncorrected_raw_cr2(f, s, eye, xy));
    use(qvr_get_pupil_dimension(f, s, eye, wh));
    use(qvr_get_pupil_cr(f, s, eye, xy));
    double rx = 0, ry = 0;
    use(qvr_calculate_ppd(1024.0f, 768.0f, s, eye, &rx, &ry));
  }
  use(qvr_get_cr_dimension(f, s, wh));
  use(qvr_get_window_position(f, s, wh));
}

// The current item's record, read as its type code `type` says, as a
// client must: the views by the record's own type word cannot tell a
// button or input record from an event (and find a message pointer in it).
const ALLF_DATA* readRecord(QVRFILE* f, int type) {
  ALLF_DATA* d = qvr_get_float_data(f);
  if (d == nullptr) return nullptr;
  if (type == ITEM_SAMPLE) {
    use(qvr_get_sample(d) != nullptr);
  } else if (type == ITEM_RECORDING) {
    use(qvr_get_recording(d) != nullptr);
  } else if (FEVENT* ev = qvr_get_event(d)) {
    use(ev->sttime + ev->entime);
    if (type == ITEM_MESSAGE && ev->message != nullptr)
      use(std::strlen(&ev->message->c));
  }
  return d;
}

// The typed views of the current item, each of which reads the record again
// when it applies to the item's type code (and returns null otherwise).
void readTypedViews(QVRFILE* f) {
  if (FEVENT* ev = qvr_get_event_data(f)) use(ev->type);
  if (FSAMPLE* s = qvr_get_sample_data(f)) readSampleValues(f, s);
  if (RECORDINGS* rec = qvr_get_recording_data(f)) use(rec->eye);
  use(static_cast<std::uint64_t>(qvr_get_sample_interval(f)));
  use(static_cast<std::uint64_t>(qvr_get_sample_per_second(f)));
  use(static_cast<std::uint64_t>(get_filter_level_for_sample(f)));
}

// Reads `count` items from the current position.
void readOn(QVRFILE* f, int count) {
  for (int i = 0; i < count; ++i) {
    const int type = qvr_get_next_data(f);
    if (type == ITEM_NONE) return;
    readRecord(f, type);
  }
}

void visitTrials(QVRFILE* f, int trials) {
  for (int t = 0; t < trials && t < kMaxTrials; ++t) {
    if (qvr_jump_to_trial(f, t) != 0) continue;
    TRIAL header;
    if (qvr_get_trial_header(f, &header) == 0) {
      use(header.duration);
      use(static_cast<std::uint64_t>(
          qvr_goto_trial_with_start_time(f, header.starttime)));
      use(static_cast<std::uint64_t>(
          qvr_goto_trial_with_end_time(f, header.endtime)));
    }
    readOn(f, 3);
    use(static_cast<std::uint64_t>(qvr_goto_next_trial(f)));
    use(static_cast<std::uint64_t>(qvr_goto_previous_trial(f)));
  }
  use(static_cast<std::uint64_t>(qvr_jump_to_trial(f, trials)));  // none such
}

}  // namespace

// AddressSanitizer keeps freed memory aside (256 MB by default) so that a
// use after free is seen; every opening allocates some hundred kilobytes
// afresh, and touching new pages costs more than the reader's work on a
// short recording.  16 MB still spans many executions.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvr_set_log_function(&discardLog);
  // A few library lines go to standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  const int form = data[0];
  const int opening = data[1];
  const int reading = data[2];
  // An exact-size copy, so that a read past the end of the recording is seen.
  std::vector<std::uint8_t> bytes(data + 3, data + size);
  if ((form & 1) != 0) {
    const std::vector<std::uint8_t> zipped =
        fuzzing::zipRecording(fuzzing::asText(bytes.data(), bytes.size()),
                              fuzzing::deflationFromBits(form >> 1));
    bytes = std::vector<std::uint8_t>(zipped.begin(), zipped.end());
  }

  CONFIG config = {MISSING_VALUE, MISSING_VALUE, 0, nullptr};
  if ((opening & 0x80) != 0) config.default_rx = config.default_ry = 37.5f;
  int rv = 0;
  QVRFILE* f = qvr::openRecordingInMemory(bytes.data(), bytes.size(),
                                          opening & 0x1F, (opening & 0x20) == 0,
                                          (opening & 0x40) == 0, &config, &rv);
  if (f == nullptr) return 0;

  char preamble[512];
  use(static_cast<std::uint64_t>(qvr_get_preamble_text_length(f)));
  qvr_get_preamble_text(f, preamble, sizeof preamble);
  use(std::strlen(preamble));
  use(static_cast<std::uint64_t>(qvr_get_revision(f) +
                                 qvr_get_vorsan_revision(f)));
  use(static_cast<std::uint64_t>(qvr_get_input_data_availibity(f)));
  qvr_set_velocity_use(f, reading & QVR_VELOCITY_ALL);
  char start[] = "TRIALID", end[] = "TRIAL_RESULT";
  if ((reading & 0x40) != 0) qvr_set_trial_identifier(f, start, end);
  const int trials = qvr_get_trial_count(f);
  use(static_cast<std::uint64_t>(qvr_get_element_count(f)));

  // The walk: every record, the typed views of the first items of each
  // type code and of every eighth item (reading a record twice costs time
  // and finds little more), and a bookmark every so often.
  std::vector<BOOKMARK> marks;
  UINT32 lastSampleTime = 0;
  int seen[256] = {};
  for (int step = 0; step < kMaxSteps; ++step) {
    const int type = qvr_get_next_data(f);
    if (type == ITEM_NONE) break;
    const ALLF_DATA* d = readRecord(f, type);
    if (d != nullptr && type == ITEM_SAMPLE) lastSampleTime = d->fs.time;
    if (seen[type & 0xFF]++ < 4 || step % 8 == 0) readTypedViews(f);
    BOOKMARK bm;
    if (step % 97 == 0 && qvr_set_bookmark(f, &bm) == 0) marks.push_back(bm);
    use(static_cast<std::uint64_t>(qvr_get_element_index(f)));
  }
  use(static_cast<std::uint64_t>(qvr_get_next_data(f)));  // past the end

  visitTrials(f, trials);

  for (BOOKMARK& bm : marks) {
    if (qvr_goto_bookmark(f, &bm) == 0) readOn(f, 2);
    use(static_cast<std::uint64_t>(qvr_goto_next_bookmark(f)));
    use(static_cast<std::uint64_t>(qvr_goto_previous_bookmark(f)));
  }
  if (!marks.empty()) {
    use(static_cast<std::uint64_t>(qvr_free_bookmark(f, &marks.front())));
    use(static_cast<std::uint64_t>(
        qvr_goto_bookmark(f, &marks.front())));  // gone
  }

  if ((reading & 0x80) != 0)
    if (ALLF_DATA* d = qvr_get_sample_close_to_time(f, lastSampleTime))
      use(d->fs.time);

  qvr_close_file(f);
  return 0;
}
