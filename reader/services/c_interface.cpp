// The flat C interface of the reader library: thin shells over the file
// object.  No exception crosses this interface; the library's own exception
// is logged and freed where it is caught.
#include <exception>

#include "library_config.h"
#include "log.h"
#include "open_or_null.h"
#include "physical_setup.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_file.h"
#include "qvr_velocity_use.h"
#include "raw_values.h"

namespace {

// The options record that qvr_open_file passes on.
CONFIG config = {MISSING_VALUE, MISSING_VALUE, 0, nullptr};

// The cast is unchecked: the handle has to come from one of the open calls and must not have been
// closed. Null stays null, and most functions below use the result without testing it.
QVRFile* fileOf(QVRFILE* ef) { return static_cast<QVRFile*>(ef); }

// Runs `call`.  An exception that reaches the interface (out of memory,
// mostly: a failure to read an item is handled where the item is read)
// gives `failed`, with the message logged as for an item that cannot be
// read.
template <typename R, typename Call>
R guarded(R failed, Call call) noexcept {
  // Two kinds of exception are caught: the library's own, thrown as a pointer, and those derived
  // from std::exception. Because the function is noexcept, any other type would end the program
  // here, so a new kind of exception needs its own handler.
  try {
    return call();
  } catch (QVRException* raw) {
    // The guard owns the thrown object and frees it at the end of this handler, so the message has
    // to be used before then.
    QVRExceptionGuard e(raw);
    print_log("Error %s \n", e->getMessage());
  } catch (const std::exception& e) {
    print_log("Error %s \n", e.what());
  }
  // Reached only after a handler has logged; a call that succeeds has already returned its own
  // value.
  return failed;
}

}  // namespace

extern "C" {

// ---- Logging ----

void qvr_set_log_function(void (*lfcn)(char* line)) { setLogFunction(lfcn); }

// The text is a string literal: it stays valid for the whole run, and the caller must neither free
// nor change it.
const char* qvr_get_version(void) {
  return "5.1.607.0 Linux   standalone Jul 15 2026";
}

// ---- Opening and closing ----

QVRFILE* qvr_open_file_ex(const char* fname, int consistency, int loadevents,
                          int loadsamples, CONFIG* cfg, int* rv) {
  // The object is built inside the callable, so an exception from the constructor arises within
  // openOrNull, which also receives rv.
  return openOrNull(rv, [&] {
    return new QVRFile(fname != nullptr ? fname : "", consistency, loadevents,
                       loadsamples, cfg);
  });
}

QVRFILE* qvr_open_file(const char* fname, int consistency, int loadevents,
                       int loadsamples, int* rv) {
  // One static record serves every call and is passed on through a non-const pointer, so it is set
  // back to its defaults first. Nothing an earlier opening left in it carries over.
  config = {MISSING_VALUE, MISSING_VALUE, 0, nullptr};
  return qvr_open_file_ex(fname, consistency, loadevents, loadsamples, &config,
                          rv);
}

int qvr_close_file(QVRFILE* ef) {
  // Deleting null does nothing, so closing a null handle also returns 0. After this call every
  // copy of the handle is dangling.
  delete fileOf(ef);
  return 0;
}

int qvr_set_velocity_use(QVRFILE* ef, int use) {
  if (ef == nullptr) return -1;
  // The cast keeps the bit pattern. SampleQueue::setVelocity tests its mask one bit per pair: bits
  // 0 to 2 are gaze, HREF and raw, bits 3 to 5 their fast forms. A mask of 9 (1 + 8) thus asks for
  // both gaze forms, and 0 skips the work.
  fileOf(ef)->setVelocityUse(static_cast<unsigned>(use));
  return 0;
}

int qvr_set_extra_message_file(const char* fname) {
  // No handle is involved, so the name is not tied to one open file.
  return guarded(-1, [&] {
    setMessageLogFileName(fname);
    return 0;
  });
}

// ---- The data stream ----

int qvr_get_next_data(QVRFILE* ef) {
  return guarded(-1, [&] { return fileOf(ef)->getNextData(); });
}

ALLF_DATA* qvr_get_float_data(QVRFILE* ef) {
  // The result type is spelled out because a bare nullptr would make R std::nullptr_t, to which
  // the returned pointer does not convert.
  return guarded<ALLF_DATA*>(nullptr,
                             [&] { return fileOf(ef)->getFloatData(); });
}

ALLF_DATA* qvr_get_sample_close_to_time(QVRFILE* ef, unsigned int time) {
  return guarded<ALLF_DATA*>(nullptr, [&] {
    // Index keys count half milliseconds, hence the doubling. Widening comes first: a time of
    // 3000000000 becomes 6000000000, where 32-bit arithmetic would wrap to 1705032704.
    return fileOf(ef)->getSampleCloseToTime(2 * static_cast<UINT64>(time));
  });
}

FEVENT* qvr_get_event_data(QVRFILE* ef) {
  return guarded<FEVENT*>(nullptr, [&] { return fileOf(ef)->getEventData(); });
}

FSAMPLE* qvr_get_sample_data(QVRFILE* ef) {
  return guarded<FSAMPLE*>(nullptr,
                           [&] { return fileOf(ef)->getSampleData(); });
}

RECORDINGS* qvr_get_recording_data(QVRFILE* ef) {
  return guarded<RECORDINGS*>(nullptr,
                              [&] { return fileOf(ef)->getRecordingData(); });
}

FEVENT* qvr_get_event(ALLF_DATA* d) {
  // The type is read through fe whichever record is present, so all three kinds must keep it in
  // the same place. Whatever is neither a sample nor a recording counts as an event, messages
  // included.
  if (d == nullptr || d->fe.type == ITEM_SAMPLE || d->fe.type == ITEM_RECORDING)
    return nullptr;
  return &d->fe;
}

FSAMPLE* qvr_get_sample(ALLF_DATA* d) {
  // The result points into the caller's record and is not a copy, so it lives only as long as d.
  return d != nullptr && d->fe.type == ITEM_SAMPLE ? &d->fs : nullptr;
}

RECORDINGS* qvr_get_recording(ALLF_DATA* d) {
  return d != nullptr && d->fe.type == ITEM_RECORDING ? &d->rec : nullptr;
}

// This getter and others like it run outside guarded, so the methods they call must not throw; one
// that starts to do so needs the wrapper.
int qvr_get_element_count(QVRFILE* ef) { return fileOf(ef)->getElementCount(); }

int qvr_get_sample_count(QVRFILE* ef) { return fileOf(ef)->getSampleCount(); }

// ---- Preamble and file properties ----

int qvr_get_preamble_text_length(QVRFILE* ef) {
  return fileOf(ef)->getPreambleTextLength();
}

int qvr_get_preamble_text(QVRFILE* ef, char* buffer, int length) {
  // The result is 0 whatever happens here, so the caller has to size the buffer beforehand with
  // qvr_get_preamble_text_length.
  fileOf(ef)->getPreamble(buffer, length);
  return 0;
}

int qvr_get_revision(QVRFILE* ef) { return fileOf(ef)->getRevision(); }

int qvr_get_vorsan_revision(QVRFILE* ef) {
  return fileOf(ef)->getVorsanRevision();
}

// ---- Trials and bookmarks ----

// The markers are held by reference: the caller keeps them alive.
int qvr_set_trial_identifier(QVRFILE* ef, char* start, char* end) {
  return guarded(-1, [&] {
    fileOf(ef)->setTrialIdentifier(start, end);
    return 0;
  });
}
char* qvr_get_start_trial_identifier(QVRFILE* ef) {
  return fileOf(ef)->getTrialIdentifier();
}
char* qvr_get_end_trial_identifier(QVRFILE* ef) {
  return fileOf(ef)->getEndTrialIdentifier();
}
// The trials are collected on the first trial call, which can fail.
int qvr_get_trial_count(QVRFILE* ef) {
  return guarded(-1, [&] { return fileOf(ef)->getTrialCount(); });
}
int qvr_jump_to_trial(QVRFILE* ef, int trial) {
  return guarded(-1, [&] { return fileOf(ef)->jumpToTrial(trial); });
}
int qvr_get_trial_header(QVRFILE* ef, TRIAL* trial) {
  return guarded(-1, [&] { return fileOf(ef)->getTrialHeaders(trial); });
}
int qvr_goto_previous_trial(QVRFILE* ef) {
  return guarded(-1, [&] { return fileOf(ef)->gotoPreviousTrial(); });
}
int qvr_goto_next_trial(QVRFILE* ef) {
  return guarded(-1, [&] { return fileOf(ef)->gotoNextTrial(); });
}
int qvr_goto_trial_with_start_time(QVRFILE* ef, unsigned int time) {
  // The time is handed on as given, not doubled into a key as in qvr_get_sample_close_to_time.
  return guarded(-1, [&] { return fileOf(ef)->gotoTrialWithStartTime(time); });
}
int qvr_goto_trial_with_end_time(QVRFILE* ef, unsigned int time) {
  return guarded(-1, [&] { return fileOf(ef)->gotoTrialWithEndTime(time); });
}

int qvr_set_bookmark(QVRFILE* ef, BOOKMARK* bm) {
  return guarded(-1, [&] { return fileOf(ef)->setBookMark(bm); });
}
int qvr_free_bookmark(QVRFILE* ef, BOOKMARK* bm) {
  return fileOf(ef)->removeBookMark(bm);
}
int qvr_goto_bookmark(QVRFILE* ef, BOOKMARK* bm) {
  return fileOf(ef)->gotoBookMark(bm);
}
int qvr_goto_next_bookmark(QVRFILE* ef) {
  return fileOf(ef)->gotoNextBookMark();
}
int qvr_goto_previous_bookmark(QVRFILE* ef) {
  return fileOf(ef)->gotoPreviousBookMark();
}

// ---- Raw pupil, corneal reflection and physical set-up ----

UINT32 qvr_get_uncorrected_pupil_area(QVRFILE*, FSAMPLE* sam, int eye) {
  // The value comes from the sample alone; the handle is ignored and may be null.
  return uncorrectedPupilArea(sam, eye);
}
// Those that take the handle look up the recording of the sample's time,
// which collects the trials on first use.
int qvr_get_uncorrected_raw_pupil(QVRFILE* ef, FSAMPLE* sam, int eye,
                                  float* rv) {
  return guarded(-1,
                 [&] { return uncorrectedRawPupil(fileOf(ef), sam, eye, rv); });
}
UINT32 qvr_get_uncorrected_cr_area(QVRFILE* ef, FSAMPLE* sam, int eye) {
  // With a plain 0, R would be int and large unsigned areas would be converted to it. A failure
  // reads as an area of 0, so only the log tells the two apart.
  return guarded<UINT32>(
      0, [&] { return uncorrectedCrArea(fileOf(ef), sam, eye); });
}
int qvr_get_uncorrected_raw_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv) {
  return guarded(-1,
                 [&] { return uncorrectedRawCr(fileOf(ef), sam, eye, rv); });
}
UINT32 qvr_get_uncorrected_cr2_area(QVRFILE*, FSAMPLE* sam, int eye) {
  return uncorrectedCr2Area(sam, eye);
}
int qvr_get_uncorrected_raw_cr2(QVRFILE*, FSAMPLE* sam, int eye, float* rv) {
  return uncorrectedRawCr2(sam, eye, rv);
}
int qvr_get_pupil_dimension(QVRFILE* ef, FSAMPLE* sam, int eye, UINT32* rv) {
  return guarded(
      -1, [&] { return samplePupilDimension(fileOf(ef), sam, eye, rv); });
}
int qvr_get_cr_dimension(QVRFILE*, FSAMPLE* sam, UINT32* rv) {
  return sampleCrDimension(sam, rv);
}
int qvr_get_window_position(QVRFILE* ef, FSAMPLE* sam, UINT32* rv) {
  return guarded(-1, [&] { return sampleWindowPosition(fileOf(ef), sam, rv); });
}
int qvr_get_pupil_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv) {
  return guarded(-1,
                 [&] { return samplePupilMinusCr(fileOf(ef), sam, eye, rv); });
}
int qvr_compute_physical_setup(float simulation_screen_distance,
                               float simulation_screen_distance_bot,
                               float screen_phys_l, float screen_phys_t,
                               float screen_phys_r, float screen_phys_b,
                               float screen_pixel_l, float screen_pixel_t,
                               float screen_pixel_r, float screen_pixel_b) {
  // All ten arguments are floats, so the compiler would accept a swapped pair; keep the order
  // left, top, right, bottom in both groups.
  return computePhysicalSetup(
      simulation_screen_distance, simulation_screen_distance_bot, screen_phys_l,
      screen_phys_t, screen_phys_r, screen_phys_b, screen_pixel_l,
      screen_pixel_t, screen_pixel_r, screen_pixel_b);
}
int qvr_calculate_ppd(float hpixel, float vpixel, FSAMPLE* f, int eye,
                      double* rx, double* ry) {
  return calculatePpd(hpixel, vpixel, f, eye, rx, ry);
}

// ---- Whether the walk read the file as it was opened ----

int qvr_get_read_status(QVRFILE* ef) {
  // A null handle gives the same -1 as a file that changed while it was read.
  if (ef == nullptr) return -1;
  return fileOf(ef)->changedWhileRead() ? -1 : 0;
}

}  // extern "C"

// ---- Declared without C linkage ----

int qvr_get_sample_interval(QVRFILE* ef) {
  // Functions from here on have C++ symbol names. Moving one into the block above would change its
  // symbol and break programs already linked to it.
  return fileOf(ef)->getSampleInterval();
}

float qvr_get_sample_interval_ex(QVRFILE* ef) {
  return fileOf(ef)->getSampleIntervalEx();
}

float qvr_get_sample_per_second(QVRFILE* ef) {
  return fileOf(ef)->getSamplePerSecond();
}

int get_filter_level_for_sample(QVRFILE* ef) {
  return fileOf(ef)->getFilterLevel();
}

int qvr_get_element_index(QVRFILE* ef) { return fileOf(ef)->getElementIndex(); }

int qvr_get_input_data_availibity(QVRFILE* ef) {
  // The cast hands the value out as a plain number, so the numbers behind getInputType are part of
  // the interface.
  return static_cast<int>(fileOf(ef)->getInputType());
}
