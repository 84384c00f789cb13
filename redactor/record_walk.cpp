#include "record_walk.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "edata.h"
#include "item_decoder.h"
#include "log.h"
#include "memory_input_stream.h"
#include "qvr.h"
#include "qvr_exception.h"
#include "qvr_format.h"
#include "run_failure.h"
#include "sample_summary.h"

namespace redactor {

// The reader's item decoder and what it reads with.
using qvr::EData;
using qvr::ItemDecoder;
using qvr::MemoryInputStream;
using qvr::QVRException;
using qvr::QVRExceptionGuard;
using qvr::SampleSummary;
using qvr::setLogFunction;
namespace qvrfmt = qvr::qvrfmt;

namespace {

constexpr std::uint8_t kMessageTypeByte = 0x18;
constexpr std::size_t kMessageHeaderBytes = 10;
// Records that must decode in a row, their samples sharing one content
// word, before the walk takes a damaged stretch to have ended.  Bytes that
// are no records decode as a sample now and then, but hardly ever as two
// samples of one content word in a row.
constexpr int kResumeRun = 8;
// The time bit of a sample tag differs within a block (the first sample of
// a block and long steps store a whole time).
constexpr std::uint16_t kSampleTimeBit = 0x2000;

// The item types of the format (bits 8-13 of an event's tag word).
bool isEventType(int type) {
  return (type >= 1 && type <= 10) || (type >= 15 && type <= 18) ||
         type == ITEM_MESSAGE || type == ITEM_BUTTON || type == ITEM_INPUT;
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

std::uint16_t be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The decoder's diagnostics are for the converter's console; running out of
// bytes in the window is an ordinary outcome of the walk.
void silentLog(char*) {}

}  // namespace

RecordWalk::RecordWalk(StreamWindow& window, bool startKnown)
    : window_(window), pos_(window.start()), keep_(window.start()) {
  setLogFunction(silentLog);
  // The decoder reads records only once it has seen the end of a preamble.
  static const unsigned char kEnd[] = "ENDP:\n";
  decoder_ = std::make_unique<ItemDecoder>(
      std::make_unique<MemoryInputStream>(kEnd, sizeof kEnd - 1));
  char line[qvrfmt::kPreambleLineSize];
  decoder_->get_combfile_preamble_text(line, sizeof line);
  decoder_->countUnknownFieldCodes();
  bindDecoder();
  if (!startKnown) beginDamage(pos_);
}

RecordWalk::~RecordWalk() = default;

void RecordWalk::bindDecoder() {
  const auto bytes = window_.bytes();
  if (bytes.data() == boundData_ && bytes.size() == boundSize_) return;
  boundData_ = bytes.data();
  boundSize_ = bytes.size();
  decoder_->replaceStream(
      std::make_unique<MemoryInputStream>(boundData_, boundSize_));
}

bool RecordWalk::ensure(std::size_t pos, std::size_t count) {
  while (window_.end() < pos + count) {
    if (!window_.extend(std::min(keep_, pos))) return false;
  }
  return true;
}

std::optional<MessageSpan> RecordWalk::next() {
  while (!done_) {
    std::optional<MessageSpan> found = damaged_ ? scanDamage() : walkRecords();
    if (found) return found;
  }
  return std::nullopt;
}

void RecordWalk::beginDamage(std::size_t at) {
  damaged_ = true;
  ++stretches_;
  pos_ = keep_ = at;
}

// Walks records up to the next message; returns none when the walk ended
// or met a damaged stretch.
std::optional<MessageSpan> RecordWalk::walkRecords() {
  for (;;) {
    keep_ = pos_;
    const Step step = recordAt(pos_);
    switch (step.kind) {
      case Kind::Record:
        pos_ += step.size;
        break;
      case Kind::Message:
        pos_ += step.size;
        return step.message;
      case Kind::EndOfData:
        done_ = true;
        return std::nullopt;
      case Kind::EndTag: {
        // Only zero bytes may follow the end of the stream; anything else
        // may hold messages that a reader never shows but the file keeps.
        std::optional<std::size_t> more = nonZeroFrom(pos_ + 2, true);
        if (!more) {
          done_ = true;
          return std::nullopt;
        }
        beginDamage(std::max(pos_, *more - 1));
        return std::nullopt;
      }
      case Kind::NoRecord:
        beginDamage(pos_);
        return std::nullopt;
    }
  }
}

// Scans a damaged stretch byte by byte up to the next message found by its
// shape, or to where records resume.
std::optional<MessageSpan> RecordWalk::scanDamage() {
  for (;;) {
    keep_ = pos_;
    if (!ensure(pos_, 2)) {
      done_ = true;
      return std::nullopt;
    }
    if (byteAt(pos_) == 0 && byteAt(pos_ + 1) == 0) {
      // A run of zero bytes holds no message; it is crossed at once.
      std::optional<std::size_t> more = nonZeroFrom(pos_, true);
      if (!more) {
        done_ = true;
        return std::nullopt;
      }
      pos_ = keep_ = std::max(pos_, *more - 1);
      continue;
    }
    if (std::optional<MessageSpan> message = shapeAt(pos_)) {
      pos_ += message->size;
      return message;
    }
    if (resumesAt(pos_)) {
      damaged_ = false;
      return std::nullopt;
    }
    ++pos_;
  }
}

// A run of records from `pos`: kResumeRun of them, or fewer up to the end of
// the stream, with one content word for the samples of each block.
bool RecordWalk::resumesAt(std::size_t pos) {
  std::optional<std::uint16_t> content;
  for (int i = 0; i < kResumeRun; ++i) {
    const Step step = recordAt(pos);
    switch (step.kind) {
      case Kind::NoRecord:
        return false;
      case Kind::EndOfData:
        return i > 0;
      case Kind::EndTag:
        return !nonZeroFrom(pos + 2, false);
      case Kind::Record:
      case Kind::Message:
        break;
    }
    if ((step.tag & qvrfmt::kSampleTagBit) != 0) {
      const auto word = static_cast<std::uint16_t>(step.tag & ~kSampleTimeBit);
      if (content && *content != word) return false;
      content = word;
    } else if ((step.tag >> qvrfmt::kEventTypeShift & qvrfmt::kEventTypeMask) ==
               ITEM_SAMPLES_START) {
      content.reset();
    }
    pos += step.size;
  }
  return true;
}

std::optional<std::size_t> RecordWalk::nonZeroFrom(std::size_t pos,
                                                   bool dropBehind) {
  for (;;) {
    if (pos < window_.end()) {
      const auto bytes = window_.bytes().subspan(pos - window_.start());
      auto hit = std::find_if(bytes.begin(), bytes.end(),
                              [](std::uint8_t b) { return b != 0; });
      if (hit != bytes.end())
        return pos + static_cast<std::size_t>(hit - bytes.begin());
      pos = window_.end();
    }
    // One byte stays in view, as a damaged stretch may begin before the
    // first byte that is not zero.
    std::size_t keep = dropBehind ? std::max(keep_, pos - 1) : keep_;
    if (dropBehind) keep_ = keep;
    if (!window_.extend(std::min(keep, window_.end())))
      return window_.exhausted() ? std::nullopt : std::optional(pos);
  }
}

RecordWalk::Step RecordWalk::recordAt(std::size_t pos) {
  for (;;) {
    if (pos >= window_.end() && !ensure(pos, 1)) return Step(Kind::EndOfData);
    Step step = decodeAt(pos);
    if (step.kind != Kind::EndOfData) return step;
    // The record runs past the bytes in view: bring in more, or it runs
    // past the end of the stream and is no record.
    const std::size_t had = window_.end();
    if (!ensure(pos, had - pos + 1)) return Step(Kind::NoRecord);
  }
}

// The record at `pos` as the decoder reads it; EndOfData when it runs past
// the bytes in view.
RecordWalk::Step RecordWalk::decodeAt(std::size_t pos) {
  bindDecoder();
  const auto rel = static_cast<int64_t>(pos - window_.start());
  ItemDecoder& dec = *decoder_;
  dec.positionAt(rel, 0);
  Step step;
  try {
    std::uint16_t type = 0;
    const int r = dec.next_combfile_item(&type);
    step.tag = dec.nextTag();
    if (r == -1) {
      step.kind = Kind::EndTag;
      step.size = 2;
      return step;
    }
    if (r == 1) {
      SampleSummary summary{};
      if (dec.read_sample_summary_noexcept(&summary) != 0) return {};
    } else if (r == 0) {
      // The decoder gives the tag's high byte; the eye bits are not part of
      // the type.
      type &= qvrfmt::kEventTypeMask;
      if (!isEventType(type)) return {};
      EData ev;
      if (dec.read_combfile_event_noexcept(&ev) != 0) return {};
      if (dec.unknownFieldCodes() != 0) return {};
      const LSTRING* text = ev.message;
      if (type == ITEM_MESSAGE && text != nullptr && text->len >= 1 &&
          text->c != 0) {
        step.kind = Kind::Message;
        step.message.time = ev.sttime;
        step.message.body = window_.start() +
                            static_cast<std::size_t>(dec.lastStringPosition());
        step.message.length = static_cast<std::uint16_t>(text->len);
      }
    } else {
      return Step(Kind::EndOfData);
    }
  } catch (QVRException* raw) {
    QVRExceptionGuard guard(raw);
    return Step(Kind::EndOfData);
  }
  if (step.kind != Kind::Message) step.kind = Kind::Record;
  step.size = static_cast<std::size_t>(dec.stream().getFilePos() - rel);
  step.message.position = pos;
  step.message.size = step.size;
  return step;
}

// A message recognised at `pos` by its byte shape alone.
std::optional<MessageSpan> RecordWalk::shapeAt(std::size_t pos) {
  if (byteAt(pos) != kMessageTypeByte) return std::nullopt;
  if (!ensure(pos, kMessageHeaderBytes + 1)) return std::nullopt;
  const std::uint8_t* p = window_.bytes().data() + (pos - window_.start());
  if (p[2] != '!' || p[7] != '^' || p[kMessageHeaderBytes] == 0)
    return std::nullopt;
  MessageSpan span;
  span.position = pos;
  span.time = be32(p + 3);
  span.length = be16(p + 8);
  if (span.length == 0 || !ensure(pos, kMessageHeaderBytes + span.length + 1))
    return std::nullopt;
  p = window_.bytes().data() + (pos - window_.start());
  if (p[kMessageHeaderBytes + span.length] != 0)
    throw RunFailure("QVR message " + std::to_string(span.time) +
                     " lacks nul byte");
  span.body = pos + kMessageHeaderBytes;
  span.size = kMessageHeaderBytes + span.length + 1;
  return span;
}

}  // namespace redactor
