// State of the scan's optional debug trace.
//
// With CONFIG's debug switch the scan writes one trace entry per tag it
// reads and, where the word after a tag is not one that a record of the
// trackers starts with, searches byte by byte for the next plausible record
// and goes on from there, so that a damaged stretch of a file is skipped.
#pragma once

#include <cstdint>

namespace qvr {

struct DebugParaT {
  static constexpr int kDumpSize = 200;

  int64_t prevPos = 0;  // stream position just after the last tag read
  int32_t sampleRate = 4;
  int64_t totalElItem = 0;  // records of a stream of any length
  int64_t totalEvents = 0;
  int64_t totalSamples = 0;
  int32_t data_dump_size = kDumpSize;
  int32_t debug_count = 0;
  int32_t read_size = 0;  // the word after the tag, signed like any word
  int32_t corruption = 0;
  int64_t qvr_file_size = -1;  // taken from the stream on first use
  int64_t curElDataTime = 0;
  int64_t prevElDataTime = 0;
  uint8_t timeUpdate = 0;
  // A read of the trace ran off the end of the data: the trace is over for
  // this scan, which goes on as it would without it.
  bool stopped = false;
  uint8_t data_block[kDumpSize] = {};
};

}  // namespace qvr
