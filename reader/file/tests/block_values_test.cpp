// Values of an ordinary recording with two blocks whose prescalers and rates
// differ, walked through the C interface: every sample and event comes out
// with the prescaler of its own block, even though the sample queue reads
// ahead of the walk and re-decoding moves the decoder state.
#include <cmath>

#include "test_support.h"

namespace qvr {

namespace {

using coretest::TempFile;

struct BlockPlan {
  uint32_t start;
  float rate;
  int16_t gazePrescale;
  float offset;  // added to every gaze value, to tell the blocks apart
};

FEVENT fixationEnd(uint32_t st, uint32_t en, float x, float y) {
  FEVENT ev = qvrw::blank_event(ITEM_FIXATION_END, 1, st, en);
  ev.gstx = ev.genx = ev.gavx = x;
  ev.gsty = ev.geny = ev.gavy = y;
  ev.sta = ev.ena = ev.ava = 900;
  ev.supd_x = ev.supd_y = ev.eupd_x = ev.eupd_y = 30;
  return ev;
}

TEST(BlockValues, EachBlockDecodesWithItsOwnPrescaler) {
  const BlockPlan plans[] = {{1000, 1000.0f, 10, 0.5f},
                             {5000, 500.0f, 1, 300.0f}};
  auto w = coretest::mxWriter();
  for (const BlockPlan& p : plans) {
    auto settings = coretest::block(p.start, p.rate);
    settings.gaze_prescale = p.gazePrescale;
    w.start_block(settings);
    const uint32_t step = p.rate == 1000.0f ? 1 : 2;
    for (uint32_t i = 0; i < 40; ++i) {
      w.sample(coretest::gazeSample(p.start + i * step, 100.0f + p.offset + i,
                                    200.0f + p.offset));
      if (i == 20)
        w.event(fixationEnd(p.start, p.start + i * step, 400.0f + p.offset,
                            500.0f + p.offset));
    }
    w.end_block(p.start + 40 * step);
  }
  w.end_tag();
  TempFile f(w.bytes());
  int rv = 0;
  QVRFILE* ef = qvr_open_file(f.c_str(), 0, 1, 1, &rv);
  ASSERT_NE(ef, nullptr);

  int block = -1, samples = 0, fixations = 0;
  for (int t; (t = qvr_get_next_data(ef)) != ITEM_NONE;) {
    ALLF_DATA* d = qvr_get_float_data(ef);
    ASSERT_NE(d, nullptr);
    if (t == ITEM_RECORDING && d->rec.state == 1) {
      ++block;
      EXPECT_EQ(d->rec.sample_rate, plans[block].rate);
    }
    if (block < 0) continue;
    const BlockPlan& p = plans[block];
    if (t == ITEM_SAMPLE) {
      const uint32_t step = p.rate == 1000.0f ? 1 : 2;
      const float i = static_cast<float>((d->fs.time - p.start) / step);
      EXPECT_NEAR(d->fs.gx[0], 100.0f + p.offset + i, 0.051) << d->fs.time;
      EXPECT_NEAR(d->fs.gx[1], 101.0f + p.offset + i, 0.051) << d->fs.time;
      EXPECT_NEAR(d->fs.gy[0], 200.0f + p.offset, 0.051) << d->fs.time;
      EXPECT_NEAR(d->fs.rx, 30.0f, 0.051);
      EXPECT_EQ(d->fs.pa[0], 800.0f);
      ++samples;
    } else if (t == ITEM_FIXATION_END) {
      EXPECT_NEAR(d->fe.gavx, 400.0f + p.offset, 0.051) << d->fe.sttime;
      EXPECT_NEAR(d->fe.gavy, 500.0f + p.offset, 0.051);
      EXPECT_NEAR(d->fe.genx, 400.0f + p.offset, 0.051);
      EXPECT_NEAR(d->fe.eupd_x, 30.0f, 0.051);
      EXPECT_EQ(d->fe.ava, 900.0f);
      EXPECT_EQ(d->fe.eye, 1);
      ++fixations;
    }
  }
  EXPECT_EQ(samples, 80);
  EXPECT_EQ(fixations, 2);
  qvr_close_file(ef);
}

}  // namespace

}  // namespace qvr
