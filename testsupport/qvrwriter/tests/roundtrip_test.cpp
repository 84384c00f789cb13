// Values written in physical units read back as given (up to the rounding
// of 16-bit words) through a decoder built from the format tables alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mini_decoder.h"
#include "qvr_writer.h"

namespace {

using qvrw::BlockSettings;
using qvrw::QvrWriter;

// Writes whole blocks through the writer, decodes the bytes with MiniDecoder and compares the
// fields with what was put in. The cases vary the version line and the prescalers, which decide
// how much precision a 16-bit word keeps, and each brings its own tolerance. Samples and events
// are built by helper functions so that the written copy can serve as the expected value. The
// decoder has to meet the start records first, because it takes its prescalers from them.
struct BlockCase {
  const char* name;
  const char* version_line;
  BlockSettings block;
  float tolerance;  // half a stored unit of the coarsest prescaler
};

// An empty gaze or velocity prescaler leaves that field out of the start records, and the decoder
// then takes the words undivided.
BlockSettings settings(std::optional<std::int16_t> gaze,
                       std::optional<std::int16_t> velocity,
                       std::uint16_t pupil) {
  BlockSettings b;
  b.time = 5000;
  b.sample_content =
      0xFFF0;  // every group except the blocks, which the extras add
  b.gaze_prescale = gaze;
  b.velocity_prescale = velocity;
  b.pupil_prescale = pupil;
  return b;
}

// The tolerances follow from the smallest prescaler: 10 gives steps of 0.1 and an error up to
// 0.05, none gives 0.5, and the velocity prescaler 4 gives 0.125. Each has a little added for
// float arithmetic.
std::vector<BlockCase> block_cases() {
  return {
      {"gaze and velocity prescalers 10", "VERSION: VORSAN MX 4",
       settings(10, 10, 1), 0.051f},
      {"no prescaler fields: words unscaled", "VERSION: VORSAN MX 4",
       settings(std::nullopt, std::nullopt, 1), 0.51f},
      {"Vorsan Q with pupil prescaler 10", "VERSION: VORSAN Q 3",
       settings(20, 4, 10), 0.126f},
  };
}

// Deterministic values that exercise signs, missing values and the groups.
FSAMPLE make_sample(std::uint32_t t, std::uint16_t content, int i) {
  FSAMPLE s = qvrw::blank_sample(t, content);
  for (int e = 0; e < 2; ++e) {
    // The raw and head-referenced values are whole numbers within 16 bits, so they can be compared
    // exactly after the round trip.
    s.px[e] = static_cast<float>(-1200 + 37 * i + e);
    s.py[e] = static_cast<float>(800 - 11 * i);
    s.hx[e] = static_cast<float>(3000 - 91 * i);
    s.hy[e] = static_cast<float>(-2500 + 13 * i);
    s.gx[e] = 512.25f + 3.7f * static_cast<float>(i) + static_cast<float>(e);
    s.gy[e] = 384.75f - 1.3f * static_cast<float>(i);
    s.pa[e] = 900.0f + static_cast<float>(i);
  }
  // Hits i = 3, 8, 13 and so on, so missing and valid gaze alternate within one block.
  if (i % 5 == 3) s.gx[1] = s.gy[1] = MISSING_VALUE;  // a lost right eye
  s.rx = 37.6f;
  s.ry = 36.9f;
  s.errors = static_cast<std::uint16_t>(i % 3 == 0 ? 0 : 0x0A00);
  s.input = static_cast<std::uint16_t>(i & 0xFF);
  s.buttons = static_cast<std::uint16_t>(i % 2 ? 0x0101 : 0);
  s.headRotation[0] = 1.5f;
  s.headRotation[1] = -0.5f;
  s.headRotation[2] = 0.25f;
  s.headPosition[0] = 12.3f;
  s.headPosition[1] = -4.5f;
  s.headPosition[2] = 600.1f;
  s.headMarkerFlags = 0x0012ABCDu;
  // Has to run after the rotation, position and marker flags are set, because it derives the hdata
  // words from them.
  qvrw::encode_head_data(s);
  s.headInSpaceX = 10.5f;
  s.headInSpaceY = -7.25f;
  for (int k = 0; k < 3; ++k) {
    s.eyeInHeadX[k] = 1.25f * static_cast<float>(k);
    s.eyeInHeadY[k] = -0.5f * static_cast<float>(k);
  }
  s.hrgx = 40.5f;
  s.hrgy = 41.5f;
  s.ergx = 30.25f;
  s.ergy = 31.75f;
  for (int e = 0; e < 2; ++e) {
    s.ex[e] = 100.5f + static_cast<float>(e);
    s.ey[e] = 80.25f;
    s.emajor[e] = 12.0f;
    s.eminor[e] = 10.5f;
    s.eangle[e] = 0.75f;
  }
  return s;
}

void expect_near_or_missing(float written, float read, float tol,
                            const char* what) {
  // A missing value must come back as exactly the marker; a near match would not show that it was
  // recognized.
  if (written == MISSING_VALUE) {
    EXPECT_EQ(read, MISSING_VALUE) << what;
  } else {
    EXPECT_NEAR(read, written, tol) << what;
  }
}

void expect_same_sample(const FSAMPLE& w, const FSAMPLE& r, float tol) {
  // Unary plus hands gtest a temporary value, so it does not bind a reference to a member of the
  // record. EXPECT_NEAR takes its arguments as doubles and needs no plus.
  EXPECT_EQ(+r.time, +w.time);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(+r.px[e], +w.px[e]);
    EXPECT_EQ(+r.py[e], +w.py[e]);
    EXPECT_EQ(+r.hx[e], +w.hx[e]);
    EXPECT_EQ(+r.hy[e], +w.hy[e]);
    expect_near_or_missing(w.gx[e], r.gx[e], tol, "gx");
    expect_near_or_missing(w.gy[e], r.gy[e], tol, "gy");
    // Pupils share the tolerance because their word is scaled too in the Vorsan Q case.
    EXPECT_NEAR(r.pa[e], w.pa[e], tol) << "pa";
    // The ellipse block stores floats, so these compare exactly.
    EXPECT_EQ(+r.ex[e], +w.ex[e]);
    EXPECT_EQ(+r.eangle[e], +w.eangle[e]);
  }
  EXPECT_NEAR(r.rx, w.rx, tol);
  EXPECT_NEAR(r.ry, w.ry, tol);
  EXPECT_EQ(+r.errors, +w.errors);
  EXPECT_EQ(+r.input, +w.input);
  EXPECT_EQ(+r.buttons, +w.buttons);
  EXPECT_EQ(+r.htype, +w.htype);
  EXPECT_NEAR(r.headInSpaceX, w.headInSpaceX, tol);
  EXPECT_NEAR(r.eyeInHeadY[2], w.eyeInHeadY[2], tol);
  EXPECT_EQ(+r.headMarkerFlags, +w.headMarkerFlags);
  for (int i = 0; i < 3; ++i) {
    // Half a step of 1/182, with slack; the position line does the same for steps of 0.1.
    EXPECT_NEAR(r.headRotation[i], w.headRotation[i], 0.51f / 182.0f);
    EXPECT_NEAR(r.headPosition[i], w.headPosition[i], 0.051f);
  }
  EXPECT_EQ(+r.hrgx, +w.hrgx);
  EXPECT_EQ(+r.ergy, +w.ergy);
}

// Samples with every group and the head-word and ellipse blocks.
TEST(RoundTrip, SamplesInEveryBlockSetting) {
  for (const BlockCase& c : block_cases()) {
    SCOPED_TRACE(c.name);
    QvrWriter w;
    // Comes first because the version line sets the revision that the writer scales pupils by and
    // the decoder is given below.
    w.preamble_line(c.version_line);
    w.start_block(c.block);
    qvrw::SampleExtras extras;
    // The first block keeps its default HeadWords form and the second becomes an ellipse block.
    extras.ext.resize(2);
    extras.ext[1].form = qvrw::ExtBlock::Form::Ellipse;
    std::vector<FSAMPLE> written;
    std::uint32_t t = c.block.time;
    for (int i = 0; i < 40; ++i) {
      // Most steps fit the one-byte increment; the jump of 400 makes the writer fall back to
      // absolute time in mid-stream.
      t += (i == 20) ? 400 : 1;  // one gap too long for a time increment
      written.push_back(
          make_sample(t, w.block_content() | qvrw::kSampleExtended, i));
      w.sample(written.back(), extras);
    }
    w.end_tag();

    MiniDecoder d(w.item_bytes(), w.vorsan_revision());
    std::size_t n = 0;
    // The zero end tag stops the loop.
    for (std::uint16_t tag = d.next_tag(); tag != 0; tag = d.next_tag()) {
      // Bit 0 tells samples from events. The start events are decoded as well, since they set the
      // decoder's prescalers.
      if (tag & 1) {
        // Guards the index below if the decoder finds more samples than were written.
        ASSERT_LT(n, written.size());
        SCOPED_TRACE(n);
        expect_same_sample(written[n++], d.sample(tag), c.tolerance);
      } else {
        d.event(tag);
      }
    }
    EXPECT_EQ(n, written.size());
    EXPECT_TRUE(d.at_end());
  }
}

// The L 92 block carries floats, including gaze positions that replace the
// words; the L 72 block picks the first complete candidate pair.
TEST(RoundTrip, FloatBlocksAndCandidateResolutions) {
  QvrWriter w;
  w.preamble_line("VERSION: VORSAN Q 3");
  w.start_block(settings(10, 10, 1));
  FSAMPLE s = make_sample(6000, w.block_content() | qvrw::kSampleExtended, 1);
  s.gx[0] = 1000.125f;  // finer than a gaze word holds
  qvrw::SampleExtras extras;
  extras.ext.resize(2);
  extras.ext[0].form = qvrw::ExtBlock::Form::HeadFloats;
  extras.ext[1].form = qvrw::ExtBlock::Form::EllipseCandidates;
  extras.ext[1].cand_x[2] = MISSING_VALUE;
  // Candidate 2 is tried first but has no x, so the decoder must move on to candidate 0.
  extras.ext[1].cand_y[2] = 9.0f;
  extras.ext[1].cand_x[0] = 3.5f;
  extras.ext[1].cand_y[0] = 4.5f;
  w.sample(s, extras);
  w.end_tag();

  MiniDecoder d(w.item_bytes(), w.vorsan_revision());
  std::uint16_t tag = d.next_tag();
  // Decodes the start events on the way to the first sample, which also loads the prescalers.
  while (!(tag & 1)) {
    d.event(tag);
    tag = d.next_tag();
  }
  FSAMPLE r = d.sample(tag);
  // A gaze word with prescaler 10 would hold 10001 and read as 1000.1, so an exact match shows
  // that the float took its place.
  EXPECT_EQ(+r.gx[0], 1000.125f);
  EXPECT_EQ(+r.headRotation[1], -0.5f);
  EXPECT_EQ(+r.headPosition[2], 600.1f);
  EXPECT_EQ(+r.headMarkerFlags, 0x0012ABCDu);
  EXPECT_EQ(+r.ergx, 3.5f);
  EXPECT_EQ(+r.ergy, 4.5f);
  // A zero tag right after the sample shows that both blocks were consumed to their last byte.
  EXPECT_EQ(d.next_tag(), 0);
}

// Fills the measurements for all types alike; which of them reach the stream depends on the
// default field codes of the type.
FEVENT make_event(int type, int eye, std::uint32_t st, std::uint32_t en) {
  FEVENT ev = qvrw::blank_event(type, eye, st, en);
  ev.gstx = 400.5f;
  ev.gsty = 300.25f;
  ev.genx = 620.75f;
  ev.geny = 310.5f;
  ev.gavx = 402.0f;
  ev.gavy = 301.0f;
  ev.sta = 850;
  ev.ena = 860;
  ev.ava = 855;
  ev.svel = 35.5f;
  ev.evel = 40.25f;
  ev.avel = 150.5f;
  ev.pvel = 320.75f;
  ev.supd_x = 37.5f;
  ev.supd_y = 36.5f;
  ev.eupd_x = 37.25f;
  ev.eupd_y = 36.75f;
  return ev;
}

// Events with their default field codes, block settings, messages, long
// messages, buttons and inputs, through the same decoder.
TEST(RoundTrip, EventsMessagesAndBlockSettings) {
  for (const BlockCase& c : block_cases()) {
    SCOPED_TRACE(c.name);
    QvrWriter w;
    w.preamble_line(c.version_line);
    BlockSettings b = c.block;
    b.sample_rate = 2000.0f;
    b.head_prescale = 3;
    b.sample_divisor = 2;
    w.start_block(b);
    std::vector<FEVENT> events;
    // Odd types are the starts and even types the ends. The eye follows type % 2, so starts use
    // eye 1 and ends eye 0.
    for (int type : {3, 4, 5, 6, 7, 8}) {
      events.push_back(make_event(type, type % 2, 5010, 5090));
      w.event(events.back());
    }
    std::string long_text(1500, 'L');
    // Distinct first and last characters expose a piece lost or cut at either end, which a run of
    // equal letters would hide less clearly.
    long_text[0] = 'a';
    long_text.back() = 'z';
    // The nine characters are padded with NULs to 16 bytes, and the decoder must stop at the first
    // NUL.
    w.message(5100, "TRIALID 7", 16);
    w.long_message(5101, "x1", long_text);
    w.button(5102, 0x0202);
    w.input(5103, 0x00FF);
    w.end_block(5200);
    w.end_tag();

    MiniDecoder d(w.item_bytes(), w.vorsan_revision());
    // From here the records are read in the order they were written, so a record of the wrong
    // length upsets all the checks after it.
    FEVENT st = d.event(d.next_tag());
    EXPECT_EQ(+st.type, ITEM_SAMPLES_START);
    EXPECT_EQ(+st.sttime, 5000u);
    EXPECT_EQ(+st.entime, 2000u << 16);  // the rate, 16.16
    EXPECT_EQ(+st.ava, 2.0f);            // sample divisor
    EXPECT_EQ(+st.pvel, 3.0f);           // head prescaler
    // The decoder keeps this word unsigned and undivided, so it equals the mode word of the
    // settings.
    EXPECT_EQ(+st.eupd_x, b.mode_word());
    EXPECT_EQ(+st.parsedby, 192);
    FEVENT et = d.event(d.next_tag());
    EXPECT_EQ(+et.type, ITEM_EVENTS_START);
    EXPECT_EQ(+et.input, 0xC000);  // both eyes

    for (const FEVENT& e : events) {
      SCOPED_TRACE(e.type);
      FEVENT r = d.event(d.next_tag());
      EXPECT_EQ(+r.type, +e.type);
      EXPECT_EQ(+r.eye, +e.eye);
      EXPECT_EQ(+r.sttime, +e.sttime);
      // Start events carry no end time, so entime is compared for the even types alone.
      if (e.type % 2 == 0) {
        EXPECT_EQ(+r.entime, +e.entime);
      }
      // End positions and end resolutions are checked for types 6 and 8, whose default codes
      // include them.
      if (e.type == 6 || e.type == 8) {
        EXPECT_NEAR(r.genx, e.genx, c.tolerance);
        EXPECT_NEAR(r.eupd_y, e.eupd_y, c.tolerance);
      }
      if (e.type == 6) {
        EXPECT_NEAR(r.pvel, e.pvel, c.tolerance * 2.5f);
      }
      if (e.type == 8) {
        EXPECT_NEAR(r.gavy, e.gavy, c.tolerance);
      }
    }
    std::string text;
    FEVENT m = d.event(d.next_tag(), &text);
    EXPECT_EQ(+m.type, ITEM_MESSAGE);
    EXPECT_EQ(+m.sttime, 5100u);
    EXPECT_EQ(text, "TRIALID 7");

    std::string joined;
    std::uint16_t tag = d.next_tag();
    // Message tags have no eye bits, so the high byte equals the type. The loop stops at the first
    // other tag, which is the button record decoded after it.
    for (; (tag >> 8) == ITEM_MESSAGE; tag = d.next_tag()) {
      d.event(tag, &text);
      ASSERT_EQ(text.rfind("!V LONGMS_", 0), 0u) << text;
      // Drops the marker up to its closing space; the search begins at 3 to get past the space
      // after "!V".
      joined += text.substr(text.find(' ', 3) + 1);
    }
    EXPECT_EQ(joined, long_text);
    FEVENT bt = d.event(tag);
    EXPECT_EQ(+bt.type, ITEM_BUTTON);
    EXPECT_EQ(+bt.buttons, 0x0202);
    FEVENT in = d.event(d.next_tag());
    EXPECT_EQ(+in.type, ITEM_INPUT);
    EXPECT_EQ(+in.input, 0x00FF);
    // end_block() writes the samples end before the events end, matching the order of the start
    // records.
    EXPECT_EQ(+d.event(d.next_tag()).type, ITEM_SAMPLES_END);
    FEVENT ee = d.event(d.next_tag());
    EXPECT_EQ(+ee.type, ITEM_EVENTS_END);
    EXPECT_EQ(+ee.entime, 5200u);
    EXPECT_EQ(d.next_tag(), 0);
    // Nothing may remain after the end tag.
    EXPECT_TRUE(d.at_end());
  }
}

}  // namespace
