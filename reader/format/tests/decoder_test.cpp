// Decoding of single records over byte tables.  Each table is placed after
// the end tag of a small recording, where the scan never reads, and decoded
// directly from there.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "item_decoder.h"
#include "recording_support.h"

namespace qvr {

namespace {

using coretest::Be;
using coretest::Bytes;
using coretest::LogCapture;
using coretest::TempFile;

constexpr float kNR = -32768.0f;

// A samples start at the given rate field: gaze and velocity prescalers 10,
// mode word 0x0921, content bits 0xC401.
Bytes samplesStart(uint32_t time, std::optional<uint32_t> rate) {
  Be b;
  b.w(0x0FC0).u8(0x21).l(time);
  if (rate) b.u8(0x41).l(*rate);
  b.u8(0x30).w(10).u8(0x51).w(10).u8(0x4B).w(0x0921).w(0).u8(0xB4).w(0xC401);
  return b.u8(0).b;
}

class Decoder : public ::testing::Test {
 protected:
  // Decodes a recording whose bytes after the end tag are `records`: reads
  // its preamble, then positions the stream on them.
  void load(const Bytes& records, bool withVersion = true,
            bool messageTimeOffsets = false) {
    qvrw::QvrWriter w;
    w.first_line(qvrw::FileKind::Vorsan5200);
    if (withVersion) w.preamble_line("VERSION: VORSAN MX 4");
    w.end_tag();
    Bytes b = w.bytes();
    b.insert(b.end(), records.begin(), records.end());
    tmp.write(b);
    file = std::make_unique<ItemDecoder>(
        std::make_unique<FileInputStream>(tmp.c_str()), messageTimeOffsets);
    char line[80];
    file->stream().getString(line, sizeof line);  // the first line
    char preamble[1000];
    ASSERT_EQ(file->getPreamble(preamble, sizeof preamble), 0);
    start = static_cast<int64_t>(w.bytes().size());
    file->positionAt(start, 0);
  }
  // The same after a samples start that puts prescalers of 10 in force.
  void loadPrescaled(const Bytes& records) {
    load(Be().bytes(samplesStart(0, std::nullopt)).bytes(records).b);
    EData block;
    ASSERT_EQ(file->read_combfile_event(&block, 0), 0);
    start = file->stream().getFilePos();
  }
  int64_t pos() { return file->stream().getFilePos() - start; }

  TempFile tmp;
  std::unique_ptr<ItemDecoder> file;
  int64_t start = 0;
};

TEST_F(Decoder, BinocularGazeSampleWithAbsoluteTime) {
  load(Be().w(0xE401).l(1000).w(100).w(200).w(-32768 & 0xFFFF).w(40).b);
  Sample s;
  s.pa[0] = 5.0f;
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.time, 1000u);
  EXPECT_EQ(+s.flags, 0xE401);
  EXPECT_EQ(+s.gx[0], 100.0f);
  EXPECT_EQ(+s.gy[0], 200.0f);
  EXPECT_EQ(+s.gx[1], MISSING_VALUE);  // a gaze word of -32768
  EXPECT_EQ(+s.gy[1], 40.0f);
  EXPECT_EQ(+s.px[0], kNR);
  EXPECT_EQ(+s.hy[1], kNR);
  EXPECT_EQ(+s.gxvel[0], kNR);
  EXPECT_EQ(+s.rx, MISSING_VALUE);
  EXPECT_EQ(+s.pa[0], 5.0f);  // no pupil group: left as it was
  EXPECT_EQ(+s.errors, 0x8000);
  EXPECT_EQ(+s.input, 0x8000);
  EXPECT_EQ(+s.buttons, 0);
  EXPECT_EQ(+s.htype, static_cast<INT16>(0x8000));
  EXPECT_EQ(+s.headMarkerFlags, 0xFFFF8000u);
  EXPECT_EQ(+s.ex[1], MISSING_VALUE);
  EXPECT_EQ(pos(), 14);
}

TEST_F(Decoder, TimeIncrementAndExpectedTime) {
  load(Be().w(0xA401)
           .l(1000)
           .w(1)
           .w(2)
           .w(0x8401)
           .u8(5)
           .w(3)
           .w(4)
           .w(0x8401)
           .u8(5)
           .w(5)
           .w(6)
           .w(0x8401)
           .u8(2)
           .w(7)
           .w(8)
           .b);
  Sample s;
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.time, 1005u);
  EXPECT_EQ(+s.px[0], kNR);  // raw pupil position absent
  ASSERT_EQ(file->read_combfile_sample(&s, 1020, 0), 0);
  EXPECT_EQ(+s.time, 1020u);  // the expected time wins over 1005 + 5
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.time, 1022u);  // the next increment builds on 1020
}

TEST_F(Decoder, GroupsInFileOrder) {
  // Left eye only: raw pupil, HREF, gaze, resolution, pupil size, status,
  // input, buttons, head data (3 words).
  loadPrescaled(Be().w(0xBFF1)
                    .l(77)
                    .w(-32768 & 0xFFFF)
                    .w(2)  // raw: a plain word keeps -32768
                    .w(3)
                    .w(4)  // HREF
                    .w(50)
                    .w(60)  // gaze
                    .w(30)
                    .w(31)   // resolution
                    .w(700)  // pupil
                    .w(0x0102)
                    .w(0x0304)
                    .w(0x0506)
                    .u8(0x03)
                    .w(11)
                    .w(12)
                    .w(13)
                    .b);
  Sample s;
  for (auto& h : s.hdata) h = 99;
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.px[0], kNR);
  EXPECT_EQ(+s.py[0], 2.0f);
  EXPECT_EQ(+s.hx[0], 3.0f);
  EXPECT_EQ(+s.gx[0], 5.0f);
  EXPECT_EQ(+s.gy[0], 6.0f);
  EXPECT_EQ(+s.rx, 3.0f);
  EXPECT_FLOAT_EQ(+s.ry, 3.1f);
  EXPECT_EQ(+s.pa[0], 700.0f);
  EXPECT_EQ(+s.pa[1], kNR);  // absent eye in a record with pupil sizes
  EXPECT_EQ(+s.gx[1], kNR);
  EXPECT_EQ(+s.errors, 0x0102);
  EXPECT_EQ(+s.input, 0x0304);
  EXPECT_EQ(+s.buttons, 0x0506);
  EXPECT_EQ(+s.htype, 3);
  EXPECT_EQ(+s.hdata[2], 13);
  EXPECT_EQ(+s.hdata[3], 0);
  EXPECT_EQ(pos(), 2 + 4 + 8 * 2 + 2 + 6 + 1 + 6);
}

TEST_F(Decoder, ExtensionAndSkippedBlocks) {
  Be rec;
  rec.w(0xA00D).l(500);  // left, time, ext + skipped
  rec.u8(24).u8(2);      // unknown form: skipped
  for (int i = 0; i < 24; ++i) rec.u8(0xEE);
  rec.u8(72).u8(3).l(0x3F800000).l(0x40000000);  // hrgx 1, hrgy 2
  // candidates x0 x1 x2, y0 y1 y2: x2/y2 missing, x0/y0 present
  rec.l(0x40400000).l(0x40800000).l(0xC7000000);
  rec.l(0x40A00000).l(0x40C00000).l(0x40E00000);
  for (int i = 0; i < 10; ++i) rec.l(0x41200000);  // ellipse values 10
  rec.u8(0);                                       // end of extension blocks
  rec.u8(2).u8(9).u8(1).u8(2).u8(0);               // one skipped block
  load(rec.b);
  Sample s;
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.hrgx, 1.0f);
  EXPECT_EQ(+s.hrgy, 2.0f);
  EXPECT_EQ(+s.ergx, 3.0f);  // (x2, y2) has a missing value: (x0, y0)
  EXPECT_EQ(+s.ergy, 5.0f);
  EXPECT_EQ(+s.eangle[1], 10.0f);
  EXPECT_EQ(+s.headInSpaceX, MISSING_VALUE);
  EXPECT_EQ(pos(), static_cast<int64_t>(rec.b.size()));
}

TEST_F(Decoder, HeadWordsDeriveHeadPose) {
  Be rec;
  rec.w(0xA019).l(500).u8(0x08);
  for (int v : {182, 364, -182, 10, 20, 30, 0x1234, 0x0085}) rec.w(v & 0xFFFF);
  rec.u8(24).u8(1);
  for (int i = 0; i < 12; ++i) rec.w(i * 10);
  rec.u8(0);
  loadPrescaled(rec.b);
  Sample s;
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.unused_headInSpaceX[1], 1.0f);
  EXPECT_EQ(+s.headInSpaceX, 2.0f);
  EXPECT_EQ(+s.headInSpaceY, 5.0f);
  EXPECT_EQ(+s.eyeInHeadY[2], 11.0f);
  EXPECT_EQ(+s.headMarkerFlags, (0x05u << 16) + 0x1234u);
  EXPECT_FLOAT_EQ(+s.headRotation[1], 2.0f);
  EXPECT_FLOAT_EQ(+s.headRotation[2], -1.0f);
  EXPECT_FLOAT_EQ(+s.headPosition[2], 3.0f);
}

// The scan's summary of a sample record must hold what the whole record
// holds in its fields, consume the same bytes and fail the same way: here
// over a run of records of every group, extension blocks, a negative pupil
// size, a record without pupil sizes (which keeps the ones before) and a
// record cut short.
TEST_F(Decoder, SampleSummaryAgreesWithTheWholeRecord) {
  Be rec;
  rec.w(0xE401).l(1000).w(100).w(200).w(-32768 & 0xFFFF).w(40);
  rec.w(0xC501).u8(2).w(15).w(25).w(35).w(45).w(-7 & 0xFFFF).w(600);
  rec.w(0xC401).u8(2).w(16).w(26).w(36).w(46);  // no pupil sizes
  rec.w(0xBFF1).l(77).w(-32768 & 0xFFFF).w(2).w(3).w(4).w(50).w(60).w(30);
  rec.w(31).w(700).w(0x0102).w(0x0304).w(0x0506).u8(0x03).w(11).w(12).w(13);
  rec.w(0xA019).l(500).u8(0x08);
  for (int v : {182, 364, -182, 10, 20, 30, 0x1234, 0x0085}) rec.w(v & 0xFFFF);
  rec.u8(24).u8(1);
  for (int i = 0; i < 12; ++i) rec.w(i * 10);
  rec.u8(0);
  rec.w(0xA00D).l(510).u8(2).u8(9).u8(1).u8(2).u8(0).u8(0);
  rec.w(0xE401).l(520).w(1);  // cut short
  constexpr int kRecords = 7;

  struct Read {
    int result;
    int64_t pos;
    SampleSummary fields;
  };
  std::vector<Read> whole, summary;
  std::string wholeLog, summaryLog;
  {
    LogCapture log;
    loadPrescaled(rec.b);
    Sample s;
    for (int i = 0; i < kRecords; ++i) {
      const int r = file->read_combfile_sample(&s, 0, 1);
      SampleSummary f;
      f.time = s.time;
      f.flags = s.flags;
      for (int e = 0; e < 2; ++e) {
        f.gx[e] = {s.gx[e], 0.0f};
        f.pa[e] = {s.pa[e], 0.0f};
      }
      f.input = s.input;
      f.htype = s.htype;
      whole.push_back({r, pos(), f});
    }
    wholeLog = LogCapture::all();
  }
  {
    LogCapture log;
    loadPrescaled(rec.b);
    SampleSummary f;
    for (int i = 0; i < kRecords; ++i) {
      const int r = file->read_sample_summary(&f, 1);
      summary.push_back({r, pos(), f});
    }
    summaryLog = LogCapture::all();
  }
  EXPECT_EQ(whole[kRecords - 1].result, -1);
  EXPECT_LT(whole[1].fields.pa[0].value(), 0.0f);
  // kept from the record before
  EXPECT_EQ(whole[2].fields.pa[1].value(), whole[1].fields.pa[1].value());
  for (int i = 0; i < kRecords; ++i) {
    SCOPED_TRACE(i);
    const Read& a = whole[i];
    const Read& b = summary[i];
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.pos, b.pos);
    if (a.result != 0) continue;
    EXPECT_EQ(a.fields.time, b.fields.time);
    EXPECT_EQ(a.fields.flags, b.fields.flags);
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(a.fields.gx[e].value(), b.fields.gx[e].value());
      EXPECT_EQ(a.fields.pa[e].value(), b.fields.pa[e].value());
      EXPECT_EQ(a.fields.pa[e].negative(), b.fields.pa[e].negative());
    }
    EXPECT_EQ(a.fields.input, b.fields.input);
    EXPECT_EQ(a.fields.htype, b.fields.htype);
  }
  EXPECT_EQ(wholeLog, summaryLog);
}

TEST_F(Decoder, EventTagsGiveTypeEyeAndParseFlags) {
  load(Be().w(0x4700).u8(0x21).l(10).u8(0).w(0xC8C2).u8(0x41).l(20).u8(0).b);
  EData a, b;
  ASSERT_EQ(file->read_combfile_event(&a, 0), 0);
  EXPECT_EQ(+a.type, ITEM_FIXATION_START);
  EXPECT_EQ(+a.eye, 1);
  EXPECT_EQ(+a.parsedby, 0);
  EXPECT_EQ(+a.sttime, 10u);
  EXPECT_EQ(+a.entime, 0u);  // no 'A': end time 0
  ASSERT_EQ(file->read_combfile_event(&b, 0), 0);
  EXPECT_EQ(+b.type, ITEM_FIXATION_END);
  EXPECT_EQ(+b.eye, 0);  // both eye bits: the left eye
  EXPECT_EQ(+b.parsedby, 0xC2);
  EXPECT_EQ(+b.sttime, 20u);  // no '!': taken from 'A'
  EXPECT_EQ(+b.read, 0x0040);
}

TEST_F(Decoder, EventFieldsAndReadBits) {
  loadPrescaled(Be().w(0x0600)
                    .u8(0x21)
                    .l(100)
                    .u8(0x41)
                    .l(150)
                    .u8(0x29)
                    .w(-32768 & 0xFFFF)
                    .w(7)  // checked words
                    .u8(0x4A)
                    .w(100)
                    .w(200)  // gaze words
                    .u8(0x68)
                    .w(-32768 & 0xFFFF)
                    .w(9)  // plain words
                    .u8(0x53)
                    .w(55)  // velocity word
                    .u8(0x93)
                    .w(70)  // peak velocity
                    .u8(0x56)
                    .w(0x0102)
                    .u8(0xB4)
                    .w(0x00F0)
                    .u8(0)
                    .b);
  EData e;
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  EXPECT_EQ(+e.hstx, MISSING_VALUE);
  EXPECT_EQ(+e.hsty, 7.0f);
  EXPECT_EQ(+e.genx, 10.0f);
  EXPECT_EQ(+e.geny, 20.0f);
  EXPECT_EQ(+e.havx, kNR);
  EXPECT_EQ(+e.gavy, 9.0f);
  EXPECT_EQ(+e.evel, 5.5f);
  EXPECT_EQ(+e.pvel, 7.0f);
  EXPECT_EQ(+e.buttons, 0x0102);
  EXPECT_EQ(+e.flags, 0x00F0);
  EXPECT_EQ(+e.read, 0x0001 | 0x0040 | 0x0808 | 0x1010 | 0x0420 | 0x0102 |
                         0x0104 | 0x2000);
}

TEST_F(Decoder, BlockStartSetsRateAndMode) {
  Be all;
  all.bytes(samplesStart(100, 0x03E80000))     // 1000 Hz
      .bytes(samplesStart(200, std::nullopt))  // after 1000: back to 250
      .bytes(samplesStart(300, 0x01F40000))    // 500
      .bytes(samplesStart(400, std::nullopt))  // after 500: kept
      .bytes(samplesStart(500, 0x012C0000));   // 300 is no rate: 250
  load(all.b);
  LogCapture log;
  EData e;
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  EXPECT_EQ(file->sampleRate(), 1000.0f);
  EXPECT_EQ(+e.avel, 1000.0f);
  EXPECT_EQ(+e.entime, 100u);
  EXPECT_EQ(file->gazePrescaler(), 10.0f);
  EXPECT_EQ(file->sampleContent(), static_cast<int16_t>(0xC401));
  EXPECT_EQ(file->getCRMode(), 9);
  EXPECT_EQ(file->getFilterLevel(), 2);
  EXPECT_EQ(file->linkFilterLevel(), 1);
  EXPECT_EQ(file->pupilPrescaler(), 1.0f);  // no 'V' field
  EXPECT_EQ(+e.buttons, 1);
  EXPECT_EQ(+e.pvel, 1.0f);
  e = EData();
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  EXPECT_EQ(file->sampleRate(), 250.0f);
  EXPECT_EQ(LogCapture::all(),
            "Possible miss handle! sample per second is 1000.000000 resetting "
            "to 250 \n");
  for (float expected : {500.0f, 500.0f, 250.0f}) {
    e = EData();
    ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
    EXPECT_EQ(file->sampleRate(), expected);
  }
  EXPECT_EQ(LogCapture::lines().size(), 1u);
}

// In block starts the peak velocity, resolution and button codes carry the
// block's settings: the head prescaler (no event field, no read bit), the
// mode word as a plain word (not divided by the gaze prescaler in force) and
// the pupil prescaler.
TEST_F(Decoder, BlockStartCodesCarrySettings) {
  loadPrescaled(Be().w(0x0FC0)
                    .u8(0x21)
                    .l(100)
                    .u8(0x93)
                    .w(30)
                    .u8(0x56)
                    .w(2)
                    .u8(0x4B)
                    .w(0x0921)
                    .w(5)
                    .u8(0x30)
                    .w(10)
                    .u8(0)
                    .b);
  EData e;
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  EXPECT_EQ(+e.pvel, 0.0f);
  EXPECT_EQ(+e.buttons, 2);
  EXPECT_EQ(file->pupilPrescaler(), 2.0f);
  EXPECT_EQ(+e.eupd_x, 2337.0f);
  EXPECT_EQ(+e.eupd_y, 5.0f);
  EXPECT_EQ(file->getCRMode(), 9);
  EXPECT_EQ(+e.read, 0x0001 | 0x0081 | 0x0202);
}

TEST_F(Decoder, BlockStartWithoutVersionLineIsOldFormat) {
  load(samplesStart(100, 0x03E80000), /*withVersion=*/false);
  EData e;
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  EXPECT_EQ(file->sampleRate(), 250.0f);
  EXPECT_EQ(file->getCRMode(), 9);
  EXPECT_EQ(file->getFilterLevel(), 1);
  EXPECT_EQ(file->linkFilterLevel(), 1);
}

TEST_F(Decoder, EventDecoderLeavesASampleToTheSampleDecoder) {
  load(Be().w(0xA001).l(42).b);
  EData e;
  uint16_t type = 0;
  ASSERT_EQ(file->next_combfile_item(&type), 1);
  EXPECT_EQ(type, 0xA001);
  EXPECT_EQ(file->read_combfile_event(&e, 0), -2);
  EXPECT_EQ(file->nextTag(), 0xA001);
  Sample s;
  ASSERT_EQ(file->read_combfile_sample(&s, 0, 0), 0);
  EXPECT_EQ(+s.time, 42u);
}

TEST_F(Decoder, UnknownFieldCodeIsReportedAndSkipped) {
  load(Be().w(0x0900).u8(0x7F).u8(0x21).l(5).u8(0).b);
  EData e;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ERROR: Do not know how to handle 127\n");
  EXPECT_EQ(+e.sttime, 5u);
}

TEST_F(Decoder, UnknownEventTypeIsLogged) {
  load(Be().w(0x0B00).u8(0x21).l(5).u8(0).b);
  EData e;
  ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
  LogCapture log;
  e.process_event();
  EXPECT_EQ(LogCapture::all(),
            ">>>>> FILE STRUCTURE ERROR: UNKNOWN EVENT (11)\n");
}

Bytes message(uint32_t time, const std::string& text, int len) {
  Be b;
  b.w(0x1800).u8(0x21).l(time).u8(0x5E).w(len).str(text);
  for (int i = static_cast<int>(text.size()); i < len; ++i) b.u8(0);
  return b.u8(0).b;
}

TEST_F(Decoder, CountedStrings) {
  Be ext;
  ext.w(0x0800).u8(0x5E).w(147).u8(0).u8(0x92).u8(0x02);
  for (int i = 0; i < 36; ++i)
    ext.l(0x3F800000 + (static_cast<uint32_t>(i) << 16));
  ext.u8(0);
  Be other;
  other.w(0x0800).u8(0x5E).w(147).u8(0).u8(0x92).u8(0x03);
  for (int i = 0; i < 144; ++i) other.u8(1);
  other.u8(0);
  load(Be().bytes(message(10, "hello", 8))
           .bytes(ext.b)
           .bytes(other.b)
           .w(0x1800)
           .u8(0x5E)
           .w(499)
           .b);
  EData m;
  ASSERT_EQ(file->read_combfile_event(&m, 0), 0);
  ASSERT_NE(m.message, nullptr);
  EXPECT_EQ(+m.message->len, 8);
  EXPECT_STREQ(&m.message->c, "hello");
  EData x;
  ASSERT_EQ(file->read_combfile_event(&x, 0), 0);
  EXPECT_EQ(+x.message, nullptr);
  EXPECT_EQ(+x.read, 0x4000);
  EXPECT_EQ(+x.headInSpaceX_start, 1.0f);
  float last;
  std::memcpy(&last, &x.gavy, sizeof last);
  uint32_t bits = 0x3F800000 + (35u << 16);
  float want;
  std::memcpy(&want, &bits, sizeof want);
  EXPECT_EQ(last, want);
  EData y;
  ASSERT_EQ(file->read_combfile_event(&y, 0), 0);
  EXPECT_EQ(+y.message, nullptr);
  EXPECT_EQ(+y.read, 0);
  EData z;
  EXPECT_EQ(file->read_combfile_event(&z, 0), -1);  // longer than 498
}

struct OffsetCase {
  std::string text;
  int len;
  uint32_t sttime;
  std::string result;
};

TEST_F(Decoder, MessageTimeOffsets) {
  const OffsetCase cases[] = {
      {"-12 TRIAL 3", 12, 1012, " TRIAL 3"},
      {"12 x", 5, 988, " x"},
      {"2000 x", 7, 1000, "2000 x"},  // out of range
      {"5", 2, 1000, "5"},            // nothing after the number
      {"abc", 4, 1000, "abc"},
  };
  Be all;
  for (const auto& c : cases) all.bytes(message(1000, c.text, c.len));
  load(all.b, /*withVersion=*/true, /*messageTimeOffsets=*/true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EData e;
    ASSERT_EQ(file->read_combfile_event(&e, 0), 0);
    EXPECT_EQ(+e.sttime, c.sttime);
    EXPECT_STREQ(&e.message->c, c.result.c_str());
  }
}

TEST(SampleData, PositionsByEyeAndKind) {
  Sample s;
  s.flags = SAMPLE_LEFT | SAMPLE_GAZEXY | SAMPLE_HREFXY | SAMPLE_PUPILSIZE;
  s.gx[0] = 1;
  s.gy[0] = 2;
  s.hx[0] = 3;
  s.hy[0] = 4;
  s.pa[0] = 100;
  float x, y;
  EXPECT_EQ(+s.getSampleData(&x, &y, 0, 192), 1);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(+s.getSampleData(&x, &y, 0, 128), 1);
  EXPECT_EQ(y, 4.0f);
  EXPECT_EQ(+s.getSampleData(&x, &y, 0, 64), 1);  // no raw group
  EXPECT_EQ(x, MISSING_VALUE);
  EXPECT_EQ(+s.getSampleData(&x, &y, 1, 192), 0);  // right eye absent
  s.flags = SAMPLE_RIGHT | SAMPLE_GAZEXY | SAMPLE_PUPILSIZE;
  s.pa[1] = 10;
  s.gx[1] = 5;
  EXPECT_EQ(+s.getSampleData(&x, &y, 1, 192), 1);  // pupil below 15
  EXPECT_EQ(x, MISSING_VALUE);
  EXPECT_EQ(y, MISSING_VALUE);
}

}  // namespace

}  // namespace qvr
