// ItemDecoder: the reader of the data file format.  It owns the stream of
// one recording and the state that decoding carries from record to record:
// the prescalers and the sample rate that block starts put in force, the
// format revisions from the preamble, the tag word read ahead of a record
// and the time of the last sample (which a time increment builds on).
//
// Everything above it reads records only through its operations, so that
// no one else can change what the next record decodes to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "edata.h"
#include "input_stream.h"
#include "qvr_records.h"
#include "sample.h"
#include "sample_summary.h"

namespace qvr {

namespace qvrfmt {
// The event fields of the data file format (event_decoder.cpp).
enum class WordKind : uint8_t;
struct FieldRule;
}  // namespace qvrfmt

class ItemDecoder {
 public:
  static constexpr size_t kLStringBufferSize = 66560;

  // `messageTimeOffsets`: messages that begin with a small integer are moved
  // back in time by it (message_time_offset.cpp).
  explicit ItemDecoder(std::unique_ptr<InputStream> stream,
                       bool messageTimeOffsets = false);
  ItemDecoder(const ItemDecoder&) = delete;
  ItemDecoder& operator=(const ItemDecoder&) = delete;

  // ---- The stream ----
  InputStream& stream() { return *file; }
  // Hands the stream over and replaces it (by the inflated item stream of
  // a compressed file, which reads the first); the decoder state stays.
  std::unique_ptr<InputStream> releaseStream() { return std::move(file); }
  void replaceStream(std::unique_ptr<InputStream> stream);
  void close() { is_open = 0; }

  // ---- The preamble ----
  // All preamble lines, each after the preamble prefix, cut to `length`.
  int getPreamble(char* buffer, int length);
  // One preamble line; 1 at its end ("ENDP:").
  int get_combfile_preamble_text(char* buffer, int size);
  int getRevision() const { return revision; }
  int getVorsanRevision() const { return vorsan_revision; }

  // ---- Records ----
  // 0 ready, -1 closed, 1 at the end of the stream, 2 still in the preamble.
  int combfile_status();
  // Reads the next tag word: 1 for a sample, 0 for an event, -1 at the end
  // tag; `type` gets the sample content bits or the event type.
  int next_combfile_item(uint16_t* type);
  // The tag read ahead of the record under the position, or 0.
  uint16_t nextTag() const { return last_tag; }
  // Puts the stream at a record whose tag word was read already (`tag`),
  // or before the tag word (`tag` 0).
  void positionAt(int64_t filePos, uint16_t tag);

  // Decode the record at the position; `expectedTime` (when not 0) replaces
  // the time of a sample stored as an increment.
  int read_combfile_sample_noexcept(FSAMPLE* s, UINT32 expectedTime);
  int read_combfile_sample(FSAMPLE* s, UINT32 expectedTime, int catchFlag);
  // The same record read for the scan: the same bytes consumed, the same
  // decoder state after it and the same failures, but only the summary's
  // fields decoded.  `s` keeps its pupil sizes when the record has none.
  int read_sample_summary_noexcept(SampleSummary* s);
  int read_sample_summary(SampleSummary* s, int catchFlag);
  int read_combfile_event_noexcept(EData* ev);
  int read_combfile_event(EData* ev, int catchFlag);

  // ---- For a tool that walks the records for their extent ----
  // Field codes that the format does not have are counted instead of
  // reported on the console: to such a tool they mean that the bytes under
  // the position are no record.
  void countUnknownFieldCodes() { countUnknownFields = true; }
  // Unknown field codes met by the last event read (when counted).
  int unknownFieldCodes() const { return unknownFields; }
  // Stream position of the bytes of the last counted string read.
  int64_t lastStringPosition() const { return lastStringPos; }

  // Puts `text` into the counted-string buffer that decoded messages point
  // into, and returns it (the joined text of a long message).
  LSTRING* putString(const std::string& text);

  // ---- What the last block start put in force ----
  int getCRMode() const { return crmode; }
  int getFilterLevel() const { return ffilter; }
  int linkFilterLevel() const { return lfilter; }
  float sampleRate() const { return sam_per_sec; }
  float gazePrescaler() const { return gaze_prescale; }
  float pupilPrescaler() const { return pupil_prescale; }
  // The content bits of the samples block (0 outside one).
  int16_t sampleContent() const { return sam_data; }

 private:
  float gazeWord();
  float velocityWord();
  float checkedWord();
  static SampleSummary::Scaled scaledWord(int16_t word, float prescaler);
  SampleSummary::Scaled gazeScaled(int16_t word) const;
  SampleSummary::Scaled pupilSizeScaled(int16_t word) const;
  float gazeValue(int16_t word) const;
  // The receivers of a sample record's groups (sample_decoder.cpp).
  struct RecordSink;
  struct SummarySink;
  // The tag of the sample record under the position (read ahead or read
  // now); nonzero when there is none.
  int readSampleTag(UINT16* tag);
  // Its time, stored whole or as an increment on the sample before.
  UINT32 readSampleTime(UINT16 tag, UINT32 expectedTime);
  void finishSample(UINT32 time);
  // Everything of a sample record after its time, into the public record.
  void readSampleBody(FSAMPLE* s, UINT16 content);
  template <class Sink>
  void readSampleGroups(Sink& out, UINT16 content);
  void readExtensionBlocks(FSAMPLE* s);
  void readEllipse(FSAMPLE* s);
  void skipCountedBlocks();
  int readEventFields(EData* ev, bool isStart, int& pupilFields,
                      int& headFields);
  template <qvrfmt::WordKind kind>
  void storeWords(EData* ev, const qvrfmt::FieldRule& rule);
  template <qvrfmt::WordKind kind>
  auto fieldWord();
  int readCountedString(EData* ev);
  int applyBlockStart(EData* ev, int pupilFields, int headFields);
  void translateMessageTime(EData* ev);

  std::unique_ptr<InputStream> file;
  std::unique_ptr<unsigned char[]> lstring_buffer;
  int16_t is_input = 1;
  int16_t is_open = 1;
  int16_t stage = 0;
  int16_t first_sample = 0;
  int16_t revision = 0;
  int16_t vorsan_revision = 1;
  int16_t crmode = 0, ffilter = 0, lfilter = 0;
  float gaze_prescale = 1.0f, velocity_prescale = 10.0f, pupil_prescale = 1.0f,
        head_prescale = 1.0f;
  UINT32 curr_time = 0, first_time = 0, last_time = 0;
  float sam_per_sec = 250.0f;
  int16_t sample_divisor = 1;
  int16_t sam_data = 0;
  uint16_t evt_flags = 0, evt_data = 0;
  uint16_t last_tag = 0;
  bool enableMsgTimestampOffsetTranslation = false;
  bool countUnknownFields = false;
  int unknownFields = 0;
  int64_t lastStringPos = 0;
};

}  // namespace qvr
