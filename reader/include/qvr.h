/*
 * The C interface of the QVR reader library.
 *
 * A file is opened into an opaque QVRFILE handle, walked item by item with
 * qvr_get_next_data / qvr_get_float_data, and closed with qvr_close_file.
 * Results are 0 for success and -1 when an operation is not possible;
 * pointer results are null when there is nothing to return.  No exception
 * crosses this interface.
 *
 * Ownership: every record returned belongs to the file object and stays valid
 * until the next call that reads an item from the same file.  The library has
 * no locks; its log function, message-log name, default CONFIG and physical
 * set-up are process-wide, so use it from one thread at a time.
 */
#ifndef QVR_H
#define QVR_H

#include "qvr_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Opening and closing ---- */

/* Opens, scans and indexes `fname`.  Returns the handle, or null with *rv set
 * to -1 and the reason logged.  `consistency`: bits 0-1 check (1, 3) or
 * repair (2); 4 failsafe scan; 8 no large time-stamp fix; 16 message time
 * offsets.  `loadevents`: nonzero indexes events, bit 1 also merges the
 * message log.  `config` may be null. */
QVRFILE* qvr_open_file_ex(const char* fname, int consistency, int loadevents,
                          int loadsamples, CONFIG* config, int* rv);
/* As qvr_open_file_ex with the library's default CONFIG. */
QVRFILE* qvr_open_file(const char* fname, int consistency, int loadevents,
                       int loadsamples, int* rv);
/* Destroys the file object; a null handle does nothing.  Returns 0. */
int qvr_close_file(QVRFILE* ef);
/* Sets the message log name for files opened afterwards (copied).  0. */
int qvr_set_extra_message_file(const char* fname);

/* ---- The data stream ---- */

/* Moves to the next item and returns its type code; ITEM_NONE at the end. */
int qvr_get_next_data(QVRFILE* ef);
/* The current item decoded, or null when there is none or it cannot be read. */
ALLF_DATA* qvr_get_float_data(QVRFILE* ef);
/* The sample whose key is twice `time`, or null; the position stays. */
ALLF_DATA* qvr_get_sample_close_to_time(QVRFILE* ef, unsigned int time);
/* Typed views of the current item: null when it is of another form. */
FEVENT* qvr_get_event_data(QVRFILE* ef);
FSAMPLE* qvr_get_sample_data(QVRFILE* ef);
RECORDINGS* qvr_get_recording_data(QVRFILE* ef);
/* Views of a record from qvr_get_float_data or qvr_get_sample_close_to_time,
 * decided by the INT16 at offset 4 alone: 200 gives the sample view, 30 the
 * recording view, any other value the event view; null for a null record.
 * Only an event carries its type code there.  A sample holds the low half of
 * its float px[0] at that offset, a recording item the low half of its
 * sample_rate (0 for a rate of 1000 Hz).  So qvr_get_event returns a record
 * for nearly every sample and recording item too, and qvr_get_sample and
 * qvr_get_recording return null for nearly all of theirs.
 * The safe way: decide by the type code that qvr_get_next_data returned for
 * the item (ITEM_SAMPLE: d->fs, ITEM_RECORDING: d->rec, an event code:
 * d->fe), or call the typed views of the current item above, which go by
 * that code. */
FEVENT* qvr_get_event(ALLF_DATA* d);
FSAMPLE* qvr_get_sample(ALLF_DATA* d);
RECORDINGS* qvr_get_recording(ALLF_DATA* d);
/* Items in the index plus messages read from the message log. */
int qvr_get_element_count(QVRFILE* ef);

/* ---- Preamble and file properties ---- */

/* Preamble length plus one for the NUL; 0 when there is no preamble. */
int qvr_get_preamble_text_length(QVRFILE* ef);
/* Copies at most length-1 bytes of the preamble and a NUL.  Returns 0. */
int qvr_get_preamble_text(QVRFILE* ef, char* buffer, int length);
int qvr_get_revision(QVRFILE* ef);
int qvr_get_vorsan_revision(QVRFILE* ef);
/* The library's version text (static storage). */
const char* qvr_get_version(void);

/* ---- Trials ---- */

/* Sets the trial start and end markers (held by reference, not copied) and
 * collects the trials again.  Returns 0. */
int qvr_set_trial_identifier(QVRFILE* ef, char* start, char* end);
char* qvr_get_start_trial_identifier(QVRFILE* ef);
char* qvr_get_end_trial_identifier(QVRFILE* ef);
int qvr_get_trial_count(QVRFILE* ef);
int qvr_jump_to_trial(QVRFILE* ef, int trial);
int qvr_get_trial_header(QVRFILE* ef, TRIAL* trial);
int qvr_goto_previous_trial(QVRFILE* ef);
int qvr_goto_next_trial(QVRFILE* ef);
int qvr_goto_trial_with_start_time(QVRFILE* ef, unsigned int time);
int qvr_goto_trial_with_end_time(QVRFILE* ef, unsigned int time);

/* ---- Bookmarks ---- */

int qvr_set_bookmark(QVRFILE* ef, BOOKMARK* bm);
int qvr_free_bookmark(QVRFILE* ef, BOOKMARK* bm);
int qvr_goto_bookmark(QVRFILE* ef, BOOKMARK* bm);
int qvr_goto_next_bookmark(QVRFILE* ef);
int qvr_goto_previous_bookmark(QVRFILE* ef);

/* ---- Raw pupil, corneal reflection and physical set-up ---- */

UINT32 qvr_get_uncorrected_pupil_area(QVRFILE* ef, FSAMPLE* sam, int eye);
int qvr_get_uncorrected_raw_pupil(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
UINT32 qvr_get_uncorrected_cr_area(QVRFILE* ef, FSAMPLE* sam, int eye);
int qvr_get_uncorrected_raw_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
UINT32 qvr_get_uncorrected_cr2_area(QVRFILE* ef, FSAMPLE* sam, int eye);
int qvr_get_uncorrected_raw_cr2(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
int qvr_get_pupil_dimension(QVRFILE* ef, FSAMPLE* sam, int eye, UINT32* rv);
int qvr_get_cr_dimension(QVRFILE* ef, FSAMPLE* sam, UINT32* rv);
int qvr_get_window_position(QVRFILE* ef, FSAMPLE* sam, UINT32* rv);
int qvr_get_pupil_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
int qvr_compute_physical_setup(float simulation_screen_distance,
                               float simulation_screen_distance_bot,
                               float screen_phys_l, float screen_phys_t,
                               float screen_phys_r, float screen_phys_b,
                               float screen_pixel_l, float screen_pixel_t,
                               float screen_pixel_r, float screen_pixel_b);
int qvr_calculate_ppd(float hpixel, float vpixel, FSAMPLE* f, int eye,
                      double* rx, double* ry);

/* ---- Logging ---- */

/* Sets the log sink; null restores standard output. */
void qvr_set_log_function(void (*lfcn)(char* line));
/* Formats into a 500-byte buffer (cut at 499 characters) and hands it to the
 * log sink.  Adds no line end.  Returns 0. */
int print_log(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#ifdef __cplusplus
}

/* Declared without C linkage, as they always have been. */
int qvr_get_sample_interval(QVRFILE* ef);
float qvr_get_sample_interval_ex(QVRFILE* ef);
float qvr_get_sample_per_second(QVRFILE* ef);
int get_filter_level_for_sample(QVRFILE* ef);
int qvr_get_element_index(QVRFILE* ef);
int qvr_get_input_data_availibity(QVRFILE* ef);
#endif

#endif /* QVR_H */
