// Delivery of one index item into the reader's record: a recording boundary
// from its Recording, a sample from the sample queue, an event by decoding
// its record again at its file position.
#include "item_reader.h"

#include <cstring>

#include "file_sample_source.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"
#include "sample_queue.h"

namespace qvr {

ItemReader::ItemReader(const ItemIndex& index, ItemDecoder& decoder,
                       const CONFIG* config, bool repairs)
    : index(index),
      decoder(decoder),
      config(config),
      repairs(repairs),
      fData(std::make_unique<unsigned char[]>(kRecordSize)) {}

ItemReader::~ItemReader() = default;

SampleQueue& ItemReader::samples() {
  if (sampleQueue == nullptr) {
    sampleSource =
        std::make_unique<FileSampleSource>(decoder, index.items, repairs);
    sampleQueue = std::make_unique<SampleQueue>(*sampleSource);
    sampleQueue->setVelocityUse(velocityUse);
  }
  return *sampleQueue;
}

void ItemReader::setVelocityUse(unsigned use) {
  velocityUse = use;
  if (sampleQueue != nullptr) sampleQueue->setVelocityUse(use);
}

int ItemReader::readItem(size_t at, const Recording* block) {
  if (at >= index.items.size()) {
    std::memset(fData.get(), 0, sizeof(ALLF_DATA));
    return -1;
  }
  const QVRItem& item = index.items[at];
  const int type = item.getType();
  if (type == ITEM_RECORDING) {
    const Recording* rec = item.getRecording();
    if (rec == nullptr) {
      std::memset(fData.get(), 0, sizeof(ALLF_DATA));
      return -1;
    }
    std::memcpy(fData.get(), static_cast<const void*>(rec), sizeof(Recording));
    return 0;
  }
  if (type == ITEM_SAMPLE) return readSample(item, at, block);
  if (ITEM_IN_GROUP(type, ITEM_EVENT_CODES)) return readEvent(item);
  std::memset(fData.get(), 0, sizeof(ALLF_DATA));
  return -1;
}

bool ItemReader::messageContains(const QVRItem& item, const char* text) {
  if (!item.isEvent()) return false;
  try {
    if (readEvent(item) != 0) return false;
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    return false;
  }
  const LSTRING* message = record()->fe.message;
  return message != nullptr && std::strstr(&message->c, text) != nullptr;
}

void ItemReader::decodeEventAt(const QVRItem& item, EData* ev) {
  decoder.positionAt(item.getFilePos(), item.getLastTag());
  const int r = decoder.read_combfile_event_noexcept(ev);
  if (r < 0) {
    print_log("error reading qvr file 4   %d %ld\n", r,
              static_cast<long>(item.getFilePos()));
    throw new QVRException("Error reading event - type(readItem)");
  }
}

int ItemReader::readEvent(const QVRItem& item) {
  if (item.getFilePos() == -1) {
    // A blink start made by the repairs: it has no record in the file.
    FEVENT blink{};
    blink.type = ITEM_BLINK_START;
    blink.time = blink.sttime = static_cast<UINT32>(item.getTimeStamp()) >> 1;
    blink.eye = static_cast<INT16>(item.getSide() - 1);
    std::memcpy(fData.get(), &blink, sizeof blink);
    return 0;
  }
  EData ev;
  decodeEventAt(item, &ev);
  ev.process_event();
  std::memcpy(fData.get(), static_cast<const FEVENT*>(&ev), sizeof(FEVENT));
  if (ev.message != nullptr &&
      std::strstr(&ev.message->c, qvrfmt::kLongMessageStart) != nullptr)
    assembleLongMessage(item, &ev.message->c);
  return 0;
}

namespace {

// Copied in one piece, the record's 322 bytes make the compiler emit a
// string move, whose start-up alone takes longer than the vector moves of
// two halves; this runs for every sample delivered.
void copySample(FSAMPLE* to, const FSAMPLE& from) {
  constexpr std::size_t kHalf = sizeof(FSAMPLE) / 2;
  auto* dst = reinterpret_cast<unsigned char*>(to);
  const auto* src = reinterpret_cast<const unsigned char*>(&from);
  std::memcpy(dst, src, kHalf);
  std::memcpy(dst + kHalf, src + kHalf, sizeof(FSAMPLE) - kHalf);
}

}  // namespace

// The queue is asked first even with no block in force: it reads ahead as
// it would, so that the samples that follow are delivered the same way.
// The record then stays as the previous call left it.
int ItemReader::readSample(const QVRItem& item, size_t at,
                           const Recording* block) {
  SampleQueue& queue = samples();
  const QueuedSample* qs = queue.getSample(at);
  if (block == nullptr) return 0;
  if (qs != nullptr && qs->timeStamp != item.getTimeStamp())
    qs = queue.getSample(at);
  if (qs == nullptr) {
    std::memset(fData.get(), 0, sizeof(ALLF_DATA));
    return -1;
  }
  auto* out = reinterpret_cast<Sample*>(fData.get());
  copySample(out, qs->fs);
  out->timeStamp = qs->timeStamp;
  if (queue.getVelocityUse() == 0) return 0;  // no velocities to compute
  const bool haveConfig = config != nullptr;
  queue.setVelocity(*out, qs->timeStamp,
                    haveConfig ? config->default_rx : MISSING_VALUE,
                    haveConfig ? config->default_ry : MISSING_VALUE,
                    static_cast<int>(block->sample_rate));
  return 0;
}

}  // namespace qvr
