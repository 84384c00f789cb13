// The flat C interface of the reader library.
//
// Until the file object lands, opening fails for every file: the converter
// reports each file as not processed.  Every other call answers as it does for
// a file with nothing in it.
#include <cstdarg>
#include <cstdio>

#include "qvr.h"

namespace {
void (*logfcn)(char* line) = nullptr;
}

extern "C" {

void qvr_set_log_function(void (*lfcn)(char* line)) { logfcn = lfcn; }

int print_log(const char* fmt, ...) {
  char buffer[500];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);  // cuts at 499 characters
  va_end(args);
  if (logfcn != nullptr)
    logfcn(buffer);
  else
    std::printf("%s", buffer);
  return 0;
}

const char* qvr_get_version(void) {
  return "5.1.607.0 Linux   standalone Jul 15 2026";
}

QVRFILE* qvr_open_file_ex(const char*, int, int, int, CONFIG*, int* rv) {
  if (rv != nullptr) *rv = -1;
  return nullptr;
}

QVRFILE* qvr_open_file(const char* fname, int consistency, int loadevents,
                       int loadsamples, int* rv) {
  return qvr_open_file_ex(fname, consistency, loadevents, loadsamples, nullptr,
                          rv);
}

int qvr_close_file(QVRFILE*) { return 0; }
int qvr_set_extra_message_file(const char*) { return 0; }
int qvr_get_next_data(QVRFILE*) { return ITEM_NONE; }
ALLF_DATA* qvr_get_float_data(QVRFILE*) { return nullptr; }
ALLF_DATA* qvr_get_sample_close_to_time(QVRFILE*, unsigned int) { return nullptr; }
FEVENT* qvr_get_event_data(QVRFILE*) { return nullptr; }
FSAMPLE* qvr_get_sample_data(QVRFILE*) { return nullptr; }
RECORDINGS* qvr_get_recording_data(QVRFILE*) { return nullptr; }

FEVENT* qvr_get_event(ALLF_DATA* d) {
  if (d == nullptr || d->fe.type == ITEM_SAMPLE || d->fe.type == ITEM_RECORDING)
    return nullptr;
  return &d->fe;
}
FSAMPLE* qvr_get_sample(ALLF_DATA* d) {
  return d != nullptr && d->fe.type == ITEM_SAMPLE ? &d->fs : nullptr;
}
RECORDINGS* qvr_get_recording(ALLF_DATA* d) {
  return d != nullptr && d->fe.type == ITEM_RECORDING ? &d->rec : nullptr;
}

int qvr_get_element_count(QVRFILE*) { return 0; }
int qvr_get_preamble_text_length(QVRFILE*) { return 0; }
int qvr_get_preamble_text(QVRFILE*, char* buffer, int length) {
  if (buffer != nullptr && length > 0) buffer[0] = '\0';
  return 0;
}
int qvr_get_revision(QVRFILE*) { return 0; }
int qvr_get_vorsan_revision(QVRFILE*) { return 0; }

int qvr_set_trial_identifier(QVRFILE*, char*, char*) { return 0; }
char* qvr_get_start_trial_identifier(QVRFILE*) { return nullptr; }
char* qvr_get_end_trial_identifier(QVRFILE*) { return nullptr; }
int qvr_get_trial_count(QVRFILE*) { return 0; }
int qvr_jump_to_trial(QVRFILE*, int) { return -1; }
int qvr_get_trial_header(QVRFILE*, TRIAL*) { return -1; }
int qvr_goto_previous_trial(QVRFILE*) { return -1; }
int qvr_goto_next_trial(QVRFILE*) { return -1; }
int qvr_goto_trial_with_start_time(QVRFILE*, unsigned int) { return -1; }
int qvr_goto_trial_with_end_time(QVRFILE*, unsigned int) { return -1; }

int qvr_set_bookmark(QVRFILE*, BOOKMARK*) { return -1; }
int qvr_free_bookmark(QVRFILE*, BOOKMARK*) { return -1; }
int qvr_goto_bookmark(QVRFILE*, BOOKMARK*) { return -1; }
int qvr_goto_next_bookmark(QVRFILE*) { return -1; }
int qvr_goto_previous_bookmark(QVRFILE*) { return -1; }

}  // extern "C"

int qvr_get_sample_interval(QVRFILE*) { return 0; }
float qvr_get_sample_interval_ex(QVRFILE*) { return 0; }
float qvr_get_sample_per_second(QVRFILE*) { return 0; }
int get_filter_level_for_sample(QVRFILE*) { return 0; }
int qvr_get_element_index(QVRFILE*) { return 0; }
int qvr_get_input_data_availibity(QVRFILE*) { return 0; }
