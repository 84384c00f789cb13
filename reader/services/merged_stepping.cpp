// The stepping a client sees: the item index with the message log's
// messages merged in when the file was opened with a log to merge, the
// plain stepping otherwise.
#include "log_merge.h"
#include "qvr.h"
#include "qvr_file.h"

// The file's reading position as the merge sees it.
class QVRFile::MergePosition : public IndexStepper {
 public:
  explicit MergePosition(QVRFile& f) : f(f) {}
  uint32_t position() const override { return f.currentData; }
  void setPosition(uint32_t n) override { f.currentData = n; }
  std::size_t itemCount() const override { return f.qvrItemList.size(); }
  int itemType(uint32_t n) const override { return f.qvrItemList[n].getType(); }
  UINT64 itemTime(uint32_t n) const override { return f.qvrItemList[n].getTimeStamp() / 2; }
  int stepFrom(uint32_t n) override {
    f.currentData = n;
    return f.getNextData();
  }
  ALLF_DATA* decode() override { return f.getFloatData(); }

 private:
  QVRFile& f;
};

int QVRFile::getNextDataMergeWithLog() {
  if (logMerge == nullptr) return getNextData();
  MergePosition position(*this);
  return logMerge->next(position);
}

ALLF_DATA* QVRFile::getFloatDataMergeWithLog() {
  if (logMerge == nullptr) return getFloatData();
  MergePosition position(*this);
  return logMerge->current(position);
}

bool QVRFile::atLogMessage() const { return logMerge != nullptr && logMerge->atLogMessage(); }
