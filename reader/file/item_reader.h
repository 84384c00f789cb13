// ItemReader: turns one entry of the item index into its public record.
// The index holds only positions and keys; a recording boundary is copied
// from its Recording, a sample comes from the sample queue (which reads
// runs of samples ahead and computes their velocities), and an event is
// decoded again from its record in the file.  A message that starts a long
// message is delivered with its continuation pieces joined into one text.
//
// Each reader has its own record, so decoding for one purpose (a check
// while opening, a walk that collects trials) never overwrites the record
// a client holds.  All readers of a file share its decoder: a decode
// positions the stream itself and leaves no position behind that another
// reader relies on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "edata.h"
#include "item_decoder.h"
#include "item_index.h"
#include "qvr_item.h"
#include "qvr_records.h"
#include "qvr_velocity_use.h"
#include "recording.h"

namespace qvr {

class FileSampleSource;
class SampleQueue;

class ItemReader {
 public:
  // The record: large enough for an event whose text is an assembled long
  // message.
  static constexpr size_t kRecordSize = 66906;

  // `repairs`: samples whose decoded time disagrees with their key are
  // corrected by the queue.
  ItemReader(const ItemIndex& index, ItemDecoder& decoder, const CONFIG* config,
             bool repairs);
  ~ItemReader();
  ItemReader(const ItemReader&) = delete;
  ItemReader& operator=(const ItemReader&) = delete;

  // Decodes item `index` into the record: 0 when the record holds it, -1
  // for an index out of range or an item of no known kind (the record is
  // zeroed then).  A record that can no longer be decoded is thrown as a
  // QVRException*.  `block` is the recording block in force: its rate sets
  // the velocities of a sample, and a sample read with no block in force
  // leaves the record as the previous call left it.
  int readItem(size_t index, const Recording* block);
  ALLF_DATA* record() { return reinterpret_cast<ALLF_DATA*>(fData.get()); }
  // Whether `item` is an event whose text contains `text`; an item that
  // cannot be decoded has no text.
  bool messageContains(const QVRItem& item, const char* text);

  // Which velocity pairs delivered samples get (qvr_velocity_use.h).
  void setVelocityUse(unsigned use);

 private:
  int readSample(const QVRItem& item, size_t index, const Recording* block);
  int readEvent(const QVRItem& item);
  void decodeEventAt(const QVRItem& item, EData* ev);
  // Long messages (long_message.cpp).
  void assembleLongMessage(const QVRItem& start, const char* text);
  void readMsgItem(const QVRItem& item, const std::string& marker);
  // The queue is made on the first sample: a reader that decodes only
  // events and messages never needs one.
  SampleQueue& samples();

  const ItemIndex& index;
  ItemDecoder& decoder;
  const CONFIG* config;
  bool repairs;
  unsigned velocityUse = QVR_VELOCITY_ALL;
  std::unique_ptr<unsigned char[]> fData;
  // Pieces of the long message being assembled.
  std::vector<std::string> msg_items_msg;
  // The source outlives the queue that holds a reference to it.
  std::unique_ptr<FileSampleSource> sampleSource;
  std::unique_ptr<SampleQueue> sampleQueue;
};

}  // namespace qvr
