// The conversion model's rules, on hand-worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "block_contents.h"
#include "href.h"
#include "item_dispatch.h"
#include "position_kinds.h"
#include "resolution.h"

namespace qvr2asc::model {
namespace {

TEST(ConversionModel, SampleKindChoice) {
  struct Case {
    int preferred;
    UINT16 sflags;
    int chosen;
  };
  const Case cases[] = {
      {192, 0x0000, 192}, {64, 0x0000, 64},   {128, 0x0000, 128},
      {192, 0x0400, 192}, {192, 0x0800, 128}, {192, 0x1000, 64},
      {192, 0x1800, 128}, {128, 0x0800, 128}, {128, 0x1400, 192},
      {128, 0x1000, 64},  {64, 0x1000, 64},   {64, 0x0c00, 192},
      {64, 0x0800, 128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_sample_kind(c.preferred, c.sflags), c.chosen)
        << c.preferred << " " << std::hex << c.sflags;
}

TEST(ConversionModel, BlockContents) {
  RECORDINGS r{};
  const struct {
    int eye, record_type;
    bool left, right, samples, events;
  } cases[] = {
      {1, 1, true, false, true, false},   {2, 2, false, true, false, true},
      {3, 3, true, true, true, true},     {0, 0, false, false, false, false},
      {4, 4, false, false, false, false},
  };
  for (const auto& c : cases) {
    r.eye = static_cast<decltype(r.eye)>(c.eye);
    r.record_type = static_cast<decltype(r.record_type)>(c.record_type);
    EXPECT_EQ(block_has_left(r), c.left) << c.eye;
    EXPECT_EQ(block_has_right(r), c.right) << c.eye;
    EXPECT_EQ(block_has_samples(r), c.samples) << c.record_type;
    EXPECT_EQ(block_has_events(r), c.events) << c.record_type;
  }
}

// At the centre of the plane one degree spans 15000 / 57.2958 units; off
// centre the resolution grows with the distance from the eye.
TEST(ConversionModel, HrefResolution) {
  HrefResolution centre = href_event_resolution(0, 0);
  EXPECT_NEAR(centre.x, 15000 / 57.2958, 1e-3);
  EXPECT_DOUBLE_EQ(centre.x, centre.y);
  // At (15000, 0): x = 2 * 15000^2 / 15000 / 57.2958, y = 2 * 15000^2 /
  // (15000 * sqrt 2) / 57.2958.
  HrefResolution side = href_event_resolution(15000, 0);
  EXPECT_NEAR(side.x, 30000 / 57.2958, 1e-3);
  EXPECT_NEAR(side.y, 30000 / std::sqrt(2.0) / 57.2958, 1e-3);

  FSAMPLE s{};
  s.flags = SAMPLE_LEFT | SAMPLE_RIGHT | SAMPLE_HREFXY | SAMPLE_PUPILSIZE;
  s.hx[0] = 14000, s.hx[1] = 16000, s.hy[0] = s.hy[1] = 0;
  s.pa[0] = s.pa[1] = 500;
  float rx = -1, ry = -1;
  ASSERT_TRUE(href_sample_resolution(s, true, rx, ry));
  EXPECT_NEAR(rx, 30000 / 57.2958, 1e-2);  // the mean position, 15000
  EXPECT_NEAR(ry, 30000 / std::sqrt(2.0) / 57.2958, 1e-2);
  // A too small pupil takes its eye out of the mean, unless unchecked.
  s.pa[1] = 10;
  ASSERT_TRUE(href_sample_resolution(s, true, rx, ry));
  float unchecked_x = 0, unchecked_y = 0;
  ASSERT_TRUE(href_sample_resolution(s, false, unchecked_x, unchecked_y));
  EXPECT_LT(rx, unchecked_x);
  // No eye left, or no HREF positions: the values stay.
  s.pa[0] = 10;
  rx = ry = -1;
  EXPECT_FALSE(href_sample_resolution(s, true, rx, ry));
  s.flags &= ~SAMPLE_HREFXY;
  EXPECT_FALSE(href_sample_resolution(s, false, rx, ry));
  EXPECT_EQ(rx, -1);
  EXPECT_EQ(ry, -1);
}

TEST(ConversionModel, HrefAmplitude) {
  FEVENT ev{};
  EXPECT_EQ(href_amplitude(ev), 0);  // the cosine is rounded down to 1
  // From the centre to (15000, 0) the eye turns by 45 degrees.
  ev.henx = 15000;
  EXPECT_NEAR(href_amplitude(ev), 45 * 57.296 / 57.29578, 1e-3);
  ev.hstx = -15000;  // and from (-15000, 0) by 90
  EXPECT_NEAR(href_amplitude(ev), 90 * 57.296 / 57.29578, 1e-3);
}

TEST(ConversionModel, ResolutionValues) {
  EXPECT_EQ(combine_resolution(30, 40), 35);
  EXPECT_EQ(combine_resolution(MISSING_VALUE, 40), 40);
  EXPECT_EQ(combine_resolution(30, NOT_RECORDED), 30);
  EXPECT_EQ(combine_resolution(MISSING_VALUE, NOT_RECORDED), MISSING_VALUE);
  EXPECT_EQ(combine_resolution(30, 40, [](float v) { return 2 * v; }), 70);

  ResolutionSums sums;
  sums.add(30, 40);
  sums.add(0.01f, 40);     // not plausible: left out
  sums.add(30, 10000.0f);  // likewise
  sums.add(20, 20);
  EXPECT_EQ(sums.count, 2);
  EXPECT_EQ(sums.x, 50);
  EXPECT_EQ(sums.y, 60);
}

// Every type code goes to one handler, or to none.
TEST(ConversionModel, ItemDispatch) {
  struct Counts {
    int events = 0, block_events = 0, recordings = 0, samples = 0;
    void event(FEVENT&, int) { ++events; }
    void block_event(FEVENT&) { ++block_events; }
    void recording(RECORDINGS&) { ++recordings; }
    void sample(FSAMPLE&) { ++samples; }
  } counts;
  ALLF_DATA item{};
  for (int type = 0; type < 256; ++type) dispatch_item(counts, type, item);
  EXPECT_EQ(counts.events, 13);  // 1 to 10, message, button, input
  EXPECT_EQ(counts.block_events, 4);
  EXPECT_EQ(counts.recordings, 1);
  EXPECT_EQ(counts.samples, 1);
}

TEST(ConversionModel, PerRate) {
  EXPECT_EQ(per_rate(1000, 500), 2);
  EXPECT_EQ(per_rate(1000, 3000), 0);  // truncated
  EXPECT_EQ(per_rate(2000, 0), 0);     // no usable quotient
  EXPECT_EQ(per_rate(2000, -250), 0);
  EXPECT_EQ(per_rate(2000, std::nanf("")), 0);
  RECORDINGS block{};
  block.sample_rate = 250;
  EXPECT_EQ(event_interval(true, block), 4u);
  EXPECT_EQ(event_interval(false, block), 0u);
}

}  // namespace
}  // namespace qvr2asc::model
