// The item loop: every item of a recording goes to its writer by type code,
// and a few messages change the state of later lines on the way.
#include "item_loop.h"

#include <cstdio>
#include <cstring>

#include "block_writer.h"
#include "display_mapping.h"
#include "driver.h"
#include "driver_calls.h"
#include "event_writer.h"
#include "geom_config.h"
#include "item_dispatch.h"
#include "options.h"
#include "print.h"
#include "sample_writer.h"
#include "video_lookup.h"

namespace qvr2asc {

namespace {

void show_progress(int& percent, long long k, long long total) {
  if (quiet || total == 0) return;
  long long p = 100 * k / total;
  if (p == percent) return;
  percent = static_cast<int>(p);
  long long stars = p / 10;
  if (stars > 19) stars = 19;
  if (stars < 0) stars = 0;
  char bar[20];
  std::memset(bar, '*', static_cast<size_t>(stars));
  bar[stars] = '\0';
  std::printf("Processed [%-10s]%d%%\r", bar, percent);
  std::fflush(stdout);
}

using qvr2asc::model::per_rate;

void message_side_effects(RunState& run, const FEVENT& ev) {
  if (ev.message == nullptr) {
    std::printf("missing message at %d \n", static_cast<int>(ev.time));
    return;
  }
  const char* text = &ev.message->c;
  if (std::strstr(text, "DISPLAY_COORDS") != nullptr)
    driver_calls.parseDisplayCoords(run.display, text);
  else if (std::strstr(text, "DISPLAY_AREA_COORDS") != nullptr)
    driver_calls.parseDisplayAreaCoords(run.display, text);
  if (options.gaze_3d_output) read_geom_message(run.geom, text);
}

// Head data shown for a block: decided by the tracker model.  Models other
// than Vorsan LT and Vorsan Q keep what "-hpos" asked for, so that option
// still shows the head markers of the trackers that record them.
int head_data_mode_for(int revision, const RECORDINGS& r) {
  if (revision == 3) return (r.sflags & 0x0010) != 0 ? 2 : 0;
  if (revision == 4) return 3;
  return options.head_data_mode;
}

void open_frame_lookup(FileConversion& fc) {
  fc.block_number = fc.recordings / 2;
  if (driver_calls.openLookupTable(fc.state->file.frames, fc.input_name,
                                   fc.block_number, 1) < 0) {
    std::printf(
        "could not open or create lookup table file. The avi files "
        "may not be found or renamed or DirectX 9 is not installed!\n");
    return;
  }
  // From the name with its extension: a name given without one ("run1")
  // would otherwise lose four characters of its own.
  form_session_name(fc.input_name, fc.session_name);
}

void block_boundary(FileConversion& fc, RECORDINGS* rec) {
  ++fc.recordings;
  BlockState& block = fc.state->block;
  block.raw_sample_mode = -1;
  fc.in_block = false;
  if (rec->state != 0) {
    fc.block = *rec;
    fc.in_block = true;
    block.head_data_mode = head_data_mode_for(
        driver_calls.qvr_get_vorsan_revision(fc.handle), *rec);
    if (options.video_frames) open_frame_lookup(fc);
  }
  driver_calls.print_recording(*fc.state, fc.handle, rec);
  fc.last_key = -1;
  fc.next_frame = -1;
  fc.frame_written = false;
}

// A message made by the converter at a video frame time; written as a MSG
// line and not counted.
void write_frame_message(FileConversion& fc) {
  // A counted string: the length, then the text (LSTRING is byte-packed).
  char buffer[sizeof(INT16) + 96];
  char* text = buffer + sizeof(INT16);
  int n =
      std::snprintf(text, sizeof buffer - sizeof(INT16), "VFRAME %d %s%d.avi",
                    driver_calls.getLastFrameNumber(fc.state->file.frames),
                    fc.session_name, fc.block_number);
  INT16 len = static_cast<INT16>(n + 1);
  std::memcpy(buffer, &len, sizeof len);
  FEVENT ev{};
  ev.type = ITEM_MESSAGE;
  ev.time = ev.sttime = ev.entime = static_cast<UINT32>(fc.next_frame);
  ev.message = reinterpret_cast<LSTRING*>(buffer);
  driver_calls.print_event(*fc.state, &ev, 0);
}

void fetch_frame(FileConversion& fc) {
  fc.next_frame = driver_calls.getNextFrameTime(fc.state->file.frames);
  fc.frame_written = false;
}

// Writes a frame message when the next frame falls between the previous
// sample and this one, then moves on to the following frame.
void track_video(FileConversion& fc, long long t) {
  if (fc.next_frame == -1) {
    fetch_frame(fc);
    return;
  }
  if (fc.last_key == -1) {
    if (fc.next_frame < t) fetch_frame(fc);
    return;
  }
  if (fc.next_frame >= fc.last_key / 2 && fc.next_frame <= t &&
      !fc.frame_written) {
    write_frame_message(fc);
    fc.frame_written = true;
  }
  if (fc.next_frame < t) fetch_frame(fc);
}

void sample_item(FileConversion& fc, FSAMPLE* s) {
  if (options.video_frames) track_video(fc, s->time);
  long long key = 2LL * s->time + ((s->flags & SAMPLE_HALF_MS) != 0 ? 1 : 0);
  if (!fc.in_block) return;
  // Expected distance of two samples in half milliseconds.  Without a usable
  // rate (none, or above 2000 Hz) every sample would look like a gap, so the
  // check is off.
  int step = per_rate(2000.0f, fc.block.sample_rate);
  if (fc.last_key != -1 && step > 0 && key > fc.last_key + step)
    std::printf("missing sample at %f \n", (fc.last_key + step) / 2.0);
  fc.last_key = key;
  if (driver_calls.write_sample(*fc.state, fc.handle, &fc.block, s) == 0)
    ++fc.samples;
}

// The handlers of the item kinds, for the model's dispatch.
struct ItemHandlers {
  FileConversion& fc;
  void event(FEVENT& ev, int type) {
    if (type == ITEM_MESSAGE) message_side_effects(fc.state->run, ev);
    unsigned interval = qvr2asc::model::event_interval(fc.in_block, fc.block);
    if (driver_calls.print_event(*fc.state, &ev, interval) == 0) ++fc.events;
  }
  void block_event(FEVENT& ev) { driver_calls.print_event(*fc.state, &ev, 0); }
  void recording(RECORDINGS& rec) { block_boundary(fc, &rec); }
  void sample(FSAMPLE& s) { sample_item(fc, &s); }
};

}  // namespace

void convert_items(FileConversion& fc, int total) {
  ItemHandlers handlers{fc};
  for (long long k = 1;; ++k) {
    int type = driver_calls.qvr_get_next_data(fc.handle);
    show_progress(fc.state->run.percent, k, total);
    // Every call is followed by a fetch, the final one too: the reader then
    // decodes its last item once more, and what that decoding reports
    // belongs to the console text of the conversion.
    ALLF_DATA* d = driver_calls.qvr_get_float_data(fc.handle);
    if (type == ITEM_NONE) break;
    if (d != nullptr) qvr2asc::model::dispatch_item(handlers, type, *d);
    // The file is lost at its first failed write: no point in going on.
    if (print_failed()) break;
  }
  // The frames of this file's last table are not the next file's: a next
  // file without tables gets no frame messages.
  if (options.video_frames) closeLookupTable(fc.state->file.frames);
}

}  // namespace qvr2asc
