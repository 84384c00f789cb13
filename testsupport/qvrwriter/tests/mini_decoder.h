// A deliberately small decoder of the item stream, written from the format
// tables and independent of the writer's code, to check that values written
// in physical units read back as given.  Only what the round-trip tests
// need: no recovery, no index, throws on a short stream.
#ifndef QVRWRITER_TESTS_MINI_DECODER_H
#define QVRWRITER_TESTS_MINI_DECODER_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qvr_writer.h"

// Walks the item stream with one read position that each decoding call moves forward. The caller
// takes a tag with next_tag() and passes it to sample() when bit 0 is set, otherwise to event(),
// so every record must be consumed before the next tag is read. Start events set the prescalers
// that later records are divided by, and samples update the running time that one-byte increments
// add to. Decoding records out of order or leaving out a start event therefore changes the values
// of what follows.
class MiniDecoder {
 public:
  // Keeps a reference to the stream, which must outlive the decoder and stay unchanged while it
  // reads. The revision decides whether pupil words are prescaled.
  MiniDecoder(const qvrw::Bytes& stream, int vorsan_revision)
      : b_(stream), vorsan_revision_(vorsan_revision) {}

  std::size_t pos() const { return pos_; }
  bool at_end() const { return pos_ >= b_.size(); }
  std::uint16_t next_tag() { return static_cast<std::uint16_t>(word()); }

  // The tag bits say which groups are present, and the groups are read from the high bits to the
  // low ones. A group whose bit is clear takes no bytes, so testing them in another order would
  // misread the rest of the record.
  FSAMPLE sample(std::uint16_t tag) {
    FSAMPLE s = qvrw::blank_sample(0, tag);
    // With 0x2000 the time is four bytes; without it one byte is added to the previous sample's
    // time, so 1000 followed by 02 gives 1002.
    s.time = (tag & 0x2000) ? static_cast<std::uint32_t>(lng())
                            : curr_time_ + byte();
    curr_time_ = s.time;
    // An eye or group that is not in the record keeps -32768.0f here, which is also what a plain
    // word of 0x8000 reads as.
    for (int e = 0; e < 2; ++e)
      s.px[e] = s.py[e] = s.hx[e] = s.hy[e] = s.gx[e] = s.gy[e] = -32768.0f;
    // Left comes before right inside each group. Tag 0xC400 gives {0, 1}, while 0x4400 gives {-1,
    // 1} and the -1 is passed over.
    const int eyes[2] = {(tag & 0x8000) ? 0 : -1, (tag & 0x4000) ? 1 : -1};
    auto per_eye = [&](auto fn) {
      for (int e : eyes)
        if (e >= 0) fn(e);
    };
    if (tag & 0x1000)
      per_eye([&](int e) {
        s.px[e] = word();
        s.py[e] = word();
      });
    if (tag & 0x0800)
      per_eye([&](int e) {
        s.hx[e] = word();
        s.hy[e] = word();
      });
    if (tag & 0x0400)
      per_eye([&](int e) {
        s.gx[e] = gaze();
        s.gy[e] = gaze();
      });
    if (tag & 0x0200) {
      s.rx = gaze();
      s.ry = gaze();
    }
    if (tag & 0x0100) {
      s.pa[0] = s.pa[1] = -32768.0f;
      per_eye([&](int e) {
        // Above revision 3 a stored 3902 with prescaler 10 reads as 390.2; at lower revisions the
        // word is the size itself.
        s.pa[e] = vorsan_revision_ > 3 ? scaled(pupil_) : word();
      });
    }
    if (tag & 0x0080) s.errors = static_cast<std::uint16_t>(word());
    if (tag & 0x0040) s.input = static_cast<std::uint16_t>(word());
    if (tag & 0x0020) s.buttons = static_cast<std::uint16_t>(word());
    if (tag & 0x0010) {
      // The low four bits of htype count the head words, and the cap of 8 keeps the index at
      // hdata[7] or below.
      s.htype = byte();
      for (int i = 0; i < std::min(s.htype & 0x0F, 8); ++i) s.hdata[i] = word();
    }
    // Must follow the head words, because a block of kind 1 derives head pose and marker flags
    // from hdata.
    if (tag & 0x0008) extension_blocks(s);
    if (tag & 0x0004) skipped_blocks();
    return s;
  }

  // Decodes one event record into `ev`; a text message lands in `text`.
  FEVENT event(std::uint16_t tag, std::string* text = nullptr) {
    FEVENT ev;
    // Fields whose codes do not occur in the record read back as zero, not as missing.
    std::memset(&ev, 0, sizeof ev);
    ev.type = static_cast<INT16>((tag >> 8) & 0x3F);
    // Tag 0x4700 gives type 7 and eye 1, 0x8700 gives eye 0. Tags with both or neither of the two
    // top bits set also give eye 0.
    ev.eye = ((tag >> 14) & 3) == 1 ? 1 : 0;
    ev.parsedby = tag & 0xFE;
    // In these two types several codes carry block settings in place of measurements, so their
    // words are read without prescaling.
    const bool start = ev.type == 15 || ev.type == 17;
    bool has_start = false, has_end = false, has_gaze = false, has_vel = false,
         has_pupil = false;
    // The codes may come in any order, and a zero code closes the record.
    for (int code = byte(); code != 0; code = byte()) {
      switch (code) {
        case 0x21:
          ev.sttime = lng();
          has_start = true;
          break;
        case 0x41:
          ev.entime = lng();
          has_end = true;
          break;
        case 0x28:
          // One pair of plain words fills both the hst and gst fields; a later 0x29 or 0x2A
          // overwrites its own half.
          ev.hstx = ev.gstx = word();
          ev.hsty = ev.gsty = word();
          break;
        case 0x29:
          ev.hstx = checked();
          ev.hsty = checked();
          break;
        case 0x2A:
          ev.gstx = gaze();
          ev.gsty = gaze();
          break;
        case 0x48:
          ev.henx = ev.genx = word();
          ev.heny = ev.geny = word();
          break;
        case 0x49:
          ev.henx = checked();
          ev.heny = checked();
          break;
        case 0x4A:
          ev.genx = gaze();
          ev.geny = gaze();
          break;
        case 0x68:
          ev.havx = ev.gavx = word();
          ev.havy = ev.gavy = word();
          break;
        case 0x69:
          ev.havx = checked();
          ev.havy = checked();
          break;
        case 0x6A:
          ev.gavx = gaze();
          ev.gavy = gaze();
          break;
        case 0x30:
          ev.sta = word();
          has_gaze = true;
          break;
        case 0x51:
          ev.ena = word();
          has_vel = true;
          break;
        case 0x72:
          ev.ava = word();
          break;
        case 0x33:
          ev.svel = scaled(velocity_);
          break;
        case 0x53:
          ev.evel = scaled(velocity_);
          break;
        case 0x73:
          ev.avel = scaled(velocity_);
          break;
        case 0x93:
          // A start event stores the head prescaler here, a whole number that must not be divided
          // by the velocity prescaler.
          if (start)
            ev.pvel = word();
          else
            ev.pvel = scaled(velocity_);
          break;
        case 0x2B:
          ev.supd_x = gaze();
          ev.supd_y = gaze();
          break;
        case 0x4B:
          if (start) {
            // The mode word is a bit pattern, so it is kept unsigned.
            ev.eupd_x = static_cast<std::uint16_t>(word());
            ev.eupd_y = word();
          } else {
            ev.eupd_x = gaze();
            ev.eupd_y = gaze();
          }
          break;
        case 0x55:
          ev.input = static_cast<std::uint16_t>(word());
          break;
        case 0x56:
          ev.buttons = static_cast<std::uint16_t>(word());
          // In a start event the 0x56 word is the pupil prescaler, not button state.
          has_pupil = true;
          break;
        case 0xB4:
          ev.flags = static_cast<std::uint16_t>(word());
          break;
        case 0x5E:
          counted_string(ev, text);
          break;
        default:
          throw std::runtime_error("unknown field code " +
                                   std::to_string(code));
      }
    }
    // A record holding just an end time is given that time as its start as well.
    if (!has_start && has_end) ev.sttime = ev.entime;
    if (start) {
      // A start event without a prescaler field resets that prescaler rather than keeping the
      // previous block's. Zero makes scaled() return gaze and velocity words undivided, and 1 does
      // the same for pupils.
      gaze_ = has_gaze ? ev.sta : 0.0f;
      velocity_ = has_vel ? ev.ena : 0.0f;
      pupil_ = has_pupil ? ev.buttons : 1.0f;
      // The rate is 16.16 fixed point: 0x01F40000 / 65536 = 500.
      rate_ = ev.entime / 65536.0f;
    }
    return ev;
  }

  // Stays 0 until a start event has been decoded.
  float rate() const { return rate_; }

 private:
  // The bounds check for all multi-byte reads sits here, so a short stream throws instead of
  // reading past the end.
  std::uint8_t byte() {
    if (pos_ >= b_.size())
      throw std::runtime_error("stream ends inside a record");
    return b_[pos_++];
  }
  std::int16_t word() {
    return static_cast<std::int16_t>((byte() << 8) | byte());
  }
  std::uint32_t lng() {
    // The casts to unsigned stop sign extension: a low half of 0xABCD would otherwise set all the
    // upper bits and wipe out the high half.
    std::uint32_t hi = static_cast<std::uint16_t>(word());
    return (hi << 16) | static_cast<std::uint16_t>(word());
  }
  float flt() {
    // Floats mark a missing value with -32768.0, which is turned into the same MISSING_VALUE that
    // checked words give.
    float f = std::bit_cast<float>(lng());
    return f == -32768.0f ? MISSING_VALUE : f;
  }
  float checked() {
    std::int16_t w = word();
    return w == -32768 ? MISSING_VALUE : w;
  }
  float scaled(float prescale) {
    float v = checked();
    // The missing test comes before the division, so the marker is never scaled. With prescaler
    // 10, 5123 becomes 512.3; a prescaler of zero leaves the word as it is.
    return (v != MISSING_VALUE && prescale > 0.1f) ? v / prescale : v;
  }
  float gaze() { return scaled(gaze_); }

  void extension_blocks(FSAMPLE& s) {
    // The length counts the payload without the kind byte, and a zero length ends the run. Length
    // and kind must both match for a block to be decoded; others are stepped over by their length.
    for (int len = byte(); len != 0; len = byte()) {
      int kind = byte();
      if (len == 24 && kind == 1) {
        float v[12];
        for (float& x : v) x = gaze();
        s.unused_headInSpaceX[0] = v[0];
        s.unused_headInSpaceX[1] = v[1];
        s.headInSpaceX = v[2];
        s.unused_headInSpaceY[0] = v[3];
        s.unused_headInSpaceY[1] = v[4];
        s.headInSpaceY = v[5];
        for (int i = 0; i < 3; ++i) {
          s.eyeInHeadX[i] = v[6 + i];
          s.eyeInHeadY[i] = v[9 + i];
        }
        // hdata[6] is added as a signed word, so hdata[7] is one higher when it is negative:
        // 0x2C0000 + (0xCDEF - 0x10000) = 0x2BCDEF.
        s.headMarkerFlags = static_cast<std::uint32_t>(
            ((s.hdata[7] & 0x7F) << 16) + s.hdata[6]);
        for (int i = 0; i < 3; ++i) {
          // Rotation is stored at 182 steps to the unit and position at 10, so 182 reads as 1.0
          // and -505 as -50.5.
          s.headRotation[i] = s.hdata[i] / 182.0f;
          s.headPosition[i] = s.hdata[3 + i] / 10.0f;
        }
      } else if (len == 92 && kind == 2) {
        s.unused_headInSpaceX[0] = flt();
        s.unused_headInSpaceX[1] = flt();
        s.headInSpaceX = flt();
        s.unused_headInSpaceY[0] = flt();
        s.unused_headInSpaceY[1] = flt();
        s.headInSpaceY = flt();
        for (int i = 0; i < 3; ++i) s.eyeInHeadX[i] = flt();
        for (int i = 0; i < 3; ++i) s.eyeInHeadY[i] = flt();
        s.headMarkerFlags = lng();
        for (int i = 0; i < 3; ++i) s.headRotation[i] = flt();
        for (int i = 0; i < 3; ++i) s.headPosition[i] = flt();
        // These overwrite the gaze words read earlier in the record with full float values.
        s.gx[0] = flt();
        s.gy[0] = flt();
        s.gx[1] = flt();
        s.gy[1] = flt();
      } else if ((len == 56 || len == 72) && kind == 3) {
        s.hrgx = flt();
        s.hrgy = flt();
        if (len == 56) {
          s.ergx = flt();
          s.ergy = flt();
        } else {
          float x[3], y[3];
          for (float& v : x) v = flt();
          for (float& v : y) v = flt();
          s.ergx = s.ergy = -32768.0f;
          // Candidate 2 is tried first, then 0, then 1. The first with both coordinates present
          // wins; if none is complete, -32768.0f stays.
          for (int i : {2, 0, 1})
            if (x[i] != MISSING_VALUE && y[i] != MISSING_VALUE) {
              s.ergx = x[i];
              s.ergy = y[i];
              break;
            }
        }
        for (int e = 0; e < 2; ++e) {
          s.ex[e] = flt();
          s.ey[e] = flt();
          s.emajor[e] = flt();
          s.eminor[e] = flt();
          s.eangle[e] = flt();
        }
      } else {
        pos_ += static_cast<std::size_t>(len);
      }
    }
  }

  void skipped_blocks() {
    for (int n = byte(); n != 0; n = byte()) {
      byte();
      // A length that runs past the stream is caught by the byte() call that begins the next
      // round.
      pos_ += static_cast<std::size_t>(n);
    }
  }

  void counted_string(FEVENT& ev, std::string* text) {
    std::size_t len = static_cast<std::uint16_t>(word());
    if (len > 498) throw std::runtime_error("counted string too long");
    std::size_t body = pos_;
    // Moves past the whole body at once, so the early returns below leave the position at the next
    // field code.
    pos_ += len;
    if (pos_ > b_.size())
      throw std::runtime_error("stream ends inside a string");
    // A leading zero byte in a body of two or more marks binary data; anything else is text.
    if (len < 2 || b_[body] != 0) {
      if (text)
        *text = std::string(
            reinterpret_cast<const char*>(&b_[body]));  // up to the NUL
      return;
    }
    // 147 is three marker bytes plus 36 floats of 4 bytes. Binary bodies of another shape are
    // ignored.
    if (len != 147 || b_[body + 1] != 0x92 || b_[body + 2] != 0x02) return;
    std::size_t end = pos_;
    // Steps back into the body so that flt() can read it, then the saved end is restored.
    pos_ = body + 3;
    float v[36];
    for (float& x : v) x = flt();
    pos_ = end;
    // Field offsets: the packed record's floats are not aligned.
    static const std::size_t fields[36] = {
        offsetof(FEVENT, headInSpaceX_start),
        offsetof(FEVENT, headInSpaceX_end),
        offsetof(FEVENT, headInSpaceX_avg),
        offsetof(FEVENT, headInSpaceY_start),
        offsetof(FEVENT, headInSpaceY_end),
        offsetof(FEVENT, headInSpaceY_avg),
        offsetof(FEVENT, eyeInHeadX_start),
        offsetof(FEVENT, eyeInHeadX_end),
        offsetof(FEVENT, eyeInHeadX_avg),
        offsetof(FEVENT, eyeInHeadY_start),
        offsetof(FEVENT, eyeInHeadY_end),
        offsetof(FEVENT, eyeInHeadY_avg),
        offsetof(FEVENT, headRotationX_start),
        offsetof(FEVENT, headRotationX_end),
        offsetof(FEVENT, headRotationX_avg),
        offsetof(FEVENT, headRotationY_start),
        offsetof(FEVENT, headRotationY_end),
        offsetof(FEVENT, headRotationY_avg),
        offsetof(FEVENT, headRotationZ_start),
        offsetof(FEVENT, headRotationZ_end),
        offsetof(FEVENT, headRotationZ_avg),
        offsetof(FEVENT, headPositionX_start),
        offsetof(FEVENT, headPositionX_end),
        offsetof(FEVENT, headPositionX_avg),
        offsetof(FEVENT, headPositionY_start),
        offsetof(FEVENT, headPositionY_end),
        offsetof(FEVENT, headPositionY_avg),
        offsetof(FEVENT, headPositionZ_start),
        offsetof(FEVENT, headPositionZ_end),
        offsetof(FEVENT, headPositionZ_avg),
        offsetof(FEVENT, genx),
        offsetof(FEVENT, gstx),
        offsetof(FEVENT, gavx),
        offsetof(FEVENT, geny),
        offsetof(FEVENT, gsty),
        offsetof(FEVENT, gavy),
    };
    // The table lists the fields in stream order, so v[i] belongs to fields[i]. The last six
    // replace gaze positions that earlier codes of the record may have set.
    for (int i = 0; i < 36; ++i)
      std::memcpy(reinterpret_cast<char*>(&ev) + fields[i], &v[i],
                  sizeof(float));
    // Marks the event as carrying the extended data.
    ev.read |= 0x4000;
  }

  const qvrw::Bytes& b_;
  std::size_t pos_ = 0;
  int vorsan_revision_;
  std::uint32_t curr_time_ = 0;
  // These apply to records that come before any start event.
  float gaze_ = 1.0f, velocity_ = 10.0f, pupil_ = 1.0f, rate_ = 0.0f;
};

#endif  // QVRWRITER_TESTS_MINI_DECODER_H
