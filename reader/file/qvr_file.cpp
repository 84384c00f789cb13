// Making and destroying the file object: the constructor's steps in order.
#include "qvr_file.h"

#include <cstring>

#include "consistency.h"
#include "inflate_stream.h"
#include "item_reader.h"
#include "library_config.h"
#include "memory_input_stream.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"
#include "scanner.h"

namespace qvr {

QVRFile::QVRFile(const char* fileName, int options, int loadEventsArg,
                 int loadSamplesArg, CONFIG* cfg, uint64_t scanItemLimit)
    : QVRFile(
          [fileName] { return std::make_unique<FileInputStream>(fileName); },
          fileName, options, loadEventsArg, loadSamplesArg, cfg,
          scanItemLimit) {}

QVRFile::QVRFile(const unsigned char* data, size_t size, int options,
                 int loadEventsArg, int loadSamplesArg, CONFIG* cfg)
    : QVRFile(
          [data, size] {
            return std::make_unique<MemoryInputStream>(data, size);
          },
          "", options, loadEventsArg, loadSamplesArg, cfg,
          qvrfmt::kMaxIndexedItems) {}

QVRFile::QVRFile(std::unique_ptr<InputStream> stream, int options,
                 int loadEventsArg, int loadSamplesArg, CONFIG* cfg)
    : QVRFile([&stream] { return std::move(stream); }, "", options,
              loadEventsArg, loadSamplesArg, cfg, qvrfmt::kMaxIndexedItems) {}

QVRFile::QVRFile(
    const std::function<std::unique_ptr<InputStream>()>& openStream,
    const char* fileName, int options, int loadEventsArg, int loadSamplesArg,
    CONFIG* cfg, uint64_t scanItemLimit)
    : scanItemLimit(scanItemLimit) {
  // Configuration is process-wide: a CONFIG given here governs every file.
  config = &default_config;
  if (cfg != nullptr) setDefaultConfig(*cfg);

  disableTimeFix = (options & kOptionDisableTimeFix) != 0;
  loadEvents = loadEventsArg;
  loadSamples = loadSamplesArg;

  if ((loadEvents & kLoadMessageLog) != 0) {
    setMessageLogName(fileName);
    openEyeLogFile();
  }

  if ((options & kConsistencyMask) != 0)
    fixConsistency = (options & kConsistencyMask) == kConsistencyRepair;

  decoder = std::make_unique<ItemDecoder>(
      openStream(), (options & kOptionMsgTimeOffset) != 0);

  const bool compressed = readFirstLine();
  readPreamble();
  if (compressed) inflateItemStream();
  scan(options);

  if ((options & kConsistencyMask) != 0) checkConsistency();

  cursor = std::make_unique<Cursor>(cursorContext());
  trials = std::make_unique<Trials>(cursorContext(), *cursor,
                                    static_cast<size_t>(getElementCount()));
  bookmarks = std::make_unique<Bookmarks>(*cursor);
}

// Every member owns what it holds; the parts that read go before the
// decoder they read through, and deleting the stream closes the file.
QVRFile::~QVRFile() {
  bookmarks.reset();
  trials.reset();
  cursor.reset();
  decoder.reset();
  messageLog.reset();
}

CursorContext QVRFile::cursorContext() {
  const MessageLog* merged = loadEyeLog() ? messageLog.get() : nullptr;
  return CursorContext{index,          *decoder,       config,
                       fixConsistency, disableTimeFix, merged};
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
// and the scan meets the end of the data there (see scan).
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

// The scan's result becomes the file's index.
void QVRFile::scan(int options) {
  ScanOptions o;
  o.failsafe = (options & kOptionFailsafe) != 0;
  o.repairs = fixConsistency;
  o.loadEvents = loadEvents;
  o.loadSamples = loadSamples;
  o.itemLimit = scanItemLimit;
  index = Scanner(*decoder, config, o).run();
  // A compressed stream that failed to inflate is a damaged recording, as a
  // cut plain one is: it opens only failsafe, with what was inflated before
  // the damage.  The scan may have stopped at an end tag before it, so the
  // stream is inflated to its end to know (and to log it in both modes).
  if (!decoder->stream().intact() && !o.failsafe)
    throw new QVRException("Damaged compressed data");
}

// The pass decodes the messages it looks at with a reader of its own: no
// record that a client will hold is touched while the file opens.
void QVRFile::checkConsistency() {
  ItemReader reader(index, *decoder, config, fixConsistency);
  qvr::checkConsistency(index.items.stored(), index.recordings, fixConsistency,
                        [&reader](const QVRItem& message, const char* text) {
                          return reader.messageContains(message, text);
                        });
}

}  // namespace qvr
