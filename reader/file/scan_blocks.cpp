// Recording blocks in the scan.  A tracker opens a block with a samples
// start and an events start (and closes it with the two ends), written a
// moment apart; records of the two kinds within one tolerance are merged into
// one Recording of record type 3.
#include <algorithm>
#include <memory>

#include "scan_state.h"
#include "scanner.h"

namespace qvr {

namespace {

constexpr byte kSamplesOnly = 1, kEventsOnly = 2;

uint64_t absDiff(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

// Two half-millisecond times of the pair belong to one block.  A time that
// has not been set since the last reset never matches: otherwise a lone
// block start near time 0 would merge with nothing and vanish with its
// samples.  A time that was set matches whatever its value, 0 included.
bool sameBlock(const Rec& pair, uint64_t tolerance) {
  return pair.sampleTimeSet && pair.eventTimeSet &&
         absDiff(pair.sampleTime, pair.eventTime) <= tolerance;
}

// Merges the new boundary into the record that came first of the pair.
void mergeInto(Recording* target, uint64_t t, const Recording& fresh) {
  if (target == nullptr) return;
  target->updateType();
  target->updateTime(t);
  target->updatePos(fresh.pos_type);
}

}  // namespace

// Returns the new Recording when it was kept (it then gets an index item).
Recording* Scanner::scanBlockStart(ScanState& st, const EData& ev) {
  const bool samples = ev.type == ITEM_SAMPLES_START;
  auto fresh = std::make_unique<Recording>(
      ev.sttime, 1, samples ? kSamplesOnly : kEventsOnly,
      ev.buttons == 1 ? 0 : 1, decoder->getCRMode() != 0 ? 1 : 0,
      static_cast<byte>(decoder->getFilterLevel()), decoder->sampleRate(),
      static_cast<byte>(ev.parsedby));
  Rec& pair = st.starts;
  const uint64_t t = 2 * static_cast<uint64_t>(ev.sttime);
  if (samples) {
    fresh->updateSide(static_cast<byte>(((ev.flags & 0x8000) ? 1 : 0) +
                                        ((ev.flags & 0x4000) ? 2 : 0)));
    fresh->setSampleFlags(ev.flags, ev.sta);
    pair.sampleTime = t;
    pair.sampleTimeSet = true;
    if (pair.first == 0) pair.first = 2;
  } else {
    fresh->updateSide(static_cast<byte>(((ev.input & 0x4000) ? 1 : 0) +
                                        ((ev.input & 0x8000) ? 2 : 0)));
    fresh->setEventFlags(ev.flags);
    pair.event = fresh.get();
    pair.eventTime = t;
    pair.eventTimeSet = true;
    if (pair.first == 0) pair.first = 1;
  }

  Recording* kept = nullptr;
  const auto tolerance = static_cast<uint64_t>(2 * decoder->sampleRate());
  if (sameBlock(pair, tolerance)) {
    const uint64_t earlier = std::min(pair.sampleTime, pair.eventTime);
    if (samples && pair.first == 1)
      mergeInto(pair.event, earlier, *fresh);
    else if (!samples && pair.first != 1)
      mergeInto(pair.sample, earlier, *fresh);
    pair.reset();  // the fresh record is dropped
  } else {
    kept = fresh.get();
    if (samples) pair.sample = kept;
    index.recordings.push_back(std::move(fresh));
  }
  st.lastSampleTime = st.lastLastSampleTime = -1;
  st.samPeriod = -1;
  return kept;
}

Recording* Scanner::scanBlockEnd(ScanState& st, const EData& ev) {
  const bool samples = ev.type == ITEM_SAMPLES_END;
  Recording* last =
      index.recordings.empty() ? nullptr : index.recordings.back().get();
  auto fresh = std::make_unique<Recording>(
      ev.entime, 0, samples ? kSamplesOnly : kEventsOnly,
      ev.buttons == 1 ? 0 : 1, decoder->getCRMode() != 0 ? 1 : 0,
      static_cast<byte>(decoder->getFilterLevel()), decoder->sampleRate(),
      static_cast<byte>(ev.parsedby));
  // An end before any start has no block to take its eye from.
  fresh->updateSide(last != nullptr ? last->eye : 0);
  Rec& pair = st.ends;
  const uint64_t t = 2 * static_cast<uint64_t>(ev.entime);
  if (samples) {
    pair.sampleTime = t;
    pair.sampleTimeSet = true;
    pair.sample = fresh.get();
    if (pair.first == 0) pair.first = 2;
    if (loadSamples != 0 && last != nullptr && last->state == 1 &&
        st.sampleDecoded)
      adjustBlockSampleFlags(*last, st.sample);
  } else {
    pair.event = fresh.get();
    pair.eventTime = t;
    pair.eventTimeSet = true;
    if (pair.first == 0) pair.first = 1;
  }

  Recording* kept = nullptr;
  const auto tolerance = static_cast<uint64_t>(2 * decoder->sampleRate());
  if (sameBlock(pair, tolerance)) {
    const uint64_t later = std::max(pair.sampleTime, pair.eventTime);
    if (samples && pair.first == 1)
      mergeInto(pair.event, later, *fresh);
    else if (!samples && pair.first != 1)
      mergeInto(pair.sample, later, *fresh);
    pair.reset();
  } else {
    kept = fresh.get();
    index.recordings.push_back(std::move(fresh));
  }
  st.lastSampleTime = st.lastLastSampleTime = -1;
  return kept;
}

// The block's last sample tells whether its head data words are real.
void Scanner::adjustBlockSampleFlags(Recording& block,
                                     const SampleSummary& last) {
  const INT16 htype = last.htype;
  if ((htype & 0x8) != 0 && htype != NOT_RECORDED) {
    block.updateSFlags(static_cast<UINT16>(block.sflags | 0x0001));
  } else if ((last.flags & SAMPLE_HEADPOS) != 0 && htype >= 0xF0 &&
             htype <= 0xFF && block.sflags != 0) {
    block.updateSFlags(static_cast<UINT16>(block.sflags & ~SAMPLE_HEADPOS));
  }
}

}  // namespace qvr
