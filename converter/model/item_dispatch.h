// Which handler an item goes to, by its type code, and the per-rate
// quotients that the item lines take from their block's sample rate.  The
// converter's item loop and the Python package's walk share these, so that
// both treat every type code alike.
#ifndef QVR2ASC_MODEL_ITEM_DISPATCH_H
#define QVR2ASC_MODEL_ITEM_DISPATCH_H

#include "qvr_records.h"

namespace qvr2asc::model {

// Eye events, messages, buttons and input changes: the items that count as
// events and whose durations take the block's sample interval.
inline bool is_event_code(int type) {
  return (type >= ITEM_MARKER_START && type <= ITEM_BREAK) ||
         type == ITEM_MESSAGE || type == ITEM_BUTTON || type == ITEM_INPUT;
}

// Starts and ends of the sample and event streams of a block.
inline bool is_block_event(int type) {
  return type >= ITEM_SAMPLES_START && type <= ITEM_EVENTS_END;
}

// `numerator` divided by a block's sample rate, truncated; 0 when the rate
// gives no usable quotient (zero, negative, not a number), which would
// otherwise make the conversion to an integer undefined.
inline int per_rate(float numerator, float sample_rate) {
  float q = numerator / sample_rate;
  return q >= 0.0f && q < 2147483648.0f ? static_cast<int>(q) : 0;
}

// The sample interval in whole milliseconds of a block's events; 0 when no
// block is current.
inline unsigned event_interval(bool in_block, const RECORDINGS& block) {
  return in_block ? static_cast<unsigned>(per_rate(1000.0f, block.sample_rate))
                  : 0;
}

// Hands the item of type code `type` to its handler:
//   h.event(FEVENT&, type)   eye events, messages, buttons, inputs
//   h.block_event(FEVENT&)   starts and ends of a block's streams
//   h.recording(RECORDINGS&) block starts and ends
//   h.sample(FSAMPLE&)       samples
// Other codes are ignored.  A template, so that the walks' handlers are
// called directly (one call per sample, no virtual dispatch).
template <class Handler>
void dispatch_item(Handler& h, int type, ALLF_DATA& item) {
  if (is_event_code(type))
    h.event(item.fe, type);
  else if (is_block_event(type))
    h.block_event(item.fe);
  else if (type == ITEM_RECORDING)
    h.recording(item.rec);
  else if (type == ITEM_SAMPLE)
    h.sample(item.fs);
}

}  // namespace qvr2asc::model

#endif
