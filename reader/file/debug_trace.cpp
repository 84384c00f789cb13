// The scan's debug trace: one entry per tag read, and resynchronisation on a
// damaged stretch of the item stream.
//
// The body of an event record starts with a time field: the code '!' or
// 'A' and then the time's high byte.  An event whose body starts otherwise
// means that the stream is out of step; the trace then looks byte by byte
// for the next of a few words that typically start a record body (a time
// field code followed by the high byte of a time below 2^24 ms, 0x2100 or
// 0x4100, or the first bytes of a common sample, 28, 756, 764) and leaves
// the stream there, so the scan goes on from a plausible record body.
//
// A sample body starts with its time increment and its first data byte,
// which no fixed list of words can judge: taking every sample whose first
// word is not in the list for damage would throw away the samples of an
// intact file.  Samples are therefore traced but not checked; damage inside
// them shows at the next tag that the scan reads out of step.  For the same
// reason an event with a clock beyond 2^24 ms is accepted by its field code.
#include "debug_trace.h"

#include <cstdint>
#include <cstdio>

#include "qvr_exception.h"
#include "scanner.h"

namespace qvr {

namespace {

bool isRecordHeader(int word) {
  return word == 28 || word == 756 || word == 764 || word == 8448 ||
         word == 16640;
}

constexpr int kStartTimeCode = 0x21;  // '!'
constexpr int kEndTimeCode = 0x41;    // 'A'

// Whether the word after a tag lets the record pass without a search.
bool plausibleBody(int status, int word) {
  if (word == 0 || isRecordHeader(word) || status == 1) return true;
  const int code = word >> 8;
  return code == kStartTimeCode || code == kEndTimeCode;
}

// The word after a tag, signed as every word of the format that no field
// declares unsigned: a damaged 0xEEEE reads as -4370.
int readHeaderWord(InputStream& in) {
  unsigned char w[2];
  in.getData(w, 2);  // logs "error reading qvr file 12" and throws at the end
  return static_cast<int16_t>(static_cast<uint16_t>((w[0] << 8) | w[1]));
}

}  // namespace

// Writes the bytes that follow the stream position as one hex line and
// leaves the position where it was.  Fewer bytes are left near the end.
void Scanner::dumpDebugBytes(DebugParaT& d) {
  const int64_t at = decoder->stream().getFilePos();
  const size_t n =
      decoder->stream().getRawData(d.data_block, sizeof d.data_block);
  for (size_t i = 0; i < n; ++i)
    std::fprintf(debugFile.get(), "%X", d.data_block[i]);
  std::fprintf(debugFile.get(), "\n");
  decoder->stream().seek(at);
}

// A read that runs off the end of the data (a cut record, or a search that
// finds no header) ends the trace, not the opening: the line below goes to
// the trace, the stream is put back where the trace found it, and the scan
// goes on exactly as it would without the trace.
void Scanner::troubleshootScan(DebugParaT& d, int status) {
  if (debugFile == nullptr || d.stopped) return;
  const int64_t foundAt = decoder->stream().getFilePos();
  try {
    traceTag(d, status);
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);  // the failed read has logged its line
    std::fprintf(debugFile.get(),
                 "No valid header found before the end of the file \n");
    decoder->stream().seek(foundAt);
    d.stopped = true;
  }
}

void Scanner::traceTag(DebugParaT& d, int status) {
  FILE* out = debugFile.get();
  if (d.qvr_file_size < 0) d.qvr_file_size = decoder->stream().getFileSize();
  ++d.totalElItem;
  d.prevPos = decoder->stream().getFilePos();

  if (status == 0 || status == 1) {
    const uint8_t first = decoder->stream().getByte();
    if (status == 1) {
      d.curElDataTime += first;  // the time increment of a sample
      ++d.totalSamples;
    } else {
      unsigned char t[4];
      decoder->stream().getData(t, 4);
      d.curElDataTime =
          static_cast<int64_t>((uint32_t{t[0]} << 24) | (uint32_t{t[1]} << 16) |
                               (uint32_t{t[2]} << 8) | t[3]);
      ++d.totalEvents;
    }
    decoder->stream().seek(d.prevPos);
    d.read_size = readHeaderWord(decoder->stream());
    decoder->stream().seek(d.prevPos);
    if (!plausibleBody(status, d.read_size)) {
      std::fprintf(out, "ELData Time %d k = %d diff %d header %d \n",
                   static_cast<int>(d.curElDataTime), status,
                   static_cast<int>(d.curElDataTime - d.prevElDataTime),
                   d.read_size);
      d.corruption = 1;
    }
  } else {
    std::fprintf(out, "End of file detected %lld \n",
                 static_cast<long long>(d.prevPos));
    if (decoder->stream().getFilePos() + DebugParaT::kDumpSize <
        d.qvr_file_size) {
      std::fprintf(out, "Trying to get more as size is %lld \n",
                   static_cast<long long>(d.qvr_file_size));
      d.corruption = 1;
    }
  }

  if (d.corruption == 0) {
    d.prevElDataTime = d.curElDataTime;
    return;
  }
  std::fprintf(out, "File position corruption at %lld \n",
               static_cast<long long>(decoder->stream().getFilePos()));
  dumpDebugBytes(d);
  // The search ends at a plausible header, or at the end of the data where
  // the read throws.  The second dump shows the bytes after the header word.
  for (;;) {
    decoder->stream().getByte();
    const int64_t at = decoder->stream().getFilePos();
    const int word = readHeaderWord(decoder->stream());
    if (isRecordHeader(word)) {
      std::fprintf(out, "Good position is found at %lld valid header %d \n",
                   static_cast<long long>(at), word);
      dumpDebugBytes(d);
      decoder->stream().seek(at);
      d.corruption = 0;
      return;
    }
    decoder->stream().seek(at);
  }
}

void Scanner::closeDebugTrace(const DebugParaT& d) {
  if (debugFile == nullptr) return;
  std::fprintf(debugFile.get(),
               "Total El Items %lld events %lld samples %lld File position "
               "%lld \n",
               static_cast<long long>(d.totalElItem),
               static_cast<long long>(d.totalEvents),
               static_cast<long long>(d.totalSamples),
               static_cast<long long>(decoder->stream().getFilePos()));
  debugFile.reset();
}

}  // namespace qvr
