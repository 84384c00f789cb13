// Decoding of one sample record into a Sample.
#include <algorithm>
#include <memory>

#include "item_decoder.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"

namespace {

// Decodes a sample's time and then the groups its tag word announces, in stream order, into an
// FSAMPLE. Fields are first set to their absent values, so a group that is not stored needs no
// further handling. The word readers turn the missing mark into MISSING_VALUE and apply the
// prescalers that the last block start left in the decoder. curr_time carries over from sample to
// sample, so records that store only a time step must be read in order.
constexpr float kNotRecorded = static_cast<float>(NOT_RECORDED);
constexpr UINT16 kEyeMask[2] = {SAMPLE_LEFT, SAMPLE_RIGHT};

// Pupil size is left out on purpose of these defaults: without a pupil group, s->pa keeps what the
// caller's record held.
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

float ItemDecoder::checkedWord() {
  int16_t w = file->getWord();
  return w == NOT_RECORDED ? MISSING_VALUE : static_cast<float>(w);
}

// The missing test comes before the division, since a scaled MISSING_VALUE would no longer compare
// equal to it. A prescaler not above kMinPrescaler leaves the word unscaled.
float ItemDecoder::gazeWord() {
  float v = checkedWord();
  if (v != MISSING_VALUE && gaze_prescale > qvrfmt::kMinPrescaler)
    v /= gaze_prescale;
  return v;
}

float ItemDecoder::velocityWord() {
  float v = checkedWord();
  if (v != MISSING_VALUE && velocity_prescale > qvrfmt::kMinPrescaler)
    v /= velocity_prescale;
  return v;
}

float ItemDecoder::pupilWord() {
  float v = checkedWord();
  if (v != MISSING_VALUE && pupil_prescale > qvrfmt::kMinPrescaler)
    v /= pupil_prescale;
  return v;
}

// Despite its name it lets a QVRException from a short read through; read_combfile_sample is the
// variant that can catch it. An event tag gives -2 and stays pending for the event reader.
int ItemDecoder::read_combfile_sample_noexcept(FSAMPLE* s,
                                               UINT32 expectedTime) {
  if (s == nullptr || combfile_status() != 0 || is_input == 0) return -1;
  if (last_tag == 0 && next_combfile_item(nullptr) == -1) return -1;
  const UINT16 tag = last_tag;
  if ((tag & qvrfmt::kSampleTagBit) == 0) return -2;
  // Collects the content bits of the samples read. It also makes sam_data nonzero, which stops
  // events from moving last_time.
  sam_data = static_cast<int16_t>(sam_data | tag);
  last_tag = 0;
  s->flags = tag;

  UINT32 t;
  if ((tag & SAMPLE_TIMESTAMP) != 0) {
    t = static_cast<UINT32>(file->getInt());
  } else {
    // The step is one unsigned byte: 1000 plus 4 gives 1004. If the caller expects 1005, that
    // wins, and the next step counts from 1005 because curr_time takes the final value. A full
    // timestamp is never overridden.
    t = curr_time + file->getByte();
    if (expectedTime != 0 && t != expectedTime) t = expectedTime;
  }
  curr_time = s->time = t;

  setDefaults(s);
  readSampleGroups(s, tag);

  // A first_time of 0 means not yet set. Together the two lines keep the smallest and largest
  // sample time, even if times run backwards.
  if (first_time == 0 || first_time > s->time) first_time = s->time;
  if (s->time > last_time) last_time = s->time;
  first_sample = 0;
  return 0;
}

int ItemDecoder::read_combfile_sample(FSAMPLE* s, UINT32 expectedTime,
                                      int catchFlag) {
  try {
    return read_combfile_sample_noexcept(s, expectedTime);
  } catch (QVRException* raw) {
    if (catchFlag == 0) throw;
    QVRExceptionGuard e(raw);
    print_log("Error %s \n", e->getMessage());
    return -1;
  }
}

// The groups of a sample record, in the order the file stores them; each
// per-eye group holds the left eye first.
void ItemDecoder::readSampleGroups(FSAMPLE* s, UINT16 content) {
  // With both eye bits set, a gaze group is four words: left x, left y, right x, right y. With one
  // eye bit it is two, and the other eye keeps its default.
  auto perEye = [&](UINT16 group, auto&& read) {
    if ((content & group) == 0) return;
    for (int e = 0; e < 2; ++e)
      if ((content & kEyeMask[e]) != 0) read(e);
  };
  perEye(SAMPLE_PUPILXY, [&](int e) {
    s->px[e] = file->getWord();
    s->py[e] = file->getWord();
  });
  perEye(SAMPLE_HREFXY, [&](int e) {
    s->hx[e] = file->getWord();
    s->hy[e] = file->getWord();
  });
  perEye(SAMPLE_GAZEXY, [&](int e) {
    s->gx[e] = gazeWord();
    s->gy[e] = gazeWord();
  });
  if ((content & SAMPLE_GAZERES) != 0) {
    s->rx = gazeWord();
    s->ry = gazeWord();
  }
  if ((content & SAMPLE_PUPILSIZE) != 0) {
    // Vorsan Q recordings store prescaled pupil sizes.
    for (int e = 0; e < 2; ++e) {
      if ((content & kEyeMask[e]) == 0)
        s->pa[e] = kNotRecorded;
      else
        s->pa[e] = vorsan_revision > 3 ? pupilWord()
                                       : static_cast<float>(file->getWord());
    }
  }
  s->errors = (content & SAMPLE_STATUS) != 0
                  ? static_cast<UINT16>(file->getWord())
                  : qvrfmt::kAbsentWord;
  s->input = (content & SAMPLE_INPUTS) != 0
                 ? static_cast<UINT16>(file->getWord())
                 : qvrfmt::kAbsentWord;
  s->buttons = (content & SAMPLE_BUTTONS) != 0
                   ? static_cast<UINT16>(file->getWord())
                   : 0;
  if ((content & SAMPLE_HEADPOS) != 0) {
    s->htype = file->getByte();
    // The low four bits of htype give the number of words that follow. The slots beyond them stay
    // zero.
    int n = std::min(s->htype & 0x0F, qvrfmt::kMaxHeadWords);
    for (int i = 0; i < 8; ++i) s->hdata[i] = 0;
    for (int i = 0; i < n; ++i) s->hdata[i] = file->getWord();
  } else {
    s->htype = static_cast<INT16>(qvrfmt::kAbsentWord);
  }
  // Must run before the extension blocks are read, or it would wipe the values they fill in.
  setExtendedMissing(s);
  if ((content & SAMPLE_EXTENDED) != 0) readExtensionBlocks(s);
  if ((content & SAMPLE_ADD_OFFSET) != 0) skipCountedBlocks();
}

// Each block is a length byte, a kind byte and that many data bytes; a length of 0 ends the list.
// The length is at most 255, so scratch holds any block.
void ItemDecoder::skipCountedBlocks() {
  unsigned char scratch[256];
  for (uint8_t n = file->getByte(); n != 0; n = file->getByte()) {
    file->getByte();  // kind, not interpreted
    file->getData(scratch, n);
  }
}
