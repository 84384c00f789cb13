// The driver's boundary: the calls that the conversion driver and its item
// loop make into the reader library, the item writers, the video frame
// lookup and the display mapping, gathered in one table.  The program runs
// with the real functions; the driver's tests put a scripted library and
// recording writers in their place.  Each entry has the type of the
// function it stands for, so a changed signature changes the entry, and a
// stand-in that no longer fits does not compile.
#ifndef QVR2ASC_DRIVER_CALLS_H
#define QVR2ASC_DRIVER_CALLS_H

#include "block_writer.h"
#include "display_mapping.h"
#include "event_writer.h"
#include "qvr.h"
#include "sample_writer.h"
#include "video_lookup.h"

namespace qvr2asc {

struct DriverCalls {
  // The reader library.
  decltype(&::qvr_open_file_ex) qvr_open_file_ex = &::qvr_open_file_ex;
  decltype(&::qvr_close_file) qvr_close_file = &::qvr_close_file;
  decltype(&::qvr_get_preamble_text_length) qvr_get_preamble_text_length =
      &::qvr_get_preamble_text_length;
  decltype(&::qvr_get_preamble_text) qvr_get_preamble_text =
      &::qvr_get_preamble_text;
  decltype(&::qvr_get_vorsan_revision) qvr_get_vorsan_revision =
      &::qvr_get_vorsan_revision;
  decltype(&::qvr_get_trial_count) qvr_get_trial_count = &::qvr_get_trial_count;
  decltype(&::qvr_get_element_count) qvr_get_element_count =
      &::qvr_get_element_count;
  decltype(&::qvr_get_next_data) qvr_get_next_data = &::qvr_get_next_data;
  decltype(&::qvr_get_float_data) qvr_get_float_data = &::qvr_get_float_data;
  decltype(&::qvr_get_read_status) qvr_get_read_status = &::qvr_get_read_status;
  // The writers of the item lines.
  decltype(&qvr2asc::print_event) print_event = &qvr2asc::print_event;
  decltype(&qvr2asc::print_recording) print_recording =
      &qvr2asc::print_recording;
  decltype(&qvr2asc::write_sample) write_sample = &qvr2asc::write_sample;
  // The video frame lookup.
  decltype(&qvr2asc::openLookupTable) openLookupTable =
      &qvr2asc::openLookupTable;
  decltype(&qvr2asc::getNextFrameTime) getNextFrameTime =
      &qvr2asc::getNextFrameTime;
  decltype(&qvr2asc::getLastFrameNumber) getLastFrameNumber =
      &qvr2asc::getLastFrameNumber;
  // Messages that change the display-area mapping.
  decltype(&qvr2asc::parseDisplayCoords) parseDisplayCoords =
      &qvr2asc::parseDisplayCoords;
  decltype(&qvr2asc::parseDisplayAreaCoords) parseDisplayAreaCoords =
      &qvr2asc::parseDisplayAreaCoords;
};

// The calls the driver makes: the real functions unless a test replaced
// them (a test puts back DriverCalls{} when it is done).
extern DriverCalls driver_calls;

}  // namespace qvr2asc

#endif
