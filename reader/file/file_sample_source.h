// The sample queue's view of a recording: the item index, read only, and
// the item decoder that decodes the records behind it.
#pragma once

#include <vector>

#include "item_decoder.h"
#include "item_list.h"
#include "sample_queue.h"

namespace qvr {

class FileSampleSource final : public SampleSource {
 public:
  // `items` is the index that the scan builds and the file object keeps;
  // the source reads it as it stands at each call.
  FileSampleSource(ItemDecoder& decoder, const ItemList& items, bool repairs)
      : decoder(decoder), items(items), repairs(repairs) {}

  std::size_t itemCount() const override;
  QueueItem item(std::size_t index) const override;
  void positionAt(std::size_t index) override;
  RecordRead readNextRecord(FSAMPLE& out, UINT32 expectedTime) override;
  UINT64 decodingState() const override;
  bool repairsOn() const override;
  int vorsanRevision() const override;
  [[noreturn]] void raise(const char* message) override;

 private:
  ItemDecoder& decoder;
  const ItemList& items;
  bool repairs;
};

}  // namespace qvr
