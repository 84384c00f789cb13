// Helpers of the navigation tests: small recordings from the project's
// writer, opened as file objects that the C interface can take.
#pragma once

#include "test_support.h"

namespace qvr {

namespace navtest {

struct Opened {
  coretest::TempFile file;
  std::unique_ptr<QVRFile> qvr;
  std::string error;
  QVRFILE* handle() { return qvr.get(); }
};

inline std::unique_ptr<Opened> open(const qvrw::QvrWriter& w, int options = 0) {
  auto o = std::make_unique<Opened>();
  o->file.write(w.bytes());
  ::testing::internal::CaptureStdout();
  o->qvr = coretest::open(o->file.path(), options, 1, 1, &o->error);
  ::testing::internal::GetCapturedStdout();
  return o;
}

inline void sample(qvrw::QvrWriter& w, uint32_t t) {
  w.sample(coretest::gazeSample(t), coretest::absoluteTime());
}

// Index of the n-th item (from 0) of a type, or -1.
inline int indexOf(const QVRFile& f, int type, int n = 0) {
  const auto& items = f.getIndex().items;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].getType() == type && n-- == 0) return static_cast<int>(i);
  return -1;
}

// Index of the message with this text, or -1.  It is read through a second
// file object on the same recording, so that the one under test keeps its
// position and record.
inline int indexOfMessage(const Opened& o, const char* text) {
  auto reader = coretest::open(o.file.path());
  if (reader == nullptr) return -1;
  for (int type; (type = reader->getNextData()) != ITEM_NONE;) {
    if (type != ITEM_MESSAGE) continue;
    const ALLF_DATA* d = reader->getFloatData();
    if (d != nullptr && d->fe.message != nullptr &&
        std::string(&d->fe.message->c) == text)
      return static_cast<int>(reader->getCursor().position()) - 1;
  }
  return -1;
}

}  // namespace navtest

}  // namespace qvr
