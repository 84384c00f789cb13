// The flat C interface of the reader library: thin shells over the file
// object.  Every function that takes a handle or a pointer runs through
// `entry` (c_entry.h), which checks them and catches what the file object
// throws: a null handle gives the function's failure value (-1, null, 0 for
// an unsigned or float result) and nothing is done.  The opening functions
// go through openOrNull, which reports in *rv as well.
#include "c_entry.h"
#include "library_config.h"
#include "open_or_null.h"
#include "physical_setup.h"
#include "qvr.h"
#include "qvr_file.h"
#include "qvr_velocity_use.h"
#include "qvr_version.h"
#include "raw_values.h"

// The C interface stays in the global namespace; its shells call into the
// library's.
using namespace qvr;

namespace {

// The options record that qvr_open_file passes on.
CONFIG config = {MISSING_VALUE, MISSING_VALUE, 0, nullptr};

QVRFile* fileOf(QVRFILE* ef) { return static_cast<QVRFile*>(ef); }

}  // namespace

extern "C" {

// ---- Logging ----

// Takes nothing that can be null (a null sink means standard output) and
// cannot fail.
void qvr_set_log_function(void (*lfcn)(char* line)) { setLogFunction(lfcn); }

const char* qvr_get_version(void) {
  return QVR_VERSION_NUMBER " Linux   standalone Jul 15 2026";
}

// ---- Opening and closing ----

QVRFILE* qvr_open_file_ex(const char* fname, int consistency, int loadevents,
                          int loadsamples, CONFIG* cfg, int* rv) {
  return openOrNull(rv, [&] {
    return new QVRFile(fname != nullptr ? fname : "", consistency, loadevents,
                       loadsamples, cfg);
  });
}

QVRFILE* qvr_open_file(const char* fname, int consistency, int loadevents,
                       int loadsamples, int* rv) {
  config = {MISSING_VALUE, MISSING_VALUE, 0, nullptr};
  return qvr_open_file_ex(fname, consistency, loadevents, loadsamples, &config,
                          rv);
}

// A null handle is allowed here and does nothing.
int qvr_close_file(QVRFILE* ef) {
  return entry(0, [&] {
    delete fileOf(ef);
    return 0;
  });
}

int qvr_set_velocity_use(QVRFILE* ef, int use) {
  return entry(
      -1,
      [&] {
        fileOf(ef)->setVelocityUse(static_cast<unsigned>(use));
        return 0;
      },
      ef);
}

// A null name puts the default name back.
int qvr_set_extra_message_file(const char* fname) {
  return entry(-1, [&] {
    setMessageLogFileName(fname);
    return 0;
  });
}

// ---- The data stream ----

int qvr_get_next_data(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getNextData(); }, ef);
}

ALLF_DATA* qvr_get_float_data(QVRFILE* ef) {
  return entry<ALLF_DATA*>(
      nullptr, [&] { return fileOf(ef)->getFloatData(); }, ef);
}

ALLF_DATA* qvr_get_sample_close_to_time(QVRFILE* ef, unsigned int time) {
  return entry<ALLF_DATA*>(
      nullptr,
      [&] {
        return fileOf(ef)->getSampleCloseToTime(2 * static_cast<UINT64>(time));
      },
      ef);
}

FEVENT* qvr_get_event_data(QVRFILE* ef) {
  return entry<FEVENT*>(
      nullptr, [&] { return fileOf(ef)->getEventData(); }, ef);
}

FSAMPLE* qvr_get_sample_data(QVRFILE* ef) {
  return entry<FSAMPLE*>(
      nullptr, [&] { return fileOf(ef)->getSampleData(); }, ef);
}

RECORDINGS* qvr_get_recording_data(QVRFILE* ef) {
  return entry<RECORDINGS*>(
      nullptr, [&] { return fileOf(ef)->getRecordingData(); }, ef);
}

FEVENT* qvr_get_event(ALLF_DATA* d) {
  return entry<FEVENT*>(
      nullptr,
      [&] {
        return d->fe.type == ITEM_SAMPLE || d->fe.type == ITEM_RECORDING
                   ? nullptr
                   : &d->fe;
      },
      d);
}

FSAMPLE* qvr_get_sample(ALLF_DATA* d) {
  return entry<FSAMPLE*>(
      nullptr, [&] { return d->fe.type == ITEM_SAMPLE ? &d->fs : nullptr; }, d);
}

RECORDINGS* qvr_get_recording(ALLF_DATA* d) {
  return entry<RECORDINGS*>(
      nullptr, [&] { return d->fe.type == ITEM_RECORDING ? &d->rec : nullptr; },
      d);
}

int qvr_get_element_count(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getElementCount(); }, ef);
}

int qvr_get_sample_count(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getSampleCount(); }, ef);
}
int qvr_get_read_status(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->changedWhileRead() ? -1 : 0; }, ef);
}

// ---- Preamble and file properties ----

int qvr_get_preamble_text_length(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getPreambleTextLength(); }, ef);
}

// A null buffer is left alone, and the call still gives 0.
int qvr_get_preamble_text(QVRFILE* ef, char* buffer, int length) {
  return entry(
      -1,
      [&] {
        fileOf(ef)->getPreamble(buffer, length);
        return 0;
      },
      ef);
}

int qvr_get_revision(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getRevision(); }, ef);
}

int qvr_get_vorsan_revision(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getVorsanRevision(); }, ef);
}

// ---- Trials and bookmarks ----

// The markers are held by reference: the caller keeps them alive.  Either
// may be null (no marker).
int qvr_set_trial_identifier(QVRFILE* ef, char* start, char* end) {
  return entry(
      -1,
      [&] {
        fileOf(ef)->setTrialIdentifier(start, end);
        return 0;
      },
      ef);
}
char* qvr_get_start_trial_identifier(QVRFILE* ef) {
  return entry<char*>(
      nullptr, [&] { return fileOf(ef)->getTrialIdentifier(); }, ef);
}
char* qvr_get_end_trial_identifier(QVRFILE* ef) {
  return entry<char*>(
      nullptr, [&] { return fileOf(ef)->getEndTrialIdentifier(); }, ef);
}
// The trials are collected on the first trial call, which can fail.
int qvr_get_trial_count(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getTrialCount(); }, ef);
}
int qvr_jump_to_trial(QVRFILE* ef, int trial) {
  return entry(
      -1, [&] { return fileOf(ef)->jumpToTrial(trial); }, ef);
}
int qvr_get_trial_header(QVRFILE* ef, TRIAL* trial) {
  return entry(
      -1, [&] { return fileOf(ef)->getTrialHeaders(trial); }, ef, trial);
}
int qvr_goto_previous_trial(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoPreviousTrial(); }, ef);
}
int qvr_goto_next_trial(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoNextTrial(); }, ef);
}
int qvr_goto_trial_with_start_time(QVRFILE* ef, unsigned int time) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoTrialWithStartTime(time); }, ef);
}
int qvr_goto_trial_with_end_time(QVRFILE* ef, unsigned int time) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoTrialWithEndTime(time); }, ef);
}

int qvr_set_bookmark(QVRFILE* ef, BOOKMARK* bm) {
  return entry(
      -1, [&] { return fileOf(ef)->setBookMark(bm); }, ef, bm);
}
int qvr_free_bookmark(QVRFILE* ef, BOOKMARK* bm) {
  return entry(
      -1, [&] { return fileOf(ef)->removeBookMark(bm); }, ef, bm);
}
int qvr_goto_bookmark(QVRFILE* ef, BOOKMARK* bm) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoBookMark(bm); }, ef, bm);
}
int qvr_goto_next_bookmark(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoNextBookMark(); }, ef);
}
int qvr_goto_previous_bookmark(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->gotoPreviousBookMark(); }, ef);
}

// ---- Raw pupil, corneal reflection and physical set-up ----

// These accept a null handle: the sample's recording then gives the
// default camera settings.  The eye is checked where the values are
// unfolded.
UINT32 qvr_get_uncorrected_pupil_area(QVRFILE*, FSAMPLE* sam, int eye) {
  return entry<UINT32>(
      0, [&] { return uncorrectedPupilArea(sam, eye); }, sam);
}
// Those that use the handle look up the recording of the sample's time,
// which collects the trials on first use.
int qvr_get_uncorrected_raw_pupil(QVRFILE* ef, FSAMPLE* sam, int eye,
                                  float* rv) {
  return entry(
      -1, [&] { return uncorrectedRawPupil(fileOf(ef), sam, eye, rv); }, sam,
      rv);
}
UINT32 qvr_get_uncorrected_cr_area(QVRFILE* ef, FSAMPLE* sam, int eye) {
  return entry<UINT32>(
      0, [&] { return uncorrectedCrArea(fileOf(ef), sam, eye); }, sam);
}
int qvr_get_uncorrected_raw_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv) {
  return entry(
      -1, [&] { return uncorrectedRawCr(fileOf(ef), sam, eye, rv); }, sam, rv);
}
UINT32 qvr_get_uncorrected_cr2_area(QVRFILE*, FSAMPLE* sam, int eye) {
  return entry<UINT32>(
      0, [&] { return uncorrectedCr2Area(sam, eye); }, sam);
}
int qvr_get_uncorrected_raw_cr2(QVRFILE*, FSAMPLE* sam, int eye, float* rv) {
  return entry(
      -1, [&] { return uncorrectedRawCr2(sam, eye, rv); }, sam, rv);
}
int qvr_get_pupil_dimension(QVRFILE* ef, FSAMPLE* sam, int eye, UINT32* rv) {
  return entry(
      -1, [&] { return samplePupilDimension(fileOf(ef), sam, eye, rv); }, sam,
      rv);
}
int qvr_get_cr_dimension(QVRFILE*, FSAMPLE* sam, UINT32* rv) {
  return entry(
      -1, [&] { return sampleCrDimension(sam, rv); }, sam, rv);
}
int qvr_get_window_position(QVRFILE* ef, FSAMPLE* sam, UINT32* rv) {
  return entry(
      -1, [&] { return sampleWindowPosition(fileOf(ef), sam, rv); }, sam, rv);
}
int qvr_get_pupil_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv) {
  return entry(
      -1, [&] { return samplePupilMinusCr(fileOf(ef), sam, eye, rv); }, sam,
      rv);
}
int qvr_compute_physical_setup(float simulation_screen_distance,
                               float simulation_screen_distance_bot,
                               float screen_phys_l, float screen_phys_t,
                               float screen_phys_r, float screen_phys_b,
                               float screen_pixel_l, float screen_pixel_t,
                               float screen_pixel_r, float screen_pixel_b) {
  return entry(-1, [&] {
    return computePhysicalSetup(
        simulation_screen_distance, simulation_screen_distance_bot,
        screen_phys_l, screen_phys_t, screen_phys_r, screen_phys_b,
        screen_pixel_l, screen_pixel_t, screen_pixel_r, screen_pixel_b);
  });
}
int qvr_calculate_ppd(float hpixel, float vpixel, FSAMPLE* f, int eye,
                      double* rx, double* ry) {
  return entry(
      -1, [&] { return calculatePpd(hpixel, vpixel, f, eye, rx, ry); }, f, rx,
      ry);
}

}  // extern "C"

// ---- Declared without C linkage ----

int qvr_get_sample_interval(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getSampleInterval(); }, ef);
}

float qvr_get_sample_interval_ex(QVRFILE* ef) {
  return entry(
      0.0f, [&] { return fileOf(ef)->getSampleIntervalEx(); }, ef);
}

float qvr_get_sample_per_second(QVRFILE* ef) {
  return entry(
      0.0f, [&] { return fileOf(ef)->getSamplePerSecond(); }, ef);
}

int get_filter_level_for_sample(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getFilterLevel(); }, ef);
}

int qvr_get_element_index(QVRFILE* ef) {
  return entry(
      -1, [&] { return fileOf(ef)->getElementIndex(); }, ef);
}

// A mask: a null handle gives none of its bits.
int qvr_get_input_data_availibity(QVRFILE* ef) {
  return entry(
      0, [&] { return static_cast<int>(fileOf(ef)->getInputType()); }, ef);
}
