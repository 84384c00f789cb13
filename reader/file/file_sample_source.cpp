/*
 * Feeds the sample queue from the item index and from the decoder's stream. A call to positionAt
 * puts the decoder on one entry's record, and readNextRecord then goes on from wherever the
 * decoder stands. A negative result of the decoder comes back as a failed record kind.
 */
#include "file_sample_source.h"

#include <cstring>

#include "qvr_exception.h"

namespace qvr {

std::size_t FileSampleSource::itemCount() const { return items.size(); }

QueueItem FileSampleSource::item(std::size_t index) const {
  const QVRItem it = items[index];
  // Position -1 marks an entry with no record in the file, such as a blink start made by the
  // repairs.
  return QueueItem{it.getTimeStamp(), it.getType(), it.getFilePos() == -1,
                   it.getFilePos()};
}

void FileSampleSource::positionAt(std::size_t index) {
  const QVRItem it = items[index];
  decoder.positionAt(it.getFilePos(), it.getLastTag());
}

RecordRead FileSampleSource::readNextRecord(FSAMPLE& out, UINT32 expectedTime) {
  if (decoder.nextTag() == 0 && decoder.next_combfile_item(nullptr) < 0)
    return RecordRead{RecordKind::SampleFailed};
  // An odd tag announces a sample; any other is decoded as an event.
  if ((decoder.nextTag() & 1) != 0) {
    const INT64 pos = decoder.stream().getFilePos();
    // Straight into the queue's slot, which arrives zeroed as the decoder
    // expects.
    if (decoder.read_combfile_sample_noexcept(&out, expectedTime) != 0)
      return RecordRead{RecordKind::SampleFailed};
    return RecordRead{RecordKind::Sample, 0, pos};
  }
  // Taken before decoding moves the stream, so a failed event reports where its body began.
  const INT64 pos = decoder.stream().getFilePos();
  EData ev;
  const int r = decoder.read_combfile_event_noexcept(&ev);
  if (r < 0) return RecordRead{RecordKind::EventFailed, r, pos};
  if (ev.type == ITEM_SAMPLES_END || ev.type == ITEM_EVENTS_END)
    return RecordRead{RecordKind::BlockEnd};
  return RecordRead{RecordKind::Event};
}

UINT64 FileSampleSource::decodingState() const {
  // A sample's gaze and pupil words are divided by these prescalers.
  const float scales[2] = {decoder.gazePrescaler(), decoder.pupilPrescaler()};
  // Holds the bits of both floats, so it is good for comparing states, not as a number.
  UINT64 state;
  static_assert(sizeof state == sizeof scales);
  std::memcpy(&state, scales, sizeof state);
  return state;
}

bool FileSampleSource::repairsOn() const { return repairs; }

int FileSampleSource::vorsanRevision() const {
  return decoder.getVorsanRevision();
}

void FileSampleSource::raise(const char* message) {
  throw new QVRException("%s", message);
}

}  // namespace qvr
