// Velocities of every sample of whole recordings, read through the C
// interface: the file object feeds the queue, the queue reads ahead in
// batches, and each delivered sample gets the model of its tracker.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qvr.h"
#include "qvr_velocity_use.h"
#include "qvr_writer.h"

namespace qvr {

namespace {

constexpr float M = MISSING_VALUE;

// Gaze moves 2 pixels per sample in x and 1 in y, at resolution 20: at 500
// samples per second that is 50 and 25 degrees per second.
constexpr int kRate = 500;
constexpr int kSamples = 1200;  // more than two batches
constexpr UINT32 kStart = 10000;
constexpr float kRes = 20.0f;

float gazeX(int i) { return 100.0f + 2.0f * float(i); }
float gazeY(int i) { return 300.0f + float(i); }

struct Delivered {
  UINT32 time;
  UINT16 flags;
  float gx, gxvel, gyvel, fgxvel;
};

// A 500 Hz binocular recording of the given tracker model; the samples in
// `skipped` are left out of the file.
std::string writeRecording(qvrw::TrackerModel model, const std::string& name,
                           std::vector<int> skipped = {}) {
  qvrw::QvrWriter w;
  w.tracker_preamble(model);
  qvrw::BlockSettings b;
  b.time = kStart;
  b.sample_rate = kRate;
  w.start_block(b);
  std::size_t next = 0;
  for (int i = 0; i < kSamples; ++i) {
    if (next < skipped.size() && skipped[next] == i) {
      ++next;
      continue;
    }
    FSAMPLE s =
        qvrw::blank_sample(kStart + 2 * UINT32(i), qvrw::kDefaultSampleContent);
    for (int e = 0; e < 2; ++e) {
      s.gx[e] = gazeX(i);
      s.gy[e] = gazeY(i);
      s.pa[e] = 800.0f;
    }
    s.rx = s.ry = kRes;
    w.sample(s);
  }
  w.end_block(kStart + 2 * kSamples);
  w.end_tag();
  const std::string path = ::testing::TempDir() + name;
  EXPECT_TRUE(w.write_file(path));
  return path;
}

// Every sample the file delivers, in order; `use` chooses the velocity
// pairs (all when negative).
std::vector<Delivered> readSamples(const std::string& path, int consistency,
                                   int use = -1) {
  std::vector<Delivered> out;
  CONFIG cfg{M, M, 0, nullptr};
  int rv = 0;
  QVRFILE* f = qvr_open_file_ex(path.c_str(), consistency, 1, 1, &cfg, &rv);
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return out;
  if (use >= 0) {
    EXPECT_EQ(qvr_set_velocity_use(f, use), 0);
  }
  for (int t = qvr_get_next_data(f); t != ITEM_NONE; t = qvr_get_next_data(f)) {
    if (t != ITEM_SAMPLE) continue;
    const ALLF_DATA* d = qvr_get_float_data(f);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) break;
    const FSAMPLE& s = d->fs;
    out.push_back(
        {s.time, s.flags, s.gx[0], s.gxvel[0], s.gyvel[1], s.fgxvel[1]});
  }
  qvr_close_file(f);
  std::remove(path.c_str());
  return out;
}

void silent(char*) {}

class SampleVelocityFileTest : public ::testing::Test {
 protected:
  SampleVelocityFileTest() { qvr_set_log_function(silent); }
  ~SampleVelocityFileTest() override { qvr_set_log_function(nullptr); }
};

TEST_F(SampleVelocityFileTest, PlainModelOnEverySample) {
  const std::vector<Delivered> got =
      readSamples(writeRecording(qvrw::TrackerModel::MX, "velocity_mx.qvr"), 0);
  ASSERT_EQ(got.size(), std::size_t(kSamples));
  for (int i = 0; i < kSamples; ++i) {
    const Delivered& s = got[i];
    ASSERT_EQ(s.time, kStart + 2 * UINT32(i));
    // Forward form on the first sample, backward on the last, five- or
    // three-point between: steady motion gives the same value throughout.
    EXPECT_FLOAT_EQ(s.gxvel, 50.0f) << i;
    EXPECT_FLOAT_EQ(s.gyvel, 25.0f) << i;
    EXPECT_FLOAT_EQ(s.fgxvel, 50.0f) << i;
  }
}

TEST_F(SampleVelocityFileTest, SmoothedModelNeedsFourOnEachSide) {
  const std::vector<Delivered> got =
      readSamples(writeRecording(qvrw::TrackerModel::LT, "velocity_lt.qvr"), 0);
  ASSERT_EQ(got.size(), std::size_t(kSamples));
  // 500 per second: group means of two, 10 units of difference * 0.167 *
  // 1.2 * 250 / 20 per unit of motion; fast: 3 units * 0.5 * 1.2 * 12.5.
  for (int i = 0; i < kSamples; ++i) {
    const Delivered& s = got[i];
    if (i < 4 || i >= kSamples - 4) {
      EXPECT_EQ(s.gxvel, M) << i;
      EXPECT_EQ(s.fgxvel, M) << i;
      continue;
    }
    EXPECT_NEAR(s.gxvel, 2 * 10 * 0.167 * 1.2 * 12.5, 1e-3) << i;
    EXPECT_NEAR(s.gyvel, 10 * 0.167 * 1.2 * 12.5, 1e-3) << i;
    EXPECT_NEAR(s.fgxvel, 2 * 3 * 0.5 * 1.2 * 12.5, 1e-3) << i;
  }
}

TEST_F(SampleVelocityFileTest, GapsFilledByTheScanHaveNoVelocity) {
  // Samples 700-702 and 704 are missing; with repairs on the scan fills the
  // gaps, and sample 703 is left alone between them.
  const std::vector<Delivered> got =
      readSamples(writeRecording(qvrw::TrackerModel::MX, "velocity_gap.qvr",
                                 {700, 701, 702, 704}),
                  2);
  ASSERT_EQ(got.size(), std::size_t(kSamples));
  for (int i = 0; i < kSamples; ++i) {
    const Delivered& s = got[i];
    ASSERT_EQ(s.time, kStart + 2 * UINT32(i));
    if (i >= 700 && i <= 704) {
      if (i != 703) {
        EXPECT_EQ(s.flags, 0xC000) << i;
        EXPECT_EQ(s.gx, M) << i;
      }
      // No position of its own, or no neighbour on either side: no
      // velocity, and never a difference with the missing marker.
      EXPECT_EQ(s.gxvel, M) << i;
      EXPECT_EQ(s.fgxvel, M) << i;
      continue;
    }
    // 699 takes the backward form, 705 the forward form.
    EXPECT_FLOAT_EQ(s.gxvel, 50.0f) << i;
    EXPECT_FLOAT_EQ(s.fgxvel, 50.0f) << i;
  }
}

TEST_F(SampleVelocityFileTest, OnlyTheChosenPairsAreComputed) {
  const std::vector<Delivered> got =
      readSamples(writeRecording(qvrw::TrackerModel::MX, "velocity_use.qvr"), 0,
                  QVR_VELOCITY_GAZE);
  ASSERT_EQ(got.size(), std::size_t(kSamples));
  for (int i = 0; i < kSamples; ++i) {
    EXPECT_FLOAT_EQ(got[i].gxvel, 50.0f) << i;
    EXPECT_FLOAT_EQ(got[i].gyvel, 25.0f) << i;
    EXPECT_EQ(got[i].fgxvel, float(NOT_RECORDED)) << i;  // as read
  }
  EXPECT_EQ(qvr_set_velocity_use(nullptr, QVR_VELOCITY_ALL), -1);
}

}  // namespace

}  // namespace qvr
