// Whole conversions by the real qvr2asc program of recordings made by the
// project's writer: the event, message and block lines under the options
// that shape them, compared with the text they must give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "conversion_dir.h"
#include "qvr_writer.h"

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

TEST_F(EventConversion, OptionCombinations) {
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"-e",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tLEFT\tRIGHT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX L   1001\n"
       "SFIX R   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "SSACC R  1100\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"-e -t -ftime",
       "MSG\t900.0\tTRIALID 1\n"
       "MSG\t901.0\t!V CLEAR 1 2 3\n"
       "MSG\t902.0\t  -12 !V TRIAL_VAR x 1\n"
       "MSG\t904.0\tSYNC CHECK 5\n"
       "START\t1000.0 \tLEFT\tRIGHT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX\tL\t1001.0\n"
       "SFIX\tR\t1001.0\n"
       "BUTTON\t1050.0\t1\t1\n"
       "EFIX\tL\t1001.0\t1099.0\t99.0\t250.5\t380.0\t1000\n"
       "EFIX\tR\t1001.0\t1099.0\t99.0\t250.5\t380.0\t1000\n"
       "SSACC\tR\t1100.0\n"
       "ESACC\tR\t1100.0\t1139.0\t40.0\t100.0\t200.0\t400.0\t600.0\t22."
       "36\t320\n"
       "INPUT\t1140.0\t3\n"
       "SBLINK\tL\t1150.0\n"
       "EBLINK\tL\t1150.0\t1189.0\t40.0\n"
       "BUTTON\t1190.0\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t30.00\t20.00\n"
       "MSG\t1300.0\tTRIAL_END\n"
       "START\t2000.0 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX\tL\t2002.0\t2101.0\t101.0\t1500.0\t-700.0\t800\t0.0\t0.0\t800\n"
       "ESACC\tL\t2102.0\t2131.0\t31.0\t0\t0\t15000\t0\t45.00\t300\t0.0\t0."
       "0\t0.0\t0.0\t3.10\t300.0\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"-e -res",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tLEFT\tRIGHT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRES\tRATE\t1000."
       "00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX L   1001\n"
       "SFIX R   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\t  30.00\t  20.00\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\t  30.00\t  20.00\n"
       "SSACC R  1100\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\t  30.00\t  20.00\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRES\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\t 261.80\t 261.80\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\t "
       "327.25\t 292.70\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"-e -nmsg -nst",
       "START\t1000 \tLEFT\tRIGHT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\n"
       "INPUT\t1140\t3\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n"
       "START\t2000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"-e -nv -fout SYNC -geom",
       "MSG\t900 TRIALID 1\n"
       "MSG\t903 !GEOM screen_pixel r 1 l 0 t 0 b 1\n"
       "START\t1000 \tLEFT\tRIGHT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX L   1001\n"
       "SFIX R   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "SSACC R  1100\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"-e -l -miss NaN",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX L   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\n"
       "END\t2200 \tEVENTS\tRES\t    NaN\t    NaN\n"},
      {"-e -neye -fp 2",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "BUTTON\t1050\t1\t1\n"
       "INPUT\t1140\t3\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t30.0000\t20.0000\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"-e -eh",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tLEFT\tRIGHT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "** COLUMNS MSG EVENT\n"
       "** time\tmessage\n"
       "** COLUMNS BUTTON EVENT\n"
       "** time\tmessage\n"
       "** COLUMNS SFIX EVENT\n"
       "** type\teye\tstime\n"
       "** COLUMNS EFIX EVENT\n"
       "** type\teye\tstime\tetime\tintl\tavgx\tavgy\tavgps\n"
       "** COLUMNS SBLINK EVENT\n"
       "** type\teye\tstime\n"
       "** COLUMNS EBLINK EVENT\n"
       "** type\teye\tstime\tetime\tintl\n"
       "** COLUMNS SSACC EVENT\n"
       "** type\teye\tstime\n"
       "** COLUMNS ESACC EVENT\n"
       "** type\teye\tstime\tetime\tintl\tgstx\tgsty\tgenx\tgeny\tavel\tpvel\n"
       "SFIX L   1001\n"
       "SFIX R   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "SSACC R  1100\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tEVENTS\tRES\t  30.00\t  20.00\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\n"
       "END\t2200 \tEVENTS\tRES\t   .\t   .\n"},
      {"",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tLEFT\tRIGHT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SAMPLES\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX L   1001\n"
       "SFIX R   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\n"
       "SSACC R  1100\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tSAMPLES\tEVENTS\tRES\t   .\t   .\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "SAMPLES\tHREF\tLEFT\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\n"
       "END\t2200 \tSAMPLES\tEVENTS\tRES\t   .\t   .\n"},
      {"-sh -vel -res",
       "MSG\t900 TRIALID 1\n"
       "MSG\t901 !V CLEAR 1 2 3\n"
       "MSG\t902   -12 !V TRIAL_VAR x 1\n"
       "MSG\t904 SYNC CHECK 5\n"
       "START\t1000 \tLEFT\tRIGHT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRES\tRATE\t1000."
       "00\tTRACKING\tCR\tFILTER\t2\n"
       "SAMPLES\tGAZE\tLEFT\tRIGHT\tVEL\tRES\tRATE\t1000."
       "00\tTRACKING\tCR\tFILTER\t2\n"
       "SFIX L   1001\n"
       "SFIX R   1001\n"
       "BUTTON\t1050\t1\t1\n"
       "EFIX L   1001\t1099\t99\t  250.5\t  380.0\t   1000\t  30.00\t  20.00\n"
       "EFIX R   1001\t1099\t99\t  250.5\t  380.0\t   1000\t  30.00\t  20.00\n"
       "SSACC R  1100\n"
       "ESACC R  1100\t1139\t40\t  100.0\t  200.0\t  400.0\t  600.0\t  22.36\t "
       "   320\t  30.00\t  20.00\n"
       "INPUT\t1140\t3\n"
       "SBLINK L 1150\n"
       "EBLINK L 1150\t1189\t40\n"
       "BUTTON\t1190\t1\t0\n"
       "END\t1200 \tSAMPLES\tEVENTS\tRES\t   .\t   .\n"
       "MSG\t1300 TRIAL_END\n"
       "START\t2000 \tLEFT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\n"
       "VPRESCALER\t1\n"
       "PUPIL\tAREA\n"
       "EVENTS\tHREF\tLEFT\tRES\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "SAMPLES\tHREF\tLEFT\tVEL\tRES\tRATE\t 500.00\tTRACKING\tCR\tFILTER\t2\n"
       "EFIX L   2002\t2101\t101\t 1500.0\t -700.0\t    800\t    0.0\t    "
       "0.0\t    800\t 261.80\t 261.80\n"
       "ESACC L  2102\t2131\t31\t      0\t      0\t  15000\t      0\t  45.00\t "
       "   300\t    0.0\t    0.0\t    0.0\t    0.0\t   3.10\t  300.0\t "
       "327.25\t 292.70\n"
       "END\t2200 \tSAMPLES\tEVENTS\tRES\t   .\t   .\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.args), c.expected) << c.args;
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
