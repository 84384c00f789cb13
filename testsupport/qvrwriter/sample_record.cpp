// Sample records: content word, time, the data groups in their fixed order,
// extension blocks and skipped blocks.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "qvr_writer.h"
#include "writer_internal.h"

namespace qvrw {

namespace {

// Eyes a content word carries, left first (the order of the per-eye groups).
std::vector<int> eyes_of(std::uint16_t content) {
  // Index 0 is left and 1 is right, matching the two-element arrays in FSAMPLE. With neither eye
  // bit set the list is empty, so the per-eye groups in sample() write nothing even when their own
  // bits are set.
  std::vector<int> eyes;
  if (content & kSampleLeft) eyes.push_back(0);
  if (content & kSampleRight) eyes.push_back(1);
  return eyes;
}

// The length counts the payload only, not the length and kind bytes. Throwing keeps the value from
// wrapping: 256 would become 0, which sample() writes to close a list of blocks.
std::uint8_t block_length(std::size_t n) {
  if (n > 255)
    throw std::invalid_argument(
        "qvrwriter: block payload longer than 255 bytes");
  return static_cast<std::uint8_t>(n);
}

}  // namespace

// Kind and payload are kept as given; the 255-byte limit is checked only when put_ext_block writes
// the block.
ExtBlock ExtBlock::raw(std::uint8_t kind, Bytes payload) {
  ExtBlock b;
  b.form = Form::Raw;
  b.kind = kind;
  b.payload = std::move(payload);
  return b;
}

// The order matters: everything is zeroed first, then the float runs are overwritten, then the
// integers are set. hdata lies outside the runs and so stays zero.
FSAMPLE blank_sample(std::uint32_t time, std::uint16_t content) {
  FSAMPLE s;
  std::memset(&s, 0, sizeof s);
  // The float runs of the packed record, filled bytewise (they are not
  // aligned), then the integers a reader gives absent groups.
  detail::fill_missing(&s, offsetof(FSAMPLE, px), offsetof(FSAMPLE, hdata));
  // This run stops before headMarkerFlags because that field is an integer; the next one resumes
  // at headRotation and goes to the end of the struct. A non-float field added inside a run would
  // be overwritten with float patterns.
  detail::fill_missing(&s, offsetof(FSAMPLE, eyeInHeadX),
                       offsetof(FSAMPLE, headMarkerFlags));
  detail::fill_missing(&s, offsetof(FSAMPLE, headRotation), sizeof(FSAMPLE));
  s.time = time;
  s.flags = content;
  s.errors = 0x8000;
  s.input = 0x8000;
  s.buttons = 0;
  s.htype = static_cast<INT16>(0x8000);
  // encode_head_data turns this value into hdata[6] = -32768 and hdata[7] = 0, from which a reader
  // gets the same value back.
  s.headMarkerFlags = 0xFFFF8000u;
  return s;
}

// A reader derives the head values of a HeadWords block from hdata:
// rotation in 1/182 degree, position in 1/10 mm, and the marker flags as
// ((hdata[7] & 0x7F) << 16) + hdata[6], with hdata[6] taken as signed; a
// low half of 0x8000 or more is therefore balanced by one more in hdata[7].
void encode_head_data(FSAMPLE& s) {
  // Ten degrees becomes 1820 and a position of 2.5 mm becomes 25.
  for (int i = 0; i < 3; ++i) {
    s.hdata[i] = QvrWriter::plain_word(s.headRotation[i] * 182.0f);
    s.hdata[3 + i] = QvrWriter::plain_word(s.headPosition[i] * 10.0f);
  }
  const std::int16_t low =
      static_cast<std::int16_t>(s.headMarkerFlags & 0xFFFF);
  // Subtracting the signed low half first does the balancing. For 0x00018000, low is -32768 and
  // high is 0x20000 >> 16 = 2; a reader then computes 0x20000 - 32768 = 0x18000.
  const std::int64_t high =
      (static_cast<std::int64_t>(s.headMarkerFlags) - low) >> 16;
  s.hdata[6] = low;
  s.hdata[7] = static_cast<INT16>(high & 0x7F);
  // Only the absent marker is replaced, so a type set by the caller stays. The low four bits of
  // 0x08 make sample() write all eight hdata words.
  if (s.htype == static_cast<INT16>(0x8000)) s.htype = 0x08;
}

void QvrWriter::put_sample_float(float v) {
  put_float(v == MISSING_VALUE ? kMissingFloat : v);
}

// Returns the offset given by begin_record, which tests use to find the record again. The groups
// carry no labels, so a reader locates them by the content bits alone and the order of the writes
// below must not change.
std::size_t QvrWriter::sample(const FSAMPLE& s, const SampleExtras& extras) {
  std::uint16_t content =
      static_cast<std::uint16_t>((s.flags | kSampleTag) & ~kSampleHalfMs);
  if (!extras.ext.empty()) content |= kSampleExtended;
  if (!extras.skipped.empty()) content |= kSampleSkipped;

  // Unsigned subtraction wraps. Going from 0xFFFFFFFF to 0 gives a delta of 1, which is why Auto
  // also tests s.time < curr_time_ instead of relying on delta > 255.
  std::uint32_t delta = s.time - curr_time_;
  bool absolute = extras.time == TimeCoding::Absolute ||
                  (extras.time == TimeCoding::Auto &&
                   ((content & kSampleTime) || block_first_sample_ ||
                    s.time < curr_time_ || delta > 255));
  // The time bit is rewritten to match the coding chosen, so a bit set in s.flags has a say only
  // under Auto.
  content = absolute ? (content | kSampleTime) : (content & ~kSampleTime);

  std::size_t at = begin_record(content);
  if (absolute) {
    put_long(s.time);
    curr_time_ = s.time;
  } else {
    put_u8(static_cast<std::uint8_t>(delta));
    // Advances by the byte actually written, keeping curr_time_ equal to what a reader computes.
    // If delta coding is forced for a step of 300, the byte is 44 and curr_time_ moves by 44.
    curr_time_ += delta & 0xFF;
  }
  block_first_sample_ = false;

  const std::vector<int> eyes = eyes_of(content);
  if (content & kSamplePupilXY)
    for (int e : eyes)
      put_word(plain_word(s.px[e])).put_word(plain_word(s.py[e]));
  if (content & kSampleHrefXY)
    for (int e : eyes)
      put_word(plain_word(s.hx[e])).put_word(plain_word(s.hy[e]));
  if (content & kSampleGazeXY)
    for (int e : eyes)
      put_word(gaze_word(s.gx[e])).put_word(gaze_word(s.gy[e]));
  if (content & kSampleGazeRes)
    put_word(gaze_word(s.rx)).put_word(gaze_word(s.ry));
  if (content & kSamplePupilSize)
    for (int e : eyes) put_word(pupil_word(s.pa[e]));
  if (content & kSampleStatus) put_word(s.errors);
  if (content & kSampleInputs) put_word(s.input);
  if (content & kSampleButtons) put_word(s.buttons);
  if (content & kSampleHead) {
    // Narrowing to a byte turns the absent marker 0x8000 into 0, so a blank sample with the head
    // bit set writes a zero type and no words.
    std::uint8_t htype = static_cast<std::uint8_t>(s.htype);
    put_u8(htype);
    // The low four bits give the word count, capped at the eight words of hdata.
    int n = std::min(htype & 0x0F, 8);
    for (int i = 0; i < n; ++i)
      put_word(static_cast<std::uint16_t>(s.hdata[i]));
  }
  // The bit may also come from s.flags with no blocks given; then only the terminator is written.
  // Clearing ext_terminator leaves the list open, so whatever is written next follows the last
  // block directly.
  if (content & kSampleExtended) {
    for (const ExtBlock& b : extras.ext) put_ext_block(s, b);
    if (extras.ext_terminator) put_u8(0);
  }
  if (content & kSampleSkipped) {
    for (const SkippedBlock& b : extras.skipped) {
      put_u8(block_length(b.payload.size()))
          .put_u8(b.kind)
          .put_bytes(b.payload);
    }
    put_u8(0);
  }
  return at;
}

// The fixed forms state their payload length as a literal, so adding or removing a value means
// changing that number too.
void QvrWriter::put_ext_block(const FSAMPLE& s, const ExtBlock& b) {
  auto floats = [this](std::initializer_list<float> values) {
    for (float v : values) put_sample_float(v);
  };
  auto ellipse = [&] {
    for (int e = 0; e < 2; ++e)
      floats({s.ex[e], s.ey[e], s.emajor[e], s.eminor[e], s.eangle[e]});
  };
  switch (b.form) {
    case ExtBlock::Form::HeadWords:
      // 12 words of 2 bytes make 24.
      put_u8(24).put_u8(1);
      for (float v :
           {s.unused_headInSpaceX[0], s.unused_headInSpaceX[1], s.headInSpaceX,
            s.unused_headInSpaceY[0], s.unused_headInSpaceY[1], s.headInSpaceY,
            s.eyeInHeadX[0], s.eyeInHeadX[1], s.eyeInHeadX[2], s.eyeInHeadY[0],
            s.eyeInHeadY[1], s.eyeInHeadY[2]})
        put_word(gaze_word(v));
      break;
    case ExtBlock::Form::HeadFloats:
      // 12 floats, one 4-byte flag word and 10 more floats: 48 + 4 + 40 = 92.
      put_u8(92).put_u8(2);
      floats({s.unused_headInSpaceX[0], s.unused_headInSpaceX[1],
              s.headInSpaceX, s.unused_headInSpaceY[0],
              s.unused_headInSpaceY[1], s.headInSpaceY, s.eyeInHeadX[0],
              s.eyeInHeadX[1], s.eyeInHeadX[2], s.eyeInHeadY[0],
              s.eyeInHeadY[1], s.eyeInHeadY[2]});
      put_long(s.headMarkerFlags);
      floats({s.headRotation[0], s.headRotation[1], s.headRotation[2],
              s.headPosition[0], s.headPosition[1], s.headPosition[2], s.gx[0],
              s.gy[0], s.gx[1], s.gy[1]});
      break;
    case ExtBlock::Form::Ellipse:
      // 4 floats plus 5 for each of two eyes: 14 * 4 = 56.
      put_u8(56).put_u8(3);
      floats({s.hrgx, s.hrgy, s.ergx, s.ergy});
      ellipse();
      break;
    case ExtBlock::Form::EllipseCandidates:
      // Shares kind 3 with the plain ellipse form, so the length tells them apart: 8 + 10 floats
      // make 72 bytes, not 56.
      put_u8(72).put_u8(3);
      floats({s.hrgx, s.hrgy, b.cand_x[0], b.cand_x[1], b.cand_x[2],
              b.cand_y[0], b.cand_y[1], b.cand_y[2]});
      ellipse();
      break;
    case ExtBlock::Form::Raw:
      put_u8(block_length(b.payload.size()))
          .put_u8(b.kind)
          .put_bytes(b.payload);
      break;
  }
}

}  // namespace qvrw
