// Recording block starts and ends.  A block is opened by a samples start
// (type 15) and/or an events start (type 17) that carry the block's
// settings, and closed by a samples end (16) and/or an events end (18).
#include <vector>

#include "qvr_writer.h"

namespace qvrw {

namespace {

// Writes the records that open and close a recording block. start_block() keeps the settings and
// calls write_block_start() once for each record kind chosen in record_type; that method loads the
// settings into an FEVENT, lists the field codes that go with them and passes both to event().
// end_block() mirrors this with write_block_end(), by default with the settings kept by the last
// start_block(), so that the closing records match the opening ones in kind and order.
std::uint16_t sample_eye_bits(std::uint8_t eye) {
  return static_cast<std::uint16_t>(((eye & 1) ? kSampleLeft : 0) |
                                    ((eye & 2) ? kSampleRight : 0));
}

// The event content word marks the eyes the other way round: bit 14 the
// left eye, bit 15 the right eye.
std::uint16_t event_eye_bits(std::uint8_t eye) {
  return static_cast<std::uint16_t>(((eye & 1) ? 0x4000 : 0) |
                                    ((eye & 2) ? 0x8000 : 0));
}

}  // namespace

// The event's members serve here as carriers for settings, and an optional setting's code is
// pushed only when the setting is present. The list counts twice: it selects the bytes written,
// and event() also reads it to set the writer's own prescalers.
std::size_t QvrWriter::write_block_start(const BlockSettings& s, bool samples) {
  const std::uint32_t time = samples ? s.time : s.events_time.value_or(s.time);
  FEVENT ev = blank_event(samples ? ITEM_SAMPLES_START : ITEM_EVENTS_START, 0,
                          time, time);
  ev.parsedby = s.pos_type;
  std::vector<std::uint8_t> codes = {kStartTime};
  if (s.sample_rate > 0.0f) {
    ev.avel = s.sample_rate;
    codes.push_back(kEndTime);
  }
  if (s.gaze_prescale) {
    ev.sta = *s.gaze_prescale;
    codes.push_back(kStartPupil);
  }
  if (s.velocity_prescale) {
    ev.ena = *s.velocity_prescale;
    codes.push_back(kEndPupil);
  }
  if (samples && s.sample_divisor) {
    ev.ava = *s.sample_divisor;
    codes.push_back(kAvgPupil);
  }
  if (s.pupil_prescale) {
    ev.buttons = *s.pupil_prescale;
    codes.push_back(kButtons);
  }
  if (s.head_prescale) {
    ev.pvel = *s.head_prescale;
    codes.push_back(kPeakVel);
  }
  if (s.write_mode) {
    ev.eupd_x = s.mode_word();
    ev.eupd_y = s.mode_word2;
    codes.push_back(kEndRes);
  }
  if (samples) {
    // Eye bits in sample_content are dropped and rebuilt, so eye alone decides them: eye 2 sets
    // kSampleRight only.
    ev.flags = static_cast<std::uint16_t>(
        (s.sample_content & ~(kSampleLeft | kSampleRight)) |
        sample_eye_bits(s.eye));
  } else {
    ev.flags = s.event_data;
    // Eye bits are only added here, so those already in event_content stay set. Eye 3 adds 0xC000.
    ev.input =
        static_cast<std::uint16_t>(s.event_content | event_eye_bits(s.eye));
    codes.push_back(kInput);
  }
  codes.push_back(kFlags);
  return event(ev, std::span<const std::uint8_t>(codes));
}

std::size_t QvrWriter::write_block_end(std::uint32_t time,
                                       const BlockSettings& s, bool samples) {
  FEVENT ev =
      blank_event(samples ? ITEM_SAMPLES_END : ITEM_EVENTS_END, 0, time, time);
  ev.parsedby = s.pos_type;
  return event(ev, {kStartTime, kEndTime});
}

std::size_t QvrWriter::start_block(const BlockSettings& settings) {
  last_block_ = settings;
  // Bit 0 selects samples and bit 1 events: 3 writes both, 0 writes nothing and returns the
  // current end of items_.
  const bool samples = settings.record_type & 1;
  const bool events = settings.record_type & 2;
  std::size_t first = items_.size();
  if (events && settings.events_first) write_block_start(settings, false);
  if (samples) write_block_start(settings, true);
  if (events && !settings.events_first) write_block_start(settings, false);
  return first;
}

std::size_t QvrWriter::end_block(std::uint32_t time) {
  return end_block(time, last_block_);
}

std::size_t QvrWriter::end_block(std::uint32_t time,
                                 const BlockSettings& settings) {
  const bool samples = settings.record_type & 1;
  const bool events = settings.record_type & 2;
  std::size_t first = items_.size();
  if (events && settings.events_first) write_block_end(time, settings, false);
  if (samples) write_block_end(time, settings, true);
  if (events && !settings.events_first) write_block_end(time, settings, false);
  return first;
}

}  // namespace qvrw
