// Decoding of one event record: a list of fields, each a one-byte code and
// its payload, ended by the code 0.  Recording block starts carry the block's
// settings in some of the same codes and update the decoder state.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "caught_read.h"
#include "item_decoder.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"

namespace qvr {

namespace {

bool isBlockStart(int type) {
  return type == ITEM_SAMPLES_START || type == ITEM_EVENTS_START;
}

}  // namespace

int ItemDecoder::read_combfile_event(EData* ev, int catchFlag) {
  return readCatching(catchFlag,
                      [&] { return read_combfile_event_noexcept(ev); });
}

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
  if (last_tag == 0 && next_combfile_item(nullptr) == -1) return -1;
  if ((last_tag & qvrfmt::kSampleTagBit) != 0) return -2;

  const uint16_t tag = last_tag;
  last_tag = 0;
  ev->eye = ((tag >> qvrfmt::kEventEyeShift) & 0x3) == qvrfmt::kEventEyeRight;
  ev->parsedby = tag & qvrfmt::kParseFlagsMask;
  const int type = (tag >> qvrfmt::kEventTypeShift) & qvrfmt::kEventTypeMask;

  int pupilFields = 0, headFields = 0;
  if (readEventFields(ev, isBlockStart(type), pupilFields, headFields) != 0)
    return -1;

  if ((ev->read & qvrfmt::kReadStartTime) == 0) {
    if ((ev->read & qvrfmt::kReadEndTime) != 0)
      ev->sttime = ev->entime;
    else
      ev->entime = 0;
  }
  if (sam_data == 0) last_time = ev->sttime;
  ev->type = static_cast<INT16>(type);

  switch (type) {
    case ITEM_SAMPLES_START: {
      sam_data = static_cast<int16_t>(ev->flags);
      gaze_prescale = ev->sta;
      velocity_prescale = ev->ena;
      auto divisor = static_cast<int16_t>(static_cast<int32_t>(ev->ava));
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

// ---- The fields of an event record ----

namespace qvrfmt {

// How the words of a field are read, and what they are.
enum class WordKind : uint8_t {
  kUnknown,         // no field has this code
  kLong,            // unsigned 32-bit milliseconds
  kUnsigned,        // a 16-bit word as an unsigned number
  kPlain,           // the signed word as a float
  kRaw,             // kPlain, stored in the HREF and the gaze fields
  kChecked,         // as kPlain, but -32768 reads as MISSING_VALUE
  kGaze,            // checked, then divided by the gaze prescaler
  kVelocity,        // checked, then divided by the velocity prescaler
  kString,          // a counted string (readCountedString)
  kHeadPrescaler,   // a plain word: the block's head prescaler, not stored
  kPupilPrescaler,  // kUnsigned, and the block's pupil prescaler too
};

// One field code: how its one or two words (x, y) are read, where they go
// (byte offsets into FEVENT, which is packed) and the bit of FEVENT.read it
// sets.  A raw position fills the HREF and the gaze fields alike.  Block
// starts carry the block's settings in some codes: `startKind` is how
// they read the field.
struct FieldRule {
  WordKind kind = WordKind::kUnknown;
  WordKind startKind = WordKind::kUnknown;
  uint8_t to[2] = {};      // to[1] 0 for a field of one word
  uint8_t alsoTo[2] = {};  // the gaze fields of a raw position
  uint16_t readBit = 0;

  constexpr FieldRule inStarts(WordKind k) const {
    FieldRule r = *this;
    r.startKind = k;
    return r;
  }
};

}  // namespace qvrfmt

namespace {

using qvrfmt::FieldRule;
using qvrfmt::WordKind;
static_assert(sizeof(FEVENT) <= 0xFF, "field offsets fit a byte");
static_assert(offsetof(FEVENT, time) == 0, "no second word goes to offset 0");
static_assert(sizeof(FieldRule) == 8, "a rule per code is looked up by shift");

constexpr uint8_t at(size_t offset) { return static_cast<uint8_t>(offset); }

constexpr FieldRule one(WordKind kind, size_t to, uint16_t bit) {
  return {kind, kind, {at(to), 0}, {}, bit};
}
constexpr FieldRule pair(WordKind kind, size_t x, size_t y, uint16_t bit) {
  return {kind, kind, {at(x), at(y)}, {}, bit};
}
// A raw position: x and y also fill the gaze fields `gx`, `gy`.
constexpr FieldRule raw(size_t x, size_t y, size_t gx, size_t gy,
                        uint16_t bit) {
  return {
      WordKind::kRaw, WordKind::kRaw, {at(x), at(y)}, {at(gx), at(gy)}, bit};
}

struct FieldRow {
  uint8_t code;
  FieldRule rule;
};

// The event fields of the data file format, in its order.
constexpr FieldRow kFieldRows[] = {
    {qvrfmt::kFieldStartTime,
     one(WordKind::kLong, offsetof(FEVENT, sttime), qvrfmt::kReadStartTime)},
    // In block starts: the sample rate.
    {qvrfmt::kFieldEndTime,
     one(WordKind::kLong, offsetof(FEVENT, entime), qvrfmt::kReadEndTime)},
    {qvrfmt::kFieldStartRaw,
     raw(offsetof(FEVENT, hstx), offsetof(FEVENT, hsty), offsetof(FEVENT, gstx),
         offsetof(FEVENT, gsty), qvrfmt::kReadStartRaw)},
    {qvrfmt::kFieldStartHref,
     pair(WordKind::kChecked, offsetof(FEVENT, hstx), offsetof(FEVENT, hsty),
          qvrfmt::kReadStartHref)},
    {qvrfmt::kFieldStartGaze,
     pair(WordKind::kGaze, offsetof(FEVENT, gstx), offsetof(FEVENT, gsty),
          qvrfmt::kReadStartGaze)},
    {qvrfmt::kFieldEndRaw,
     raw(offsetof(FEVENT, henx), offsetof(FEVENT, heny), offsetof(FEVENT, genx),
         offsetof(FEVENT, geny), qvrfmt::kReadEndRaw)},
    {qvrfmt::kFieldEndHref, pair(WordKind::kChecked, offsetof(FEVENT, henx),
                                 offsetof(FEVENT, heny), qvrfmt::kReadEndHref)},
    {qvrfmt::kFieldEndGaze, pair(WordKind::kGaze, offsetof(FEVENT, genx),
                                 offsetof(FEVENT, geny), qvrfmt::kReadEndGaze)},
    {qvrfmt::kFieldAvgRaw,
     raw(offsetof(FEVENT, havx), offsetof(FEVENT, havy), offsetof(FEVENT, gavx),
         offsetof(FEVENT, gavy), qvrfmt::kReadAvgRaw)},
    {qvrfmt::kFieldAvgHref, pair(WordKind::kChecked, offsetof(FEVENT, havx),
                                 offsetof(FEVENT, havy), qvrfmt::kReadAvgHref)},
    {qvrfmt::kFieldAvgGaze, pair(WordKind::kGaze, offsetof(FEVENT, gavx),
                                 offsetof(FEVENT, gavy), qvrfmt::kReadAvgGaze)},
    // In block starts: the gaze and velocity prescalers, the sample divisor.
    {qvrfmt::kFieldStartPupil,
     one(WordKind::kPlain, offsetof(FEVENT, sta), qvrfmt::kReadStartPupil)},
    {qvrfmt::kFieldEndPupil,
     one(WordKind::kPlain, offsetof(FEVENT, ena), qvrfmt::kReadEndPupil)},
    {qvrfmt::kFieldAvgPupil,
     one(WordKind::kPlain, offsetof(FEVENT, ava), qvrfmt::kReadAvgPupil)},
    {qvrfmt::kFieldStartVel,
     one(WordKind::kVelocity, offsetof(FEVENT, svel), qvrfmt::kReadStartVel)},
    {qvrfmt::kFieldEndVel,
     one(WordKind::kVelocity, offsetof(FEVENT, evel), qvrfmt::kReadEndVel)},
    {qvrfmt::kFieldAvgVel,
     one(WordKind::kVelocity, offsetof(FEVENT, avel), qvrfmt::kReadAvgVel)},
    {qvrfmt::kFieldPeakVel,
     one(WordKind::kVelocity, offsetof(FEVENT, pvel), qvrfmt::kReadPeakVel)
         .inStarts(WordKind::kHeadPrescaler)},
    {qvrfmt::kFieldStartRes,
     pair(WordKind::kGaze, offsetof(FEVENT, supd_x), offsetof(FEVENT, supd_y),
          qvrfmt::kReadStartRes)},
    // In block starts: the mode word and a second word.
    {qvrfmt::kFieldEndRes, pair(WordKind::kGaze, offsetof(FEVENT, eupd_x),
                                offsetof(FEVENT, eupd_y), qvrfmt::kReadEndRes)
                               .inStarts(WordKind::kPlain)},
    // In an events start: the event content word.
    {qvrfmt::kFieldInput, one(WordKind::kUnsigned, offsetof(FEVENT, input), 0)},
    {qvrfmt::kFieldButtons,
     one(WordKind::kUnsigned, offsetof(FEVENT, buttons), 0)
         .inStarts(WordKind::kPupilPrescaler)},
    // In block starts: the block's content word.
    {qvrfmt::kFieldFlags,
     one(WordKind::kUnsigned, offsetof(FEVENT, flags), qvrfmt::kReadFlags)},
    {qvrfmt::kFieldString, {WordKind::kString, WordKind::kString, {}, {}, 0}},
};

// The rows by code, one table for block starts and one for other events.
using FieldTable = std::array<FieldRule, 256>;
constexpr FieldTable fieldTable(bool inStarts) {
  FieldTable rules{};
  for (const FieldRow& row : kFieldRows) {
    rules[row.code] = row.rule;
    if (inStarts) rules[row.code].kind = row.rule.startKind;
  }
  return rules;
}
constexpr FieldTable kEventFields = fieldTable(false);
constexpr FieldTable kStartFields = fieldTable(true);

}  // namespace

// Reads fields up to the end code.  Returns 0, or -1 for an over-long
// counted string (the stream is then left inside the record).
int ItemDecoder::readEventFields(EData* ev, bool isStart, int& pupilFields,
                                 int& headFields) {
  const FieldTable& rules = isStart ? kStartFields : kEventFields;
  unknownFields = 0;
  for (uint8_t code = file->getByte(); code != qvrfmt::kFieldEnd;
       code = file->getByte()) {
    const FieldRule& rule = rules[code];
    switch (rule.kind) {
      case WordKind::kLong:
        storeWords<WordKind::kLong>(ev, rule);
        break;
      case WordKind::kUnsigned:
        storeWords<WordKind::kUnsigned>(ev, rule);
        break;
      case WordKind::kPlain:
        storeWords<WordKind::kPlain>(ev, rule);
        break;
      case WordKind::kRaw:
        storeWords<WordKind::kRaw>(ev, rule);
        break;
      case WordKind::kChecked:
        storeWords<WordKind::kChecked>(ev, rule);
        break;
      case WordKind::kGaze:
        storeWords<WordKind::kGaze>(ev, rule);
        break;
      case WordKind::kVelocity:
        storeWords<WordKind::kVelocity>(ev, rule);
        break;
      case WordKind::kString:
        if (readCountedString(ev) != 0) return -1;
        break;
      case WordKind::kHeadPrescaler:
        head_prescale = file->getWord();
        ++headFields;
        continue;  // `pvel` keeps its value, and its bit stays clear
      case WordKind::kPupilPrescaler:
        storeWords<WordKind::kUnsigned>(ev, rule);
        pupil_prescale = ev->buttons;
        ++pupilFields;
        break;
      case WordKind::kUnknown:
        // Reported on the console (or counted); the following bytes are
        // read as codes.
        if (countUnknownFields)
          ++unknownFields;
        else
          std::printf("ERROR: Do not know how to handle %d\n", code);
        break;
    }
    ev->read |= rule.readBit;
  }
  return 0;
}

// One word of the kind, as the field that it goes to holds it.
template <qvrfmt::WordKind kind>
auto ItemDecoder::fieldWord() {
  if constexpr (kind == WordKind::kLong)
    return static_cast<UINT32>(file->getInt());
  else if constexpr (kind == WordKind::kUnsigned)
    return static_cast<UINT16>(file->getWord());
  else if constexpr (kind == WordKind::kChecked)
    return checkedWord();
  else if constexpr (kind == WordKind::kGaze)
    return gazeWord();
  else if constexpr (kind == WordKind::kVelocity)
    return velocityWord();
  else
    return static_cast<float>(file->getWord());
}

// The words of a field in file order (x, then y), each stored as it is read.
template <qvrfmt::WordKind kind>
void ItemDecoder::storeWords(EData* ev, const FieldRule& rule) {
  auto* base = reinterpret_cast<unsigned char*>(static_cast<FEVENT*>(ev));
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && rule.to[1] == 0) break;
    const auto v = fieldWord<kind>();
    std::memcpy(base + rule.to[i], &v, sizeof v);
    if constexpr (kind == WordKind::kRaw)
      std::memcpy(base + rule.alsoTo[i], &v, sizeof v);
  }
}

namespace {

// The fields of the extended event data, in file order.  The record is
// packed, so the values are stored with memcpy rather than through float
// pointers.
constexpr size_t kExtendedEventFields[qvrfmt::kExtendedEventFloats] = {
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

}  // namespace

// A counted string is read into lstring_buffer: text for a message, or the
// binary extended event data of head-tracking recordings.
int ItemDecoder::readCountedString(EData* ev) {
  using namespace qvrfmt;
  const auto len = static_cast<uint16_t>(file->getWord());
  if (len > kMaxCountedString) return -1;
  lastStringPos = file->getFilePos();
  unsigned char* buf = lstring_buffer.get();
  // Zeroing 500 text bytes keeps every text NUL-terminated (len <= 498).
  std::memset(buf + 2, 0, 500);
  auto* str = reinterpret_cast<LSTRING*>(buf);
  str->len = static_cast<INT16>(len);
  file->getData(buf + 2, len);
  if (len < 2 || buf[2] != 0) {
    ev->message = str;
    return 0;
  }
  ev->message = nullptr;
  if (len == kExtendedEventLength &&
      std::memcmp(buf + 2, kExtendedEventMark, 3) == 0) {
    LString cursor(str);
    for (int i = 0; i < 3; ++i) cursor.getByte();
    float v[kExtendedEventFloats];
    for (float& f : v) f = cursor.getFloat();
    auto* base = reinterpret_cast<unsigned char*>(static_cast<FEVENT*>(ev));
    for (int i = 0; i < kExtendedEventFloats; ++i)
      std::memcpy(base + kExtendedEventFields[i], &v[i], sizeof(float));
    ev->read |= kReadExtended;
  }
  return 0;
}

}  // namespace qvr
