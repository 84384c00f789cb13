// Making and destroying the file object: the constructor's steps in order.
#include "qvr_file.h"

#include <cstring>

#include "consistency.h"
#include "inflate_stream.h"
#include "item_reader.h"
#include "library_config.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"
#include "scanner.h"

QVRFile::QVRFile(const char* fileName, int options, int loadEventsArg,
                 int loadSamplesArg, CONFIG* cfg, int64_t scanByteLimit)
    : scanByteLimit(scanByteLimit) {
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

  decoder =
      std::make_unique<ItemDecoder>(std::make_unique<FileInputStream>(fileName),
                                    (options & kOptionMsgTimeOffset) != 0);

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
// decoder they read through, and deleting the stream closes the file and so
// removes the temporary file of a compressed recording.
QVRFile::~QVRFile() {
  bookmarks.reset();
  trials.reset();
  cursor.reset();
  decoder.reset();
  messageLog.reset();
}

CursorContext QVRFile::cursorContext() {
  const MessageLog* merged = loadEyeLog() ? messageLog.get() : nullptr;
  return CursorContext{index, *decoder, config, fixConsistency,
                       disableTimeFix, merged};
}

bool QVRFile::readFirstLine() {
  char line[qvrfmt::kFirstLineSize] = {};
  decoder->stream().getString(line, sizeof line);
  for (const auto& known : qvrfmt::kFirstLines)
    if (std::strcmp(line, known.text) == 0) return known.compressed;
  throw new QVRException("Bad magic.  Corrupt qvr file. \n");
}

// The item stream of a compressed file is inflated once into an anonymous
// temporary file; from then on every file position is an offset into it.
void QVRFile::inflateItemStream() {
  FILE* tmp = std::tmpfile();
  if (tmp == nullptr) throw new QVRException("Failed to create temp file \n");
  auto& plain = static_cast<FileInputStream&>(decoder->stream());
  // A damaged stream leaves what was inflated before the damage; the scan
  // then meets the end of that data.
  do_uncompress(plain.getRawFile(), tmp);
  decoder->replaceStream(std::make_unique<FileInputStream>(tmp));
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
  o.byteLimit = scanByteLimit;
  index = Scanner(*decoder, config, o).run();
}

// The pass decodes the messages it looks at with a reader of its own: no
// record that a client will hold is touched while the file opens.
void QVRFile::checkConsistency() {
  ItemReader reader(index, *decoder, config, fixConsistency);
  ::checkConsistency(index.items.stored(), index.recordings, fixConsistency,
                     [&reader](const QVRItem& message, const char* text) {
                       return reader.messageContains(message, text);
                     });
}
