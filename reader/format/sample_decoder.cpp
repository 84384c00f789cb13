// Decoding of one sample record: into the public record, or into the
// summary the scan reads.
#include <algorithm>
#include <memory>

#include "caught_read.h"
#include "item_decoder.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"

namespace qvr {

namespace {

constexpr float kNotRecorded = static_cast<float>(NOT_RECORDED);
constexpr UINT16 kEyeMask[2] = {SAMPLE_LEFT, SAMPLE_RIGHT};

// Must run before the groups are read, since they write only what the record holds. pa is left
// alone on purpose: a record without pupil sizes keeps those already in the caller's sample.
void setDefaults(FSAMPLE* s) {
  for (int e = 0; e < 2; ++e) {
    s->px[e] = s->py[e] = s->hx[e] = s->hy[e] = kNotRecorded;
    s->gx[e] = s->gy[e] = kNotRecorded;
    s->gxvel[e] = s->gyvel[e] = s->hxvel[e] = s->hyvel[e] = kNotRecorded;
    s->rxvel[e] = s->ryvel[e] = s->fgxvel[e] = s->fgyvel[e] = kNotRecorded;
    s->fhxvel[e] = s->fhyvel[e] = s->frxvel[e] = s->fryvel[e] = kNotRecorded;
  }
  s->rx = s->ry = MISSING_VALUE;
}

// The extended fields are missing unless an extension block fills them.
void setExtendedMissing(FSAMPLE* s) {
  for (int i = 0; i < 3; ++i) {
    s->eyeInHeadX[i] = s->eyeInHeadY[i] = MISSING_VALUE;
    s->headRotation[i] = s->headPosition[i] = MISSING_VALUE;
  }
  s->headMarkerFlags = qvrfmt::kAbsentMarkerFlags;
  s->headInSpaceX = s->headInSpaceY = MISSING_VALUE;
  for (int e = 0; e < 2; ++e) {
    s->unused_headInSpaceX[e] = s->unused_headInSpaceY[e] = MISSING_VALUE;
    s->ex[e] = s->ey[e] = s->emajor[e] = s->eminor[e] = s->eangle[e] =
        MISSING_VALUE;
  }
  s->hrgx = s->hrgy = s->ergx = s->ergy = MISSING_VALUE;
}

}  // namespace

// Reads one word that no prescaler applies to.
float ItemDecoder::checkedWord() {
  int16_t w = file->getWord();
  return w == NOT_RECORDED ? MISSING_VALUE : static_cast<float>(w);
}

// A word as a number: NOT_RECORDED reads as MISSING_VALUE, and the rest
// are divided by `prescaler` when it is in use.
SampleSummary::Scaled ItemDecoder::scaledWord(int16_t word, float prescaler) {
  const float v =
      word == NOT_RECORDED ? MISSING_VALUE : static_cast<float>(word);
  // MISSING_VALUE is never divided, so that callers can still compare against it. With a prescaler
  // of 10 the word 50 becomes {50, 10}, whose value() is 5; a divisor of 0 means the number stands
  // as stored.
  const bool divide = v != MISSING_VALUE && prescaler > qvrfmt::kMinPrescaler;
  return {v, divide ? prescaler : 0.0f};
}

SampleSummary::Scaled ItemDecoder::gazeScaled(int16_t word) const {
  return scaledWord(word, gaze_prescale);
}

// Vorsan Q recordings store prescaled pupil sizes; older ones plain words.
SampleSummary::Scaled ItemDecoder::pupilSizeScaled(int16_t word) const {
  // On this path -32768 stays a plain number and does not become MISSING_VALUE.
  if (vorsan_revision <= 3) return {static_cast<float>(word), 0.0f};
  return scaledWord(word, pupil_prescale);
}

float ItemDecoder::gazeValue(int16_t word) const {
  return gazeScaled(word).value();
}

float ItemDecoder::gazeWord() { return gazeValue(file->getWord()); }

float ItemDecoder::velocityWord() {
  return scaledWord(file->getWord(), velocity_prescale).value();
}

// ---- The groups of a sample record ----

// Builds the public record.
struct ItemDecoder::RecordSink {
  const ItemDecoder& dec;
  FSAMPLE* s;

  void pupilXY(int e, int16_t x, int16_t y) {
    s->px[e] = x;
    s->py[e] = y;
  }
  void hrefXY(int e, int16_t x, int16_t y) {
    s->hx[e] = x;
    s->hy[e] = y;
  }
  void gazeXY(int e, int16_t x, int16_t y) {
    s->gx[e] = dec.gazeValue(x);
    s->gy[e] = dec.gazeValue(y);
  }
  void resolution(int16_t x, int16_t y) {
    s->rx = dec.gazeValue(x);
    s->ry = dec.gazeValue(y);
  }
  void pupilSize(int e, int16_t w) {
    s->pa[e] = dec.pupilSizeScaled(w).value();
  }
  void pupilAbsent(int e) { s->pa[e] = kNotRecorded; }
  void errors(UINT16 w) { s->errors = w; }
  void input(UINT16 w) { s->input = w; }
  void buttons(UINT16 w) { s->buttons = w; }
  void head(uint8_t type) {
    s->htype = type;
    // A record may carry fewer than eight head words; clearing them all first keeps words of an
    // earlier sample from showing through.
    for (int i = 0; i < 8; ++i) s->hdata[i] = 0;
  }
  void headWord(int i, int16_t w) { s->hdata[i] = w; }
  // Only the type marks the head data as absent; hdata keeps its old contents.
  void noHead() { s->htype = static_cast<INT16>(qvrfmt::kAbsentWord); }
};

// Keeps what the scan looks at.
struct ItemDecoder::SummarySink {
  const ItemDecoder& dec;
  SampleSummary* s;

  void pupilXY(int, int16_t, int16_t) {}
  void hrefXY(int, int16_t, int16_t) {}
  void gazeXY(int e, int16_t x, int16_t) { s->gx[e] = dec.gazeScaled(x); }
  void resolution(int16_t, int16_t) {}
  void pupilSize(int e, int16_t w) { s->pa[e] = dec.pupilSizeScaled(w); }
  void pupilAbsent(int e) { s->pa[e] = {kNotRecorded, 0.0f}; }
  void errors(UINT16) {}
  void input(UINT16 w) { s->input = w; }
  void buttons(UINT16) {}
  void head(uint8_t type) { s->htype = type; }
  void headWord(int, int16_t) {}
  void noHead() { s->htype = static_cast<INT16>(qvrfmt::kAbsentWord); }
};

// The groups in the order the file stores them; each per-eye group holds
// the left eye first.  Whoever receives them, the same bytes are read in
// the same order, so the stream and its failures do not depend on it.
template <class Sink>
void ItemDecoder::readSampleGroups(Sink& out, UINT16 content) {
  const bool eye[2] = {(content & kEyeMask[0]) != 0,
                       (content & kEyeMask[1]) != 0};
  auto pairs = [&](UINT16 group, auto&& put) {
    if ((content & group) == 0) return;
    for (int e = 0; e < 2; ++e) {
      // An absent eye has no words in the file: a gaze group takes four words for two eyes but two
      // for one.
      if (!eye[e]) continue;
      // Read in separate statements because C++ does not fix the order in which call arguments are
      // evaluated; x must come off the stream before y.
      const int16_t x = file->getWord();
      const int16_t y = file->getWord();
      put(e, x, y);
    }
  };
  pairs(SAMPLE_PUPILXY,
        [&](int e, int16_t x, int16_t y) { out.pupilXY(e, x, y); });
  pairs(SAMPLE_HREFXY,
        [&](int e, int16_t x, int16_t y) { out.hrefXY(e, x, y); });
  pairs(SAMPLE_GAZEXY,
        [&](int e, int16_t x, int16_t y) { out.gazeXY(e, x, y); });
  if ((content & SAMPLE_GAZERES) != 0) {
    const int16_t x = file->getWord();
    const int16_t y = file->getWord();
    out.resolution(x, y);
  }
  if ((content & SAMPLE_PUPILSIZE) != 0) {
    // The absent eye is marked only when the record has a pupil group; otherwise neither size is
    // touched.
    for (int e = 0; e < 2; ++e) {
      if (eye[e])
        out.pupilSize(e, file->getWord());
      else
        out.pupilAbsent(e);
    }
  }
  auto word = [&](UINT16 group, UINT16 absent) {
    return (content & group) != 0 ? static_cast<UINT16>(file->getWord())
                                  : absent;
  };
  // These three calls read from the stream, so their order is the file order of status, input and
  // buttons. An absent word gives kAbsentWord, but 0 for buttons.
  out.errors(word(SAMPLE_STATUS, qvrfmt::kAbsentWord));
  out.input(word(SAMPLE_INPUTS, qvrfmt::kAbsentWord));
  out.buttons(word(SAMPLE_BUTTONS, 0));
  if ((content & SAMPLE_HEADPOS) != 0) {
    const uint8_t type = file->getByte();
    out.head(type);
    // The low four bits of the type count the words that follow, so type 0x03 is followed by
    // three.
    const int n = std::min(type & 0x0F, qvrfmt::kMaxHeadWords);
    for (int i = 0; i < n; ++i) out.headWord(i, file->getWord());
  } else {
    out.noHead();
  }
}

// ---- Whole records ----

int ItemDecoder::readSampleTag(UINT16* tag) {
  if (combfile_status() != 0 || is_input == 0) return -1;
  if (last_tag == 0 && next_combfile_item(nullptr) == -1) return -1;
  *tag = last_tag;
  if ((*tag & qvrfmt::kSampleTagBit) == 0) return -2;
  // Gathers the content bits of the samples read so far.
  sam_data = static_cast<int16_t>(sam_data | *tag);
  // Marks the tag as consumed; otherwise the next call would take this record's tag again.
  last_tag = 0;
  return 0;
}

// A record holds either a full time or a one-byte step from curr_time. A nonzero expectedTime
// overrides only the step: from 1005 a step of 5 gives 1010, but an expected 1020 wins.
inline UINT32 ItemDecoder::readSampleTime(UINT16 tag, UINT32 expectedTime) {
  UINT32 t;
  if ((tag & SAMPLE_TIMESTAMP) != 0) {
    t = static_cast<UINT32>(file->getInt());
  } else {
    t = curr_time + file->getByte();
    if (expectedTime != 0 && t != expectedTime) t = expectedTime;
  }
  // The next step builds on the time returned, so after 1020 a step of 2 gives 1022.
  curr_time = t;
  return t;
}

// Widens the range of times seen. A first_time of 0 means none has been noted yet, so any time
// replaces it.
void ItemDecoder::finishSample(UINT32 time) {
  if (first_time == 0 || first_time > time) first_time = time;
  if (time > last_time) last_time = time;
  first_sample = 0;
}

// Reads all that follows the time, in file order: groups, extension blocks, counted blocks. The
// extended fields are reset before the extension blocks so that the reset cannot wipe what those
// fill in.
inline void ItemDecoder::readSampleBody(FSAMPLE* s, UINT16 content) {
  setDefaults(s);
  RecordSink sink{*this, s};
  readSampleGroups(sink, content);
  setExtendedMissing(s);
  if ((content & SAMPLE_EXTENDED) != 0) readExtensionBlocks(s);
  if ((content & SAMPLE_ADD_OFFSET) != 0) skipCountedBlocks();
}

int ItemDecoder::read_combfile_sample_noexcept(FSAMPLE* s,
                                               UINT32 expectedTime) {
  UINT16 tag;
  // A null `s` is refused before anything is read, so the pending item is still there for the next
  // call.
  const int r = s != nullptr ? readSampleTag(&tag) : -1;
  if (r != 0) return r;
  s->flags = tag;
  const UINT32 t = s->time = readSampleTime(tag, expectedTime);
  readSampleBody(s, tag);
  finishSample(t);
  return 0;
}

int ItemDecoder::read_combfile_sample(FSAMPLE* s, UINT32 expectedTime,
                                      int catchFlag) {
  return readCatching(catchFlag, [&] {
    return read_combfile_sample_noexcept(s, expectedTime);
  });
}

// Return codes and bytes consumed match read_combfile_sample_noexcept with no expected time. Pass
// the same summary for successive records, since pa carries over from one to the next.
int ItemDecoder::read_sample_summary_noexcept(SampleSummary* s) {
  UINT16 tag;
  const int r = s != nullptr ? readSampleTag(&tag) : -1;
  if (r != 0) return r;
  s->flags = tag;
  const UINT32 t = s->time = readSampleTime(tag, 0);
  if ((tag & SAMPLE_EXTENDED) != 0) {
    // Extension blocks may set the gaze as well: such (rare) records are
    // built whole, on the pupil sizes the summary carries.
    FSAMPLE whole{};
    // readSampleBody leaves pa alone when the record has no pupil group, so the carried sizes must
    // be put in first to come back out below.
    whole.pa[0] = s->pa[0].value();
    whole.pa[1] = s->pa[1].value();
    readSampleBody(&whole, tag);
    for (int e = 0; e < 2; ++e) {
      // These values are already divided; a divisor of 0 keeps value() from dividing them again.
      s->gx[e] = {whole.gx[e], 0.0f};
      s->pa[e] = {whole.pa[e], 0.0f};
    }
    s->input = whole.input;
    s->htype = whole.htype;
  } else {
    // The sink sets gx only for recorded eyes, so both start as not recorded. pa is not reset,
    // because it must carry over.
    s->gx[0] = s->gx[1] = {kNotRecorded, 0.0f};
    SummarySink sink{*this, s};
    readSampleGroups(sink, tag);
    // Even unused blocks must be stepped over, or the next tag would be read from the middle of
    // this record.
    if ((tag & SAMPLE_ADD_OFFSET) != 0) skipCountedBlocks();
  }
  finishSample(t);
  return 0;
}

int ItemDecoder::read_sample_summary(SampleSummary* s, int catchFlag) {
  return readCatching(catchFlag,
                      [&] { return read_sample_summary_noexcept(s); });
}

// Each block is a length byte, a kind byte and that many data bytes; a length of 0 ends the list.
// The bytes 2 9 1 2 0 are one block of kind 9 with data 1 2, then the end.
void ItemDecoder::skipCountedBlocks() {
  // A one-byte length is at most 255, so any block fits.
  unsigned char scratch[256];
  for (uint8_t n = file->getByte(); n != 0; n = file->getByte()) {
    file->getByte();  // kind, not interpreted
    file->getData(scratch, n);
  }
}

}  // namespace qvr
