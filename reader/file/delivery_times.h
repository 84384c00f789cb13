// Corrections applied to a record as it is delivered: the marks that the
// consistency pass left in the index become start times and missing gaze,
// and the times of a file whose clock runs near the 32-bit limit are
// shifted down.  Each cursor keeps its own slots and shift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "item_list.h"
#include "qvr_item.h"
#include "qvr_records.h"

namespace qvr {

// Blink marks and the half-millisecond flag of a delivered sample, from the
// marks of its index entry.
void markDeliveredSample(const QVRItem& item, FSAMPLE& s);

// The start times of the last blink, saccade and fixation events delivered,
// per eye, so that an end event can take the start time of the start event
// the repairs left it with.  Used only with repairs on.
class StartTimeSlots {
 public:
  StartTimeSlots() { reset(); }

  // Corrects the start time of event `ev`, delivered for index item
  // `index`, and notes it in the slots.
  void correct(const ItemList& items, std::size_t index, FEVENT& ev);
  // Forgets every slot (after a move of the reading position, an end event
  // would otherwise take the start time of an unrelated event).
  void reset();

 private:
  uint32_t eventpairs[2][2][2];
  uint32_t fixationpairs[1][2][2];
  // The saccade or fixation end whose start time was corrected last, and
  // that start time: reading the same record again gives the same time
  // although the correction used up the slots.
  int64_t correctedEndIndex = -1;
  uint32_t correctedEndSttime = 0;
};

// The shift of delivered times for clocks near the 32-bit limit.  Its first
// use decides, for the rest of the file's life, whether times are shifted.
class TimeShift {
 public:
  // `disabled`: the option that turns the shift off; `minTime` and
  // `maxTime`: the first record time and the largest time of the file.
  TimeShift(bool disabled, UINT32 minTime, UINT32 maxTime)
      : disableTimeFix(disabled), minTime(minTime), maxTime(maxTime) {}

  // Shifts the times of `data`, delivered as item type code `kind`.
  void adjustTimes(ALLF_DATA* data, int kind);

 private:
  bool disableTimeFix;
  bool timeFixDecided = false;  // the first-call decision was made
  UINT32 firsttime = 0;
  UINT32 minTime, maxTime;
};

}  // namespace qvr
