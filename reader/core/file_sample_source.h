// The file object's side of the sample queue: the item index and the item
// stream as the queue reads them.
#pragma once

#include "sample_queue.h"

class QVRFile;

class FileSampleSource final : public SampleSource {
 public:
  explicit FileSampleSource(QVRFile& f) : file(f) {}

  std::size_t itemCount() const override;
  QueueItem item(std::size_t index) const override;
  void positionAt(std::size_t index) override;
  RecordRead readNextRecord(FSAMPLE& out, UINT32 expectedTime) override;
  bool repairsOn() const override;
  int vorsanRevision() const override;
  [[noreturn]] void raise(const char* message) override;

 private:
  QVRFile& file;
};
