// QvrWriter: file layout (first line, preamble, output), raw big-endian
// output and the word encodings that follow the prescalers in force.
#include "qvr_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace qvrw {

namespace {

constexpr std::string_view kPreambleEnd = "ENDP:\n";

bool is_missing(float v) {
  return v == MISSING_VALUE || v == kMissingFloat || std::isnan(v);
}

std::int16_t rounded_word(double v, long lo, long hi) {
  long r = std::lround(v);
  return static_cast<std::int16_t>(std::clamp(r, lo, hi));
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The decimal number at the start of `s`, truncated to 16 bits like the
// reader's revision field.
int revision_number(std::string_view s) {
  std::string text(s);
  return static_cast<std::int16_t>(std::atoi(text.c_str()));
}

}  // namespace

QvrWriter::QvrWriter() = default;

// ---- First line and preamble ----

QvrWriter& QvrWriter::first_line(FileKind kind, bool compressed, LineEnd end) {
  first_line_ = first_line_text(kind, compressed, end);
  compressed_ = compressed;
  return *this;
}

QvrWriter& QvrWriter::first_line_raw(std::string_view bytes) {
  first_line_ = std::string(bytes);
  return *this;
}

QvrWriter& QvrWriter::set_compressed(bool compressed) {
  compressed_ = compressed;
  return *this;
}

QvrWriter& QvrWriter::preamble_line(std::string_view text) {
  note_preamble_line(text);
  preamble_.append(text);
  preamble_ += '\n';
  return *this;
}

QvrWriter& QvrWriter::preamble_raw(std::string_view bytes) {
  preamble_.append(bytes);
  return *this;
}

QvrWriter& QvrWriter::tracker_preamble(TrackerModel model, int revision) {
  for (const std::string& line : qvrw::tracker_preamble(model, revision))
    preamble_line(line);
  return *this;
}

QvrWriter& QvrWriter::preamble_end() {
  preamble_.append(kPreambleEnd);
  preamble_ended_ = true;
  return *this;
}

QvrWriter& QvrWriter::omit_preamble_end() {
  omit_preamble_end_ = true;
  return *this;
}

// Readers learn the format revision and the tracker generation from the
// preamble; the generation decides whether pupil sizes are prescaled, so the
// writer follows the same rules.  Once a VERSION line has given a revision
// above 1, later lines are not looked at.
void QvrWriter::note_preamble_line(std::string_view line) {
  if (revision_ > 1 && vorsan_revision_ != 0) return;
  if (starts_with(line, "VERSION: VORSAN MX ")) {
    revision_ = revision_number(line.substr(19));
    if (revision_ == 0) revision_ = 1;
  } else if (starts_with(line, "VERSION: VORSAN Q")) {
    vorsan_revision_ = 4;
    revision_ = revision_number(line.substr(17));
    if (revision_ == 0) revision_ = 2;
  } else if (starts_with(line, "SOURCE: VORSAN")) {
    if (starts_with(line, "SOURCE: VORSAN MX")) vorsan_revision_ = 2;
    if (starts_with(line, "SOURCE: VORSAN LT")) vorsan_revision_ = 3;
  }
}

// ---- Raw output ----

QvrWriter& QvrWriter::put_u8(std::uint8_t v) {
  items_.push_back(v);
  return *this;
}

QvrWriter& QvrWriter::put_word(std::uint16_t v) {
  items_.push_back(static_cast<std::uint8_t>(v >> 8));
  items_.push_back(static_cast<std::uint8_t>(v));
  return *this;
}

QvrWriter& QvrWriter::put_long(std::uint32_t v) {
  put_word(static_cast<std::uint16_t>(v >> 16));
  return put_word(static_cast<std::uint16_t>(v));
}

QvrWriter& QvrWriter::put_float(float v) {
  return put_long(std::bit_cast<std::uint32_t>(v));
}

QvrWriter& QvrWriter::put_bytes(std::span<const std::uint8_t> bytes) {
  items_.insert(items_.end(), bytes.begin(), bytes.end());
  return *this;
}

QvrWriter& QvrWriter::put_bytes(std::string_view bytes) {
  items_.insert(items_.end(), bytes.begin(), bytes.end());
  return *this;
}

// ---- Encodings ----

std::int16_t QvrWriter::plain_word(float v) {
  if (is_missing(v)) return kMissingWord;
  return rounded_word(v, -32768, 32767);
}

// A non-missing value never lands on 0x8000, which would read as missing.
std::int16_t QvrWriter::checked_word(float v) {
  if (is_missing(v)) return kMissingWord;
  return rounded_word(v, -32767, 32767);
}

std::int16_t QvrWriter::gaze_word(float v) const {
  if (is_missing(v)) return kMissingWord;
  double scale = gaze_prescale_ > 0.1f ? gaze_prescale_ : 1.0;
  return rounded_word(v * scale, -32767, 32767);
}

std::int16_t QvrWriter::velocity_word(float v) const {
  if (is_missing(v)) return kMissingWord;
  double scale = velocity_prescale_ > 0.1f ? velocity_prescale_ : 1.0;
  return rounded_word(v * scale, -32767, 32767);
}

// Only the Vorsan Q generation stores prescaled pupil sizes; the others
// store them as plain words.
std::int16_t QvrWriter::pupil_word(float v) const {
  if (vorsan_revision_ <= 3) return plain_word(v);
  if (is_missing(v)) return kMissingWord;
  double scale = pupil_prescale_ > 0.1f ? pupil_prescale_ : 1.0;
  return rounded_word(v * scale, -32767, 32767);
}

void QvrWriter::set_prescalers(float gaze, float velocity, float pupil) {
  gaze_prescale_ = gaze;
  velocity_prescale_ = velocity;
  pupil_prescale_ = pupil;
}

// ---- Output ----

std::size_t QvrWriter::header_size() const {
  std::size_t n = first_line_.size() + preamble_.size();
  if (!preamble_ended_ && !omit_preamble_end_) n += kPreambleEnd.size();
  return n;
}

Bytes QvrWriter::header_bytes() const {
  Bytes out(first_line_.begin(), first_line_.end());
  out.insert(out.end(), preamble_.begin(), preamble_.end());
  if (!preamble_ended_ && !omit_preamble_end_)
    out.insert(out.end(), kPreambleEnd.begin(), kPreambleEnd.end());
  return out;
}

Bytes QvrWriter::bytes() const {
  Bytes out = header_bytes();
  if (compressed_) {
    Bytes packed = deflate_bytes(items_);
    out.insert(out.end(), packed.begin(), packed.end());
  } else {
    out.insert(out.end(), items_.begin(), items_.end());
  }
  return out;
}

Bytes QvrWriter::take_item_bytes() {
  Bytes out;
  out.swap(items_);
  return out;
}

bool QvrWriter::write_file(const std::string& path) const {
  return write_bytes(path, bytes());
}

}  // namespace qvrw
