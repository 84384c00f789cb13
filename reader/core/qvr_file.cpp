// Making and destroying the file object: the constructor's steps in order.
#include "qvr_file.h"

#include <cstring>

#include "inflate_stream.h"
#include "library_config.h"
#include "memory_input_stream.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"

#include "file_sample_source.h"
#include "sample_queue.h"
#include "scanner.h"

QVRFile::QVRFile(const char* fileName, int options, int loadEventsArg,
                 int loadSamplesArg, CONFIG* cfg, int64_t scanByteLimit)
    : QVRFile([fileName] { return std::make_unique<FileInputStream>(fileName); },
              fileName, options, loadEventsArg, loadSamplesArg, cfg,
              scanByteLimit) {}

QVRFile::QVRFile(const unsigned char* data, size_t size, int options,
                 int loadEventsArg, int loadSamplesArg, CONFIG* cfg)
    : QVRFile([data, size] { return std::make_unique<MemoryInputStream>(data, size); },
              "", options, loadEventsArg, loadSamplesArg, cfg,
              qvrfmt::kMaxIndexedOffset) {}

QVRFile::QVRFile(const std::function<std::unique_ptr<InputStream>()>& openStream,
                 const char* fileName, int options, int loadEventsArg,
                 int loadSamplesArg, CONFIG* cfg, int64_t scanByteLimit)
    : scanByteLimit(scanByteLimit) {
  // Configuration is process-wide: a CONFIG given here governs every file.
  config = &default_config;
  if (cfg != nullptr) setDefaultConfig(*cfg);

  disableTimeFix = (options & kOptionDisableTimeFix) != 0;
  loadEvents = loadEventsArg;
  loadSamples = loadSamplesArg;

  msg_item_list = std::make_unique<std::map<int64_t, std::vector<QVRItem>>>();

  if ((loadEvents & kLoadMessageLog) != 0) setMessageLogName(fileName);
  linestring = std::make_unique<char[]>(4200);

  if ((options & kConsistencyMask) != 0)
    fixConsistency = (options & kConsistencyMask) == kConsistencyRepair;
  std::memset(eventpairs, 0xFF, sizeof eventpairs);
  std::memset(fixationpairs, 0xFF, sizeof fixationpairs);

  decoder = std::make_unique<ItemDecoder>(openStream(),
                                          (options & kOptionMsgTimeOffset) != 0);
  sampleSource = std::make_unique<FileSampleSource>(*decoder, qvrItemList,
                                                    fixConsistency);
  sampleQueue = std::make_unique<SampleQueue>(*sampleSource);
  fData = std::make_unique<unsigned char[]>(kFDataSize);
  fDataLog = std::make_unique<unsigned char[]>(kFDataLogSize);

  const bool compressed = readFirstLine();
  readPreamble();
  if (compressed) inflateItemStream();
  scan(options);

  if ((options & kConsistencyMask) != 0) checkConsistency();
}

// Every member owns what it holds; deleting the stream closes the file.
QVRFile::~QVRFile() {
  sampleQueue.reset();
  decoder.reset();
}

// The message log lies beside the recording unless the interface named one.
void QVRFile::setMessageLogName(const char* fileName) {
  if (plogMsgFile != nullptr) {
    eyeLogFileName = plogMsgFile;
    return;
  }
  const char* slash = std::strrchr(fileName, '/');
  const size_t dirLength = slash != nullptr ? static_cast<size_t>(slash - fileName) + 1 : 0;
  eyeLogFileName.assign(fileName, dirLength);
  eyeLogFileName.append("qk_messages.log");
  // Opening and reading the log belong to the message log reader.
}

bool QVRFile::readFirstLine() {
  char line[qvrfmt::kFirstLineSize] = {};
  decoder->stream().getString(line, sizeof line);
  for (const auto& known : qvrfmt::kFirstLines)
    if (std::strcmp(line, known.text) == 0) return known.compressed;
  throw new QVRException("Bad magic.  Corrupt qvr file. \n");
}

// The item stream of a compressed file is read through a stream that
// inflates it where it is read; from then on every file position is an
// offset into the inflated bytes.  A damaged stream ends before the damage,
// and the scan meets the end of the data there.
void QVRFile::inflateItemStream() {
  decoder->replaceStream(
      std::make_unique<InflateInputStream>(decoder->releaseStream()));
}

void QVRFile::readPreamble() {
  char buffer[qvrfmt::kPreambleSize] = {};
  decoder->getPreamble(buffer, sizeof buffer);
  size_t n = std::strlen(buffer);
  preText = std::make_unique<char[]>(n + 1);
  std::memcpy(preText.get(), buffer, n + 1);
}

// The scan's result becomes the file's index.  The index vector stays the
// same object, as the sample source reads it by reference.
void QVRFile::scan(int options) {
  ScanOptions o;
  o.failsafe = (options & kOptionFailsafe) != 0;
  o.repairs = fixConsistency;
  o.loadEvents = loadEvents;
  o.loadSamples = loadSamples;
  o.byteLimit = scanByteLimit;
  ItemIndex found = Scanner(*decoder, config, o).run();
  qvrItemList = std::move(found.items);
  allRecordings = std::move(found.recordings);
  *msg_item_list = std::move(found.continuations);
  minTime = found.minTime;
  maxTime = found.maxTime;
  inputType = found.inputType;
}
