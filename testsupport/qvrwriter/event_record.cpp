// Event records: the tag word, then one-byte field codes each followed by
// its payload, closed by field code 0.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "qvr_writer.h"
#include "writer_internal.h"

namespace qvrw {

namespace {

// Encodes an FEVENT as one record at the end of items_. event() writes the tag from event_tag(),
// hands each code of its list to put_event_field(), which picks the matching members and their
// number format, and closes with kFieldEnd. Without a list, default_event_codes() supplies one by
// event type. Block starts reuse several codes for settings, and once one is written
// follow_start_event() takes its prescalers into the writer, so a block start has to come before
// the records that depend on it.
bool is_start_event(int type) {
  return type == ITEM_SAMPLES_START || type == ITEM_EVENTS_START;
}

// Tests a range, so it relies on the eye events being numbered without a foreign type between the
// two ends.
bool is_eye_event(int type) {
  return type >= ITEM_MARKER_START && type <= ITEM_FIXATION_END;
}

// The sample rate of a block start travels as unsigned 16.16 fixed point.
std::uint32_t fixed_16_16(float rate) {
  // The negated comparison also sends NaN to 0. A rate of 250 becomes 250 * 65536 = 16384000, or
  // 0x00FA0000.
  if (!(rate > 0.0f) || rate == MISSING_VALUE) return 0;
  return static_cast<std::uint32_t>(
      std::llround(static_cast<double>(rate) * 65536.0));
}

// The mode word of a block start is kept as a number in eupd_x; its 16 bits
// go to the file as they are.
std::uint16_t raw_word(float v) {
  return static_cast<std::uint16_t>(std::lround(v));
}

}  // namespace

// Packs the eye into the top two bits, the type into bits 8 to 13 and the parse flags below, with
// bit 0 of the flags cleared. Eye 1, type 15 and flags 0x01 give 0x4F00. An eye other than 1 is
// marked only on eye events; other types then have both top bits clear.
std::uint16_t event_tag(int type, int eye, std::uint8_t parse_flags) {
  std::uint16_t eye_bits = 0;
  if (eye == 1)
    eye_bits = 0x4000;
  else if (is_eye_event(type))
    eye_bits = 0x8000;
  return static_cast<std::uint16_t>(eye_bits | ((type & 0x3F) << 8) |
                                    (parse_flags & 0xFE));
}

FEVENT blank_event(int type, int eye, std::uint32_t sttime,
                   std::uint32_t entime) {
  FEVENT ev;
  std::memset(&ev, 0, sizeof ev);
  // The two fills go by member offsets, from hstx up to eye and from headInSpaceX_start to the end
  // of the struct, so they depend on the order of members in FEVENT. They must follow the memset,
  // which would wipe them.
  detail::fill_missing(&ev, offsetof(FEVENT, hstx), offsetof(FEVENT, eye));
  detail::fill_missing(&ev, offsetof(FEVENT, headInSpaceX_start),
                       sizeof(FEVENT));
  ev.type = static_cast<INT16>(type);
  ev.eye = static_cast<INT16>(eye);
  ev.time = sttime;
  ev.sttime = sttime;
  ev.entime = entime;
  // A null message makes a kString field carry the extended data instead of text.
  ev.message = nullptr;
  return ev;
}

// The order of each list is the order of the fields in the file, since event() walks it from front
// to back.
std::vector<std::uint8_t> default_event_codes(int type) {
  switch (type) {
    case ITEM_BLINK_END:
      return {kStartTime, kEndTime};
    case ITEM_SACCADE_START:
      return {kStartTime, kStartGaze};
    case ITEM_SACCADE_END:
      return {kStartTime, kEndTime, kStartGaze, kEndGaze,  kStartVel,
              kEndVel,    kAvgVel,  kPeakVel,   kStartRes, kEndRes};
    case ITEM_FIXATION_START:
      return {kStartTime, kStartGaze, kStartPupil};
    case ITEM_FIXATION_END:
      return {kStartTime,  kEndTime,  kStartGaze, kEndGaze,  kAvgGaze,
              kStartPupil, kEndPupil, kAvgPupil,  kStartRes, kEndRes};
    case ITEM_SAMPLES_START:
      // In a block start these codes carry settings: kEndTime the sample rate, the pupil and
      // button codes prescalers and the sample divisor, kEndRes the mode words.
      return {kStartTime, kEndTime, kStartPupil, kEndPupil, kAvgPupil,
              kButtons,   kPeakVel, kEndRes,     kFlags};
    case ITEM_EVENTS_START:
      return {kStartTime, kEndTime, kStartPupil, kEndPupil, kButtons,
              kPeakVel,   kEndRes,  kFlags,      kInput};
    case ITEM_SAMPLES_END:
    case ITEM_EVENTS_END:
      return {kStartTime, kEndTime};
    case ITEM_MESSAGE:
      return {kStartTime, kString};
    case ITEM_BUTTON:
      return {kStartTime, kButtons};
    case ITEM_INPUT:
      return {kStartTime, kInput};
    default:
      return {kStartTime};
  }
}

// Returns the offset in items_ where the tag begins, which event() passes on so that a caller can
// find the record again.
std::size_t QvrWriter::begin_record(std::uint16_t tag) {
  std::size_t at = items_.size();
  put_word(tag);
  return at;
}

void QvrWriter::put_field_long(std::uint8_t code, std::uint32_t v) {
  put_u8(code).put_long(v);
}

void QvrWriter::put_field_word(std::uint8_t code, std::int16_t v) {
  put_u8(code).put_word(static_cast<std::uint16_t>(v));
}

void QvrWriter::put_field_words(std::uint8_t code, std::int16_t a,
                                std::int16_t b) {
  put_u8(code)
      .put_word(static_cast<std::uint16_t>(a))
      .put_word(static_cast<std::uint16_t>(b));
}

void QvrWriter::put_counted_string(std::span<const std::uint8_t> body) {
  // The length travels in 16 bits, so a longer body would be announced with a wrong count. The
  // check comes before the field code is written.
  if (body.size() > 0xFFFF)
    throw std::invalid_argument("qvrwriter: counted string too long");
  put_u8(kString)
      .put_word(static_cast<std::uint16_t>(body.size()))
      .put_bytes(body);
}

// Head and eye-in-head values of a Vorsan Q event travel as a binary
// counted string: a zero byte (so that it is not taken for text), 0x92,
// the form 0x02, then 36 floats.
void QvrWriter::put_extended_event_data(const FEVENT& ev) {
  // The count 147 is the three lead bytes plus 36 floats of 4 bytes. The floats are known by
  // position alone, so the order of this list is the format; the gaze values at its end go end,
  // start, average, unlike the groups before them.
  put_u8(kString).put_word(147).put_u8(0x00).put_u8(0x92).put_u8(0x02);
  for (float v : {ev.headInSpaceX_start,
                  ev.headInSpaceX_end,
                  ev.headInSpaceX_avg,
                  ev.headInSpaceY_start,
                  ev.headInSpaceY_end,
                  ev.headInSpaceY_avg,
                  ev.eyeInHeadX_start,
                  ev.eyeInHeadX_end,
                  ev.eyeInHeadX_avg,
                  ev.eyeInHeadY_start,
                  ev.eyeInHeadY_end,
                  ev.eyeInHeadY_avg,
                  ev.headRotationX_start,
                  ev.headRotationX_end,
                  ev.headRotationX_avg,
                  ev.headRotationY_start,
                  ev.headRotationY_end,
                  ev.headRotationY_avg,
                  ev.headRotationZ_start,
                  ev.headRotationZ_end,
                  ev.headRotationZ_avg,
                  ev.headPositionX_start,
                  ev.headPositionX_end,
                  ev.headPositionX_avg,
                  ev.headPositionY_start,
                  ev.headPositionY_end,
                  ev.headPositionY_avg,
                  ev.headPositionZ_start,
                  ev.headPositionZ_end,
                  ev.headPositionZ_avg,
                  ev.genx,
                  ev.gstx,
                  ev.gavx,
                  ev.geny,
                  ev.gsty,
                  ev.gavy})
    put_sample_float(v);
}

// Writes one code and its payload. The start flag matters for kEndTime, kPeakVel and kEndRes,
// which hold a setting in a block start and a measurement elsewhere; the other codes are written
// the same way for both.
void QvrWriter::put_event_field(const FEVENT& ev, std::uint8_t code,
                                bool start) {
  switch (code) {
    case kStartTime:
      put_field_long(code, ev.sttime);
      break;
    case kEndTime:
      put_field_long(code, start ? fixed_16_16(ev.avel) : ev.entime);
      break;
    case kStartRaw:
      put_field_words(code, plain_word(ev.hstx), plain_word(ev.hsty));
      break;
    case kStartHref:
      put_field_words(code, checked_word(ev.hstx), checked_word(ev.hsty));
      break;
    case kStartGaze:
      put_field_words(code, gaze_word(ev.gstx), gaze_word(ev.gsty));
      break;
    case kEndRaw:
      put_field_words(code, plain_word(ev.henx), plain_word(ev.heny));
      break;
    case kEndHref:
      put_field_words(code, checked_word(ev.henx), checked_word(ev.heny));
      break;
    case kEndGaze:
      put_field_words(code, gaze_word(ev.genx), gaze_word(ev.geny));
      break;
    case kAvgRaw:
      put_field_words(code, plain_word(ev.havx), plain_word(ev.havy));
      break;
    case kAvgHref:
      put_field_words(code, checked_word(ev.havx), checked_word(ev.havy));
      break;
    case kAvgGaze:
      put_field_words(code, gaze_word(ev.gavx), gaze_word(ev.gavy));
      break;
    case kStartPupil:
      put_field_word(code, plain_word(ev.sta));
      break;
    case kEndPupil:
      put_field_word(code, plain_word(ev.ena));
      break;
    case kAvgPupil:
      put_field_word(code, plain_word(ev.ava));
      break;
    case kStartVel:
      put_field_word(code, velocity_word(ev.svel));
      break;
    case kEndVel:
      put_field_word(code, velocity_word(ev.evel));
      break;
    case kAvgVel:
      put_field_word(code, velocity_word(ev.avel));
      break;
    case kPeakVel:
      // In a block start pvel holds the head prescaler, which must not go through the velocity
      // conversion.
      put_field_word(code,
                     start ? plain_word(ev.pvel) : velocity_word(ev.pvel));
      break;
    case kStartRes:
      put_field_words(code, gaze_word(ev.supd_x), gaze_word(ev.supd_y));
      break;
    case kEndRes:
      // Mode words are bit patterns, so they bypass gaze_word(). raw_word() narrows to an unsigned
      // word and keeps a set top bit: 32769 is written as 0x8001.
      if (start)
        put_u8(code)
            .put_word(raw_word(ev.eupd_x))
            .put_word(raw_word(ev.eupd_y));
      else
        put_field_words(code, gaze_word(ev.eupd_x), gaze_word(ev.eupd_y));
      break;
    case kInput:
      put_u8(code).put_word(ev.input);
      break;
    case kButtons:
      put_u8(code).put_word(ev.buttons);
      break;
    case kFlags:
      put_u8(code).put_word(ev.flags);
      break;
    case kString:
      if (ev.message != nullptr) {
        const LSTRING* m = ev.message;
        const auto* text = reinterpret_cast<const std::uint8_t*>(&m->c);
        // The text starts at the member c and runs for len bytes; a negative len is written as an
        // empty string.
        put_counted_string(
            {text, static_cast<std::size_t>(std::max<INT16>(m->len, 0))});
      } else {
        put_extended_event_data(ev);
      }
      break;
    default:
      // Not a field a reader knows: the code alone, no payload.
      put_u8(code);
      break;
  }
}

// A block start sets the prescalers for the records that follow; a
// prescaler field left out gives a gaze or velocity prescaler of 0 (no
// division) and a pupil prescaler of 1.
void QvrWriter::follow_start_event(const FEVENT& ev,
                                   std::span<const std::uint8_t> codes) {
  // Looks at the codes and not at the members, because a value that is set in the event but not
  // listed never reached the file.
  auto has = [&](std::uint8_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  // Goes through plain_word() as the field itself did, so the writer scales by the same number a
  // reader finds in the file.
  gaze_prescale_ = has(kStartPupil) ? plain_word(ev.sta) : 0.0f;
  velocity_prescale_ = has(kEndPupil) ? plain_word(ev.ena) : 0.0f;
  pupil_prescale_ = has(kButtons) ? static_cast<float>(ev.buttons) : 1.0f;
  // Only a samples start describes the content of samples; an events start leaves block_content_
  // as it was.
  if (ev.type == ITEM_SAMPLES_START)
    block_content_ = has(kFlags) ? ev.flags : 0;
  block_first_sample_ = true;
}

std::size_t QvrWriter::event(const FEVENT& ev,
                             std::span<const std::uint8_t> codes) {
  const bool start = is_start_event(ev.type);
  std::size_t at = begin_record(
      event_tag(ev.type, ev.eye, static_cast<std::uint8_t>(ev.parsedby)));
  for (std::uint8_t code : codes) put_event_field(ev, code, start);
  put_u8(kFieldEnd);
  // Runs after the fields are written, so the new prescalers apply from the next record on and not
  // to the block start itself.
  if (start) follow_start_event(ev, codes);
  return at;
}

std::size_t QvrWriter::event(const FEVENT& ev,
                             std::initializer_list<std::uint8_t> codes) {
  // The array behind the list lives until the caller's full expression ends, which outlasts this
  // call.
  return event(ev, std::span<const std::uint8_t>(codes.begin(), codes.size()));
}

// Events that carry extended data (read bit 0x4000) get the binary counted
// string after their ordinary fields.
std::size_t QvrWriter::event(const FEVENT& ev) {
  std::vector<std::uint8_t> codes = default_event_codes(ev.type);
  // A message is left out because its default list already has kString, and a second one would
  // write the text twice. For other types ev.message must be null, or its text is written in place
  // of the extended data.
  if ((ev.read & 0x4000) && ev.type != ITEM_MESSAGE) codes.push_back(kString);
  return event(ev, std::span<const std::uint8_t>(codes));
}

}  // namespace qvrw
