// One entry of the item index: where the record lies, what it is, and its
// time key.  The index holds one per sample, so the entry is kept to 12
// bytes: the key's low 32 bits, the low 32 bits of the stream position (or,
// for a recording boundary, its Recording*), the detail type with the key's
// 33rd bit, and the record's tag word.  Keys are twice a 32-bit time, plus
// one: 33 bits hold every key.
//
// Positions take 40 bits (streams of up to a terabyte): for a record of the
// file, whose tag word gives its type code (odd: a sample; else bits 8-13),
// the byte of the detail type that holds the type code of other items holds
// the position's bits 32-39 instead (kRecordBit).  An item whose tag word
// does not give its type keeps its type code there, and a 32-bit position.
//
// A run of placeholder samples (samples a recording lost inside a block,
// one sampling period apart) is one entry: its first key, its count and its
// period.  ItemList shows each of its samples as an item of its own; the
// index algorithms see the run as its first sample and split or join runs
// where they must.
#pragma once

#include <cstdint>
#include <cstring>

#include "qvr_records.h"
#include "recording.h"

namespace qvr {

class QVRItem {
 public:
  static constexpr uint16_t kTypeMask = 0x00FF;
  static constexpr uint16_t kSideMask = 0x0700;  // sides 0-4
  static constexpr int kSideShift = 8;
  static constexpr uint16_t kFlag1 = 0x1000;  // repairs (first flag)
  static constexpr uint16_t kFlag2 = 0x2000;  // repairs (second flag)
  // The entry is a record of the file whose tag word gives its type: the
  // type byte holds the position's bits 32-39.  Not part of the detail type.
  static constexpr uint16_t kRecordBit = 0x0800;
  // The entry is a run of placeholder samples; not part of the detail type.
  static constexpr uint16_t kRunBit = 0x4000;
  // Bit 32 of the key; not part of the detail type either.
  static constexpr uint16_t kKeyHighBit = 0x8000;
  // The largest key an entry holds: twice the largest time, plus one.
  static constexpr uint64_t kLargestKey = (uint64_t{1} << 33) - 1;
  // The stream position stored for an item the library made (filePos -1).
  static constexpr uint32_t kMadePos = 0xFFFFFFFFu;
  // The largest stream position an entry holds: that of a record whose tag
  // word gives its type (every record the scan indexes).  Other items hold
  // positions up to kLargestShortPos.
  static constexpr int64_t kLargestFilePos = (int64_t{1} << 40) - 1;
  static constexpr int64_t kLargestShortPos = 0xFFFFFFFEll;
  // A run holds at most this many samples (the count is a 16-bit field); a
  // gap never needs more than 10,000.
  static constexpr uint32_t kLargestRun = 0xFFFF;

  QVRItem() = default;
  // An item with a time key (at most kLargestKey); a negative position
  // marks an item the library made.  The position is at most
  // kLargestFilePos when the tag word gives the item's type, else at most
  // kLargestShortPos.
  QVRItem(int64_t filePos, uint16_t detailType, uint16_t lastTag, uint64_t key)
      : word{0, filePos < 0 ? kMadePos : static_cast<uint32_t>(filePos)},
        mDetailType(static_cast<uint16_t>(detailType & kDetailMask)),
        lastTag(lastTag) {
    const int type = mDetailType & kTypeMask;
    if (filePos >= 0 && lastTag != 0 && type == typeOfTag(lastTag) &&
        type != ITEM_RECORDING)
      mDetailType = static_cast<uint16_t>(
          (mDetailType & ~kTypeMask) | kRecordBit |
          (static_cast<uint64_t>(filePos) >> 32 & kTypeMask));
    storeKey(key);
  }
  // A recording boundary; its key is its Recording's time.
  explicit QVRItem(Recording* rec) : mDetailType(ITEM_RECORDING), lastTag(0) {
    std::memcpy(word, &rec, sizeof rec);
  }
  // `count` placeholder samples with the keys firstKey, firstKey + period,
  // ...; a count of 1 gives a single placeholder.  Needs 1 <= count <=
  // kLargestRun.
  static QVRItem placeholders(uint64_t firstKey, uint32_t count,
                              uint32_t period, uint16_t flags = 0) {
    QVRItem item(-1, static_cast<uint16_t>(ITEM_SAMPLE | flags), 0, firstKey);
    if (count > 1) {
      item.mDetailType |= kRunBit;
      item.word[1] = period;
      item.lastTag = static_cast<uint16_t>(count);
    }
    return item;
  }

  // 0 for a recording boundary, -1 for an item the library made.
  int64_t getFilePos() const {
    if (isFileRecord())
      return static_cast<int64_t>(word[1]) |
             static_cast<int64_t>(mDetailType & kTypeMask) << 32;
    if (isRecording()) return 0;
    return isRun() || word[1] == kMadePos ? -1 : static_cast<int64_t>(word[1]);
  }
  uint16_t getLastTag() const { return isRun() ? 0 : lastTag; }
  uint16_t getDetailedType() const {
    return static_cast<uint16_t>((mDetailType & kMarkMask) | getType());
  }
  int getType() const {
    return isFileRecord() ? typeOfTag(lastTag) : mDetailType & kTypeMask;
  }
  int getSide() const { return (mDetailType & kSideMask) >> kSideShift; }
  Recording* getRecording() const {
    if (getType() != ITEM_RECORDING) return nullptr;
    Recording* rec;
    std::memcpy(&rec, word, sizeof rec);
    return rec;
  }
  // The key; for a run, the key of its first sample.
  uint64_t getTimeStamp() const {
    if (getType() != ITEM_RECORDING) return key();
    const Recording* rec = getRecording();
    return rec != nullptr ? rec->getTime() : 0;
  }
  // At most kLargestKey.
  void setTimeStamp(uint64_t key) {
    if (getType() != ITEM_RECORDING) storeKey(key);
  }

  void setFixedTimeStamp() { mDetailType |= kFlag1; }
  bool getFixedTimeStamp() const { return (mDetailType & kFlag1) != 0; }
  void setFixedTimeStamp2() { mDetailType |= kFlag2; }
  bool getFixedTimeStamp2() const { return (mDetailType & kFlag2) != 0; }
  void markSampleInsideBlink(int eye) {
    mDetailType |= eye == 0 ? kFlag1 : kFlag2;
  }
  bool isSampleInsideBlink(int eye) const {
    return (mDetailType & (eye == 0 ? kFlag1 : kFlag2)) != 0;
  }

  bool isSample() const { return getType() == ITEM_SAMPLE; }
  bool isRecording() const { return getType() == ITEM_RECORDING; }
  bool isEvent() const { return ITEM_IN_GROUP(getType(), ITEM_EVENT_CODES); }
  bool isEyeEvent() const {
    return ITEM_IN_GROUP(getType(), ITEM_EYE_EVENT_CODES);
  }
  bool isStartEvent() const {
    return ITEM_IN_GROUP(getType(), ITEM_START_CODES);
  }
  bool isEndEvent() const { return ITEM_IN_GROUP(getType(), ITEM_END_CODES); }
  // Closing events: the ends of eye events and of blocks.
  bool isClosingEvent() const { return isEndEvent(); }
  bool isLeftEvent() const { return getSide() == 1; }

  // ---- placeholder samples ----
  // A single placeholder or a run of them: a sample the library made.
  bool isPlaceholder() const { return isSample() && getFilePos() == -1; }
  bool isRun() const { return (mDetailType & kRunBit) != 0; }
  // The number of index positions the entry takes: a run's count, else 1.
  uint32_t runCount() const { return isRun() ? lastTag : 1; }
  // Key units between the samples of a run; 0 for any other entry.
  uint32_t runPeriod() const { return isRun() ? word[1] : 0; }
  // The key of the run's sample `j` (< runCount()).
  uint64_t runKey(uint32_t j) const {
    return key() + static_cast<uint64_t>(j) * runPeriod();
  }
  uint64_t lastKey() const { return runKey(runCount() - 1); }
  // Sample `j` of the run as an item of its own (the entry itself for
  // anything but a run).
  QVRItem runSample(uint32_t j) const {
    if (!isRun()) return *this;
    return placeholders(runKey(j), 1, 0,
                        static_cast<uint16_t>(mDetailType & (kFlag1 | kFlag2)));
  }

 private:
  static constexpr uint16_t kDetailMask =
      static_cast<uint16_t>(~(kRecordBit | kRunBit | kKeyHighBit));
  // The side and the repair flags.
  static constexpr uint16_t kMarkMask = kSideMask | kFlag1 | kFlag2;

  // The type code of a record with this tag word.
  static int typeOfTag(uint16_t tag) {
    return (tag & 1) != 0 ? ITEM_SAMPLE : (tag >> 8) & 0x3F;
  }
  bool isFileRecord() const { return (mDetailType & kRecordBit) != 0; }

  uint64_t key() const {
    return word[0] |
           (uint64_t{(mDetailType & kKeyHighBit) != 0 ? 1u : 0u} << 32);
  }
  void storeKey(uint64_t key) {
    word[0] = static_cast<uint32_t>(key);
    mDetailType = static_cast<uint16_t>((mDetailType & ~kKeyHighBit) |
                                        ((key >> 32) & 1 ? kKeyHighBit : 0));
  }

  // The key's low 32 bits (half milliseconds) and the low 32 bits of the
  // position of the byte after the tag word (kMadePos for an item the
  // library made; a run's period) -- or a boundary's Recording*, stored
  // across both words.
  uint32_t word[2] = {0, 0};
  // With kRecordBit (then bits 0-7 hold the position's bits 32-39), kRunBit
  // and kKeyHighBit.
  uint16_t mDetailType = 0;
  uint16_t lastTag = 0;  // a run's count
};

static_assert(sizeof(QVRItem) == 12, "the index entry must stay small");
static_assert(sizeof(Recording*) <= 2 * sizeof(uint32_t),
              "a boundary's Recording* fits the entry's two words");

}  // namespace qvr
