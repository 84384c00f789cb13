// The scan: one pass over the item stream that turns the decoder's records
// into the item index, then the closing repairs (with repairs on) and the
// ordering by time.  With CONFIG's debug switch it writes a trace of what
// it reads.  The result is handed over as one value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edata.h"
#include "item_chunks.h"
#include "item_decoder.h"
#include "item_index.h"
#include "qvr_format.h"
#include "qvr_item.h"
#include "qvr_records.h"
#include "recording.h"
#include "sample_summary.h"

namespace qvr {

struct DebugParaT;
enum class ScanStep : uint8_t;  // what the scan does with an event type

struct ScanOptions {
  bool failsafe = false;  // a read error ends the scan instead of failing
  bool repairs = false;   // gaps, fixation starts, block-start samples
  int loadEvents = 1;
  int loadSamples = 1;
  // The index takes at most this many entries from the scan loop (tests
  // lower it): 12 GiB of index, 149 hours of samples at 2000 Hz.  A stream
  // with more fails to open (failsafe: its index ends there).
  uint64_t itemLimit = qvrfmt::kMaxIndexedItems;
  // Placeholder samples are made up to this many in all (tests lower it).
  // A run of them costs one entry, but clients count each as an item.  With
  // the loop's entries, these and the blink starts the repairs insert (at
  // most one per three entries), every position fits a signed 32-bit index.
  uint64_t placeholderLimit = uint64_t{1} << 29;
};

class Scanner {
 public:
  Scanner(ItemDecoder& decoder, const CONFIG* config,
          const ScanOptions& options);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Reads the whole stream from the decoder's position; throws a
  // QVRException* for an error the options do not let it survive.
  ItemIndex run();

 private:
  struct ScanState;

  void preScan(int failsafe);
  bool scanSample(ScanState& st, int failsafe);
  bool scanEvent(ScanState& st, int failsafe);
  bool readScanEvent(ScanState& st, int failsafe);
  bool takeEvent(ScanState& st, ScanStep step, int failsafe, Recording*& made);
  static int periodOfRate(ScanState& st, float rate);
  void fillSampleGap(ScanState& st, int64_t key);
  bool roomForPlaceholders(int64_t n);
  void collectItems();
  Recording* scanBlockStart(ScanState& st, const EData& ev);
  Recording* scanBlockEnd(ScanState& st, const EData& ev);
  void adjustBlockSampleFlags(Recording& block, const SampleSummary& last);
  void noteFixationEnd(ScanState& st, const EData& ev);
  void indexLongMessage(ScanState& st, const EData& ev, const QVRItem& item);
  // True when the index is full: the scan ends, or fails.
  bool indexFull(int failsafe);
  void sortItems();
  void finishScan();
  // The closing steps after the scan loop, repairs and debug trace.
  void closeScan(DebugParaT& debug);
  void repairFixationStarts();
  void insertBlockStartSamples();
  void reportSampleIntervals();
  void openDebugTrace();
  void troubleshootScan(DebugParaT& debug, int status);
  void traceTag(DebugParaT& debug, int status);
  void dumpDebugBytes(DebugParaT& debug);
  void closeDebugTrace(const DebugParaT& debug);

  ItemDecoder* decoder;
  const CONFIG* config;
  bool fixConsistency;
  int failsafe;
  int32_t loadEvents, loadSamples;
  uint64_t itemLimit;
  ItemIndex index;
  ItemChunks appended;  // the loop's entries, until collectItems
  ItemVector items;     // then the index's entries, until the scan ends
  uint64_t placeholderLimit;
  uint64_t placeholderTotal = 0;  // placeholder samples made so far
  struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, FileCloser> debugFile;
  std::string msg_marker_st{qvrfmt::kLongMessageStart};
  std::string msg_marker_cont{qvrfmt::kLongMessageCont};
};

}  // namespace qvr
