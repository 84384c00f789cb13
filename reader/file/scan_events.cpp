// The scan of event records: keys, sides, long-message continuations and
// the fixation ends that the recording placed before their own start.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"
#include "scan_state.h"
#include "scanner.h"

namespace qvr {

// What the scan does with an event record of a type, besides indexing it.
enum class ScanStep : uint8_t {
  kIndex,          // nothing more
  kLeaveOut,       // not indexed
  kMarkerStart,    // not indexed; a failsafe scan notes a time of 0
  kEyeStart,       // a failsafe scan leaves out one at time 0
  kFixationStart,  // noted for its end, then as kEyeStart
  kFixationEnd,    // checked against its start
  kBlockStart,     // a Recording, unless its kind of data is not loaded
  kBlockEnd,       // the same for a block end
  kInput,          // the file has input events
};

namespace {

bool isBlockBoundary(int type) {
  return type >= ITEM_SAMPLES_START && type <= ITEM_EVENTS_END;
}

// The index item of an event type: its step, whether its key is the end
// time (else the start time), and whether it carries the event's eye.
struct EventScan {
  ScanStep step = ScanStep::kIndex;
  bool endKey = false;
  bool sided = false;
};

struct EventScanRow {
  int type;
  EventScan scan;
};

constexpr EventScanRow kEventScanRows[] = {
    {ITEM_MARKER_START, {ScanStep::kMarkerStart}},
    {ITEM_MARKER_END, {ScanStep::kLeaveOut}},
    {ITEM_BLINK_START, {ScanStep::kEyeStart, false, true}},
    {ITEM_BLINK_END, {ScanStep::kIndex, true, true}},
    {ITEM_SACCADE_START, {ScanStep::kEyeStart, false, true}},
    {ITEM_SACCADE_END, {ScanStep::kIndex, true, true}},
    {ITEM_FIXATION_START, {ScanStep::kFixationStart, false, true}},
    {ITEM_FIXATION_END, {ScanStep::kFixationEnd, true, true}},
    {ITEM_SAMPLES_START, {ScanStep::kBlockStart, false, true}},
    {ITEM_SAMPLES_END, {ScanStep::kBlockEnd, true, true}},
    {ITEM_EVENTS_START, {ScanStep::kBlockStart, false, true}},
    {ITEM_EVENTS_END, {ScanStep::kBlockEnd, true, true}},
    {ITEM_INPUT, {ScanStep::kInput}},
};

// By type code (the six bits of the tag word); other types are indexed at
// their start time without a side.
constexpr auto kEventScans = [] {
  std::array<EventScan, qvrfmt::kEventTypeMask + 1> scans{};
  for (const EventScanRow& row : kEventScanRows) scans[row.type] = row.scan;
  return scans;
}();

}  // namespace

// Decodes the event record at `p` into `st.event` and follows the times of
// the stream.  False when the scan must end here (a failsafe scan's read
// error); a read error of a normal scan is thrown.  Inlined into the scan's
// loop, as takeEvent is, where a call per record would show.
[[gnu::always_inline]] inline bool Scanner::readScanEvent(ScanState& st,
                                                          int failsafe) {
  EData& ev = st.event;
  ev = EData();
  const int r = decoder->read_combfile_event(&ev, failsafe);
  if (r == 0) {
    if (!st.firstRecordSeen) index.minTime = ev.sttime;
    const UINT32 latest = std::max(ev.sttime, ev.entime);
    if (latest > index.maxTime) index.maxTime = latest;
    st.firstRecordSeen = true;
  }
  if (r == 0) return true;
  print_log("error reading qvr file 1\n");
  if (failsafe == 0)
    throw new QVRException("Error reading event - type(preScan)");
  print_log(
      "Unexpected file read error while reading event; simulating end "
      "reached. \n");
  return false;
}

// The step of the event in `st.event`; false when it is not indexed.
// `made` gets the Recording of a block start or end that is kept.
[[gnu::always_inline]] inline bool Scanner::takeEvent(ScanState& st,
                                                      ScanStep step,
                                                      int failsafe,
                                                      Recording*& made) {
  const EData& ev = st.event;
  switch (step) {
    case ScanStep::kIndex:
      return true;
    case ScanStep::kLeaveOut:
      return false;
    case ScanStep::kMarkerStart:
      if (failsafe != 0 && ev.sttime == 0)
        print_log("Unexpected time stamp 0. Skipping event \n");
      return false;
    case ScanStep::kFixationStart:
      st.fix_pair[ev.eye][0] = ev.sttime;
      [[fallthrough]];
    case ScanStep::kEyeStart:
      if (failsafe != 0 && ev.sttime == 0) {
        print_log("Unexpected time stamp 0. Skipping event \n");
        return false;
      }
      return true;
    case ScanStep::kFixationEnd:
      noteFixationEnd(st, ev);
      return true;
    case ScanStep::kBlockStart:
      if ((ev.type == ITEM_SAMPLES_START ? loadSamples : loadEvents) == 0) {
        st.lastSampleTime = st.lastLastSampleTime = -1;
        st.samPeriod = -1;
        return false;
      }
      made = scanBlockStart(st, ev);
      return true;
    case ScanStep::kBlockEnd:
      if ((ev.type == ITEM_SAMPLES_END ? loadSamples : loadEvents) == 0) {
        st.lastSampleTime = st.lastLastSampleTime = -1;
        return false;
      }
      made = scanBlockEnd(st, ev);
      return true;
    case ScanStep::kInput:
      index.inputType |= 1;
      return true;
  }
  return true;
}

// Returns true when the scan must end here.
bool Scanner::scanEvent(ScanState& st, int failsafe) {
  const int64_t p = decoder->stream().getFilePos();
  const uint16_t tag = decoder->nextTag();
  EData& ev = st.event;
  if (!readScanEvent(st, failsafe)) return true;

  const int type = ev.type;
  // Eye events are decoded again out of file order (the trial walk decodes
  // their starts when repairing): a compressed stream keeps them at hand.
  if (type >= ITEM_BLINK_START && type <= ITEM_FIXATION_END)
    decoder->stream().markForRereading(p, decoder->stream().getFilePos());
  // Type 0 is no event: indexing it would hand clients ITEM_NONE in the
  // middle of the stream and end their loops there.
  if (type == 0) {
    if (failsafe != 0)
      print_log("Unexpected event type tag 0. Skipping event \n");
    return false;
  }
  if (loadEvents == 0 && !isBlockBoundary(type)) return false;
  // An event record claiming the code of a recording boundary cannot be told
  // from one in the index (whose entry holds a Recording, not a key): it is
  // reported as the unknown event it is and left out.
  if (type == ITEM_RECORDING) {
    ev.process_event();
    return false;
  }

  const EventScan scan = static_cast<size_t>(type) < kEventScans.size()
                             ? kEventScans[static_cast<size_t>(type)]
                             : EventScan{};
  Recording* made = nullptr;
  if (!takeEvent(st, scan.step, failsafe, made)) return false;
  if (made != nullptr) appended.emplace_back(made);
  const UINT32 t = scan.endKey ? ev.entime : ev.sttime;
  const int side = scan.sided ? ev.eye + 1 : 0;
  const QVRItem item(p, static_cast<uint16_t>(side * 256 + type), tag,
                     2 * static_cast<uint64_t>(t));
  indexLongMessage(st, ev, item);
  return false;
}

// A fixation end before its own start: reported now, repaired after the
// scan when repairs are on.
void Scanner::noteFixationEnd(ScanState& st, const EData& ev) {
  st.fix_pair[ev.eye][1] = ev.entime;
  if (ev.entime >= st.fix_pair[ev.eye][0]) return;
  uint64_t recTime = 0;
  if (!index.recordings.empty()) {
    recTime = index.recordings.back()->getTime();
  } else {
    std::printf("ERROR: No start rec \n");
  }
  std::printf(
      "ORIGINAL SFIX time is later than end fix time sfix.sttime=%d "
      "efix.entime=%d efix.sttime=%d rec_start_time=%d\n",
      static_cast<int>(st.fix_pair[ev.eye][0]), static_cast<int>(ev.entime),
      static_cast<int>(ev.sttime), static_cast<int>(recTime / 2));
  // The table is fixed in size; further corrections are left unrepaired.
  constexpr int kMaxFixes = 100;
  if (index.start_fix_time_stamp_fix_indx >= kMaxFixes) return;
  auto& entry =
      index.start_fix_time_stamp_fix[index.start_fix_time_stamp_fix_indx++];
  entry[0] = static_cast<uint64_t>(st.fix_pair[ev.eye][0]);
  entry[1] = ev.sttime;
  entry[2] = recTime / 2;
}

// Pieces of a long message do not enter the index: they hang off the item
// of the message that starts it, to be joined when that one is delivered.
void Scanner::indexLongMessage(ScanState& st, const EData& ev,
                               const QVRItem& item) {
  const char* text = ev.message != nullptr ? &ev.message->c : nullptr;
  if (text != nullptr && std::strstr(text, msg_marker_st.c_str()) != nullptr) {
    appended.push_back(item);
    index.continuations.try_emplace(item.getFilePos());
    st.last_insert_pos = item.getFilePos();
    return;
  }
  if (text != nullptr &&
      std::strstr(text, msg_marker_cont.c_str()) != nullptr) {
    auto it = index.continuations.find(st.last_insert_pos);
    if (it != index.continuations.end()) it->second.push_back(item);
    return;
  }
  appended.push_back(item);
}

}  // namespace qvr
