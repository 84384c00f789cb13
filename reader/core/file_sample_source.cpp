/*
 * Lets the sample queue read a file through its item index and its stream. The queue looks items
 * up by index, moves the stream with positionAt, then calls readNextRecord repeatedly. Each read
 * uses the tag already held in last_tag, or fetches the next one, and reports a sample, an event,
 * a block end or a failure. All state lives in the file object, so anything else that moves its
 * stream also moves this source.
 */
#include "file_sample_source.h"

#include <cstring>

#include "qvr_exception.h"
#include "qvr_file.h"

std::size_t FileSampleSource::itemCount() const { return file.items().size(); }

QueueItem FileSampleSource::item(std::size_t index) const {
  const QVRItem& it = file.items()[index];
  return QueueItem{it.getTimeStamp(), it.getType(), it.getFilePos() == -1};
}

void FileSampleSource::positionAt(std::size_t index) {
  file.resetPosition(file.items()[index]);
}

RecordRead FileSampleSource::readNextRecord(FSAMPLE& out,
                                            UINT32 expectedTime) {
  if (file.last_tag == 0 && file.next_combfile_item(nullptr) < 0)
    return RecordRead{RecordKind::SampleFailed};
  // An odd tag marks a sample; other tags are read as events.
  if ((file.last_tag & 1) != 0) {
    Sample s;
    if (file.read_combfile_sample_noexcept(&s, expectedTime) != 0)
      return RecordRead{RecordKind::SampleFailed};
    // Copies just the FSAMPLE part of the larger Sample object.
    std::memcpy(static_cast<void*>(&out), static_cast<const FSAMPLE*>(&s),
                sizeof(FSAMPLE));
    return RecordRead{RecordKind::Sample};
  }
  // Saved before the read, so that a failure can report where the event began.
  const INT64 pos = file.getStream()->getFilePos();
  EData ev(&file);
  const int r = file.read_combfile_event_noexcept(&ev);
  if (r < 0) return RecordRead{RecordKind::EventFailed, r, pos};
  if (ev.type == ITEM_SAMPLES_END || ev.type == ITEM_EVENTS_END)
    return RecordRead{RecordKind::BlockEnd};
  return RecordRead{RecordKind::Event};
}

bool FileSampleSource::repairsOn() const { return file.isRepairing(); }

int FileSampleSource::vorsanRevision() const { return file.vorsan_revision; }

void FileSampleSource::raise(const char* message) {
  // Throws a pointer, so handlers must catch QVRException*. The "%s" keeps percent signs in the
  // message literal.
  throw new QVRException("%s", message);
}
