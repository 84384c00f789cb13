// Stepping, samples found by time, bookmarks, and the start times that end
// events take after a move of the reading position.
#include "nav_test_support.h"
#include "sample_lookup.h"

namespace qvr {

namespace {

using navtest::indexOf;
using qvrw::QvrWriter;

constexpr int kRepair = 2;

// A 500 Hz block at 1000 with samples at 1000, 1002 and 1004 and a message
// at the time of the second.
QvrWriter threeSamples() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  navtest::sample(w, 1000);
  w.message(1002, "same time");
  navtest::sample(w, 1002);
  navtest::sample(w, 1004);
  w.end_block(1006);
  w.end_tag();
  return w;
}

TEST(Navigation, SteppingPastTheEndStaysThere) {
  auto o = navtest::open(threeSamples());
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFILE* ef = o->handle();
  const int count = qvr_get_element_count(ef);
  for (int i = 0; i < count; ++i) EXPECT_NE(qvr_get_next_data(ef), ITEM_NONE);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_NONE);
  EXPECT_EQ(qvr_get_element_index(ef), count);
  // The last item stays the current one.
  const RECORDINGS* last = qvr_get_recording_data(ef);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->state, 0);
  EXPECT_EQ(last->time, 1006u);
}

TEST(Navigation, SampleFoundByItsTime) {
  auto o = navtest::open(threeSamples());
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFILE* ef = o->handle();
  QVRFile& f = *o->qvr;
  // Before any step: no block has been passed, yet the sample is found
  // with its own values.
  const ALLF_DATA* d = qvr_get_sample_close_to_time(ef, 1002);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fs.time, 1002u);
  EXPECT_EQ(qvr_get_element_index(ef), 0);
  EXPECT_EQ(f.getCursor().blockInForce(), nullptr);
  // The message with the same key comes first; the lookup answers with the
  // sample.
  const auto& items = f.getIndex().items;
  const int sampleAt =
      findIndex(items, 2004, 0, static_cast<int>(items.size()) - 1);
  ASSERT_GE(sampleAt, 0);
  EXPECT_TRUE(items[static_cast<size_t>(sampleAt)].isSample());
  EXPECT_EQ(items[static_cast<size_t>(sampleAt) - 1].getType(), ITEM_MESSAGE);

  qvr_get_next_data(ef);
  qvr_get_next_data(ef);
  d = qvr_get_sample_close_to_time(ef, 1004);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fs.time, 1004u);
  EXPECT_EQ(qvr_get_element_index(ef), 2);
  // The stream goes on where it was, with the samples in their order.
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_EVENTS_START);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_SAMPLE);
  EXPECT_EQ(qvr_get_sample_data(ef)->time, 1000u);
  // No sample at that time, or none at all.
  EXPECT_EQ(qvr_get_sample_close_to_time(ef, 1003), nullptr);
  EXPECT_EQ(qvr_get_sample_close_to_time(ef, 1006), nullptr);
  EXPECT_EQ(qvr_get_sample_close_to_time(ef, 5000), nullptr);
}

TEST(Navigation, SampleAtTheVeryFirstIndexIsNotFound) {
  auto w = coretest::mxWriter();
  navtest::sample(w, 1000);
  navtest::sample(w, 1001);
  w.end_tag();
  auto o = navtest::open(w);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  const auto& items = o->qvr->getIndex().items;
  EXPECT_EQ(findIndex(items, 2000, 0, 1), 0);
  EXPECT_EQ(qvr_get_sample_close_to_time(o->handle(), 1000), nullptr);
  EXPECT_EQ(findIndex(items, 2002, 0, 1), 1);
  EXPECT_EQ(findIndex(items, 2002, 5, 1), -1);
}

// Twice a time above 2^31 ms does not fit 32 bits; the lookup must not
// land on the early sample whose key the wrapped value would be.
TEST(Navigation, SampleFoundByALateTime) {
  constexpr uint32_t kLate = 0x80000000u;
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(2, 500));
  for (uint32_t t : {2u, 4u, 6u}) navtest::sample(w, t);
  w.end_block(8);
  w.start_block(coretest::block(kLate + 2, 500));
  for (uint32_t t : {kLate + 2, kLate + 4}) navtest::sample(w, t);
  w.end_block(kLate + 6);
  w.end_tag();
  auto o = navtest::open(w);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  const auto& items = o->qvr->getIndex().items;
  const int at = findIndex(items, 2ull * (kLate + 4), 0,
                           static_cast<int>(items.size()) - 1);
  ASSERT_GE(at, 0);
  EXPECT_EQ(items[static_cast<size_t>(at)].getTimeStamp(), 2ull * (kLate + 4));
  // The times of such a clock are delivered shifted by the first time of
  // the file.
  const ALLF_DATA* d = qvr_get_sample_close_to_time(o->handle(), kLate + 4);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fs.time, kLate + 2);
}

TEST(Navigation, Bookmarks) {
  auto o = navtest::open(threeSamples());
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFILE* ef = o->handle();
  QVRFile& f = *o->qvr;
  EXPECT_EQ(qvr_goto_previous_bookmark(ef), -1);
  EXPECT_EQ(qvr_goto_next_bookmark(ef), -1);
  EXPECT_EQ(qvr_set_bookmark(ef, nullptr), -1);

  BOOKMARK a{}, b{}, again{};
  qvr_get_next_data(ef);
  qvr_get_next_data(ef);
  ASSERT_EQ(qvr_set_bookmark(ef, &a), 0);
  ASSERT_EQ(qvr_set_bookmark(ef, &again), 0);  // same position, one bookmark
  EXPECT_EQ(a.id, 2u);
  EXPECT_EQ(again.id, 2u);
  EXPECT_EQ(f.getBookmarks().list().size(), 1u);
  for (int i = 0; i < 3; ++i) qvr_get_next_data(ef);
  ASSERT_EQ(qvr_set_bookmark(ef, &b), 0);
  EXPECT_EQ(b.id, 5u);

  // The cursor starts at the first bookmark: the next one is B.
  EXPECT_EQ(qvr_goto_next_bookmark(ef), 0);
  EXPECT_EQ(qvr_get_element_index(ef), 5);
  EXPECT_EQ(qvr_goto_previous_bookmark(ef), 0);
  EXPECT_EQ(qvr_get_element_index(ef), 2);
  EXPECT_EQ(qvr_goto_previous_bookmark(ef), -1);
  EXPECT_EQ(qvr_get_element_index(ef), 2);
  EXPECT_EQ(qvr_goto_bookmark(ef, &b), 0);
  EXPECT_EQ(qvr_get_element_index(ef), 5);
  EXPECT_EQ(qvr_get_next_data(ef), ITEM_SAMPLE);
  EXPECT_EQ(qvr_get_sample_data(ef)->time, 1002u);  // the block is in force

  // Removing the current bookmark keeps the cursor on the same place in the
  // list; removing the first one puts it before the list.
  EXPECT_EQ(qvr_goto_bookmark(ef, &a), 0);
  EXPECT_EQ(qvr_free_bookmark(ef, &a), 0);
  EXPECT_EQ(qvr_free_bookmark(ef, &a), -1);
  EXPECT_EQ(qvr_goto_bookmark(ef, &a), -1);
  EXPECT_EQ(qvr_free_bookmark(ef, nullptr), -1);
  EXPECT_EQ(qvr_goto_next_bookmark(ef), 0);  // to B, now the first
  EXPECT_EQ(qvr_get_element_index(ef), 5);
  EXPECT_EQ(qvr_free_bookmark(ef, &b), 0);
  EXPECT_EQ(qvr_goto_next_bookmark(ef), -1);
  EXPECT_EQ(qvr_free_bookmark(ef, &b), -1);  // the list is empty

  while (qvr_get_next_data(ef) != ITEM_NONE) {
  }
  EXPECT_EQ(qvr_set_bookmark(ef, &a), -1);  // past the end
}

// A block that begins inside a fixation: its first fixation end has no
// start of its own.  The file's last fixation start, at 1100, has no end.
QvrWriter fixationEndWithoutStart() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 990, 1050));
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 1100, 1100));
  w.end_block(1200);
  w.end_tag();
  return w;
}

UINT32 firstFixationEndStart(QVRFILE* ef) {
  for (int t; (t = qvr_get_next_data(ef)) != ITEM_NONE;)
    if (t == ITEM_FIXATION_END) {
      const FEVENT* ev = qvr_get_event_data(ef);
      return ev != nullptr ? ev->sttime : 0;
    }
  return 0;
}

// Collecting trials steps through the whole file and so passes the last
// fixation start; the first fixation end of the stream must still keep
// the start time the file gives it.  The same after jumps.
TEST(Navigation, FixationEndAfterAMoveKeepsItsOwnStart) {
  auto o = navtest::open(fixationEndWithoutStart(), kRepair);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  QVRFILE* ef = o->handle();
  ASSERT_EQ(qvr_get_trial_count(ef), 1);
  EXPECT_EQ(firstFixationEndStart(ef), 990u);

  while (qvr_get_next_data(ef) != ITEM_NONE) {
  }
  ASSERT_EQ(qvr_jump_to_trial(ef, 0), 0);
  EXPECT_EQ(firstFixationEndStart(ef), 990u);

  BOOKMARK start{};
  ASSERT_EQ(qvr_jump_to_trial(ef, 0), 0);
  ASSERT_EQ(qvr_set_bookmark(ef, &start), 0);
  while (qvr_get_next_data(ef) != ITEM_NONE) {
  }
  ASSERT_EQ(qvr_goto_bookmark(ef, &start), 0);
  EXPECT_EQ(firstFixationEndStart(ef), 990u);

  while (qvr_get_next_data(ef) != ITEM_NONE) {
  }
  o->qvr->gotoIndex(0);
  EXPECT_EQ(firstFixationEndStart(ef), 990u);
}

}  // namespace

namespace {

// Damaged recordings, whatever their items and order: collecting trials in
// every mode, jumping, bookmarks and lookups stay within the index.
TEST(Navigation, DamagedRecordingsStayInBounds) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t < 1040; t += 2) navtest::sample(w, t);
  w.message(1005, "TRIALID 1");
  w.input(1006, 1);
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 990, 1010));
  w.event(qvrw::blank_event(ITEM_BLINK_START, 1, 1012, 1012));
  w.event(qvrw::blank_event(ITEM_BLINK_END, 1, 1012, 1020));
  w.message(1030, "TRIAL_END 1");
  w.input(1031, 2);
  w.end_block(1040);
  w.end_tag();
  const coretest::Bytes whole = w.bytes();
  const size_t header = w.header_size();
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  char start[] = "TRIALID", end[] = "TRIAL_END";
  char inputStart[] = "inPut_type_1", inputEnd[] = "2";
  coretest::LogCapture log;
  int opened = 0;
  for (int round = 0; round < 150; ++round) {
    coretest::Bytes damaged = whole;
    for (int i = 0; i < 3; ++i)
      damaged[header + next() % (whole.size() - header)] =
          static_cast<uint8_t>(next());
    coretest::TempFile file(damaged);
    ::testing::internal::CaptureStdout();
    auto f = coretest::open(file.path(), 4 | kRepair);
    ::testing::internal::GetCapturedStdout();
    if (f == nullptr) continue;
    ++opened;
    QVRFILE* ef = f.get();
    const int count = static_cast<int>(f->getIndex().items.size());
    for (auto [s, e] : {std::pair<char*, char*>{nullptr, nullptr},
                        {start, end},
                        {inputStart, inputEnd}}) {
      qvr_set_trial_identifier(ef, s, e);
      for (int t = 0; t < qvr_get_trial_count(ef); ++t) {
        ASSERT_EQ(qvr_jump_to_trial(ef, t), 0);
        ASSERT_LE(qvr_get_element_index(ef), count);
        for (int k = 0; k < 5 && qvr_get_next_data(ef) != ITEM_NONE; ++k)
          qvr_get_float_data(ef);
      }
    }
    BOOKMARK bm{};
    f->gotoIndex(static_cast<int>(next() % (count + 1)));
    qvr_set_bookmark(ef, &bm);
    while (qvr_get_next_data(ef) != ITEM_NONE) qvr_get_float_data(ef);
    qvr_goto_bookmark(ef, &bm);
    for (uint32_t t = 990; t < 1045; t += 3)
      qvr_get_sample_close_to_time(ef, t);
    f->getGazePrescaler(1010);
    int32_t width = 0, height = 0;
    f->getWindowSize(1010, width, height);
  }
  EXPECT_GT(opened, 100);  // most damage still leaves something to walk
}

}  // namespace

}  // namespace qvr
