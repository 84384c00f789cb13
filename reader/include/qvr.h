/*
 * The C interface of the QVR reader library.
 *
 * A file is opened into an opaque QVRFILE handle, walked item by item with
 * qvr_get_next_data / qvr_get_float_data, and closed with qvr_close_file.
 * Results are 0 for success and -1 when an operation is not possible;
 * pointer results are null when there is nothing to return.  No exception
 * crosses this interface: a call that fails inside the library (out of
 * memory, for one) logs "Error <reason> \n" and returns its failure value.
 *
 * Failure values: -1 for an int result, null for a pointer, 0 for an
 * unsigned or float result (and for the mask of
 * qvr_get_input_data_availibity).  Every function that takes a handle needs
 * an open one, except qvr_close_file and the raw-value functions (which
 * then use default camera settings): a null handle, or a null pointer
 * argument a function cannot do without, gives the failure value at once,
 * with nothing done and nothing logged.
 *
 * Ownership: every record returned belongs to the file object and stays valid
 * until the next call that reads an item from the same file.  The library has
 * no locks; its log function, message-log name, default CONFIG and physical
 * set-up are process-wide, so use it from one thread at a time.  (Inside,
 * a handle on a long compressed recording inflates ahead of its reads on a
 * thread of its own, which touches nothing but that handle's stream and is
 * stopped by qvr_close_file; and opening a long recording faults the memory
 * of its index in on another, at a low priority, which ends before
 * qvr_open_file_ex returns.  Neither calls client code.)
 */
#ifndef QVR_H
#define QVR_H

#include "qvr_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Opening and closing ---- */

/* Opens, scans and indexes `fname`.  Returns the handle with *rv set to 0;
 * on failure null with *rv set to -1 and the reason logged.  The caller owns
 * the handle and releases it with qvr_close_file.  `consistency`: bits 0-1
 * check (1, 3) or repair (2); 4 failsafe scan; 8 no large time-stamp fix;
 * 16 message time offsets.  `loadevents`: nonzero indexes events, bit 1 also
 * merges the message log.  `loadsamples`: nonzero indexes samples.  `config`
 * may be null; it is copied, the caller keeps it. */
QVRFILE* qvr_open_file_ex(const char* fname, int consistency, int loadevents,
                          int loadsamples, CONFIG* config, int* rv);
/* As qvr_open_file_ex with the library's default CONFIG (no default
 * resolution, no debug trace). */
QVRFILE* qvr_open_file(const char* fname, int consistency, int loadevents,
                       int loadsamples, int* rv);
/* Destroys the file object with every record, string and index it handed
 * out; a null handle does nothing.  Returns 0. */
int qvr_close_file(QVRFILE* ef);
/* Sets the message log name for files opened afterwards; the library keeps
 * a copy of `fname`.  Returns 0; -1 when the copy cannot be made (the name
 * in force stays). */
int qvr_set_extra_message_file(const char* fname);

/* ---- The data stream ---- */

/* Moves to the next item and returns its type code (ITEM_*); ITEM_NONE at
 * the end, and again on every later call; -1 when the step fails (logged). */
int qvr_get_next_data(QVRFILE* ef);
/* The current item decoded; null before the first qvr_get_next_data, at
 * the end, or when the item cannot be read (logged; the stream goes on).
 * The record belongs to the file and stays valid until the next call that
 * reads an item from it. */
ALLF_DATA* qvr_get_float_data(QVRFILE* ef);
/* The sample at `time` (the one whose key is twice `time`), or null when
 * there is none; the position stays.  Owned by the file as above. */
ALLF_DATA* qvr_get_sample_close_to_time(QVRFILE* ef, unsigned int time);
/* The current item as its record form, by its type code: an event code,
 * ITEM_SAMPLE, ITEM_RECORDING.  Null when it is of another form, or as for
 * qvr_get_float_data.  Owned by the file as above. */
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
/* Number of items the stream holds: items in the index plus messages read
 * from the message log. */
int qvr_get_element_count(QVRFILE* ef);
/* Number of those items that are samples, the ones the repairs made for
 * missing samples included: the most sample records the stream delivers,
 * for sizing a client's columns once. */
int qvr_get_sample_count(QVRFILE* ef);
/* Whether the items were read from the file as it was when it was opened:
 * 0 while they were; -1 once a read has found the file shorter (the
 * recording changed while it was read, logged once), and for a null
 * handle.  After such a read the walk has stopped: qvr_get_next_data
 * returns ITEM_NONE and no record is delivered.  A client that reads to
 * ITEM_NONE asks this to tell a whole walk from a cut one. */
int qvr_get_read_status(QVRFILE* ef);

/* ---- Preamble and file properties ---- */

/* Preamble length plus one for the NUL: the buffer size that
 * qvr_get_preamble_text needs.  0 when there is no preamble. */
int qvr_get_preamble_text_length(QVRFILE* ef);
/* Copies at most length-1 bytes of the preamble and a NUL into the caller's
 * `buffer` (an empty string without preamble).  Returns 0; a null buffer or
 * a length below 1 is left alone (still 0).  -1 for a null handle. */
int qvr_get_preamble_text(QVRFILE* ef, char* buffer, int length);
/* The file's format revision, read when it was opened. */
int qvr_get_revision(QVRFILE* ef);
/* The tracker model revision, read from the preamble. */
int qvr_get_vorsan_revision(QVRFILE* ef);
/* The library's version text, in static storage: never freed. */
const char* qvr_get_version(void);

/* ---- Trials ---- */

/* Trials run from a start message to an end message.  Collecting them, on
 * the first trial call, moves the position back to the start of the stream.
 * The jumps return 0 and move the position to the trial's first item, or
 * return -1 and leave the position when there is no such trial. */

/* Sets the trial start and end markers and collects the trials again.  The
 * library holds the caller's strings, not copies: keep them alive while the
 * file is open.  Returns 0; -1 when the trials cannot be collected. */
int qvr_set_trial_identifier(QVRFILE* ef, char* start, char* end);
/* The start and end markers in force, null when none is set.  The strings
 * belong to the caller that set them (or to the file); do not free them. */
char* qvr_get_start_trial_identifier(QVRFILE* ef);
char* qvr_get_end_trial_identifier(QVRFILE* ef);
/* Number of trials (0 when there are none); -1 when they cannot be
 * collected. */
int qvr_get_trial_count(QVRFILE* ef);
/* Jumps to trial number `trial`, counted from 0. */
int qvr_jump_to_trial(QVRFILE* ef, int trial);
/* Fills the caller's *trial for the current trial and returns 0; -1 when
 * `trial` is null or there is no current trial.  trial->rec (which may be
 * null) points into the file and lives as long as the file is open. */
int qvr_get_trial_header(QVRFILE* ef, TRIAL* trial);
/* Jump to the trial before or after the current one. */
int qvr_goto_previous_trial(QVRFILE* ef);
int qvr_goto_next_trial(QVRFILE* ef);
/* Jump to the first trial that starts (ends) at `time`. */
int qvr_goto_trial_with_start_time(QVRFILE* ef, unsigned int time);
int qvr_goto_trial_with_end_time(QVRFILE* ef, unsigned int time);

/* ---- Bookmarks ---- */

/* A bookmark is a position in the stream; the caller's BOOKMARK holds only
 * its number, the file keeps the bookmarks until it is closed. */

/* Marks the current position: returns 0 and fills the caller's *bm (the
 * same number for the same position); -1 when bm is null or the position is
 * past the end. */
int qvr_set_bookmark(QVRFILE* ef, BOOKMARK* bm);
/* Removes the bookmark: 0, or -1 when it does not exist. */
int qvr_free_bookmark(QVRFILE* ef, BOOKMARK* bm);
/* Returns to the bookmark: 0, or -1 with the position unchanged when it
 * does not exist. */
int qvr_goto_bookmark(QVRFILE* ef, BOOKMARK* bm);
/* Move to the next (previous) bookmark in the order they were set: 0, or -1
 * with the position unchanged when there is none. */
int qvr_goto_next_bookmark(QVRFILE* ef);
int qvr_goto_previous_bookmark(QVRFILE* ef);

/* ---- Raw pupil, corneal reflection and physical set-up ---- */

/* The camera's own measurements of a sample, for eye `eye` (0 left, 1
 * right).  A sample keeps them in one of two forms, told apart per eye by
 * the sign of pa[eye]: with pa >= 0 in hdata and input (camera-window
 * form), with pa < 0 folded into the pupil size, position, gaze and
 * resolution fields (packed form).  The handle gives the gaze prescaler and
 * camera window size of the recording that covers the sample's time (0 and
 * 176 x 190 when none does, or when the handle is null); the trials are
 * collected on first use, which moves the reading position back to the
 * start, so call qvr_get_trial_count before reading.  Centres are in camera
 * pixels.  A null sample or out pointer, or another eye, gives 0 (areas) or
 * -1 with nothing stored; otherwise 0. */

/* Pupil area; 0 when there is no pupil. */
UINT32 qvr_get_uncorrected_pupil_area(QVRFILE* ef, FSAMPLE* sam, int eye);
/* Pupil centre (x, y) into rv[0..1]; MISSING_VALUE for both when there is
 * no pupil or its fields cannot be unfolded. */
int qvr_get_uncorrected_raw_pupil(QVRFILE* ef, FSAMPLE* sam, int eye,
                                  float* rv);
/* Corneal reflection (CR) area; 0 when there is none. */
UINT32 qvr_get_uncorrected_cr_area(QVRFILE* ef, FSAMPLE* sam, int eye);
/* CR centre (x, y) into rv[0..1]; MISSING_VALUE as for the pupil. */
int qvr_get_uncorrected_raw_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
/* Second CR area: packed samples with head data of type 196 or 200 only;
 * otherwise 0. */
UINT32 qvr_get_uncorrected_cr2_area(QVRFILE* ef, FSAMPLE* sam, int eye);
/* Second CR centre (x, y); MISSING_VALUE when its area is 0. */
int qvr_get_uncorrected_raw_cr2(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
/* Pupil width and height in pixels into rv[0..1]: 0 and 0 without a pupil,
 * 100000000 for both when the packed fields are missing.  A window-form
 * height is a signed byte (read rv[1] as an int). */
int qvr_get_pupil_dimension(QVRFILE* ef, FSAMPLE* sam, int eye, UINT32* rv);
/* CR width and height (hdata[7]; the height a signed byte); 100000000 for
 * both with head data of type 200.  No eye: the sample keeps one. */
int qvr_get_cr_dimension(QVRFILE* ef, FSAMPLE* sam, UINT32* rv);
/* Centre (x, y) of the camera window on the sensor: its place (from
 * `input`) plus half the window. */
int qvr_get_window_position(QVRFILE* ef, FSAMPLE* sam, UINT32* rv);
/* Pupil centre minus 1.02 times the CR centre into rv[0..1], the pupil
 * first corrected for the part of it the CR covers; MISSING_VALUE for both
 * when either centre is missing. */
int qvr_get_pupil_cr(QVRFILE* ef, FSAMPLE* sam, int eye, float* rv);
/* Sets the process-wide display geometry: eye-to-screen distance, distance
 * to the screen's bottom edge (MISSING_VALUE: a flat screen facing the
 * eye), the screen's edges in mm and in pixels; clears the history of
 * qvr_calculate_ppd.  Returns 0.  Geometry without a screen (zero
 * distances, an empty rectangle) makes every later estimate 100000000. */
int qvr_compute_physical_setup(float simulation_screen_distance,
                               float simulation_screen_distance_bot,
                               float screen_phys_l, float screen_phys_t,
                               float screen_phys_r, float screen_phys_b,
                               float screen_pixel_l, float screen_pixel_t,
                               float screen_pixel_r, float screen_pixel_b);
/* Horizontal and vertical pixels per degree at the gaze of eye `eye` into
 * *rx, *ry, for a display hpixel x vpixel pixels large: the mean of this
 * eye's last ten estimates (a process-wide history), rounded to 0.1.
 * 100000000.0 for both when the sample does not record both gaze and HREF
 * (the history stays), and when the estimate fails, which clears the eye's
 * history: the eye's gaze or HREF value is missing (a blink, a lost eye) or
 * the geometry fails.  Returns 0, or -1 with nothing stored for a null
 * pointer or another eye. */
int qvr_calculate_ppd(float hpixel, float vpixel, FSAMPLE* f, int eye,
                      double* rx, double* ry);

/* ---- Logging ---- */

/* Sets the process-wide log sink, which receives every library message (a
 * buffer it must not keep); null restores standard output. */
void qvr_set_log_function(void (*lfcn)(char* line));
/* Sets the process-wide console sink, which receives the lines the library
 * writes to standard output instead of its log (the decoder's reports of
 * field codes it does not know, the scan's reports of fixations that end
 * before they start, a message log line it cannot parse): each line whole,
 * with its line end, and `context` as given.  `fcn` must not keep the line
 * nor call back into the library.  Null restores standard output.  The
 * hand-over is guarded: the sink is never called from two threads at once,
 * and once this returns the sink and context it replaced are not called
 * again, so the caller may release them.  Returns 0. */
int qvr_set_console_function(void (*fcn)(const char* line, void* context),
                             void* context);
/* Formats into a 500-byte buffer (cut at 499 characters) and hands it to the
 * log sink.  Adds no line end.  Returns 0. */
int print_log(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#ifdef __cplusplus
}

/* Declared without C linkage, as they always have been.  "The block last
 * entered" is the recording block whose start qvr_get_next_data passed last;
 * passing its end leaves none. */

/* Milliseconds between samples of the block last entered (1000 / rate,
 * truncated); 0 when there is no block or its rate is not positive. */
int qvr_get_sample_interval(QVRFILE* ef);
/* The same without truncation, or 0. */
float qvr_get_sample_interval_ex(QVRFILE* ef);
/* Sample rate of the block last entered, or 0. */
float qvr_get_sample_per_second(QVRFILE* ef);
/* Filter level of the current sample block. */
int get_filter_level_for_sample(QVRFILE* ef);
/* The current position: the index number of the next item to read (the
 * current item is the one before it). */
int qvr_get_element_index(QVRFILE* ef);
/* Bit 0 set when the recording holds input events. */
int qvr_get_input_data_availibity(QVRFILE* ef);
#endif

#endif /* QVR_H */
