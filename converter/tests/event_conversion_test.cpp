// Whole conversions by the real qvr2asc program of recordings made by the
// project's writer: the event, message and block lines under the options
// that shape them, compared with the text they must give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "case_list.h"
#include "conversion_dir.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace {

FEVENT gaze_event(int type, int eye, std::uint32_t st, std::uint32_t en) {
  FEVENT ev = qvrw::blank_event(type, eye, st, en);
  ev.gstx = 100.0f;
  ev.gsty = 200.0f;
  ev.genx = 400.0f;
  ev.geny = 600.0f;
  ev.gavx = 250.5f;
  ev.gavy = 380.0f;
  ev.sta = ev.ena = ev.ava = 1000.0f;
  ev.svel = ev.evel = 20.0f;
  ev.avel = 150.0f;
  ev.pvel = 320.0f;
  ev.supd_x = ev.eupd_x = 30.0f;
  ev.supd_y = ev.eupd_y = 20.0f;
  return ev;
}

// A binocular gaze block with a fixation, a saccade, a blink, buttons and
// an input, framed by messages of every filtered kind; then a block that
// records HREF positions only, with an HREF fixation and saccade.
void write_event_recording(qvrw::QvrWriter& w) {
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  w.message(900, "TRIALID 1");
  w.message(901, "!V CLEAR 1 2 3");
  w.message(902, "  -12 !V TRIAL_VAR x 1");
  w.message(903, "!GEOM screen_pixel r 1 l 0 t 0 b 1");
  w.message(904, "SYNC CHECK 5");
  qvrw::BlockSettings b;
  b.time = 1000;
  w.start_block(b);
  w.event(gaze_event(ITEM_FIXATION_START, 0, 1001, 1001));
  w.event(gaze_event(ITEM_FIXATION_START, 1, 1001, 1001));
  w.event(gaze_event(ITEM_FIXATION_END, 0, 1001, 1099));
  w.event(gaze_event(ITEM_FIXATION_END, 1, 1001, 1099));
  w.button(1050, 0x0101);
  w.event(gaze_event(ITEM_SACCADE_START, 1, 1100, 1100));
  w.event(gaze_event(ITEM_SACCADE_END, 1, 1100, 1139));
  w.input(1140, 3);
  w.event(gaze_event(ITEM_BLINK_START, 0, 1150, 1150));
  w.event(gaze_event(ITEM_BLINK_END, 0, 1150, 1189));
  w.button(1190, 0x0100);
  w.end_block(1200);
  w.message(1300, "TRIAL_END");

  qvrw::BlockSettings h;
  h.time = 2000;
  h.sample_rate = 500;
  h.eye = 1;
  h.pos_type = 128;
  h.sample_content =
      qvrw::kSampleLeft | qvrw::kSampleHrefXY | qvrw::kSamplePupilSize;
  w.start_block(h);
  FEVENT fix = qvrw::blank_event(ITEM_FIXATION_END, 0, 2002, 2101);
  fix.havx = 1500.0f;
  fix.havy = -700.0f;
  fix.sta = fix.ena = fix.ava = 800.0f;
  w.event(fix, {qvrw::kStartTime, qvrw::kEndTime, qvrw::kAvgHref,
                qvrw::kStartPupil, qvrw::kEndPupil, qvrw::kAvgPupil});
  FEVENT sac = qvrw::blank_event(ITEM_SACCADE_END, 0, 2102, 2131);
  sac.hstx = 0.0f;
  sac.hsty = 0.0f;
  sac.henx = 15000.0f;
  sac.heny = 0.0f;
  sac.avel = 100.0f;
  sac.pvel = 300.0f;
  w.event(sac, {qvrw::kStartTime, qvrw::kEndTime, qvrw::kStartHref,
                qvrw::kEndHref, qvrw::kAvgVel, qvrw::kPeakVel});
  w.end_block(2200);
  w.end_tag();
}

// A Vorsan Q recording: a fixation end that carries the extended head and
// eye data, whose thirty values are 0.125, 0.25, ... in record order.
void write_head_recording(qvrw::QvrWriter& w) {
  w.first_line(qvrw::FileKind::VorsanQ);
  w.tracker_preamble(qvrw::TrackerModel::Q, 4);
  qvrw::BlockSettings b;
  b.time = 1000;
  b.eye = 1;
  w.start_block(b);
  FEVENT ev = gaze_event(ITEM_FIXATION_END, 0, 1001, 1099);
  ev.read = 0x4000;
  float* first = &ev.headInSpaceX_start;
  for (int i = 0; i < 30; ++i) {
    float v = static_cast<float>(i + 1) / 8;
    std::memcpy(first + i, &v, sizeof v);
  }
  w.event(ev);
  w.end_block(1200);
  w.end_tag();
}

class EventConversion : public testing::Test {
 protected:
  void SetUp() override {
    qvrw::QvrWriter w;
    write_event_recording(w);
    ASSERT_TRUE(dir_.write(w, "events.qvr"));
  }

  // Converts events.qvr with `args`; returns the .asc text after its header
  // (which carries the date of the conversion).
  std::string convert(const std::string& args) {
    dir_.run(args + " events.qvr");
    return dir_.asc_after_header("events.asc");
  }

  ConversionDir dir_{"events"};
};

// The options that shape event, message and block lines, each against the
// text it must give (expected/event_options.cases).
TEST_F(EventConversion, OptionCombinations) {
  for (const ListedCase& c : read_case_list("event_options.cases")) {
    ASSERT_EQ(c.recording, "events.qvr") << "line " << c.line;
    EXPECT_EQ(convert(c.options), read_expected(c.expected))
        << "event_options.cases:" << c.line << ": " << c.options;
  }
}

TEST_F(EventConversion, PreferredKindWarningOnTheConsole) {
  // The first block records gaze only, the second HREF only.
  convert("-sh");
  EXPECT_EQ(dir_.console(),
            "\rWARNING: preferred sample type HREF not available: using GAZE "
            "data\n");
  convert("");
  EXPECT_EQ(dir_.console(),
            "\rWARNING: preferred sample type GAZE not available: using HREF "
            "data\n");
  convert("-e");  // no sample lines, no choice
  EXPECT_EQ(dir_.console(), "");
}

// The last item is a message whose field list goes on after its text with
// bytes that are no field codes.  The reader reports each such byte on the
// console whenever it decodes the record: when the scan indexes it, when it
// is delivered, and once more for the fetch that follows the final call of
// the item loop.
TEST_F(EventConversion, DamagedLastMessageIsReportedForEveryDecoding) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX, 4);
  qvrw::BlockSettings b;
  b.time = 1000;
  w.start_block(b);
  w.end_block(1100);
  w.put_word(qvrw::event_tag(ITEM_MESSAGE, 0, 0));
  w.put_u8(qvrw::kStartTime).put_long(1200);
  const std::string text("TRIAL_END");
  w.put_u8(qvrw::kString).put_word(static_cast<std::uint16_t>(text.size() + 1));
  w.put_bytes(text).put_u8(0);
  w.put_u8(0x7F).put_u8(0xEE).put_u8(qvrw::kFieldEnd);
  w.end_tag();
  ASSERT_TRUE(dir_.write(w, "events.qvr"));
  EXPECT_EQ(convert("-e"),
            "START\t1000 \tLEFT\tRIGHT\tEVENTS\n"
            "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
            "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\t"
            "FILTER\t2\n"
            "END\t1100 \tEVENTS\tRES\t   .\t   .\n"
            "MSG\t1200 TRIAL_END\n");
  std::string decoding =
      "ERROR: Do not know how to handle 127\n"
      "ERROR: Do not know how to handle 238\n";
  EXPECT_EQ(dir_.console(), decoding + decoding + decoding);
}

TEST_F(EventConversion, CompressedRecordingGivesTheSameLines) {
  std::string plain = convert("-e -res");
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, true);
  write_event_recording(w);
  ASSERT_TRUE(dir_.write(w, "events.qvr"));
  EXPECT_EQ(convert("-e -res"), plain);
}

}  // namespace

namespace {

TEST_F(EventConversion, ExtendedColumnsOfVorsanQ) {
  qvrw::QvrWriter w;
  write_head_recording(w);
  ASSERT_TRUE(dir_.write(w, "events.qvr"));
  const std::string names =
      "\thead-in-space-x-start\thead-in-space-y-start\thead-in-space-x-end"
      "\thead-in-space-y-end\thead-in-space-x-avg\thead-in-space-y-avg"
      "\teye-in-head-x-start\teye-in-head-y-start\teye-in-head-x-end"
      "\teye-in-head-y-end\teye-in-head-x-avg\teye-in-head-y-avg"
      "\thead-rotation-x-start\thead-rotation-y-start\thead-rotation-z-start"
      "\thead-rotation-x-end\thead-rotation-y-end\thead-rotation-z-end"
      "\thead-rotation-x-avg\thead-rotation-y-avg\thead-rotation-z-avg"
      "\thead-position-x-start\thead-position-y-start\thead-position-z-start"
      "\thead-position-x-end\thead-position-y-end\thead-position-z-end"
      "\thead-position-x-avg\thead-position-y-avg\thead-position-z-avg\t\n";
  std::string values;
  for (int i = 1; i <= 30; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\t%7.3f", i / 8.0);
    values += buf;
  }
  EXPECT_EQ(convert("-e -eh"),
            "START\t1000 \tLEFT\tEVENTS\n"
            "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
            "EVENTS\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
            "** COLUMNS MSG EVENT\n** time\tmessage\n"
            "** COLUMNS BUTTON EVENT\n** time\tmessage\n"
            "** COLUMNS SFIX EVENT\n** type\teye\tstime" +
                names +
                "** COLUMNS EFIX EVENT\n** type\teye\tstime\tetime\tintl\tavgx"
                "\tavgy\tavgps" +
                names + "** COLUMNS SBLINK EVENT\n** type\teye\tstime" + names +
                "** COLUMNS EBLINK EVENT\n** type\teye\tstime\tetime\tintl" +
                names + "** COLUMNS SSACC EVENT\n** type\teye\tstime" + names +
                "** COLUMNS ESACC EVENT\n** type\teye\tstime\tetime\tintl\tgstx"
                "\tgsty\tgenx\tgeny\tavel\tpvel" +
                names + "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000" +
                values +
                "\n"
                "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n");
  // Without head tracking only the twelve head-in-space and eye-in-head
  // values remain.
  std::string text = convert("-e -nht");
  EXPECT_NE(text.find("EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000" +
                      values.substr(0, 12 * 8) + "\n"),
            std::string::npos)
      << text;
}

}  // namespace

}  // namespace qvr2asc
