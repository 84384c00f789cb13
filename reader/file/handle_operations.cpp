// The handle's operations that take more than handing the call to one part.
#include <algorithm>
#include <cstring>

#include "qvr.h"
#include "qvr_file.h"
#include "sample_lookup.h"

namespace qvr {

namespace {

bool isEventCode(int t) { return ITEM_IN_GROUP(t, ITEM_EVENT_CODES); }
bool isSampleCode(int t) { return t == ITEM_SAMPLE; }
bool isRecordingCode(int t) { return t == ITEM_RECORDING; }

}  // namespace

int QVRFile::getPreambleTextLength() const {
  const char* text = preText.get();
  if (text == nullptr || text[0] == '\0') return 0;
  // Counts the terminating zero, so a buffer of this length takes the whole text from getPreamble:
  // "abc" gives 4, while an empty or absent text gives 0.
  return static_cast<int>(std::strlen(text)) + 1;
}

void QVRFile::getPreamble(char* buffer, int length) const {
  if (buffer == nullptr || length <= 0) return;
  const char* text = preText.get();
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  // One byte is kept for the terminator: with length 4, a text of 10 characters is cut to 3.
  const size_t keep = std::min(n, static_cast<size_t>(length) - 1);
  if (keep > 0) std::memcpy(buffer, text, keep);
  buffer[keep] = '\0';
}

float QVRFile::getSamplePerSecond() const {
  // No block is in force before the first block start is stepped over or after a block end, and
  // the rate is then 0.
  const Recording* rec = cursor->blockInForce();
  return rec != nullptr ? rec->sample_rate : 0.0f;
}

int QVRFile::getSampleInterval() const {
  const Recording* rec = cursor->blockInForce();
  if (rec == nullptr || rec->sample_rate <= 0) return 0;
  // Truncated to whole milliseconds: a rate of 500 gives 2, but 2000 gives 0, the same as no
  // block. getSampleIntervalEx gives 0.5 there.
  return static_cast<int>(1000.0 / static_cast<double>(rec->sample_rate));
}

float QVRFile::getSampleIntervalEx() const {
  const Recording* rec = cursor->blockInForce();
  if (rec == nullptr || rec->sample_rate <= 0) return 0;
  return 1000.0f / rec->sample_rate;
}

// The type is checked before the record is fetched, so asking for the wrong kind returns null
// without decoding anything.
ALLF_DATA* QVRFile::currentOf(bool (*accepts)(int type)) {
  const int type = cursor->currentType();
  if (type == ITEM_NONE || !accepts(type)) return nullptr;
  return getFloatData();
}

FEVENT* QVRFile::getEventData() {
  ALLF_DATA* d = currentOf(isEventCode);
  return d != nullptr ? &d->fe : nullptr;
}

FSAMPLE* QVRFile::getSampleData() {
  ALLF_DATA* d = currentOf(isSampleCode);
  return d != nullptr ? &d->fs : nullptr;
}

RECORDINGS* QVRFile::getRecordingData() {
  ALLF_DATA* d = currentOf(isRecordingCode);
  return d != nullptr ? &d->rec : nullptr;
}

ALLF_DATA* QVRFile::getSampleCloseToTime(UINT64 key) {
  if (index.items.empty()) return nullptr;
  const int found =
      findIndex(index.items, key, 0, static_cast<int>(index.items.size()) - 1);
  // A result of 0 is refused like a negative one, so the first entry is not delivered here.
  if (found <= 0) return nullptr;
  // Delivers without moving the cursor, so the client's next step goes on as if this lookup had
  // not happened.
  return cursor->deliverSampleAt(static_cast<size_t>(found));
}

// Messages of the message log count even when they are not merged.
int QVRFile::getElementCount() const {
  return static_cast<int>(index.items.size()) +
         (numOfLogMsg > 0 ? numOfLogMsg : 0);
}

int QVRFile::getSampleCount() const {
  // Counted when asked rather than kept: a client asks once per file, and
  // a pass over the index costs a few milliseconds for an hour's recording.
  return static_cast<int>(
      std::count_if(index.items.begin(), index.items.end(),
                    [](const QVRItem& item) { return item.isSample(); }));
}

void QVRFile::gotoIndex(int at) {
  // Cursor::moveTo does not check its argument, so an index outside the entries is dropped here,
  // before either the cursor or the trials are touched.
  if (at < 0 || static_cast<size_t>(at) >= index.items.size()) return;
  cursor->moveTo(static_cast<uint32_t>(at));
  trials->followIndex(at);
}

}  // namespace qvr
