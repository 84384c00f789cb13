// Corrections applied to a record as it is delivered.
#include "delivery_times.h"

#include <cstring>

#include "qvr.h"

namespace qvr {

namespace {

constexpr UINT32 kUnset = 0xFFFFFFFFu;

// Clocks up to this value leave enough room; larger ones are shifted.
constexpr UINT32 kLargestUnshiftedTime = 0x3FFFFFFEu;

UINT32 keyTime(const QVRItem& item) {
  return static_cast<UINT32>(item.getTimeStamp() / 2);
}

}  // namespace

void StartTimeSlots::reset() {
  std::memset(eventpairs, 0xFF, sizeof eventpairs);
  std::memset(fixationpairs, 0xFF, sizeof fixationpairs);
  correctedEndIndex = -1;
}

void markDeliveredSample(const QVRItem& item, FSAMPLE& s) {
  for (int eye = 0; eye < 2; ++eye) {
    if (!item.isSampleInsideBlink(eye)) continue;
    s.gx[eye] = MISSING_VALUE;
    s.gy[eye] = MISSING_VALUE;
  }
  if (item.getTimeStamp() != 2ull * s.time) s.flags |= SAMPLE_HALF_MS;
}

void StartTimeSlots::correct(const ItemList& items, size_t index, FEVENT& ev) {
  const QVRItem& item = items[index];
  const int e = ev.eye;
  if (e != 0 && e != 1) return;
  uint32_t(&saccade)[2][2] = eventpairs[0];
  uint32_t(&blink)[2][2] = eventpairs[1];
  uint32_t(&fixation)[2][2] = fixationpairs[0];

  // An end event read again (the record and then its typed view) finds its
  // slots already used up; it keeps the start time it was given.
  const int type = item.getType();
  const bool closing = type == ITEM_SACCADE_END || type == ITEM_FIXATION_END;
  if (closing && correctedEndIndex == static_cast<int64_t>(index)) {
    ev.sttime = correctedEndSttime;
    return;
  }

  switch (type) {
    case ITEM_BLINK_START:
      if (item.getFixedTimeStamp()) ev.sttime = keyTime(item);
      blink[0][e] = ev.sttime;
      break;
    case ITEM_BLINK_END:
      if (item.getFixedTimeStamp()) {
        ev.sttime = keyTime(item);
      } else if (item.getFixedTimeStamp2()) {
        // The start of this blink is the nearest earlier blink start of the
        // eye; block starts and markers in between do not interrupt it.
        for (size_t j = index; j-- > 0;) {
          const QVRItem& before = items[j];
          if (!before.isEyeEvent() || before.getSide() != item.getSide())
            continue;
          const int found = before.getType();
          if (found == ITEM_BLINK_START) ev.sttime = keyTime(before);
          if (found != ITEM_MARKER_START && found != ITEM_SAMPLES_START &&
              found != ITEM_EVENTS_START)
            break;
        }
      }
      blink[1][e] = ev.sttime;
      break;
    case ITEM_SACCADE_START:
      if (item.getFixedTimeStamp()) ev.sttime = keyTime(item);
      saccade[0][e] = ev.sttime;
      break;
    case ITEM_SACCADE_END:
      saccade[1][e] = ev.sttime;
      // A saccade interrupted by a blink ends with the start time of the
      // saccade, when that start was seen.
      if (blink[0][e] != kUnset && blink[1][e] != kUnset &&
          saccade[0][e] != kUnset && saccade[0][e] != saccade[1][e])
        ev.sttime = saccade[0][e];
      saccade[0][e] = saccade[1][e] = kUnset;
      blink[0][e] = blink[1][e] = kUnset;
      break;
    case ITEM_FIXATION_START:
      if (item.getFixedTimeStamp()) ev.sttime = keyTime(item);
      fixation[0][e] = ev.sttime;
      break;
    case ITEM_FIXATION_END:
      fixation[1][e] = ev.sttime;
      if (fixation[0][e] != kUnset && fixation[0][e] != fixation[1][e])
        ev.sttime = fixation[0][e];
      fixation[0][e] = fixation[1][e] = kUnset;
      break;
    default:
      break;
  }
  if (closing) {
    correctedEndIndex = static_cast<int64_t>(index);
    correctedEndSttime = ev.sttime;
  }
}

void TimeShift::adjustTimes(ALLF_DATA* data, int kind) {
  if (data == nullptr || disableTimeFix) return;
  const bool event = ITEM_IN_GROUP(kind, ITEM_EVENT_CODES);
  if (!event && kind != ITEM_RECORDING && kind != ITEM_SAMPLE) {
    print_log("Unknown type %d\n", kind);
    return;
  }
  if (!timeFixDecided) {
    timeFixDecided = true;
    if (event)
      firsttime = data->fe.time != 0 && data->fe.time < data->fe.sttime
                      ? data->fe.time
                      : data->fe.sttime;
    else
      firsttime = kind == ITEM_SAMPLE ? data->fs.time : data->rec.time;
    if (maxTime <= kLargestUnshiftedTime) {
      disableTimeFix = true;
      return;
    }
    print_log(event ? "Enabling time offset fixup \n"
                    : "Enabling time offset fixup\n");
  }
  if (event) {
    data->fe.time -= minTime;
    data->fe.sttime -= minTime;
    data->fe.entime -= minTime;
  } else if (kind == ITEM_SAMPLE) {
    data->fs.time -= minTime;
  } else {
    data->rec.time -= firsttime;
  }
}

}  // namespace qvr
