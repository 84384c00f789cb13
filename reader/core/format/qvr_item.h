// One entry of the item index: where the record lies, what it is, and its
// time key.  Kept small (24 bytes): the index holds one per sample.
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

  // An item with a time key.
  QVRItem(int64_t filePos, uint16_t detailType, uint16_t lastTag,
          uint64_t key)
      : filePos(filePos), mDetailType(detailType), lastTag(lastTag) {
    value.key = key;
  }
  // A recording boundary; its key is its Recording's time.
  explicit QVRItem(Recording* rec)
      : filePos(0), mDetailType(ITEM_RECORDING), lastTag(0) {
    value.recording = rec;
  }

  int64_t getFilePos() const { return filePos; }
  uint16_t getLastTag() const { return lastTag; }
  uint16_t getDetailedType() const { return mDetailType; }
  int getType() const { return mDetailType & kTypeMask; }
  int getSide() const { return (mDetailType & kSideMask) >> kSideShift; }
  Recording* getRecording() const {
    return getType() == ITEM_RECORDING ? value.recording : nullptr;
  }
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

 private:
  int64_t filePos;  // byte after the tag word; -1 made by the library
  uint16_t mDetailType;
  uint16_t lastTag;
  union {
    uint64_t key;  // half milliseconds
    Recording* recording;
  } value;
};

static_assert(sizeof(QVRItem) == 24, "the index entry must stay small");
