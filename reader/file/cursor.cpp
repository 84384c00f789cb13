// Stepping through the index and delivering the current item.
#include "cursor.h"

#include <algorithm>
#include <exception>

#include "qvr.h"
#include "qvr_exception.h"

namespace qvr {

// The cursor's reading position as the merge sees it: the merge decides
// between its next log message and item `currentData`, and hands the item
// to the plain stepping.
class Cursor::IndexSide : public IndexStepper {
 public:
  explicit IndexSide(Cursor& c) : c(c) {}
  uint32_t position() const override { return c.currentData; }
  void setPosition(uint32_t n) override { c.currentData = n; }
  std::size_t itemCount() const override { return c.itemCount(); }
  int itemType(uint32_t n) const override {
    return c.file.index.items[n].getType();
  }
  UINT64 itemTime(uint32_t n) const override {
    return c.file.index.items[n].getTimeStamp() / 2;
  }
  int stepFrom(uint32_t n) override { return c.stepFrom(n); }
  ALLF_DATA* decode() override { return c.decodeItem(); }

 private:
  Cursor& c;
};

Cursor::Cursor(const CursorContext& file)
    : file(file),
      reader(file.index, file.decoder, file.config, file.repairs),
      shift(file.disableTimeFix, file.index.minTime, file.index.maxTime) {
  if (file.log != nullptr) {
    logRecord = std::make_unique<LogMessageRecord>();
    logMerge = std::make_unique<LogMerge>(*file.log, *logRecord);
  }
}

Cursor::~Cursor() = default;

// Every step of the stream passes here.
int Cursor::step() {
  if (stopped) return ITEM_NONE;
  int type;
  if (logMerge == nullptr) {
    type = stepFrom(currentData);
  } else {
    IndexSide side(*this);
    type = logMerge->getNextDataMergeWithLog(side);
  }
  // A start event decoded as it was passed may have found the file changed.
  return stopped ? ITEM_NONE : type;
}

std::size_t Cursor::skipSamples(std::size_t most) {
  if (logMerge != nullptr) return 0;
  const auto& items = file.index.items;
  const std::size_t from = currentData;
  const std::size_t end =
      from + std::min(most, items.size() - std::min(items.size(), from));
  std::size_t n = from;
  while (n < end && items[n].getType() == ITEM_SAMPLE) ++n;
  currentData = static_cast<uint32_t>(n);
  return n - from;
}

bool Cursor::atLogMessage() const {
  return logMerge != nullptr && logMerge->atLogMessage();
}

int Cursor::stepFrom(uint32_t n) {
  const auto& items = file.index.items;
  if (n >= items.size()) return ITEM_NONE;
  const QVRItem& item = items[n];
  const int type = item.getType();
  if (type == ITEM_RECORDING) {
    const Recording* rec = item.getRecording();
    lastRecording = rec != nullptr && rec->getState() == 1 ? rec : nullptr;
  }
  currentData = n + 1;
  // With repairs on, blink, saccade and fixation starts (and blink ends) are
  // decoded as they are passed, so that the start times that later end
  // events take follow the stream even when the client skips them.
  if (file.repairs &&
      (type == ITEM_BLINK_START || type == ITEM_BLINK_END ||
       type == ITEM_SACCADE_START || type == ITEM_FIXATION_START))
    decodeItem();
  return type;
}

int Cursor::currentType() const {
  if (atLogMessage()) return ITEM_MESSAGE;
  if (currentData == 0 || currentData > itemCount()) return ITEM_NONE;
  return file.index.items[currentData - 1].getType();
}

ALLF_DATA* Cursor::getFloatData() {
  if (logMerge == nullptr) return decodeItem();
  IndexSide side(*this);
  return logMerge->getFloatDataMergeWithLog(side);
}

ALLF_DATA* Cursor::decodeItem() {
  if (stopped || currentData == 0 || currentData > itemCount()) return nullptr;
  const size_t at = currentData - 1;
  try {
    if (reader.readItem(at, lastRecording) != 0) {
      print_log("Read error \n");
      return nullptr;
    }
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    // Every item after this one would fail the same way: the walk ends
    // here, with the line the stream logged.
    if (file.decoder.stream().changedWhileRead()) {
      stopped = true;
      return nullptr;
    }
    print_log("Error %s \n", e->getMessage());
    return nullptr;
  } catch (const std::exception& e) {
    // Out of memory, mostly: the item cannot be read now, as if damaged.
    print_log("Error %s \n", e.what());
    return nullptr;
  }
  correctDelivered(at);
  return reader.record();
}

void Cursor::correctDelivered(size_t at) {
  const QVRItem& item = file.index.items[at];
  ALLF_DATA* data = reader.record();
  if (item.isSample()) {
    // Without a block in force the previous record stays in place; it was
    // corrected when it was delivered.
    if (lastRecording != nullptr) markDeliveredSample(item, data->fs);
    return;
  }
  if (file.repairs && item.isEvent())
    slots.correct(file.index.items, at, data->fe);
}

ALLF_DATA* Cursor::deliver() {
  ALLF_DATA* data = getFloatData();
  if (data == nullptr) return nullptr;
  const int kind = currentType();
  // A sample read with no block in force leaves the previous record, whose
  // times were already shifted.
  if (kind != ITEM_SAMPLE || lastRecording != nullptr)
    shift.adjustTimes(data, kind);
  return data;
}

// Before the first block start is stepped over, the sample would be
// delivered without a block and so without a record of its own: it is read
// under the block around it.
ALLF_DATA* Cursor::deliverSampleAt(size_t index) {
  const uint32_t savedPosition = currentData;
  const Recording* const savedBlock = lastRecording;
  if (lastRecording == nullptr) lastRecording = blockStartBefore(index);
  ALLF_DATA* data = nullptr;
  if (lastRecording != nullptr) {
    currentData = static_cast<uint32_t>(index) + 1;
    data = decodeItem();
  }
  currentData = savedPosition;
  lastRecording = savedBlock;
  if (data != nullptr) shift.adjustTimes(data, ITEM_SAMPLE);
  return data;
}

// The start times that end events take while the stream is stepped belong
// to the stretch just read; after a jump they would hand a fixation or
// saccade end the start time of an unrelated event, so they are forgotten.
// The message log's place is found again by time on the next step.
void Cursor::moveTo(uint32_t index) {
  currentData = index;
  slots.reset();
  lastRecording = blockStartBefore(index);
  if (logMerge != nullptr) logMerge->findAgain();
}

// The message log starts again at its first message.
void Cursor::rewind() {
  currentData = 0;
  lastRecording = nullptr;
  slots.reset();
  if (logMerge != nullptr) logMerge->restart();
}

// The recording block start in force at `index`, or null when the index
// lies outside every block.
const Recording* Cursor::blockStartBefore(size_t index) const {
  const auto& items = file.index.items;
  index = std::min(index, items.size());
  while (index > 0) {
    --index;
    const Recording* rec = items[index].getRecording();
    if (rec != nullptr) return rec->getState() == 1 ? rec : nullptr;
  }
  return nullptr;
}

}  // namespace qvr
