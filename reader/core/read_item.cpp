// Delivery of one index item into fData: a recording boundary from its
// Recording, a sample from the sample queue, an event by decoding its record
// again at its file position.
#include <cstddef>
#include <cstring>

#include "library_config.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_file.h"
#include "qvr_format.h"
#include "qvr_velocity_use.h"

#include "sample_queue.h"

// An index outside the list clears the ALLF_DATA part of fData and returns -1, so no earlier
// record can be taken for this one. Otherwise the work goes to the overload below, which gets a
// local copy of the item.
int QVRFile::readItem(int index) {
  if (index < 0 || static_cast<size_t>(index) >= qvrItemList.size()) {
    std::memset(fData.get(), 0, sizeof(ALLF_DATA));
    return -1;
  }
  QVRItem item = qvrItemList[static_cast<size_t>(index)];
  return readItem(&item, index);
}

int QVRFile::readItem(QVRItem* item, int index) {
  const int type = item->getType();
  if (type == ITEM_RECORDING) {
    Recording* rec = item->getRecording();
    if (rec == nullptr) {
      std::memset(fData.get(), 0, sizeof(ALLF_DATA));
      return -1;
    }
    // The block's bytes are copied as they stand, so later writes to fData leave the Recording
    // itself unchanged.
    std::memcpy(fData.get(), static_cast<const void*>(rec), sizeof(Recording));
    return 0;
  }
  if (type == ITEM_SAMPLE) return readSample(item, index);
  if (ITEM_IN_GROUP(type, ITEM_EVENT_CODES)) return readEvent(item);
  std::memset(fData.get(), 0, sizeof(ALLF_DATA));
  return -1;
}

// The decoder is placed at the item's own position and last tag before reading, so decoding does
// not depend on what was read before. A negative result is logged and thrown as a QVRException*
// that the catcher owns.
void QVRFile::decodeEventAt(const QVRItem& item, EData* ev) {
  decoder->positionAt(item.getFilePos(), item.getLastTag());
  const int r = decoder->read_combfile_event_noexcept(ev);
  if (r < 0) {
    print_log("error reading qvr file 4   %d %ld\n", r,
              static_cast<long>(item.getFilePos()));
    throw new QVRException("Error reading event - type(readItem)");
  }
}

int QVRFile::readEvent(QVRItem* item) {
  if (item->getFilePos() == -1) {
    // A blink start made by the repairs: it has no record in the file.
    FEVENT blink{};
    blink.type = ITEM_BLINK_START;
    // Item time stamps are twice the time: a stamp of 2020 gives 1010. A start event has the same
    // time and start time.
    blink.time = blink.sttime =
        static_cast<UINT32>(item->getTimeStamp()) >> 1;
    // Side 1 becomes eye 0, side 2 becomes eye 1.
    blink.eye = static_cast<INT16>(item->getSide() - 1);
    std::memcpy(fData.get(), &blink, sizeof blink);
    return 0;
  }
  EData ev;
  decodeEventAt(*item, &ev);
  ev.process_event();
  std::memcpy(fData.get(), static_cast<const FEVENT*>(&ev), sizeof(FEVENT));
  // The marker counts wherever it stands in the text, not just at its beginning.
  if (ev.message != nullptr &&
      std::strstr(&ev.message->c, msg_marker_st.c_str()) != nullptr)
    assembleLongMessage(*item, &ev.message->c);
  return 0;
}


int QVRFile::readSample(QVRItem* item, int index) {
  const QueuedSample* qs = sampleQueue->getSample(static_cast<size_t>(index));
  if (lastRecording == nullptr) return 0;  // the previous record stays
  // A sample whose time stamp differs from the item's is requested once more.
  if (qs != nullptr && qs->timeStamp != item->getTimeStamp())
    qs = sampleQueue->getSample(static_cast<size_t>(index));
  if (qs == nullptr) {
    std::memset(fData.get(), 0, sizeof(ALLF_DATA));
    return -1;
  }
  auto* out = reinterpret_cast<Sample*>(fData.get());
  std::memcpy(static_cast<void*>(out), &qs->fs, sizeof(FSAMPLE));
  out->timeStamp = qs->timeStamp;
  const bool haveConfig = config != nullptr;
  // Velocities come last, since they are set on the record just copied into fData. Without a
  // configuration both defaults are MISSING_VALUE.
  sampleQueue->setVelocity(*out, qs->timeStamp,
                           haveConfig ? config->default_rx : MISSING_VALUE,
                           haveConfig ? config->default_ry : MISSING_VALUE,
                           static_cast<int>(lastRecording->sample_rate));
  return 0;
}

void QVRFile::setVelocityUse(unsigned use) { sampleQueue->setVelocityUse(use); }

extern "C" int qvr_set_velocity_use(QVRFILE* ef, int use) {
  if (ef == nullptr) return -1;
  static_cast<QVRFile*>(ef)->setVelocityUse(static_cast<unsigned>(use));
  return 0;
}
