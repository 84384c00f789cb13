// State of the one scan over the item stream (Scanner::preScan).
#pragma once

#include <cstdint>
#include <limits>

#include "debug_trace.h"
#include "edata.h"
#include "recording.h"
#include "sample_summary.h"
#include "scanner.h"

namespace qvr {

// Pairing of the two records that open (or close) one recording block: a
// samples start and an events start within a short time are one block.
struct Rec {
  Recording* sample = nullptr;
  Recording* event = nullptr;
  uint64_t sampleTime = 0;  // half ms
  uint64_t eventTime = 0;
  // Whether each time was set since the last reset: 0 is a valid time.
  bool sampleTimeSet = false;
  bool eventTimeSet = false;
  int32_t first = 0;  // 0 none yet, 1 events record first, 2 samples first
  void reset() { *this = Rec{}; }
};

struct Scanner::ScanState {
  ScanState() = default;

  Rec starts, ends;
  int64_t lastSampleTime = -1;  // last two indexed samples of the block
  int64_t lastLastSampleTime = -1;
  int32_t samPeriod = -1;  // half ms between samples, -1 unknown
  // The rate ratePeriod was worked out for; none at first.
  float periodRate = std::numeric_limits<float>::quiet_NaN();
  int ratePeriod = 0;  // 2000 / periodRate, truncated
  int raw_sam_chk = 1;
  int64_t fix_pair[2][2] = {};  // per eye: last SFIX sttime, last EFIX entime
  int64_t last_insert_pos = 0;  // position of the last long-message start
  bool firstRecordSeen = false;
  bool sampleDecoded = false;
  SampleSummary sample;  // the last sample decoded
  EData event;
  DebugParaT debug;  // the debug trace, when CONFIG asks for it
};

}  // namespace qvr
