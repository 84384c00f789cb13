// Decoding of one event record: a list of fields, each a one-byte code and
// its payload, ended by the code 0.  Recording block starts carry the block's
// settings in some of the same codes and update the decoder state.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "caught_read.h"
#include "item_decoder.h"
#include "log.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"

namespace {

// Turns a pending tag word and the fields after it into an EData, and lets block boundaries change
// how later records are decoded. The tag gives the type and eye, readEventFields fills the values
// and marks most of them in ev->read, and the switch on the type then updates the decoder. The
// gaze and velocity prescalers are taken over only after the field walk, so they affect the
// records that follow. last_tag is shared with the sample reader: each side answers -2 to the
// other's kind of record and leaves the tag in place for it.
bool isBlockStart(int type) {
  return type == ITEM_SAMPLES_START || type == ITEM_EVENTS_START;
}

}  // namespace

int ItemDecoder::read_combfile_event(EData* ev, int catchFlag) {
  return readCatching(catchFlag,
                      [&] { return read_combfile_event_noexcept(ev); });
}

// Returns 0 for a decoded event, -1 when nothing can be read or a string is over-long, and -2 when
// the pending record is a sample. Bits are only added to ev->read here, so bits already set on
// entry count as fields of this record.
int ItemDecoder::read_combfile_event_noexcept(EData* ev) {
  const int status = combfile_status();
  if (status != 0) {
    print_log(" bad status  %d\n", status);
    return -1;
  }
  if (is_input == 0) {
    print_log("input is bad \n");
    return -1;
  }
  // A last_tag of 0 means no tag is pending, so the next one is fetched first. A tag left by an
  // earlier call is used as it stands, because the stream is already past it.
  if (last_tag == 0 && next_combfile_item(nullptr) == -1) return -1;
  if ((last_tag & qvrfmt::kSampleTagBit) != 0) return -2;

  const uint16_t tag = last_tag;
  // The tag is used up before its fields are read. If it stayed set, the next call would skip the
  // fetch and take the following bytes for fields of this same record.
  last_tag = 0;
  ev->eye = ((tag >> qvrfmt::kEventEyeShift) & 0x3) == qvrfmt::kEventEyeRight;
  ev->parsedby = tag & qvrfmt::kParseFlagsMask;
  const int type = (tag >> qvrfmt::kEventTypeShift) & qvrfmt::kEventTypeMask;

  // Counts of the pupil and head prescaler fields, raised only for block starts. A count of 0
  // tells applyBlockStart that the record did not set that prescaler and the earlier value still
  // stands.
  int pupilFields = 0, headFields = 0;
  if (readEventFields(ev, isBlockStart(type), pupilFields, headFields) != 0)
    return -1;

  // A record with only an end time of 5000 gets sttime 5000 too. With neither time, entime becomes
  // 0 and sttime keeps what the caller's record held; with only a start time, entime is left
  // alone.
  if ((ev->read & qvrfmt::kReadStartTime) == 0) {
    if ((ev->read & qvrfmt::kReadEndTime) != 0)
      ev->sttime = ev->entime;
    else
      ev->entime = 0;
  }
  // Events move last_time only while sam_data is 0; otherwise the sample decoder advances it. The
  // test stands before the switch, so a block start or end is judged by the state in force before
  // it.
  if (sam_data == 0) last_time = ev->sttime;
  ev->type = static_cast<INT16>(type);

  switch (type) {
    case ITEM_SAMPLES_START: {
      // From here on sam_data is normally nonzero, until the end of the samples clears it. In a
      // block start the pupil fields carry settings: sta the gaze prescaler, ena the velocity
      // prescaler and ava the sample divisor.
      sam_data = static_cast<int16_t>(ev->flags);
      gaze_prescale = ev->sta;
      velocity_prescale = ev->ena;
      auto divisor = static_cast<int16_t>(static_cast<int32_t>(ev->ava));
      // A stored divisor of 0 is taken as 1, so sample_divisor is never set to zero here.
      sample_divisor = divisor == 0 ? 1 : divisor;
      return applyBlockStart(ev, pupilFields, headFields);
    }
    case ITEM_EVENTS_START:
      evt_flags = ev->input;
      evt_data = ev->flags;
      gaze_prescale = ev->sta;
      velocity_prescale = ev->ena;
      return applyBlockStart(ev, pupilFields, headFields);
    case ITEM_SAMPLES_END:
      sam_data = 0;
      return 0;
    case ITEM_EVENTS_END:
      evt_flags = 0;
      return 0;
    case ITEM_MESSAGE:
      if (enableMsgTimestampOffsetTranslation) translateMessageTime(ev);
      return 0;
    default:
      return 0;
  }
}

// Reads fields up to the end code.  Returns 0, or -1 for an over-long
// counted string (the stream is then left inside the record).
int ItemDecoder::readEventFields(EData* ev, bool isStart, int& pupilFields,
                                 int& headFields) {
  using namespace qvrfmt;
  unknownFields = 0;
  // Payloads carry no length of their own, so each case must consume exactly the bytes of its
  // field. One word too few or too many would make payload bytes be read as codes.
  for (uint8_t code = file->getByte(); code != kFieldEnd;
       code = file->getByte()) {
    switch (code) {
      case kFieldStartTime:
        ev->sttime = static_cast<UINT32>(file->getInt());
        ev->read |= kReadStartTime;
        break;
      case kFieldEndTime:
        ev->entime = static_cast<UINT32>(file->getInt());
        ev->read |= kReadEndTime;
        break;
      // Raw coordinates go into both the href and the gaze pair, without a missing-value test or
      // scaling. A later href or gaze field in the same record replaces its own pair. Here and
      // below, x and y are separate declarators because that fixes the order of the two reads, x
      // first.
      case kFieldStartRaw: {
        float x = file->getWord(), y = file->getWord();
        ev->hstx = ev->gstx = x;
        ev->hsty = ev->gsty = y;
        ev->read |= kReadStartRaw;
        break;
      }
      case kFieldStartHref: {
        float x = checkedWord(), y = checkedWord();
        ev->hstx = x;
        ev->hsty = y;
        ev->read |= kReadStartHref;
        break;
      }
      // Gaze words are divided by the gaze prescaler of the current block: with a prescaler of 10,
      // a stored 5123 becomes 512.3.
      case kFieldStartGaze: {
        float x = gazeWord(), y = gazeWord();
        ev->gstx = x;
        ev->gsty = y;
        ev->read |= kReadStartGaze;
        break;
      }
      case kFieldEndRaw: {
        float x = file->getWord(), y = file->getWord();
        ev->henx = ev->genx = x;
        ev->heny = ev->geny = y;
        ev->read |= kReadEndRaw;
        break;
      }
      case kFieldEndHref: {
        float x = checkedWord(), y = checkedWord();
        ev->henx = x;
        ev->heny = y;
        ev->read |= kReadEndHref;
        break;
      }
      case kFieldEndGaze: {
        float x = gazeWord(), y = gazeWord();
        ev->genx = x;
        ev->geny = y;
        ev->read |= kReadEndGaze;
        break;
      }
      case kFieldAvgRaw: {
        float x = file->getWord(), y = file->getWord();
        ev->havx = ev->gavx = x;
        ev->havy = ev->gavy = y;
        ev->read |= kReadAvgRaw;
        break;
      }
      case kFieldAvgHref: {
        float x = checkedWord(), y = checkedWord();
        ev->havx = x;
        ev->havy = y;
        ev->read |= kReadAvgHref;
        break;
      }
      case kFieldAvgGaze: {
        float x = gazeWord(), y = gazeWord();
        ev->gavx = x;
        ev->gavy = y;
        ev->read |= kReadAvgGaze;
        break;
      }
      case kFieldStartPupil:
        ev->sta = file->getWord();
        ev->read |= kReadStartPupil;
        break;
      case kFieldEndPupil:
        ev->ena = file->getWord();
        ev->read |= kReadEndPupil;
        break;
      case kFieldAvgPupil:
        ev->ava = file->getWord();
        ev->read |= kReadAvgPupil;
        break;
      case kFieldStartVel:
        ev->svel = velocityWord();
        ev->read |= kReadStartVel;
        break;
      case kFieldEndVel:
        ev->evel = velocityWord();
        ev->read |= kReadEndVel;
        break;
      case kFieldAvgVel:
        ev->avel = velocityWord();
        ev->read |= kReadAvgVel;
        break;
      case kFieldPeakVel:
        // In a block start this code is a setting, so neither pvel nor its read bit is touched.
        if (isStart) {  // the head prescaler of the block
          head_prescale = file->getWord();
          ++headFields;
        } else {
          ev->pvel = velocityWord();
          ev->read |= kReadPeakVel;
        }
        break;
      case kFieldStartRes: {
        float x = gazeWord(), y = gazeWord();
        ev->supd_x = x;
        ev->supd_y = y;
        ev->read |= kReadStartRes;
        break;
      }
      // The plain reads of a block start avoid the missing-value test and the division by a
      // prescaler, which would alter a word that is not a coordinate.
      case kFieldEndRes: {
        // In block starts: the mode word and a second plain word.
        float x = isStart ? file->getWord() : gazeWord();
        float y = isStart ? file->getWord() : gazeWord();
        ev->eupd_x = x;
        ev->eupd_y = y;
        ev->read |= kReadEndRes;
        break;
      }
      case kFieldInput:
        ev->input = static_cast<UINT16>(file->getWord());
        break;
      // Like the input field, this one sets no bit in ev->read, so its presence cannot be told
      // from there.
      case kFieldButtons:
        ev->buttons = static_cast<UINT16>(file->getWord());
        if (isStart) {  // the pupil prescaler of the block
          pupil_prescale = ev->buttons;
          ++pupilFields;
        }
        break;
      case kFieldFlags:
        ev->flags = static_cast<UINT16>(file->getWord());
        ev->read |= kReadFlags;
        break;
      case kFieldString:
        if (readCountedString(ev) != 0) return -1;
        break;
      default:
        // Reported on the console (or counted); the following bytes are
        // read as codes.
        if (countUnknownFields)
          ++unknownFields;
        else
          printConsole("ERROR: Do not know how to handle %d\n", code);
        break;
    }
  }
  return 0;
}

// A counted string is read into lstring_buffer: text for a message, or the
// binary extended event data of head-tracking recordings.
int ItemDecoder::readCountedString(EData* ev) {
  using namespace qvrfmt;
  // The length is taken as unsigned: a stored -1 becomes 65535 and fails the limit instead of
  // passing it as a negative number.
  const auto len = static_cast<uint16_t>(file->getWord());
  if (len > kMaxCountedString) return -1;
  // Taken after the length word and before the bytes are read, so it is the stream position of the
  // first string byte.
  lastStringPos = file->getFilePos();
  unsigned char* buf = lstring_buffer.get();
  // Zeroing 500 text bytes keeps every text NUL-terminated (len <= 498).
  std::memset(buf + 2, 0, 500);
  // The buffer is laid out as an LSTRING: two bytes of length, then the text from buf + 2. Every
  // counted string reuses it, so text reached through an earlier ev->message is overwritten by the
  // next one.
  auto* str = reinterpret_cast<LSTRING*>(buf);
  str->len = static_cast<INT16>(len);
  file->getData(buf + 2, len);
  // A zero first byte marks binary data, but only from two bytes up; an empty string or a single
  // zero byte is still delivered as a message.
  if (len < 2 || buf[2] != 0) {
    ev->message = str;
    return 0;
  }
  ev->message = nullptr;
  // Both the exact length and the three-byte mark must match. Other binary data is dropped: the
  // message stays null, no read bit is set and the record goes on normally.
  if (len == kExtendedEventLength &&
      std::memcmp(buf + 2, kExtendedEventMark, 3) == 0) {
    LString cursor(str);
    for (int i = 0; i < 3; ++i) cursor.getByte();
    float v[kExtendedEventFloats];
    for (float& f : v) f = cursor.getFloat();
    // Field offsets in file order; the record is packed, so the values are
    // stored with memcpy rather than through float pointers.
    static constexpr size_t kTargets[kExtendedEventFloats] = {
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
        offsetof(FEVENT, gavy)};
    // The offsets are those of FEVENT, so the pointer is converted to FEVENT before it is viewed
    // as bytes.
    auto* base = reinterpret_cast<unsigned char*>(static_cast<FEVENT*>(ev));
    // For example v[0] goes to headInSpaceX_start and v[30] to genx. The last six values replace
    // gaze positions that earlier fields of the record may have set, and their order is end,
    // start, average, unlike the groups before them.
    for (int i = 0; i < kExtendedEventFloats; ++i)
      std::memcpy(base + kTargets[i], &v[i], sizeof(float));
    ev->read |= kReadExtended;
  }
  return 0;
}
