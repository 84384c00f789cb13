// One entry of the item index: where the record lies, what it is, and its
// time key.  The index holds one per sample, so the entry is kept to 16
// bytes: the key (or the Recording of a block boundary), a 32-bit stream
// position, the detail type and the record's tag word.
//
// A run of placeholder samples (samples a recording lost inside a block,
// one sampling period apart) is one entry: its first key, its count and its
// period.  ItemList shows each of its samples as an item of its own; the
// index algorithms see the run as its first sample and split or join runs
// where they must.
#pragma once

#include <cstdint>

#include "qvr_records.h"
#include "recording.h"

class QVRItem {
 public:
  static constexpr uint16_t kTypeMask = 0x00FF;
  static constexpr uint16_t kSideMask = 0x0F00;
  static constexpr int kSideShift = 8;
  static constexpr uint16_t kFlag1 = 0x1000;  // repairs (first flag)
  static constexpr uint16_t kFlag2 = 0x2000;  // repairs (second flag)
  // The entry is a run of placeholder samples; not part of the detail type.
  static constexpr uint16_t kRunBit = 0x4000;
  // The stream position stored for an item the library made (filePos -1).
  static constexpr uint32_t kMadePos = 0xFFFFFFFFu;
  // The largest stream position an entry holds.  The scan stops indexing
  // just past 2 GB, far below it.
  static constexpr int64_t kLargestFilePos = 0xFFFFFFFEll;
  // A run holds at most this many samples (the count is a 16-bit field); a
  // gap never needs more than 10,000.
  static constexpr uint32_t kLargestRun = 0xFFFF;

  QVRItem() = default;
  // An item with a time key; a negative position marks an item the library
  // made.
  QVRItem(int64_t filePos, uint16_t detailType, uint16_t lastTag,
          uint64_t key)
      : pos(filePos < 0 ? kMadePos : static_cast<uint32_t>(filePos)),
        mDetailType(static_cast<uint16_t>(detailType & ~kRunBit)),
        lastTag(lastTag) {
    value.key = key;
  }
  // A recording boundary; its key is its Recording's time.
  explicit QVRItem(Recording* rec)
      : pos(0), mDetailType(ITEM_RECORDING), lastTag(0) {
    value.recording = rec;
  }
  // `count` placeholder samples with the keys firstKey, firstKey + period,
  // ...; a count of 1 gives a single placeholder.  Needs 1 <= count <=
  // kLargestRun.
  static QVRItem placeholders(uint64_t firstKey, uint32_t count,
                              uint32_t period, uint16_t flags = 0) {
    QVRItem item(-1, static_cast<uint16_t>(ITEM_SAMPLE | flags), 0, firstKey);
    if (count > 1) {
      item.mDetailType |= kRunBit;
      item.pos = period;
      item.lastTag = static_cast<uint16_t>(count);
    }
    return item;
  }

  int64_t getFilePos() const {
    return isRun() || pos == kMadePos ? -1 : static_cast<int64_t>(pos);
  }
  uint16_t getLastTag() const { return isRun() ? 0 : lastTag; }
  uint16_t getDetailedType() const {
    return static_cast<uint16_t>(mDetailType & ~kRunBit);
  }
  int getType() const { return mDetailType & kTypeMask; }
  int getSide() const { return (mDetailType & kSideMask) >> kSideShift; }
  Recording* getRecording() const {
    return getType() == ITEM_RECORDING ? value.recording : nullptr;
  }
  // The key; for a run, the key of its first sample.
  uint64_t getTimeStamp() const {
    if (getType() != ITEM_RECORDING) return value.key;
    return value.recording != nullptr ? value.recording->getTime() : 0;
  }
  void setTimeStamp(uint64_t key) {
    if (getType() != ITEM_RECORDING) value.key = key;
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
  uint32_t runPeriod() const { return isRun() ? pos : 0; }
  // The key of the run's sample `j` (< runCount()).
  uint64_t runKey(uint32_t j) const {
    return value.key + static_cast<uint64_t>(j) * runPeriod();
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
  union {
    uint64_t key;  // half milliseconds
    Recording* recording;
  } value = {0};
  uint32_t pos = 0;  // byte after the tag word; kMadePos made by the library
  uint16_t mDetailType = 0;
  uint16_t lastTag = 0;
};

static_assert(sizeof(QVRItem) == 16, "the index entry must stay small");
