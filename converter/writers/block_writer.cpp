// Recording block lines: START with the lines that describe the block, and
// END with the block's average resolution.  The block start also decides
// the position kind that the sample and event lines of the block show.
#include "block_writer.h"

#include <cstdio>
#include <string_view>

#include "block_contents.h"
#include "conversion_state.h"
#include "options.h"
#include "position_kinds.h"
#include "print.h"
#include "value_printer.h"

namespace qvr2asc {

namespace {

using qvr2asc::model::kHref;
using qvr2asc::model::kRawPupil;

// Bit of a block's sflags that must be set before print_samples_line announces HTARGET.
constexpr UINT16 kHasHeadData = 0x0010;

bool has_left(const RECORDINGS& r) { return qvr2asc::model::block_has_left(r); }
bool has_right(const RECORDINGS& r) {
  return qvr2asc::model::block_has_right(r);
}
bool has_samples(const RECORDINGS& r) {
  return qvr2asc::model::block_has_samples(r);
}
bool has_events(const RECORDINGS& r) {
  return qvr2asc::model::block_has_events(r);
}

// Every kind other than raw pupil and HREF prints as GAZE.
const char* kind_name(int kind) {
  if (kind == kRawPupil) return "PUPIL";
  if (kind == kHref) return "HREF";
  return "GAZE";
}

void put_rate(AscLine& line, const RECORDINGS& r) {
  char text[kMaxValueText];
  char* end = number_format::put_fixed(text, r.sample_rate, 2, 7);
  // The length comes from the end pointer that put_fixed returns, so the text needs no terminating
  // null.
  line.text("\tRATE\t").text(std::string_view(text, end - text));
}

// TRACKING and FILTER: known from format revision 1 on.
void put_tracking(AscLine& line, const RECORDINGS& r, int file_revision) {
  if (file_revision <= 0) return;
  line.text("\tTRACKING\t").text(r.recording_mode != 0 ? "CR" : "P");
  line.text("\tFILTER\t").number(static_cast<long long>(r.filter_type));
}

// An eye is named only when the options ask for it and the block recorded it: a two-eye block with
// only left output gives LEFT alone.
void put_eyes(AscLine& line, const RECORDINGS& r) {
  if (options.output_left && has_left(r)) line.text("\tLEFT");
  if (options.output_right && has_right(r)) line.text("\tRIGHT");
}

void print_start_line(const RECORDINGS& r) {
  // With neither eye events nor samples in the output, the eye names are left out. SAMPLES and
  // EVENTS further down do not depend on this: they tell what the block holds.
  bool eye_data = options.output_eye_events || options.output_samples;
  AscLine line;
  line.text("START\t").number(static_cast<unsigned long long>(r.time));
  // The time is a whole number, so ".0" is appended as plain text: 1234 becomes "1234.0".
  line.text(options.float_time ? ".0" : "").text(" \t");
  if (eye_data && options.output_left && has_left(r)) line.text("LEFT\t");
  if (eye_data && options.output_right && has_right(r)) line.text("RIGHT\t");
  if (has_samples(r)) line.text("SAMPLES\t");
  if (has_events(r)) line.text("EVENTS");
  line.text("\n");
}

void print_events_line(const RECORDINGS& r, int file_revision) {
  AscLine line;
  line.text("EVENTS\t").text(kind_name(r.pos_type));
  put_eyes(line, r);
  if (options.output_resolution) line.text("\tRES");
  put_rate(line, r);
  put_tracking(line, r, file_revision);
  line.text("\n");
}

void print_samples_line(const RECORDINGS& r, const ConversionState& st) {
  const BlockState& block = st.block;
  AscLine line;
  // Shows the kind chosen for the block, which may differ from the preferred one;
  // print_block_start must therefore store it before calling this.
  line.text("SAMPLES\t").text(kind_name(block.sample_type));
  put_eyes(line, r);
  if (options.output_velocity) line.text("\tVEL");
  if (options.output_resolution) line.text("\tRES");
  if (block.head_data_mode == 1) line.text("\tHMARKER");
  // Mode 2 alone is not enough: the block must also flag head data. Mode 3 below depends on the
  // file's format revision instead, which must be above 1.
  if (block.head_data_mode == 2 && (r.sflags & kHasHeadData) != 0)
    line.text("\tHTARGET");
  if (block.head_data_mode == 3 && st.file.file_revision > 1)
    line.text("\tHPOSE");
  put_rate(line, r);
  put_tracking(line, r, st.file.file_revision);
  if (options.output_input) line.text("\tINPUT");
  if (options.output_buttons) line.text("\tBUTTONS");
  line.text("\n");
}

}  // namespace

void print_block_start(ConversionState& st, const RECORDINGS& r,
                       int file_revision) {
  // Stored before anything is printed, because print_samples_line reads the revision from the
  // state and not from a parameter.
  st.file.file_revision = file_revision;
  if (options.output_events) {
    print_start_line(r);
    // 25 is the byte count of the literal, 12 for the first line and 13 for the second; it must
    // change along with the text.
    print_raw("PRESCALER\t1\nVPRESCALER\t1\n", 25);
    std::string_view pupil =
        r.pupil_type != 0 ? "PUPIL\tDIAMETER\n" : "PUPIL\tAREA\n";
    print_raw(pupil.data(), pupil.size());
    if (options.output_eye_events && has_events(r)) {
      st.block.event_position_type = r.pos_type;
      print_events_line(r, file_revision);
    }
  }
  // Stands outside the event branch: the sample kind is chosen even when no event lines are
  // written, and only the SAMPLES line at the end depends on them.
  if (!options.output_samples || !has_samples(r)) return;
  int preferred = options.preferred_sample_type;
  // A reference into the state, so the assignment below also sets the kind for later lines of the
  // block.
  int& kind = st.block.sample_type;
  kind = qvr2asc::model::choose_sample_kind(preferred, r.sflags);
  if (kind != preferred) {
    // The leading carriage return puts the warning at the start of the current console line, over
    // whatever stands there.
    std::printf(
        "\rWARNING: preferred sample type %s not available: using %s "
        "data\n",
        kind_name(preferred), kind_name(kind));
  }
  if (options.output_events) print_samples_line(r, st);
}

void print_block_end(ConversionState& st, const RECORDINGS& r) {
  // Without event output this returns before the resolution sums are averaged or cleared.
  if (!options.output_events) return;
  AscLine line;
  line.text("END\t").number(static_cast<unsigned long long>(r.time));
  line.text(" \t");
  if (has_samples(r)) line.text("SAMPLES\t");
  if (has_events(r)) line.text("EVENTS");
  line.text("\tRES");
  qvr2asc::model::ResolutionSums& sums = st.file.resolution;
  // The test keeps the division away from a zero count; a block without resolution values shows
  // the defaults instead. Sums of 105 over 4 values print an average of 26.25.
  if (sums.count != 0) {
    line.value(2, sums.x / sums.count).value(2, sums.y / sums.count);
    // Clears the sums in the file state through the reference, so the next END line averages only
    // values added after this one.
    sums = {};
  } else {
    line.value(2, options.default_rx).value(2, options.default_ry);
  }
  line.text("\n");
}

int print_start(ConversionState& st, RECORDINGS* recording, QVRFILE* handle) {
  print_block_start(st, *recording, qvr_get_revision(handle));
  return 1;
}

int print_recording(ConversionState& st, QVRFILE* handle,
                    RECORDINGS* recording) {
  // A null recording writes nothing and still returns 1, the same result as a printed block.
  // Otherwise a nonzero state marks a block start and zero a block end.
  if (recording == nullptr) return 1;
  if (recording->state != 0) return print_start(st, recording, handle);
  print_block_end(st, *recording);
  return 1;
}

}  // namespace qvr2asc
