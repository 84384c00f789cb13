// Byte-exact records: each case builds a small item stream and compares it
// with the bytes the data file format lays down.
#include <gtest/gtest.h>

#include <functional>

#include "hex.h"
#include "qvr_writer.h"

namespace {

using qvrw::BlockSettings;
using qvrw::QvrWriter;

// Drives the writer through small call sequences and compares the item bytes with expected hex
// text. The table cases each get a fresh writer, so no prescaler or running time leaks from one to
// the next, and a case that depends on block settings must start a block itself. The later tests
// cover what a table row cannot show well: field codes, missing values, extension blocks,
// version-dependent pupils and split messages. Their byte offsets count from the start of the item
// stream unless an offset taken from the writer is added.
struct RecordCase {
  const char* name;
  std::function<void(QvrWriter&)> build;
  std::string expected;
};

// A 500 Hz binocular gaze block with gaze and velocity prescalers of 10.
BlockSettings block_500() {
  BlockSettings b;
  b.time = 1000;
  b.sample_rate = 500.0f;
  // 0x8000 and 0x4000 select the two eyes and 0x0400 the gaze group.
  b.sample_content = 0xC400;
  return b;
}

// Read as tag, then code and payload: 21 holds time 1000, 41 the rate, 30 and 51 the prescalers of
// 10, 56 the pupil prescaler 1, 4B two mode words and B4 the sample content.
const std::string kSamplesStart500 =
    "0F C0 21 00 00 03 E8 41 01 F4 00 00 30 00 0A 51 00 0A 56 00 01 4B 01 21 "
    "00 00 B4 C4 00 00";
// Differs from the samples start in its type, in the 55 field with the eye bits C000, and in a
// zero B4 word.
const std::string kEventsStart500 =
    "11 C0 21 00 00 03 E8 41 01 F4 00 00 30 00 0A 51 00 0A 56 00 01 4B 01 21 "
    "00 00 55 C0 00 B4 "
    "00 00 00";

std::vector<RecordCase> record_cases() {
  return {
      {"message with NUL padding",
       [](QvrWriter& w) { w.message(1000, "abc", 6); },
       "18 00 21 00 00 03 E8 5E 00 06 61 62 63 00 00 00 00"},
      {"message with parse flags, odd bit cleared",
       [](QvrWriter& w) { w.message(0x01020304, "", 0, 0x23); },
       "18 22 21 01 02 03 04 5E 00 01 00 00"},
      {"message body given byte for byte",
       [](QvrWriter& w) {
         // The count 00 03 covers exactly these bytes, the inner NUL included. No terminator is
         // added, so the last 00 in the expected text is the field code that ends the record.
         w.message_body(1, qvrw::Bytes{'x', 0, 'y'});
       },
       "18 00 21 00 00 00 01 5E 00 03 78 00 79 00"},
      {"block start, samples then events, 500 Hz as 0x01F40000",
       [](QvrWriter& w) { w.start_block(block_500()); },
       kSamplesStart500 + " " + kEventsStart500},
      {"block start, events first, 1000 Hz as 0x03E80000, divisor and head "
       "prescaler",
       [](QvrWriter& w) {
         BlockSettings b = block_500();
         b.sample_rate = 1000.0f;
         // Swaps the two start records. The 72 field with the divisor appears in the samples start
         // and not in the events start.
         b.events_first = true;
         // With eye 2 the stored content is 0x4400 although 0xC400 was asked for, as the eye bits
         // follow this setting.
         b.eye = 2;
         b.sample_divisor = 2;
         b.head_prescale = 5;
         b.crmode = 0;
         b.file_filter = 0;
         b.link_filter = 0;
         b.mode_word2 = -1;
         // Ends up as the low byte 80 of both tags.
         b.pos_type = 128;
         w.start_block(b);
       },
       "11 80 21 00 00 03 E8 41 03 E8 00 00 30 00 0A 51 00 0A 56 00 01 93 00 "
       "05 4B 00 00 FF FF 55 "
       "80 00 B4 00 00 00 "
       "0F 80 21 00 00 03 E8 41 03 E8 00 00 30 00 0A 51 00 0A 72 00 02 56 00 "
       "01 93 00 05 4B 00 00 "
       "FF FF B4 44 00 00"},
      {"samples start without prescalers, rate or mode",
       [](QvrWriter& w) {
         BlockSettings b;
         b.time = 7;
         // Type 1 writes the samples start alone, with no events start after it.
         b.record_type = 1;
         // A zero rate, an empty prescaler and a disabled mode each drop their whole field, so
         // just the time and the content word remain.
         b.sample_rate = 0;
         b.gaze_prescale.reset();
         b.velocity_prescale.reset();
         b.pupil_prescale.reset();
         b.write_mode = false;
         b.eye = 1;
         // The left eye bit is added from b.eye: 0x0401 is stored as 0x8401.
         b.sample_content = 0x0401;
         w.start_block(b);
       },
       "0F C0 21 00 00 00 07 B4 84 01 00"},
      {"block end at the last block's settings",
       [](QvrWriter& w) {
         w.start_block(block_500());
         // Each end record holds the time twice, as start and as end: 2000 is 07 D0. The tags
         // repeat the C0 byte of the block start.
         w.end_block(2000);
       },
       kSamplesStart500 + " " + kEventsStart500 +
           " 10 C0 21 00 00 07 D0 41 00 00 07 D0 00 12 C0 21 00 00 07 D0 41 00 "
           "00 07 D0 00"},
      {"sample 0xE401: both eyes, absolute time, gaze words divided by the "
       "prescaler",
       [](QvrWriter& w) {
         w.start_block(block_500());
         // The writer adds 0x2000 and bit 0 to the content, giving 0xE401. 512.3 times 10 is 5123,
         // or 14 03, and the missing gy[1] becomes 80 00.
         FSAMPLE s = qvrw::blank_sample(1000, 0xC400);
         s.gx[0] = 512.3f;
         s.gy[0] = 384.5f;
         s.gx[1] = 100.0f;  // gy[1] stays missing
         w.sample(s);
       },
       kSamplesStart500 + " " + kEventsStart500 +
           " E4 01 00 00 03 E8 14 03 0F 05 03 E8 80 00"},
      {"sample 0x8401: left only, one time-increment byte",
       [](QvrWriter& w) {
         w.start_block(block_500());
         // The first sample after a block start has absolute time, which gives the next one a base
         // for its increment of 2.
         w.sample(qvrw::blank_sample(1000, 0x8400));
         FSAMPLE s = qvrw::blank_sample(1002, 0x8400);
         s.gx[0] = 1.0f;
         // -2.0 times 10 is -20, stored in two's complement as FF EC.
         s.gy[0] = -2.0f;
         w.sample(s);
       },
       kSamplesStart500 + " " + kEventsStart500 +
           " A4 01 00 00 03 E8 80 00 80 00 84 01 02 00 0A FF EC"},
      {"two samples in one millisecond (2000 Hz): increment 0, then 1",
       [](QvrWriter& w) {
         w.sample(qvrw::blank_sample(500, 0x8001));
         w.sample(qvrw::blank_sample(
             500, 0x8003));  // the half-ms bit is never stored
         w.sample(qvrw::blank_sample(501, 0x8001));
       },
       "A0 01 00 00 01 F4 80 01 00 80 01 01"},
      {"time coding: a step over 255 ms is absolute, a forced increment wraps",
       [](QvrWriter& w) {
         w.sample(qvrw::blank_sample(10, 0x8001));
         // The step is 300, too large for one byte, so the writer picks absolute time by itself.
         w.sample(qvrw::blank_sample(310, 0x8001));
         qvrw::SampleExtras inc;
         inc.time = qvrw::TimeCoding::Increment;
         // Forcing the increment keeps the low byte of the step: 300 - 256 = 44, or 2C.
         w.sample(qvrw::blank_sample(610, 0x8001), inc);
         qvrw::SampleExtras abs;
         abs.time = qvrw::TimeCoding::Absolute;
         // Absolute time is used on request even though the step of 1 would fit in a byte.
         w.sample(qvrw::blank_sample(611, 0x8001), abs);
       },
       "A0 01 00 00 00 0A A0 01 00 00 01 36 80 01 2C A0 01 00 00 02 63"},
      {"every sample group in its order, raw words unscaled",
       [](QvrWriter& w) {
         // No block has been started, so the gaze and resolution values are stored as given: 12
         // becomes 00 0C.
         FSAMPLE s = qvrw::blank_sample(0x10, 0xFFF1);
         s.px[0] = 1;
         s.py[0] = 2;
         s.px[1] = 3;
         s.py[1] = -32768.0f;
         s.hx[0] = 4;
         s.hy[0] = 5;
         s.hx[1] = 6;
         s.hy[1] = 7;
         s.gx[0] = 8;
         s.gy[0] = 9;
         s.gx[1] = 10;
         s.gy[1] = 11;
         s.rx = 12;
         s.ry = 13;
         s.pa[0] = 800;
         s.pa[1] = 900;
         s.errors = 0x0102;
         s.input = 0x00FF;
         s.buttons = 0x0301;
         // The low four bits set how many hdata words follow, so the other five are not written.
         s.htype = 0x03;  // three head words
         s.hdata[0] = 1;
         s.hdata[1] = -1;
         s.hdata[2] = 0x7FFF;
         w.sample(s);
       },
       "FF F1 00 00 00 10 00 01 00 02 00 03 80 00 00 04 00 05 00 06 00 07 00 "
       "08 00 09 00 0A 00 0B "
       "00 0C 00 0D 03 20 03 84 01 02 00 FF 03 01 03 00 01 FF FF 7F FF"},
      {"extension and skipped blocks, each run closed by a zero byte",
       [](QvrWriter& w) {
         FSAMPLE s = qvrw::blank_sample(1, 0x8001);
         qvrw::SampleExtras x;
         // The length byte 02 leaves out the kind byte 09 after it. The blocks set bits 0x08 and
         // 0x04, which turns 0x8001 with absolute time into 0xA00D.
         x.ext.push_back(qvrw::ExtBlock::raw(9, {0xAA, 0xBB}));
         x.skipped.push_back({5, {1, 2}});
         x.skipped.push_back({6, {7}});
         w.sample(s, x);
       },
       "A0 0D 00 00 00 01 02 09 AA BB 00 02 05 01 02 01 06 07 00"},
      {"fixation start of the right eye: tag 0x4700",
       [](QvrWriter& w) {
         w.event(qvrw::blank_event(7, 1, 1010, 1010), {qvrw::kStartTime});
       },
       "47 00 21 00 00 03 F2 00"},
      {"fixation start of the left eye: tag 0x8700, parse flags kept",
       [](QvrWriter& w) {
         FEVENT ev = qvrw::blank_event(7, 0, 1010, 1010);
         // Bit 0 of the parse flags is cleared in the tag, as that bit marks a sample: C1 is
         // stored as C0.
         ev.parsedby = 0xC1;
         w.event(ev, {qvrw::kStartTime});
       },
       "87 C0 21 00 00 03 F2 00"},
      {"a field code the format does not know is written alone",
       [](QvrWriter& w) {
         // 7F gets no payload, so the time field follows at once. Type 9 with eye 0 also gets no
         // eye bit, unlike types 7 and 8.
         w.event(qvrw::blank_event(9, 0, 5, 5), {0x7F, qvrw::kStartTime});
       },
       "09 00 7F 21 00 00 00 05 00"},
      {"button and input records",
       [](QvrWriter& w) {
         w.button(2000, 0x0301);
         w.input(2000, 5);
       },
       "19 00 21 00 00 07 D0 56 03 01 00 1C 00 21 00 00 07 D0 55 00 05 00"},
      {"end tag", [](QvrWriter& w) { w.end_tag(); }, "00 00"},
  };
}

TEST(RecordBytes, MatchTheFormat) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.name);
    // Made inside the loop so that each case begins with no prescalers and no previous sample
    // time.
    QvrWriter w;
    c.build(w);
    EXPECT_EQ(hex(w.item_bytes()), c.expected);
  }
}

// Every event field code with its payload, in a fixation end at gaze and
// velocity prescalers of 10.
TEST(RecordBytes, EveryEventFieldCode) {
  QvrWriter w;
  w.set_prescalers(10.0f, 10.0f, 1.0f);
  FEVENT ev = qvrw::blank_event(8, 0, 0x100, 0x200);
  ev.hstx = 1;
  ev.hsty = 2;
  ev.gstx = 1.5f;
  ev.gsty = 2.5f;
  ev.henx = 3;
  ev.heny = 4;
  ev.genx = 3.5f;
  ev.geny = 4.5f;
  ev.havx = 5;
  ev.havy = 6;
  ev.gavx = 5.5f;
  ev.gavy = 6.5f;
  ev.sta = 700;
  ev.ena = 701;
  ev.ava = 702;
  ev.svel = 10.1f;
  ev.evel = 10.2f;
  ev.avel = 10.3f;
  ev.pvel = 10.4f;
  ev.supd_x = 30.1f;
  ev.supd_y = 30.2f;
  ev.eupd_x = 30.3f;
  ev.eupd_y = 30.4f;
  ev.input = 0x1234;
  ev.buttons = 0x5678;
  ev.flags = 0x9ABC;
  // The codes are written in the order given. Those up to 0x7F are spelled as their ASCII
  // characters, so '(' is 28 and reads hstx and hsty, while '*' is 2A and takes the gst pair times
  // 10.
  w.event(ev, {'!', 'A', '(', ')', '*', 'H',  'I', 'J', 'h', 'i', 'j', '0',
               'Q', 'r', '3', 'S', 's', 0x93, '+', 'K', 'U', 'V', 0xB4});
  EXPECT_EQ(hex(w.item_bytes()),
            "88 00 21 00 00 01 00 41 00 00 02 00 "
            "28 00 01 00 02 29 00 01 00 02 2A 00 0F 00 19 "
            "48 00 03 00 04 49 00 03 00 04 4A 00 23 00 2D "
            "68 00 05 00 06 69 00 05 00 06 6A 00 37 00 41 "
            "30 02 BC 51 02 BD 72 02 BE "
            "33 00 65 53 00 66 73 00 67 93 00 68 "
            "2B 01 2D 01 2E 4B 01 2F 01 30 "
            "55 12 34 56 56 78 B4 9A BC 00");
}

// Missing values: gaze, velocity and checked words store 0x8000; plain words
// of a missing value do too (they read back as -32768.0).
TEST(RecordBytes, MissingValuesStoreTheMissingWord) {
  QvrWriter w;
  // The blank event's measurement fields start out missing and none is filled in before the write.
  FEVENT ev = qvrw::blank_event(6, 1, 1, 2);
  w.event(ev, {'(', ')', '*', '3', '0'});
  EXPECT_EQ(hex(w.item_bytes()),
            "46 00 28 80 00 80 00 29 80 00 80 00 2A 80 00 80 00 33 80 00 30 80 "
            "00 00");
  // Checked words are clamped one step above the marker, plain words at the full 16-bit minimum.
  EXPECT_EQ(QvrWriter::checked_word(-40000.0f),
            -32767);  // never the missing word by accident
  EXPECT_EQ(QvrWriter::plain_word(-40000.0f), -32768);
}

// The extended event data: 147 bytes, 0x00 0x92 0x02, 36 floats (missing ones
// as -32768.0), ending with the unscaled gaze positions end, start, average.
TEST(RecordBytes, ExtendedEventData) {
  QvrWriter w;
  w.set_prescalers(10.0f, 10.0f, 1.0f);
  FEVENT ev = qvrw::blank_event(8, 0, 1, 2);
  ev.headInSpaceX_start = 1.0f;
  ev.headPositionZ_avg = -2.0f;
  ev.genx = 100.0f;
  ev.gavy = 0.5f;
  ev.read = 0x4000;
  // Returns the offset of the record. The size is then 2 for the tag, 3 for code and count, 147
  // for the body and 1 for the closing code.
  std::size_t at = w.event(ev, {'^'});
  const qvrw::Bytes& b = w.item_bytes();
  ASSERT_EQ(b.size(), at + 2 + 3 + 147 + 1);
  // The first float starts at offset 8, after the tag, code, count and three marker bytes, so
  // float k lies at 8 + 4k.
  EXPECT_EQ(hex(b, 0, 12), "88 00 5E 00 93 00 92 02 3F 80 00 00");
  EXPECT_EQ(hex(b, 8 + 4, 4), "C7 00 00 00");       // headInSpaceX_end missing
  EXPECT_EQ(hex(b, 8 + 29 * 4, 4), "C0 00 00 00");  // headPositionZ_avg
  EXPECT_EQ(hex(b, 8 + 30 * 4, 4), "42 C8 00 00");  // genx, not prescaled
  EXPECT_EQ(hex(b, 8 + 35 * 4, 5),
            "3F 00 00 00 00");  // gavy, then field code 0

  // The default codes of an event add the extended data when read has 0x4000.
  QvrWriter d;
  // The expected sizes add up to 197 bytes, of which 150 are the extended data: one code byte, two
  // count bytes and the 147-byte body.
  d.event(ev);
  EXPECT_EQ(d.item_bytes().size(),
            2 + 5 + 5 + 5 + 5 + 5 + 3 + 3 + 3 + 5 + 5 + 150 + 1u);
}

// Extension block forms: length and kind bytes, and the float payloads.
TEST(RecordBytes, ExtensionBlockForms) {
  struct FormCase {
    qvrw::ExtBlock::Form form;
    std::uint8_t length;
    std::uint8_t kind;
  };
  const FormCase cases[] = {
      {qvrw::ExtBlock::Form::HeadWords, 24, 1},
      {qvrw::ExtBlock::Form::HeadFloats, 92, 2},
      {qvrw::ExtBlock::Form::Ellipse, 56, 3},
      {qvrw::ExtBlock::Form::EllipseCandidates, 72, 3},
  };
  for (const FormCase& c : cases) {
    QvrWriter w;
    FSAMPLE s = qvrw::blank_sample(1, 0x8001);
    qvrw::SampleExtras x;
    x.ext.push_back({});
    x.ext.back().form = c.form;
    w.sample(s, x);
    const qvrw::Bytes& b = w.item_bytes();
    // Six bytes of tag and absolute time come first, then length and kind, the payload, and the
    // zero that ends the run.
    ASSERT_EQ(b.size(), 6u + 2 + c.length + 1) << int(c.length);
    EXPECT_EQ(b[0], 0xA0);
    EXPECT_EQ(b[1], 0x09);
    EXPECT_EQ(b[6], c.length);
    EXPECT_EQ(b[7], c.kind);
    EXPECT_EQ(b.back(), 0);
  }

  // HeadWords are gaze words; the candidates follow hrgx, hrgy in L 72.
  QvrWriter w;
  w.set_prescalers(10.0f, 10.0f, 1.0f);
  FSAMPLE s = qvrw::blank_sample(1, 0x8001);
  s.headInSpaceX = 1.5f;
  s.eyeInHeadY[2] = -0.1f;
  s.hrgx = 2.0f;
  qvrw::SampleExtras x;
  // A default block has the HeadWords form, so the first block is 24 bytes of kind 1.
  x.ext.push_back({});
  qvrw::ExtBlock cand;
  cand.form = qvrw::ExtBlock::Form::EllipseCandidates;
  cand.cand_x[0] = 4.0f;
  x.ext.push_back(cand);
  w.sample(s, x);
  const qvrw::Bytes& b = w.item_bytes();
  // headInSpaceX is the third word: 1.5 times 10 is 15, or 00 0F. The two words before it are
  // missing.
  EXPECT_EQ(hex(b, 6, 8), "18 01 80 00 80 00 00 0F");
  // eyeInHeadY[2] is the last of the twelve words, 22 bytes into the payload; -0.1 times 10 is -1.
  EXPECT_EQ(hex(b, 6 + 2 + 22, 2), "FF FF");
  // The second block begins at 6 + 2 + 24 = 32. It holds hrgx 2.0, the missing hrgy, then the
  // first candidate's x of 4.0.
  EXPECT_EQ(hex(b, 32, 14), "48 03 40 00 00 00 C7 00 00 00 40 80 00 00");
}

TEST(RecordBytes, HeadDataWordsFromHeadPose) {
  // Bit 0x10 in the content is the head data group that these words belong to.
  FSAMPLE s = qvrw::blank_sample(1, 0x8011);
  s.headRotation[0] = 1.0f;
  s.headPosition[2] = -50.5f;
  s.headMarkerFlags = 0x00ABCDEF;
  qvrw::encode_head_data(s);
  EXPECT_EQ(+s.htype, 0x08);
  // Rotation is multiplied by 182 and position by 10, so 1.0 gives 182 and -50.5 gives -505.
  EXPECT_EQ(+s.hdata[0], 182);
  EXPECT_EQ(+s.hdata[5], -505);
  EXPECT_EQ(static_cast<std::uint16_t>(s.hdata[6]), 0xCDEF);
  EXPECT_EQ(+s.hdata[7], 0x2C);  // balances the negative hdata[6]
}

// Pupil sizes are prescaled only in Vorsan Q files (generation 4).
TEST(RecordBytes, PupilPrescalerAppliesToVorsanQOnly) {
  BlockSettings b;
  b.record_type = 1;
  b.eye = 1;
  b.sample_content = 0x0100;
  b.pupil_prescale = 10;
  for (auto [line, word] : {std::pair{"VERSION: VORSAN Q 2", "0F 3E"},
                            {"VERSION: VORSAN MX 4", "01 86"}}) {
    QvrWriter w;
    // The version line has to come before the block and the sample, since it decides whether
    // pupils are scaled.
    w.preamble_line(line);
    w.start_block(b);
    // Taken after the block start, so it points at the sample; its pupil word follows 2 tag and 4
    // time bytes.
    std::size_t at = w.item_offset();
    FSAMPLE s = qvrw::blank_sample(0, 0x8100);
    // Scaled, 390.2 becomes 3902, or 0F 3E; unscaled it is rounded to 390, or 01 86.
    s.pa[0] = 390.2f;
    w.sample(s);
    EXPECT_EQ(hex(w.item_bytes(), at + 6, 2), word) << line;
  }
}

TEST(LongMessage, PiecesCarryTheirMarkersAndFitTheBody) {
  // The limit of 19 includes the final NUL. The first marker and its space take 15 characters and
  // leave 3 for text; the longer continuation marker takes 17 and leaves 1, so seven letters need
  // 1 + 4 pieces.
  auto texts = qvrw::long_message_texts("7", "abcdefg", 19);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "!V LONGMS_ST_7 abc");
  EXPECT_EQ(texts[1], "!V LONGMS_CONT_7 d");
  EXPECT_EQ(texts[4], "!V LONGMS_CONT_7 g");

  std::string text(2000, 'x');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>('a' + i % 26);
  std::string joined;
  for (const std::string& t : qvrw::long_message_texts("id42", text)) {
    EXPECT_LE(t.size() + 1, qvrw::kMaxStringLength);
    // The search starts at 3 to pass the space after "!V" and find the one that ends the marker.
    joined += t.substr(t.find(' ', 3) + 1);
  }
  EXPECT_EQ(joined, text);

  QvrWriter w;
  // Both pieces carry the same time. In each 00 00 the first byte is the text's NUL, counted in 00
  // 13, and the second ends the record.
  w.long_message(5, "7", "abcd", 19);
  EXPECT_EQ(hex(w.item_bytes()), "18 00 21 00 00 00 05 5E 00 13 " +
                                     hex_text("!V LONGMS_ST_7 abc") +
                                     " 00 00 "
                                     "18 00 21 00 00 00 05 5E 00 13 " +
                                     hex_text("!V LONGMS_CONT_7 d") + " 00 00");
}

}  // namespace
