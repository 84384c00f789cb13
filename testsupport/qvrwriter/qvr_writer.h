// The recording writer: builds QVR files byte by byte for tests and demos.
//
// A QVR file is a first line naming the kind of file, text preamble lines,
// the line "ENDP:\n", then a stream of big-endian binary items (samples,
// events, messages, block boundaries) closed by a zero tag word.  In a
// " ZIP" file everything after "ENDP:\n" is one zlib stream.
//
// QvrWriter accumulates the first line, the preamble and the item stream
// separately and joins them on output, compressing the item stream when the
// file is a compressed one.  Values are given in physical units, as the
// public records FSAMPLE / FEVENT / RECORDINGS hold them after decoding, and
// the writer encodes them with the prescalers in force, tracking the same
// state a reader builds up (prescalers set by block starts, the time base of
// sample time increments, the tracker generation from the preamble).  Writing
// the same values back through a reader therefore yields the given values,
// up to the rounding of the stored 16-bit words.
//
// Every record method returns the offset of the record's tag word within the
// item stream.  For a plain file the offset in the file is that plus
// header_size(); a reader's index position of a record is the byte after
// its tag word (offset + 2).
//
// The writer does not validate: it writes what it is told, so that tests can
// build damaged or unusual files.  For byte-level damage use the raw put_*
// methods or the free helpers truncate(), inject() and overwrite().
#ifndef QVR_WRITER_H
#define QVR_WRITER_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qvr_records.h"

namespace qvrw {

using Bytes = std::vector<std::uint8_t>;

// ---- Format constants -------------------------------------------------------

// Field codes of event records.
enum FieldCode : std::uint8_t {
  kFieldEnd = 0x00,
  kStartTime = 0x21,   // '!' long: sttime
  kEndTime = 0x41,     // 'A' long: entime; rate (16.16) in block starts
  kStartRaw = 0x28,    // '(' plain words -> hstx = gstx, hsty = gsty
  kStartHref = 0x29,   // ')' checked words -> hstx, hsty
  kStartGaze = 0x2A,   // '*' gaze words -> gstx, gsty
  kEndRaw = 0x48,      // 'H'
  kEndHref = 0x49,     // 'I'
  kEndGaze = 0x4A,     // 'J'
  kAvgRaw = 0x68,      // 'h'
  kAvgHref = 0x69,     // 'i'
  kAvgGaze = 0x6A,     // 'j'
  kStartPupil = 0x30,  // '0' plain: sta; gaze prescaler in block starts
  kEndPupil = 0x51,    // 'Q' plain: ena; velocity prescaler in block starts
  kAvgPupil = 0x72,    // 'r' plain: ava; sample divisor in samples start
  kStartVel = 0x33,    // '3' velocity word: svel
  kEndVel = 0x53,      // 'S' velocity word: evel
  kAvgVel = 0x73,      // 's' velocity word: avel
  kPeakVel = 0x93,     // velocity word: pvel; head prescaler in block starts
  kStartRes = 0x2B,    // '+' gaze words: supd_x, supd_y
  kEndRes = 0x4B,      // 'K' gaze words: eupd_x, eupd_y; mode word in starts
  kInput = 0x55,       // 'U' input; event content word in events start
  kButtons = 0x56,     // 'V' buttons; pupil prescaler in block starts
  kFlags = 0xB4,       // flags; content word in block starts
  kString = 0x5E,      // '^' counted string: message or extended data
};

// Sample content word bits (the tag word of a sample record).
inline constexpr std::uint16_t kSampleLeft = 0x8000;
inline constexpr std::uint16_t kSampleRight = 0x4000;
inline constexpr std::uint16_t kSampleTime = 0x2000;  // absolute 32-bit time
inline constexpr std::uint16_t kSamplePupilXY = 0x1000;
inline constexpr std::uint16_t kSampleHrefXY = 0x0800;
inline constexpr std::uint16_t kSampleGazeXY = 0x0400;
inline constexpr std::uint16_t kSampleGazeRes = 0x0200;
inline constexpr std::uint16_t kSamplePupilSize = 0x0100;
inline constexpr std::uint16_t kSampleStatus = 0x0080;
inline constexpr std::uint16_t kSampleInputs = 0x0040;
inline constexpr std::uint16_t kSampleButtons = 0x0020;
inline constexpr std::uint16_t kSampleHead = 0x0010;
inline constexpr std::uint16_t kSampleExtended = 0x0008;
inline constexpr std::uint16_t kSampleSkipped = 0x0004;
inline constexpr std::uint16_t kSampleHalfMs = 0x0002;  // never stored
inline constexpr std::uint16_t kSampleTag = 0x0001;

// Sample content of a typical binocular gaze block.
inline constexpr std::uint16_t kDefaultSampleContent =
    kSampleLeft | kSampleRight | kSampleGazeXY | kSampleGazeRes |
    kSamplePupilSize | kSampleStatus | kSampleInputs | kSampleButtons;

// A stored word of 0x8000 marks a missing value; a stored float of -32768.0
// does the same.
inline constexpr std::int16_t kMissingWord = -32768;
inline constexpr float kMissingFloat = -32768.0f;

// Longest counted string a reader accepts.
inline constexpr std::size_t kMaxStringLength = 498;

// Long-message markers.
inline constexpr std::string_view kLongStart = "!V LONGMS_ST";
inline constexpr std::string_view kLongCont = "!V LONGMS_CONT";

// ---- First line ------------------------------------------------------------

enum class FileKind { Vorsan5200, VorsanQ, Combined };
enum class LineEnd { LF, CRLF };

// The first line for a kind of file, with its line end.  Combined with
// compressed = true gives "TORVANE_LAB_COMBFILE ZIP", which readers reject
// (there is no compressed combined file); useful for tests.
std::string first_line_text(FileKind kind, bool compressed, LineEnd end);

// ---- Preamble ---------------------------------------------------------------

// Vorsan5200 is the first generation (no SOURCE line).  MX and LT write
// their SOURCE line before the VERSION line, so that a reader learns the
// generation from it (it stops looking at SOURCE lines once a VERSION line
// has given a revision above 1); the Q's VERSION line names it itself.
enum class TrackerModel { Vorsan5200, MX, LT, Q };

// Preamble lines (without line ends) as a tracker of the given model writes
// them: date, type, SOURCE / VERSION, camera, serial number, recording
// software, and a "RECORDED BY" line (personal text for the redactor).
// `revision` is the format revision in the VERSION line.
std::vector<std::string> tracker_preamble(TrackerModel model, int revision = 4);

// ---- Block settings
// ----------------------------------------------------------

// What a recording block start writes.  The samples start (type 15) and the
// events start (type 17) both carry the settings; a prescaler given as
// nullopt leaves its field out of both records (a reader then takes a
// gaze/velocity prescaler of 0, i.e. no division, and a pupil/head
// prescaler of 1).
struct BlockSettings {
  std::uint32_t time = 0;  // '!' of the start records
  std::optional<std::uint32_t>
      events_time;               // events start time, when it differs
  float sample_rate = 1000.0f;   // 'A' as 16.16; 0 leaves 'A' out
  std::uint8_t record_type = 3;  // 1 samples start, 2 events start, 3 both
  bool events_first = false;     // write the events start first
  std::uint8_t eye = 3;          // 1 left, 2 right, 3 both
  std::uint8_t pos_type = 192;   // tag low byte: 64 pupil, 128 HREF, 192 gaze
  // Sample content word of the block (0xB4 of the samples start); its eye
  // bits are replaced by those of `eye`.
  std::uint16_t sample_content = kDefaultSampleContent;
  std::uint16_t event_data = 0;     // 0xB4 of the events start
  std::uint16_t event_content = 0;  // 'U' of the events start; eye bits added
                                    // from `eye` (0x4000 left, 0x8000 right)
  std::optional<std::int16_t> gaze_prescale = 10;
  std::optional<std::int16_t> velocity_prescale = 10;
  std::optional<std::uint16_t> pupil_prescale = 1;  // 1 area, other diameter
  std::optional<std::int16_t> head_prescale;
  std::optional<std::int16_t> sample_divisor;  // 'r' of the samples start
  // Mode word ('K', first word): corneal-reflection mode, file and link
  // filter levels; write_mode false leaves 'K' out.
  bool write_mode = true;
  std::uint8_t crmode = 1;
  std::uint8_t file_filter = 2;
  std::uint8_t link_filter = 1;
  std::int16_t mode_word2 = 0;  // second word of 'K', no meaning

  std::uint16_t mode_word() const {
    return static_cast<std::uint16_t>(
        (crmode << 8) | ((file_filter & 0x0F) << 4) | (link_filter & 0x0F));
  }
};

// ---- Samples
// -----------------------------------------------------------------

// How the time of a sample is stored.
enum class TimeCoding {
  Auto,       // absolute for the first sample of a block, when the content
              // word asks for it, or when the step to the previous sample
              // does not fit a byte; otherwise an increment
  Absolute,   // always a 32-bit time (content bit 0x2000)
  Increment,  // always one byte: (time - previous time) & 0xFF, even when
              // that is wrong (for damaged streams)
};

// One block of extension data (content bit 0x0008).
struct ExtBlock {
  enum class Form {
    HeadWords,          // L 24, K 1: 12 gaze words of head/eye-in-head values
    HeadFloats,         // L 92, K 2: floats incl. head data and gaze override
    Ellipse,            // L 56, K 3: head/eye resolutions and pupil ellipses
    EllipseCandidates,  // L 72, K 3: with three candidate eye resolutions
    Raw,                // any L, K and payload (skipped by a reader)
  };
  Form form = Form::HeadWords;
  float cand_x[3] = {0, 0, 0};  // EllipseCandidates: x0, x1, x2
  float cand_y[3] = {0, 0, 0};  //                    y0, y1, y2
  std::uint8_t kind = 0;        // Raw
  Bytes payload;                // Raw: L = payload.size() (at most 255)

  static ExtBlock raw(std::uint8_t kind, Bytes payload);
};

// A block under content bit 0x0004: count byte, kind byte, payload.
struct SkippedBlock {
  std::uint8_t kind = 0;
  Bytes payload;  // at most 255 bytes
};

struct SampleExtras {
  TimeCoding time = TimeCoding::Auto;
  std::vector<ExtBlock> ext;          // written in order; sets bit 0x0008
  std::vector<SkippedBlock> skipped;  // written in order; sets bit 0x0004
  bool ext_terminator = true;         // false: leave out the closing 0 byte
};

// A sample with every float MISSING_VALUE, every word as a reader fills an
// absent group (errors/input 0x8000, buttons 0, htype 0x8000), the given
// time and content word.
FSAMPLE blank_sample(std::uint32_t time, std::uint16_t content);

// Fill hdata[0..7] (and htype = 0x08 when it is not set) from headRotation,
// headPosition and headMarkerFlags (its low 23 bits) so that a reader
// derives them back from a HeadWords extension block.
void encode_head_data(FSAMPLE& s);

// ---- Camera values
// ---------------------------------------------------------------
//
// A sample can carry the camera's own measurements of an eye in one of two
// forms, told apart by the sign of the eye's pupil size:
//   - window form (pa >= 0): hdata[0..1] pupil and hdata[2..3] CR centre as
//     offsets from the camera window's centre in 1/250 pixel, hdata[4..5]
//     pupil and CR area, hdata[6] pupil and hdata[7] CR width (low byte) and
//     height (high byte, signed); the window's place on the sensor in
//     `input`, x in units of 4 pixels (bits 0-8), y in units of 8 (9-15);
//   - packed form (pa < 0): every value a 16-bit field stored less 32700:
//     pa the pupil area, px/py the pupil and hx/hy the CR centre in 1/16
//     pixel, gx the word G and gy the word H (both as gaze words: divided by
//     the gaze prescaler), rx (left eye) or ry (right eye) the CR area as a
//     gaze word without offset.  G holds the pupil's 1/256 pixel remainders
//     (x in bits 4-7, y in 0-3) and its height (8-15); H the CR's remainders
//     and the pupil width.  Head data of type 196 (or 200, which has room
//     for both eyes) adds a second CR: whole pixels in hdata[0] and [1], the
//     x remainder in 1/256 pixel as the signed high byte of hdata[2], the y
//     remainder as its low byte, the area in hdata[3] (right eye of type
//     200: hdata[4..7]).

// The camera's measurements of one eye.  Centres in camera pixels;
// the packed form keeps them to 1/256 pixel.
struct CameraEye {
  double pupil_x = 0, pupil_y = 0;
  int pupil_area = 0;  // 0: no pupil
  double cr_x = 0, cr_y = 0;
  int cr_area = 0;  // 0: no CR
  int pupil_width = 0, pupil_height = 0;
  int cr_width = 0, cr_height = 0;  // window form only
};

// Folds `c` into the packed form of eye `eye` of `s`, for a block whose
// gaze prescaler is `gaze_prescale` (0 or less: no division).  The sample
// must carry the pupil position, HREF, gaze, resolution and pupil size
// groups for the values to be written.
void pack_camera_eye(FSAMPLE& s, int eye, const CameraEye& c,
                     float gaze_prescale);

// Puts `c` in the window form for a camera window `width` x `height`
// placed at (x4 * 4, y8 * 8) on the sensor: hdata (htype 0x08, eight words),
// input and pa = the pupil area.  The sample must carry the head data and
// input groups.
void put_camera_window(FSAMPLE& s, int eye, const CameraEye& c, int width,
                       int height, int x4, int y8);

// Adds a second CR of eye `eye` at (x, y) with area `area` to a packed
// sample, with head data of type `htype` (196 or 200).
void put_second_cr(FSAMPLE& s, int eye, int htype, double x, double y,
                   int area);

// ---- Events
// -------------------------------------------------------------------

// An event with every float MISSING_VALUE, no message, the given type, eye
// (0 left, 1 right) and times.
FEVENT blank_event(int type, int eye, std::uint32_t sttime,
                   std::uint32_t entime);

// The field codes a tracker writes for an event of the given type (used by
// QvrWriter::event without a code list).
std::vector<std::uint8_t> default_event_codes(int type);

// The tag word of an event record: type in bits 8-13, eye bits in 14-15
// (right 01, left 10 for eye events, 00 otherwise), parse flags in 0-7.
std::uint16_t event_tag(int type, int eye, std::uint8_t parse_flags);

// ---- Long messages
// --------------------------------------------------------------

// The texts of the message records that carry `text` as a long message with
// identifier `id`: "!V LONGMS_ST_<id> <piece>" then "!V LONGMS_CONT_<id>
// <piece>"
// ..., each with a body (text plus NUL) of at most `max_body` bytes.
std::vector<std::string> long_message_texts(
    std::string_view id, std::string_view text,
    std::size_t max_body = kMaxStringLength);

// ---- The writer
// ------------------------------------------------------------------

class QvrWriter {
 public:
  QvrWriter();

  // -- First line and preamble --
  // Set the first line; `compressed` also decides whether bytes() compresses
  // the item stream (set_compressed overrides).  Default: a plain Vorsan5200
  // file with LF.
  QvrWriter& first_line(FileKind kind, bool compressed = false,
                        LineEnd end = LineEnd::LF);
  // Any bytes as the first line (the caller includes a line end or not).
  QvrWriter& first_line_raw(std::string_view bytes);
  QvrWriter& set_compressed(bool compressed);
  // One preamble line; "\n" is appended.  VERSION/SOURCE lines also set the
  // tracker generation that decides the pupil size encoding.
  QvrWriter& preamble_line(std::string_view text);
  // Bytes added to the preamble as they are (no line end added).
  QvrWriter& preamble_raw(std::string_view bytes);
  // Writes the standard preamble of a tracker model.
  QvrWriter& tracker_preamble(TrackerModel model, int revision = 4);
  // Writes "ENDP:\n" now; otherwise it is written at output time, unless
  // omit_preamble_end() was called.
  QvrWriter& preamble_end();
  QvrWriter& omit_preamble_end();

  // -- Records (each returns the item-stream offset of its tag word) --
  // Block start: samples and/or events start records per settings.
  std::size_t start_block(const BlockSettings& settings);
  // Block end: samples and/or events end at `time` ('!' and 'A'), as the
  // last start_block wrote them (record type, order, position type).
  std::size_t end_block(std::uint32_t time);
  std::size_t end_block(std::uint32_t time, const BlockSettings& settings);

  // A sample record.  Its content word is s.flags with bit 0x0001 set and
  // bit 0x0002 cleared (the half millisecond is never stored: a reader
  // places the second of two samples with the same time half a millisecond
  // later), plus 0x0008 / 0x0004 when the extras carry blocks; bit 0x2000
  // follows extras.time.  Only the groups the content word names are
  // written, per eye left before right.
  std::size_t sample(const FSAMPLE& s, const SampleExtras& extras = {});

  // An event with the given field codes in order; values from `ev`, encoded
  // with the prescalers in force.  For block starts (15, 17) the codes carry
  // settings as a reader decodes them into FEVENT: 'A' from avel (rate),
  // '0' sta, 'Q' ena, 'r' ava, 'V' buttons, 0x93 pvel, 'K' eupd_x/eupd_y,
  // 0xB4 flags, 'U' input; the writer's prescalers follow them.  Code '^'
  // writes the extended event data (147 bytes) from the head fields and the
  // gaze positions.  The tag is event_tag(type, eye, parsedby).
  std::size_t event(const FEVENT& ev, std::span<const std::uint8_t> codes);
  std::size_t event(const FEVENT& ev,
                    std::initializer_list<std::uint8_t> codes);
  std::size_t event(const FEVENT& ev);  // default_event_codes(ev.type)

  // A message record exactly as trackers write it: 0x18, parse flags, '!',
  // time, '^', len, text, NUL, NUL padding up to `body_len` bytes, 0.
  std::size_t message(std::uint32_t time, std::string_view text,
                      std::size_t body_len = 0, std::uint8_t parse_flags = 0);
  // A message record whose body is given byte for byte (no NUL added).
  std::size_t message_body(std::uint32_t time,
                           std::span<const std::uint8_t> body,
                           std::uint8_t parse_flags = 0);
  // A long message as consecutive message records; returns the first offset.
  std::size_t long_message(std::uint32_t time, std::string_view id,
                           std::string_view text,
                           std::size_t max_body = kMaxStringLength);
  // Button change: 'V' word, changed buttons in the high byte, states low.
  std::size_t button(std::uint32_t time, std::uint16_t buttons);
  std::size_t input(std::uint32_t time, std::uint16_t input);
  // The tag word 0x0000 that ends the item stream.
  std::size_t end_tag();

  // -- Raw bytes appended to the item stream (big-endian) --
  QvrWriter& put_u8(std::uint8_t v);
  QvrWriter& put_word(std::uint16_t v);
  QvrWriter& put_long(std::uint32_t v);
  QvrWriter& put_float(float v);  // the bits as they are, no missing mapping
  QvrWriter& put_bytes(std::span<const std::uint8_t> bytes);
  QvrWriter& put_bytes(std::string_view bytes);

  // -- Encoding with the state in force (what the record methods use) --
  std::int16_t gaze_word(float v) const;  // MISSING_VALUE -> 0x8000
  std::int16_t velocity_word(float v) const;
  std::int16_t pupil_word(float v) const;     // prescaled only for Vorsan Q
  static std::int16_t plain_word(float v);    // rounded, clamped
  static std::int16_t checked_word(float v);  // MISSING_VALUE -> 0x8000

  // -- State, as a reader would hold it at the end of the stream --
  float gaze_prescale() const { return gaze_prescale_; }
  float velocity_prescale() const { return velocity_prescale_; }
  float pupil_prescale() const { return pupil_prescale_; }
  int revision() const { return revision_; }
  int vorsan_revision() const { return vorsan_revision_; }
  std::uint32_t current_time() const { return curr_time_; }
  // Overrides, for streams built with put_* or deliberately inconsistent ones.
  void set_prescalers(float gaze, float velocity, float pupil);
  void set_vorsan_revision(int r) { vorsan_revision_ = r; }
  // Sample content word of the last samples start (eye bits included).
  std::uint16_t block_content() const { return block_content_; }

  // -- Output --
  std::size_t item_offset() const { return items_.size(); }  // next record
  std::size_t header_size() const;  // first line + preamble + "ENDP:\n"
  Bytes header_bytes() const;
  const Bytes& item_bytes() const { return items_; }
  // Hands over the item bytes written so far and empties the item stream,
  // the writer's state kept, so that a long plain stream is written in
  // pieces.  Offsets returned afterwards count from the handover.
  Bytes take_item_bytes();
  // The whole file: header, then the item stream, compressed when the file
  // is a compressed one.
  Bytes bytes() const;
  // Writes bytes() to `path`; false when the file cannot be written.
  bool write_file(const std::string& path) const;

 private:
  std::size_t begin_record(std::uint16_t tag);
  void put_field_long(std::uint8_t code, std::uint32_t v);
  void put_field_word(std::uint8_t code, std::int16_t v);
  void put_field_words(std::uint8_t code, std::int16_t a, std::int16_t b);
  void put_event_field(const FEVENT& ev, std::uint8_t code, bool start_event);
  void put_extended_event_data(const FEVENT& ev);
  void put_counted_string(std::span<const std::uint8_t> body);
  void put_sample_float(float v);
  void put_ext_block(const FSAMPLE& s, const ExtBlock& b);
  void follow_start_event(const FEVENT& ev,
                          std::span<const std::uint8_t> codes);
  void note_preamble_line(std::string_view line);
  std::size_t write_block_start(const BlockSettings& s, bool samples);
  std::size_t write_block_end(std::uint32_t time, const BlockSettings& s,
                              bool samples);

  std::string first_line_ = "TORVANE_LAB_5200FILE\n";
  std::string preamble_;
  bool compressed_ = false;
  bool preamble_ended_ = false;
  bool omit_preamble_end_ = false;
  Bytes items_;

  float gaze_prescale_ = 1.0f;
  float velocity_prescale_ = 10.0f;
  float pupil_prescale_ = 1.0f;
  int revision_ = 0;
  int vorsan_revision_ = 1;
  std::uint32_t curr_time_ = 0;
  bool block_first_sample_ = true;
  std::uint16_t block_content_ = 0;
  BlockSettings last_block_;
};

// ---- Compression
// -----------------------------------------------------------------

// zlib stream (RFC 1950, default window and level) of `data`.
Bytes deflate_bytes(std::span<const std::uint8_t> data);
// Inflates a zlib stream; returns what was inflated before the end or the
// first error (a cut stream yields its first part).  `complete` tells
// whether the stream reached its end cleanly.
Bytes inflate_bytes(std::span<const std::uint8_t> data,
                    bool* complete = nullptr);

// ---- Damage
// -------------------------------------------------------------------------

// The first `size` bytes (all of them when size is larger).
Bytes truncate(const Bytes& file, std::size_t size);
// `insert` placed before byte `offset` (at the end when offset is larger).
Bytes inject(const Bytes& file, std::size_t offset,
             std::span<const std::uint8_t> insert);
// `replacement` written over the bytes from `offset`; the file grows when it
// runs past the end.
Bytes overwrite(const Bytes& file, std::size_t offset,
                std::span<const std::uint8_t> replacement);

// ---- Files
// ----------------------------------------------------------------------------

bool write_bytes(const std::string& path, std::span<const std::uint8_t> data);
// The whole file; empty when it cannot be read.
Bytes read_bytes(const std::string& path);

}  // namespace qvrw

#endif  // QVR_WRITER_H
