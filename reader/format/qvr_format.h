// Constants of the on-disk format of QVR recordings: first lines, tag words,
// event field codes, extension blocks and the limits the reader enforces.
// Sample content bits are the SAMPLE_* bits of qvr_records.h (the content
// word of a sample record is its FSAMPLE.flags).
#pragma once

#include <cstdint>

namespace qvr {

namespace qvrfmt {

// ---- First line and preamble ----
constexpr int kFirstLineSize = 35;  // at most 34 characters and the NUL
struct FirstLine {
  const char* text;
  bool compressed;
};
// Checked in this order; only an exact match (line end included) opens.
constexpr FirstLine kFirstLines[] = {
    {"TORVANE_LAB_5200FILE ZIP\n", true},
    {"TORVANE_LAB_5200FILE ZIP\r\n", true},
    {"TORVANE_LAB_VSQFILE ZIP\n", true},
    {"TORVANE_LAB_VSQFILE ZIP\r\n", true},
    {"TORVANE_LAB_COMBFILE\n", false},
    {"TORVANE_LAB_COMBFILE\r\n", false},
    {"TORVANE_LAB_5200FILE\n", false},
    {"TORVANE_LAB_5200FILE\r\n", false},
    {"TORVANE_LAB_VSQFILE\n", false},
    {"TORVANE_LAB_VSQFILE\r\n", false},
};
constexpr const char* kEndOfPreamble = "ENDP:\n";
constexpr int kPreambleLineSize = 200;  // lines of up to 199 bytes
constexpr int kPreambleSize = 2000;     // the kept text, NUL included
constexpr const char* kPreamblePrefix = "** ";
constexpr const char* kVersionMX = "VERSION: VORSAN MX ";
constexpr const char* kVersionQ = "VERSION: VORSAN Q";
constexpr const char* kSource = "SOURCE: VORSAN";
constexpr const char* kSourceMX = "SOURCE: VORSAN MX";
constexpr const char* kSourceLT = "SOURCE: VORSAN LT";

// ---- Tag words ----
constexpr uint16_t kEndOfStream = 0x0000;
constexpr uint16_t kSampleTagBit = 0x0001;  // odd tag: a sample record
constexpr int kEventTypeShift = 8;          // bits 8-13: item type code
constexpr uint16_t kEventTypeMask = 0x3F;
constexpr int kEventEyeShift = 14;  // bits 14-15: 01 is the right eye
constexpr uint16_t kEventEyeRight = 0x1;
constexpr uint16_t kParseFlagsMask = 0xFE;  // bits 0-7, bit 0 always clear

// ---- Event field codes ----
enum FieldCode : uint8_t {
  kFieldEnd = 0x00,
  kFieldStartTime = 0x21,   // '!'
  kFieldEndTime = 0x41,     // 'A'; sample rate 16.16 in block starts
  kFieldStartRaw = 0x28,    // '('
  kFieldStartHref = 0x29,   // ')'
  kFieldStartGaze = 0x2A,   // '*'
  kFieldEndRaw = 0x48,      // 'H'
  kFieldEndHref = 0x49,     // 'I'
  kFieldEndGaze = 0x4A,     // 'J'
  kFieldAvgRaw = 0x68,      // 'h'
  kFieldAvgHref = 0x69,     // 'i'
  kFieldAvgGaze = 0x6A,     // 'j'
  kFieldStartPupil = 0x30,  // '0'; gaze prescaler in block starts
  kFieldEndPupil = 0x51,    // 'Q'; velocity prescaler in block starts
  kFieldAvgPupil = 0x72,    // 'r'; sample divisor in a samples start
  kFieldStartVel = 0x33,    // '3'
  kFieldEndVel = 0x53,      // 'S'
  kFieldAvgVel = 0x73,      // 's'
  kFieldPeakVel = 0x93,     // head prescaler in block starts
  kFieldStartRes = 0x2B,    // '+'
  kFieldEndRes = 0x4B,      // 'K'; mode word in block starts
  kFieldInput = 0x55,       // 'U'; event content word in an events start
  kFieldButtons = 0x56,     // 'V'; pupil prescaler in block starts
  kFieldFlags = 0xB4,       // block content word in block starts
  kFieldString = 0x5E,      // '^' counted string
};

// Bits of FEVENT.read set by each field.
constexpr uint16_t kReadStartTime = 0x0001;
constexpr uint16_t kReadEndTime = 0x0040;
constexpr uint16_t kReadStartRaw = 0x0408, kReadStartHref = 0x0808,
                   kReadStartGaze = 0x1008;
constexpr uint16_t kReadEndRaw = 0x0410, kReadEndHref = 0x0810,
                   kReadEndGaze = 0x1010;
constexpr uint16_t kReadAvgRaw = 0x0420, kReadAvgHref = 0x0820,
                   kReadAvgGaze = 0x1020;
constexpr uint16_t kReadStartPupil = 0x0081, kReadEndPupil = 0x0082,
                   kReadAvgPupil = 0x0084;
constexpr uint16_t kReadStartVel = 0x0101, kReadEndVel = 0x0102,
                   kReadAvgVel = 0x0104, kReadPeakVel = 0x0104;
constexpr uint16_t kReadStartRes = 0x0201, kReadEndRes = 0x0202;
constexpr uint16_t kReadFlags = 0x2000;
constexpr uint16_t kReadExtended = 0x4000;

// ---- Counted strings ----
constexpr int kMaxCountedString = 498;
constexpr int kExtendedEventLength = 147;  // 0x00 0x92 0x02 and 36 floats
constexpr uint8_t kExtendedEventMark[3] = {0x00, 0x92, 0x02};
constexpr int kExtendedEventFloats = 36;

// ---- Sample extension blocks (content bit 0x0008) ----
constexpr uint8_t kExtHeadWordsLen = 24, kExtHeadWordsKind = 1;
constexpr uint8_t kExtHeadFloatsLen = 92, kExtHeadFloatsKind = 2;
constexpr uint8_t kExtEllipseLen = 56, kExtEllipseKind = 3;
constexpr uint8_t kExtEllipseResLen = 72, kExtEllipseResKind = 3;
constexpr int kMaxHeadWords = 8;
constexpr uint16_t kAbsentWord = 0x8000;  // errors, input, htype when absent
constexpr uint32_t kAbsentMarkerFlags = 0xFFFF8000u;

// ---- Prescalers ----
constexpr float kMinPrescaler = 0.1f;  // a prescaler divides only above this

// ---- Item stream ----
// The most entries the scan puts in the index: clients count items in 32
// bits (the scan's options say how every position stays below 2^31).
constexpr uint64_t kMaxIndexedItems = uint64_t{1} << 30;

// ---- Long messages ----
constexpr const char* kLongMessageStart = "!V LONGMS_ST";
constexpr const char* kLongMessageCont = "!V LONGMS_CONT";
constexpr const char* kLongMessageDelimiter = "_";
constexpr const char* kLongMessageSpace = " ";
constexpr size_t kLongMessageLimit = 65279;  // characters before a piece
constexpr size_t kLongMessageIdWithin = 14;  // second "_" in the first 15

}  // namespace qvrfmt

}  // namespace qvr
