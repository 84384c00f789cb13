// The scan: one pass over the item stream that builds the item index.
#include <algorithm>
#include <cstdio>

#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"
#include "scan_state.h"
#include "scanner.h"

namespace qvr {

Scanner::Scanner(ItemDecoder& decoder, const CONFIG* config,
                 const ScanOptions& options)
    : decoder(&decoder),
      config(config),
      fixConsistency(options.repairs),
      failsafe(options.failsafe ? 1 : 0),
      loadEvents(options.loadEvents),
      loadSamples(options.loadSamples),
      itemLimit(std::min(options.itemLimit, qvrfmt::kMaxIndexedItems)),
      placeholderLimit(
          std::min(options.placeholderLimit, ScanOptions().placeholderLimit)) {}

Scanner::~Scanner() = default;

ItemIndex Scanner::run() {
  preScan(failsafe);
  index.items.stored() = std::move(items);
  return std::move(index);
}

void Scanner::preScan(int failsafe) {
  ScanState st;
  openDebugTrace();
  for (;;) {
    int status;
    try {
      status = decoder->next_combfile_item(nullptr);
      if (failsafe != 0 && status == -1)
        status = decoder->next_combfile_item(nullptr);
    } catch (QVRException* raw) {
      if (failsafe == 0) throw;
      QVRExceptionGuard e(raw);
      print_log("Error reading items %s \n", e->getMessage());
      collectItems();
      sortItems();
      troubleshootScan(st.debug, -1);
      break;
    }
    troubleshootScan(st.debug, status);
    if (status == -1) break;
    bool leave;
    if (status == 1) {
      leave = scanSample(st, failsafe);
    } else if (status == 0) {
      leave = scanEvent(st, failsafe);
    } else {
      print_log("error reading qvr file 3\n");
      throw new QVRException("Error reading qvr file unknown data type");
    }
    if (leave || indexFull(failsafe)) break;
  }
  closeScan(st.debug);
}

// The entries appended by the loop become the index.  The repairs after the
// scan insert a few entries (placeholder runs and blink starts at block
// starts, pieces of runs that events split): the room for them is reserved
// with it, and costs memory only where it is used.
void Scanner::collectItems() {
  const size_t n = appended.size();
  appended.moveInto(items, n / 64 + 1024);
}

// With CONFIG's debug switch the scan writes a trace of what it reads.
void Scanner::openDebugTrace() {
  if (config == nullptr || config->enable_debug != 1 ||
      config->debug_file_name == nullptr)
    return;
  debugFile.reset(std::fopen(config->debug_file_name, "w"));
  if (debugFile == nullptr) return;
  std::fprintf(debugFile.get(), "%s file size %lld \n", "Start of debug ",
               static_cast<long long>(decoder->stream().getFileSize()));
}

// Clients count items in 32 bits: a stream with more items than the index
// takes is not read in part as if it were whole.
bool Scanner::indexFull(int failsafe) {
  if (appended.size() < itemLimit) return false;
  print_log("The recording has more items than the index holds (%llu). \n",
            static_cast<unsigned long long>(itemLimit));
  if (failsafe == 0) throw new QVRException("Error reading items: index full");
  print_log("Index full; simulating end reached. \n");
  return true;
}

// Returns true when the scan must end here.
bool Scanner::scanSample(ScanState& st, int failsafe) {
  const int64_t p = decoder->stream().getFilePos();
  const uint16_t tag = decoder->nextTag();
  SampleSummary& s = st.sample;
  const int r = decoder->read_sample_summary(&s, failsafe);
  if (r == 0) {
    st.sampleDecoded = true;
    if (!st.firstRecordSeen) index.minTime = s.time;
    if (s.time > index.maxTime) index.maxTime = s.time;
    st.firstRecordSeen = true;
  }
  if (r != 0) {
    print_log("error reading qvr file 2\n");
    if (failsafe != 0) {
      print_log(
          "Unexpected file read error while reading sample; simulating end "
          "reached. \n");
      return true;
    }
    throw new QVRException("Error reading Sample - type");
  }
  if (loadSamples == 0) return false;

  // Samples with a negative pupil size carry raw camera values.  (The
  // pupil size is asked first: it is rarely negative, and then the gaze
  // need not be worked out.)
  auto rawEye = [&](int e, UINT16 mask) {
    return (s.flags & mask) != 0 && s.pa[e].negative() &&
           s.gx[e].value() != NOT_RECORDED;
  };
  if (st.raw_sam_chk != 0 && (((s.flags & SAMPLE_LEFT) && s.pa[0].negative()) ||
                              ((s.flags & SAMPLE_RIGHT) && s.pa[1].negative())))
    index.raw_samples = 1;
  if ((s.flags & SAMPLE_PUPILSIZE) != 0 &&
      (rawEye(0, SAMPLE_LEFT) || rawEye(1, SAMPLE_RIGHT)))
    index.raw_samples = 1;
  if (s.input != qvrfmt::kAbsentWord) index.inputType |= 2;

  const int64_t t = s.time;
  const int64_t key = 2 * t + (t == st.lastSampleTime ? 1 : 0);
  if (fixConsistency && st.lastSampleTime > 0 && st.lastLastSampleTime > 0)
    fillSampleGap(st, key);
  appended.emplace_back(p, static_cast<uint16_t>(ITEM_SAMPLE), tag,
                        static_cast<uint64_t>(key));
  st.lastLastSampleTime = st.lastSampleTime;
  st.lastSampleTime = t;
  st.raw_sam_chk = 0;
  return false;
}

// Placeholder samples for samples missing inside a block: the index gets an
// item for every sampling period of the gap, with no record behind it.
void Scanner::fillSampleGap(ScanState& st, int64_t key) {
  const int64_t k1 = 2 * st.lastSampleTime +
                     (st.lastSampleTime == st.lastLastSampleTime ? 1 : 0);
  if (st.samPeriod < 1 || st.samPeriod > 8) {
    const int64_t learned = key - k1;
    st.samPeriod = static_cast<int32_t>(learned > 8 ? -1 : learned);
    if (st.samPeriod < 1 || st.samPeriod > 8) return;
  } else {
    const int r = periodOfRate(st, decoder->sampleRate());
    if (r >= 1 && r <= 8 && r != st.samPeriod) {
      print_log(
          "Intersample period does not match with the sample rate given by "
          "the start recording event! Using start recording sample rate. %d "
          "%d %d %d \n",
          r, st.samPeriod, static_cast<int>(k1), static_cast<int>(key));
      st.samPeriod = r;
    }
  }
  if (key - k1 <= st.samPeriod) return;
  const int64_t m = (key - 2 * st.lastSampleTime) / st.samPeriod;
  print_log("Missing %d samples. Inserting dummy samples \n",
            static_cast<int>(m));
  print_log("Missing (%llu-%llu) samples. Calculating speriod \n",
            static_cast<unsigned long long>(st.lastSampleTime),
            static_cast<unsigned long long>(key / 2));
  std::fflush(stdout);
  if (m > 10000) {
    print_log(
        "Missing samples are over 10000, skip it without addimg missing "
        "samples\n ");
    return;
  }
  // One entry for the whole gap: its first key, count and period.
  if (m > 1 && roomForPlaceholders(m - 1))
    appended.push_back(QVRItem::placeholders(
        static_cast<uint64_t>(k1 + st.samPeriod), static_cast<uint32_t>(m - 1),
        static_cast<uint32_t>(st.samPeriod)));
}

// The sampling period (half milliseconds) of a block's rate: asked for every
// sample, and the rate changes only at block starts, so the division is
// made once per rate.
int Scanner::periodOfRate(ScanState& st, float rate) {
  if (rate != st.periodRate) {
    st.periodRate = rate;
    st.ratePeriod = static_cast<int>(2000.0f / rate);
  }
  return st.ratePeriod;
}

// Placeholders cost one entry per gap, but clients count each of them as an
// item: their total is bounded (ScanOptions::placeholderLimit) so that
// positions stay within 32 bits whatever a damaged or hostile file claims
// to have lost.
bool Scanner::roomForPlaceholders(int64_t n) {
  if (placeholderTotal + static_cast<uint64_t>(n) > placeholderLimit) {
    print_log(
        "Missing samples are over the limit of the index, skip it without "
        "adding missing samples\n");
    return false;
  }
  placeholderTotal += static_cast<uint64_t>(n);
  return true;
}

}  // namespace qvr
