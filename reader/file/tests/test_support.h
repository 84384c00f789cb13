// Helpers of the reader's tests that open recordings as file objects, over
// those of format/tests/recording_support.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvr_exception.h"
#include "qvr_file.h"
#include "recording_support.h"

namespace qvr {

namespace coretest {

// Opens a recording; returns null and the exception's message when the
// constructor throws.
inline std::unique_ptr<QVRFile> open(
    const std::string& path, int options = 0, int loadEvents = 1,
    int loadSamples = 1, std::string* error = nullptr,
    uint64_t scanItemLimit = qvrfmt::kMaxIndexedItems) {
  try {
    return std::make_unique<QVRFile>(path.c_str(), options, loadEvents,
                                     loadSamples, nullptr, scanItemLimit);
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    if (error != nullptr) *error = e->getMessage();
    return nullptr;
  }
}

// One type code per index item, for comparing the order of types.
inline std::vector<int> types(const QVRFile& f) {
  std::vector<int> t;
  for (const auto& item : f.getIndex().items) t.push_back(item.getType());
  return t;
}

// The same, sorted: the order of items with equal keys is the business of
// the index ordering, not of the scan.
inline std::vector<int> sortedTypes(const QVRFile& f) {
  std::vector<int> t = types(f);
  std::sort(t.begin(), t.end());
  return t;
}

inline std::vector<std::uint64_t> keys(const QVRFile& f) {
  std::vector<std::uint64_t> k;
  for (const auto& item : f.getIndex().items) k.push_back(item.getTimeStamp());
  return k;
}

}  // namespace coretest

}  // namespace qvr
