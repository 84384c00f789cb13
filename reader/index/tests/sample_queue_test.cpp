// The sample queue over a recording simulated in memory: an item index and
// the records of the item stream, walked through the SampleSource interface.
#include "sample_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvr.h"

namespace qvr {

namespace {

constexpr float M = MISSING_VALUE;
constexpr UINT16 kBinocular = SAMPLE_LEFT | SAMPLE_RIGHT | SAMPLE_GAZEXY |
                              SAMPLE_GAZERES | SAMPLE_PUPILSIZE |
                              SAMPLE_PRESENT;
constexpr UINT16 kLeftOnly = SAMPLE_LEFT | SAMPLE_GAZEXY | SAMPLE_GAZERES |
                             SAMPLE_PUPILSIZE | SAMPLE_PRESENT;

// A sample as the decoder gives it: gaze x at `x` (y twice that) for the eyes
// in `flags`, resolution 10, pupil size 700; velocities not yet computed.
FSAMPLE decoded(UINT32 time, float x, UINT16 flags = kBinocular) {
  FSAMPLE s{};
  s.time = time;
  for (int e = 0; e < 2; ++e) {
    const bool has = (flags & (e == 0 ? SAMPLE_LEFT : SAMPLE_RIGHT)) != 0;
    s.gx[e] = has ? x : -32768.0f;
    s.gy[e] = has ? 2 * x : -32768.0f;
    s.pa[e] = has ? 700.0f : -32768.0f;
    s.gxvel[e] = s.gyvel[e] = s.fgxvel[e] = s.fgyvel[e] = -32768.0f;
  }
  s.rx = s.ry = 10.0f;
  s.flags = flags;
  s.input = 0x8000;
  s.errors = 0x8000;
  s.htype = static_cast<INT16>(0x8000);
  return s;
}

class FakeRecording : public SampleSource {
 public:
  enum Kind { kSample, kEvent, kBlockEnd, kBadEvent, kBadSample };
  struct Record {
    Kind kind;
    FSAMPLE sample;
    int setting = -1;  // an event that puts this prescaler setting in force
    UINT32 step = 0;   // a sample's time, as an increment on the last one
  };

  // ---- building: items of the index and records of the stream ----
  // A sample record stores its time as an increment on the sample before
  // it in the file, as trackers do: read from another place than the
  // sample before, the time is off unless the reader gives it.
  void sample(UINT64 key, const FSAMPLE& s) {
    index(key, ITEM_SAMPLE, false);
    file.push_back({kSample, s, -1, s.time - lastTime});
    lastTime = s.time;
  }
  void gap(UINT64 key) {
    items.push_back({key, ITEM_SAMPLE, true, -1});
    recordOf.push_back(-1);
  }
  void event(UINT64 key, int type) {
    index(key, type, false);
    const bool ends = type == ITEM_SAMPLES_END || type == ITEM_EVENTS_END;
    file.push_back({ends ? kBlockEnd : kEvent, {}});
  }
  void record(Kind kind) { file.push_back({kind, {}}); }
  // A sample item whose record cannot be read.
  void badSample(UINT64 key) {
    index(key, ITEM_SAMPLE, false);
    record(kBadSample);
  }
  // An event record, in the file only, that changes the prescalers: the
  // resolution of the samples after it is read `setting` higher.
  void settingEvent(int setting) { file.push_back({kEvent, {}, setting}); }
  // `n` samples at `rate` per second from time `t0`, gaze moving by `step`
  // per sample from `x0`.
  void block(int n, UINT32 t0, int rate, float x0, float step,
             UINT16 flags = kBinocular) {
    const UINT64 interval = 2000 / rate;
    for (int i = 0; i < n; ++i) {
      const UINT64 key = 2 * UINT64(t0) + interval * i;
      sample(key, decoded(UINT32(key / 2), x0 + step * i, flags));
    }
  }

  // ---- SampleSource ----
  std::size_t itemCount() const override { return items.size(); }
  QueueItem item(std::size_t i) const override {
    ++itemLookups;
    return items.at(i);
  }
  void positionAt(std::size_t i) override {
    if (recordOf.at(i) < 0) throw std::logic_error("made item positioned");
    cursor = std::size_t(recordOf[i]);
    positioned.push_back(i);
  }
  RecordRead readNextRecord(FSAMPLE& out, UINT32 expectedTime) override {
    if (cursor >= file.size()) return {RecordKind::SampleFailed};
    const Record& r = file[cursor++];
    switch (r.kind) {
      case kSample:
        out = r.sample;
        out.time = currTime + r.step;
        if (expectedTime != 0) out.time = expectedTime;
        currTime = out.time;
        out.rx += float(setting);
        ++sampleReads;
        expected.push_back(expectedTime);
        return {RecordKind::Sample, 0, INT64(cursor - 1) + misplaced};
      case kEvent:
        if (r.setting >= 0) setting = r.setting;
        return {RecordKind::Event};
      case kBlockEnd:
        return {RecordKind::BlockEnd};
      case kBadEvent:
        return {RecordKind::EventFailed, -1, INT64(1234)};
      case kBadSample:
        break;
    }
    return {RecordKind::SampleFailed};
  }
  UINT64 decodingState() const override { return UINT64(setting); }
  bool repairsOn() const override { return repairs; }
  int vorsanRevision() const override { return revision; }
  [[noreturn]] void raise(const char* message) override {
    throw std::runtime_error(message);
  }

  std::vector<QueueItem> items;
  std::vector<int> recordOf;  // record of each item, -1 for made items
  std::vector<Record> file;
  bool repairs = true;
  int revision = 2;
  std::size_t cursor = 0;
  // Added to the position a sample record reports: not 0, no record is
  // where its item says, as in a file whose records are out of place.
  INT64 misplaced = 0;
  int setting = 0;      // the prescaler setting in force
  UINT32 currTime = 0;  // the time of the last sample read
  UINT32 lastTime = 0;  // the time of the last sample record written
  int sampleReads = 0;
  mutable long itemLookups = 0;
  std::vector<std::size_t> positioned;
  std::vector<UINT32> expected;

 private:
  void index(UINT64 key, int type, bool made) {
    items.push_back({key, type, made, INT64(file.size())});
    recordOf.push_back(int(file.size()));
  }
};

std::string logged;
void collect(char* line) { logged += line; }

class SampleQueueTest : public ::testing::Test {
 protected:
  SampleQueueTest() : queue(std::make_unique<SampleQueue>(rec)) {
    logged.clear();
    qvr_set_log_function(collect);
  }
  ~SampleQueueTest() override { qvr_set_log_function(nullptr); }

  // Deliver item `i` the way the file object does and return the record.
  FSAMPLE deliver(std::size_t i, float defRx = M, float defRy = M,
                  int rate = 250) {
    const QueuedSample* qs = queue->getSample(i);
    EXPECT_NE(qs, nullptr) << "item " << i;
    if (qs == nullptr) return FSAMPLE{};
    FSAMPLE copy = qs->fs;
    queue->setVelocity(copy, qs->timeStamp, defRx, defRy, rate);
    return copy;
  }

  std::vector<UINT64> keys() const {
    std::vector<UINT64> k;
    for (int i = 0; i < queue->size(); ++i) k.push_back(queue->at(i).timeStamp);
    return k;
  }

  FakeRecording rec;
  std::unique_ptr<SampleQueue> queue;
};

// ---- adding and looking up ----

TEST_F(SampleQueueTest, PupilLessSamplesCarryTheLastPupilSizes) {
  FSAMPLE noPupil = decoded(1, 5);
  noPupil.flags &= ~SAMPLE_PUPILSIZE;
  noPupil.pa[0] = noPupil.pa[1] = 0;
  ASSERT_TRUE(queue->addSample(noPupil, 2));
  FSAMPLE pupil = decoded(2, 5);
  pupil.pa[0] = 321, pupil.pa[1] = 654;
  ASSERT_TRUE(queue->addSample(pupil, 4));
  ASSERT_TRUE(queue->addSample(noPupil, 6));
  EXPECT_EQ(queue->at(0).fs.pa[0], 1000.0f);  // nothing seen yet
  EXPECT_EQ(queue->at(0).fs.pa[1], 1000.0f);
  EXPECT_EQ(queue->at(2).fs.pa[0], 321.0f);
  EXPECT_EQ(queue->at(2).fs.pa[1], 654.0f);
  queue->clear();
  ASSERT_TRUE(queue->addSample(noPupil, 8));
  EXPECT_EQ(queue->at(0).fs.pa[0], 1000.0f);
}

TEST_F(SampleQueueTest, KeysStayIncreasing) {
  EXPECT_TRUE(queue->addSample(decoded(5, 1), 10));
  EXPECT_FALSE(queue->addSample(decoded(5, 2), 10));  // same key
  EXPECT_FALSE(queue->addSample(decoded(4, 3), 8));   // older
  EXPECT_TRUE(queue->addSample(decoded(5, 4), 11));
  EXPECT_EQ(keys(), (std::vector<UINT64>{10, 11}));
  EXPECT_EQ(queue->at(0).fs.gx[0], 1.0f);
  for (int i = 0; queue->size() < SampleQueue::kCapacity; ++i)
    queue->addSample(decoded(6 + i, 0), 12 + 2 * i);
  EXPECT_FALSE(queue->addSample(decoded(9999, 0), 99999));  // full
}

TEST_F(SampleQueueTest, OutOfBoundsToAdd) {
  EXPECT_FALSE(queue->isOutOfBoundsToAdd(500));  // empty
  queue->addSample(decoded(50, 0), 100);
  queue->addSample(decoded(54, 0), 108);
  EXPECT_TRUE(queue->isOutOfBoundsToAdd(116));  // fewer than 3
  EXPECT_FALSE(queue->isOutOfBoundsToAdd(108));
  queue->addSample(decoded(58, 0), 116);
  EXPECT_TRUE(queue->isOutOfBoundsToAdd(99));
  EXPECT_FALSE(queue->isOutOfBoundsToAdd(101));  // inside, even if absent
  EXPECT_FALSE(queue->isOutOfBoundsToAdd(124));  // last + interval
  EXPECT_TRUE(queue->isOutOfBoundsToAdd(125));
}

TEST_F(SampleQueueTest, GuessLookup) {
  // 250 per second (interval 8) with a gap after the first sample: the
  // first pair's interval (24) is not used, the last pair's is.
  const UINT64 ks[] = {100, 124, 132, 140, 148, 156};
  for (UINT64 k : ks) queue->addSample(decoded(UINT32(k / 2), 0), k);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(queue->quickCheck(ks[p]), p) << p;
  EXPECT_EQ(queue->quickCheck(99), -1);
  EXPECT_EQ(queue->quickCheck(128), -1);  // between samples
  EXPECT_EQ(queue->quickCheck(157), -1);

  int pos = 7;
  EXPECT_EQ(queue->getOldSample(132, &pos), &queue->at(2));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(queue->getOldSampleSlow(148, &pos), &queue->at(4));
  EXPECT_EQ(queue->getOldSampleSlow(150, &pos), nullptr);
  EXPECT_EQ(pos, -1);
}

TEST_F(SampleQueueTest, GuessNeedsARegularInterval) {
  const UINT64 ks[] = {100, 103, 106, 109};  // interval 3: no guess
  for (UINT64 k : ks) queue->addSample(decoded(UINT32(k / 2), 0), k);
  EXPECT_EQ(queue->quickCheck(100), 0);  // first and last always found
  EXPECT_EQ(queue->quickCheck(109), 3);
  EXPECT_EQ(queue->quickCheck(103), -1);
  int pos = -1;
  EXPECT_NE(queue->getOldSampleSlow(103, &pos), nullptr);
  EXPECT_EQ(pos, 1);
}

TEST_F(SampleQueueTest, ShiftDropsTheOldest128) {
  for (int i = 0; i < 200; ++i) queue->addSample(decoded(i, float(i)), 2 * i);
  queue->shiftQueue();
  ASSERT_EQ(queue->size(), 72);
  EXPECT_EQ(queue->at(0).timeStamp, 256u);
  EXPECT_EQ(queue->at(71).timeStamp, 398u);
  EXPECT_EQ(queue->at(72).timeStamp, 0u);  // freed slots are zero
  EXPECT_EQ(queue->at(199).fs.gx[0], 0.0f);
  queue->shiftQueue();
  EXPECT_EQ(queue->size(), 0);
  EXPECT_EQ(queue->at(0).timeStamp, 0u);
}

// ---- batch reads ----

TEST_F(SampleQueueTest, ReadsAheadInBatchesOf512) {
  rec.block(700, 1000, 250, 0, 1);
  const QueuedSample* first = queue->getSample(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->timeStamp, 2000u);
  EXPECT_EQ(queue->size(), 512);
  EXPECT_EQ(rec.sampleReads, 512);
  EXPECT_EQ(rec.positioned, std::vector<std::size_t>{0});
  EXPECT_EQ(rec.expected.front(), 1000u);  // the first read gets its time
  EXPECT_EQ(rec.expected.back(), 0u);      // the rest follow in the file

  // Up to position 447 nothing more is read.
  ASSERT_NE(queue->getSample(447), nullptr);
  EXPECT_EQ(rec.sampleReads, 512);
  // Beyond it the oldest 128 go and the batch continues from that item.
  const QueuedSample* s448 = queue->getSample(448);
  ASSERT_NE(s448, nullptr);
  EXPECT_EQ(s448->timeStamp, 2000u + 8 * 448);
  EXPECT_EQ(s448 - &queue->at(0), 320);
  EXPECT_EQ(queue->at(0).timeStamp, 2000u + 8 * 128);
  EXPECT_EQ(queue->size(), 512);
  EXPECT_EQ(queue->at(511).timeStamp, 2000u + 8 * 639);
  // The walk reads on after its last record, which it reads again to stand
  // where it left off; the 64 samples still queued are not read again.
  EXPECT_EQ(rec.sampleReads, 512 + 1 + 128);

  // Stepping through the whole block finds every sample in its place and
  // reads each record about once.
  const int before = rec.sampleReads;
  for (std::size_t i = 0; i < 700; ++i) {
    const QueuedSample* s = queue->getSample(i);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->timeStamp, 2000u + 8 * i);
    EXPECT_EQ(s->fs.gx[0], float(i));
  }
  EXPECT_LT(rec.sampleReads - before, 700 * 5 / 4);
}

TEST_F(SampleQueueTest, LongWalkKeepsEverySampleAndZeroFreeSlots) {
  // Many batches: the queue slides through its store and is moved back to
  // the front now and then; no sample may be lost or stale on the way.
  rec.block(6000, 1000, 1000, 0, 1);
  for (std::size_t i = 0; i < 6000; ++i) {
    const QueuedSample* s = queue->getSample(i);
    ASSERT_NE(s, nullptr) << i;
    ASSERT_EQ(s->timeStamp, 2000u + 2 * i);
    ASSERT_EQ(s->fs.gx[0], float(i));
    ASSERT_EQ(s - &queue->at(0),
              std::ptrdiff_t(i < 447 ? i : 320 + (i - 448) % 128))
        << i;
  }
  // Each batch after the first reads one record again and 128 new ones.
  EXPECT_LE(rec.sampleReads, 6000 + 6000 / 128 + 1);
  for (int p = queue->size(); p < SampleQueue::kCapacity; ++p)
    ASSERT_EQ(queue->at(p).timeStamp, 0u) << p;
  queue->clear();
  for (int p = 0; p < SampleQueue::kCapacity; ++p)
    ASSERT_EQ(queue->at(p).fs.time, 0u) << p;
}

TEST_F(SampleQueueTest, BatchPassesOverEventsAndStopsAtBlockEnd) {
  rec.block(3, 1000, 250, 0, 1);         // items 0-2, keys 2000..2016
  rec.event(2017, ITEM_FIXATION_START);  // item 3, in the file too
  rec.record(FakeRecording::kEvent);     // in the file only
  rec.block(2, 1012, 250, 3, 1);         // items 4-5, keys 2024, 2032
  rec.event(2033, ITEM_SAMPLES_END);     // item 6
  rec.block(5, 2000, 250, 0, 1);         // next block, items 7-11

  ASSERT_NE(queue->getSample(0), nullptr);
  EXPECT_EQ(keys(), (std::vector<UINT64>{2000, 2008, 2016, 2024, 2032}));
  EXPECT_EQ(rec.sampleReads, 5);

  // The next block is out of bounds: the queue starts afresh there.
  const QueuedSample* next = queue->getSample(7);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->timeStamp, 4000u);
  EXPECT_EQ(queue->size(), 5);
  EXPECT_EQ(queue->at(0).timeStamp, 4000u);
}

TEST_F(SampleQueueTest, BlockEndRecordInTheFileEndsTheBatch) {
  rec.block(3, 1000, 250, 0, 1);
  rec.record(FakeRecording::kBlockEnd);  // e.g. an events end not indexed
  rec.block(3, 1012, 250, 3, 1);
  ASSERT_NE(queue->getSample(0), nullptr);
  EXPECT_EQ(queue->size(), 3);
  // The samples behind it are read from their own record when asked for.
  ASSERT_NE(queue->getSample(4), nullptr);
  EXPECT_EQ(queue->at(queue->size() - 1).timeStamp, 2040u);
}

TEST_F(SampleQueueTest, GapSamplesAreMadeAndTheNextRecordIsSought) {
  rec.block(2, 1000, 250, 0, 1);  // keys 2000, 2008
  rec.gap(2016);
  rec.gap(2024);
  rec.sample(2032, decoded(1016, 4));
  rec.sample(2040, decoded(1020, 5));

  ASSERT_NE(queue->getSample(0), nullptr);
  EXPECT_EQ(keys(), (std::vector<UINT64>{2000, 2008, 2016, 2024, 2032, 2040}));
  EXPECT_EQ(rec.positioned, (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(rec.expected, (std::vector<UINT32>{1000, 0, 1016, 0}));

  const FSAMPLE& g = queue->at(2).fs;
  EXPECT_EQ(g.time, 1008u);
  EXPECT_EQ(g.flags, 0xC000);
  EXPECT_EQ(g.htype, 0x7FFF);
  EXPECT_EQ(g.hdata[0], 0x7FFF);
  EXPECT_EQ(g.hdata[7], 0x7FFF);
  EXPECT_EQ(g.input, 0);
  EXPECT_EQ(g.buttons, 0);
  EXPECT_EQ(g.errors, 0);
  EXPECT_EQ(g.gx[0], M);
  EXPECT_EQ(g.rx, M);
  EXPECT_EQ(g.fryvel[1], M);
  EXPECT_EQ(+g.eangle[1], M);  // unaligned in the packed record
  EXPECT_EQ(g.pa[0], 700.0f);  // no pupil size: the last one seen

  // A batch that starts on a gap sample positions at the next real one.
  queue->clear();
  rec.positioned.clear();
  ASSERT_NE(queue->getSample(3), nullptr);
  EXPECT_EQ(rec.positioned, std::vector<std::size_t>{4});
  EXPECT_EQ(keys(), (std::vector<UINT64>{2024, 2032, 2040}));
}

TEST_F(SampleQueueTest, SampleAtTheWrongTimeIsRepairedWhenRepairsAreOn) {
  for (bool repairs : {true, false}) {
    FakeRecording r;
    r.repairs = repairs;
    r.block(2, 1000, 250, 0, 1);
    FSAMPLE odd = decoded(1007, 9);  // the index says 1008
    odd.buttons = 3;
    r.sample(2016, odd);
    SampleQueue q(r);
    ASSERT_NE(q.getSample(0), nullptr);
    ASSERT_EQ(q.size(), 3);
    const FSAMPLE& s = q.at(2).fs;
    EXPECT_EQ(s.time, repairs ? 1008u : 1007u);
    EXPECT_EQ(s.flags, repairs ? 0xC000 : kBinocular);
    EXPECT_EQ(s.buttons, repairs ? 0 : 3);
    EXPECT_EQ(s.gx[0], 9.0f);  // the numbers are kept
  }
}

TEST_F(SampleQueueTest, UnreadableEventEndsTheBatchWithALogLine) {
  rec.block(2, 1000, 250, 0, 1);
  rec.record(FakeRecording::kBadEvent);
  rec.block(2, 1008, 250, 2, 1);
  ASSERT_NE(queue->getSample(0), nullptr);
  EXPECT_EQ(queue->size(), 2);
  EXPECT_EQ(logged, "error reading qvr file 4   -1 1234\n");
}

TEST_F(SampleQueueTest, UnreadableSampleRaisesTheLibraryException) {
  rec.block(2, 1000, 250, 0, 1);
  rec.items.push_back({2016, ITEM_SAMPLE, false});
  rec.recordOf.push_back(int(rec.file.size()));
  rec.record(FakeRecording::kBadSample);
  try {
    queue->getSample(0);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Error reading Sample - type");
  }
  EXPECT_EQ(logged, "error reading qvr file 5\n");
  // The queue keeps what it had read.
  EXPECT_EQ(keys(), (std::vector<UINT64>{2000, 2008}));
}

TEST_F(SampleQueueTest, NonSampleItemsGiveNoSample) {
  rec.event(2000, ITEM_MESSAGE);
  rec.block(2, 1004, 250, 0, 1);
  EXPECT_EQ(queue->getSample(0), nullptr);
  EXPECT_EQ(queue->getSample(3), nullptr);  // beyond the index
  EXPECT_EQ(rec.sampleReads, 0);
}

TEST_F(SampleQueueTest, JumpBackRefills) {
  rec.block(700, 1000, 250, 0, 1);
  ASSERT_NE(queue->getSample(600), nullptr);
  const QueuedSample* back = queue->getSample(3);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->timeStamp, 2024u);
  EXPECT_EQ(queue->at(0).timeStamp, 2024u);
}

// ---- reading each record once ----

// A block whose keys the positional guess often cannot find: `rate`
// samples per second (2000 / rate key units apart, so 60 per second is not
// guessable at all), with runs of gap samples, gaps left unfilled, samples
// without pupil size or with one too small to trust, and event records
// between the samples; `damaged` adds a few samples whose time increment
// is wrong or whose record cannot be read, event records that cannot be
// decoded and a few that change the prescalers (block starts out of
// place).  Returns the number of sample items.
int hardToGuess(FakeRecording& r, unsigned seed, int rate, int n,
                bool damaged) {
  std::mt19937 g(seed);
  const UINT64 d = UINT64(2000 / rate);
  UINT64 key = 2000;
  int samples = 0;
  for (int i = 0; i < n; ++i) {
    switch (g() % 16) {
      case 0:
        for (unsigned k = 1 + g() % 20; k > 0; --k, key += d, ++samples)
          r.gap(key);
        break;
      case 1:
        key += d * (2 + g() % 40);
        break;
      case 2:
        r.event(key, ITEM_FIXATION_START);
        break;
      case 3:
        r.record(FakeRecording::kEvent);
        break;
      case 4:
        if (damaged && g() % 8 == 0) r.record(FakeRecording::kBadEvent);
        break;
      case 5:
        if (damaged && g() % 16 == 0) r.settingEvent(int(g() % 3));
        break;
      case 6:
        if (damaged && g() % 32 == 0) {
          r.badSample(key);
          key += d;
          ++samples;
        }
        break;
    }
    FSAMPLE s = decoded(UINT32(key / 2), float(i % 50) * 3.0f);
    if (damaged && g() % 64 == 0) s.time += 1 + g() % 3;  // a bad increment
    if (g() % 5 == 0) s.flags &= ~SAMPLE_PUPILSIZE;
    if (g() % 9 == 0) s.pa[g() % 2] = 10.0f;
    r.sample(key, s);
    key += d;
    ++samples;
  }
  r.event(key, ITEM_SAMPLES_END);
  return samples;
}

// A block of `n` samples at `rate` per second in which every 32nd record's
// time increment is one too high, so that where a walk starts decides the
// times it reads (until the next sample read from its own position).  Each
// batch of a walk through a guessable block ends on such a record.
void wrongIncrements(FakeRecording& r, int rate, int n) {
  const UINT64 d = UINT64(2000 / rate);
  for (int i = 0; i < n; ++i) {
    const UINT64 key = 2000 + d * UINT64(i);
    FSAMPLE s = decoded(UINT32(key / 2), float(i % 50));
    if (i % 32 == 31) s.time += 1;
    if (i % 53 == 0) s.flags &= ~SAMPLE_PUPILSIZE;
    r.sample(key, s);
  }
}

// What a client receives for each sample item, stepping through the block
// and then making `jumps` jumps about in it, as the file object delivers
// samples.  With `settings` the prescalers change now and then in between,
// as when the file object decodes a block start for a client.  A delivery
// that fails gives a record whose time is all ones.
std::vector<FSAMPLE> deliverAll(FakeRecording& r, int rate, int jumps,
                                bool settings) {
  SampleQueue q(r);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < r.items.size(); ++i) order.push_back(i);
  std::mt19937 g(7);
  for (int k = 0; k < jumps; ++k) order.push_back(g() % r.items.size());
  std::vector<FSAMPLE> got;
  for (std::size_t i : order) {
    if (settings && i % 389 == 0) r.setting = int(i % 2);
    if (r.items[i].type != ITEM_SAMPLE) continue;
    FSAMPLE s{};  // all zero: nothing delivered
    try {
      const QueuedSample* qs = q.getSample(i);
      if (qs != nullptr && qs->timeStamp != r.items[i].key) qs = q.getSample(i);
      if (qs != nullptr) {
        s = qs->fs;
        q.setVelocity(s, qs->timeStamp, M, M, rate);
      }
    } catch (const std::runtime_error&) {
      s.time = ~0u;
    }
    got.push_back(s);
  }
  return got;
}

// Where the guess fails, a batch read reads on after its last record
// instead of reading the queued records again, and an emptied queue takes
// up what was read: stepping through a block reads each record about once.
TEST_F(SampleQueueTest, DeliveryReadsEachRecordAboutOnce) {
  for (const int rate : {60, 1000, 2000}) {
    SCOPED_TRACE(rate);
    FakeRecording r;
    const int samples = hardToGuess(r, 11u + unsigned(rate), rate, 3000, false);
    int records = 0;
    for (const auto& f : r.file) records += f.kind == FakeRecording::kSample;
    const std::vector<FSAMPLE> got = deliverAll(r, rate, 0, false);
    ASSERT_EQ(long(got.size()), samples);
    // Each record read once, and at most one record again for each sample
    // delivered (where a batch read goes on); hundreds were read before.
    EXPECT_LE(r.sampleReads, records + samples);
    EXPECT_LE(r.itemLookups, 4 * long(r.items.size()));
  }
}

// Reading on gives exactly what reading again from the delivered item
// gives: on a recording whose records cannot be found at their items'
// positions (as in a damaged file) the queue reads again from the item
// every time, the way it must there, and the records, velocities and log
// lines delivered are the same.
TEST_F(SampleQueueTest, ReadingOnGivesWhatReadingAgainGives) {
  struct Case {
    int rate, revision;
    bool repairs, mixed;
  };
  std::vector<Case> cases;
  for (const int rate : {60, 250, 1000, 2000})
    for (const int revision : {2, 3})
      for (const bool repairs : {true, false})
        for (const bool mixed : {true, false})
          cases.push_back({rate, revision, repairs, mixed});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " " << c.revision << " "
                                      << c.repairs << " " << c.mixed);
    FakeRecording found, misplaced;
    for (FakeRecording* r : {&found, &misplaced}) {
      if (c.mixed)
        hardToGuess(*r, unsigned(c.rate + c.revision), c.rate, 1500, true);
      else
        wrongIncrements(*r, c.rate, 1500);
      r->revision = c.revision;
      r->repairs = c.repairs;
    }
    misplaced.misplaced = 1000000;
    logged.clear();
    const std::vector<FSAMPLE> fast = deliverAll(found, c.rate, 40, true);
    const std::string fastLog = logged;
    logged.clear();
    const std::vector<FSAMPLE> slow = deliverAll(misplaced, c.rate, 40, true);
    ASSERT_EQ(fast.size(), slow.size());
    for (std::size_t k = 0; k < fast.size(); ++k)
      ASSERT_EQ(std::memcmp(&fast[k], &slow[k], sizeof(FSAMPLE)), 0)
          << "delivery " << k;
    EXPECT_EQ(fastLog, logged);
    EXPECT_LT(found.sampleReads, misplaced.sampleReads);
  }
}

// ---- velocities of delivered samples ----

TEST_F(SampleQueueTest, SteadyMotionWithBothModels) {
  // 250 per second, gaze moving 2 pixels per sample at resolution 10:
  // 250 * 2 / 10 = 50 degrees per second (the smoothed model 0.2% more).
  rec.block(60, 1000, 250, 100, 2);
  rec.revision = 2;
  ASSERT_NE(queue->getSample(0), nullptr);  // stepping from the start
  FSAMPLE s = deliver(30);
  EXPECT_EQ(s.gxvel[0], 50.0f);
  EXPECT_EQ(s.gyvel[1], 100.0f);
  EXPECT_EQ(s.fgxvel[1], 50.0f);
  EXPECT_EQ(s.hxvel[0], M);  // no HREF group
  EXPECT_EQ(s.frxvel[1], M);
  rec.revision = 3;
  s = deliver(30);
  EXPECT_NEAR(s.gxvel[0], 50.1, 1e-4);  // 12 * 0.167 * 25
  EXPECT_EQ(s.fgxvel[0], 50.0f);        // 4 * 0.5 * 25
  EXPECT_NEAR(s.gyvel[1], 100.2, 1e-4);
}

TEST_F(SampleQueueTest, WindowAtTheStartAndEndOfABlock) {
  // Accelerating gaze: x = i * i, so each form gives its own value.
  for (int i = 0; i < 10; ++i)
    rec.sample(2000 + 8 * i, decoded(1000 + 4 * i, float(i * i)));
  rec.event(2080, ITEM_SAMPLES_END);
  rec.revision = 2;
  // First sample: forward form 250 * (1 - 0) / 10.
  EXPECT_EQ(deliver(0).gxvel[0], 25.0f);
  // Second: no x[m-2], three-point 250 * (4 - 0) * 0.5 / 10.
  EXPECT_EQ(deliver(1).gxvel[0], 50.0f);
  // Middle: five-point, 250 * (36 + (-9 - 16) + 49) / 6 / 10.
  EXPECT_EQ(deliver(5).gxvel[0], 250.0f);
  // Second to last: x[m+2] missing, three-point 250 * (81 - 49) * 0.5 / 10.
  EXPECT_EQ(deliver(8).gxvel[0], 400.0f);
  // Last: backward form 250 * (81 - 64) / 10.
  EXPECT_EQ(deliver(9).gxvel[0], 425.0f);

  // The smoothed model needs two on each side.
  rec.revision = 3;
  EXPECT_EQ(deliver(0).gxvel[0], M);
  EXPECT_EQ(deliver(1).gxvel[0], M);
  EXPECT_NEAR(deliver(2).gxvel[0], (9 + 16 - 0 - 1) * 0.167 * 25, 1e-4);
  EXPECT_EQ(deliver(8).gxvel[0], M);
}

TEST_F(SampleQueueTest, MonocularSamplesLeaveTheOtherEyeAlone) {
  rec.block(20, 1000, 500, 0, 1, kLeftOnly);
  const FSAMPLE s = deliver(10, M, M, 500);
  EXPECT_EQ(s.gxvel[0], 50.0f);  // 500 * 1 / 10
  EXPECT_EQ(s.gxvel[1], -32768.0f);
  EXPECT_EQ(s.fgyvel[1], -32768.0f);
}

TEST_F(SampleQueueTest, DefaultResolutionAndHalfMillisecondKeys) {
  // 2000 per second: keys one apart, times repeating within a millisecond.
  for (int i = 0; i < 80; ++i)
    rec.sample(4000 + i, decoded(UINT32((4000 + i) / 2), 3.0f * i));
  rec.revision = 4;
  ASSERT_NE(queue->getSample(0), nullptr);  // queue from the first sample
  const FSAMPLE s = deliver(40, 30.0f, 60.0f, 2000);
  // Steady 3 per sample: 46 * 3 * 0.167 * 1.0434783 * 250 / 30.
  EXPECT_NEAR(s.gxvel[0], 46 * 3 * 0.167 * 1.0434783 * 250 / 30, 1e-3);
  EXPECT_NEAR(s.gyvel[0], 46 * 6 * 0.167 * 1.0434783 * 250 / 60, 1e-3);
  // Near the start the 19 older neighbours are not all there.
  EXPECT_EQ(deliver(18, 30.0f, 60.0f, 2000).gxvel[0], M);
  EXPECT_NE(deliver(19, 30.0f, 60.0f, 2000).gxvel[0], M);
}

TEST_F(SampleQueueTest, BlinkInAWindowNeighbour) {
  for (int i = 0; i < 10; ++i) {
    FSAMPLE s = decoded(1000 + 4 * i, float(i * i));
    if (i == 6) s.pa[0] = 12.0f;  // left pupil lost
    rec.sample(2000 + 8 * i, s);
  }
  ASSERT_NE(queue->getSample(0), nullptr);
  const FSAMPLE s = deliver(5);
  EXPECT_EQ(s.gxvel[0], 250.0f * (25 - 16) / 10);  // backward form
  EXPECT_EQ(s.gxvel[1], 250.0f);                   // five-point
  // The plain model does not look at the blinking sample's own position;
  // the smoothed one does.
  EXPECT_EQ(deliver(6).gxvel[0], 250.0f * (49 + (-16 - 25) + 64) / 6 / 10);
  rec.revision = 3;
  EXPECT_EQ(deliver(6).gxvel[0], M);
  EXPECT_NE(deliver(6).gxvel[1], M);
}

// ---- choosing the pairs ----

// Each pair of the record, in the order of the QVR_VELOCITY_* bits.
std::vector<float> pairValues(const FSAMPLE& s) {
  std::vector<float> v;
  for (int e = 0; e < 2; ++e)
    for (const float* f :
         {s.gxvel, s.gyvel, s.hxvel, s.hyvel, s.rxvel, s.ryvel, s.fgxvel,
          s.fgyvel, s.fhxvel, s.fhyvel, s.frxvel, s.fryvel})
      v.push_back(f[e]);
  return v;
}

TEST_F(SampleQueueTest, VelocityUseComputesOnlyTheChosenPairs) {
  // Accelerating gaze with HREF and raw positions as well, so that every
  // pair has its own value; both models.
  constexpr UINT16 kAll = kBinocular | SAMPLE_HREFXY | SAMPLE_PUPILXY;
  for (int i = 0; i < 60; ++i) {
    FSAMPLE s = decoded(1000 + 4 * i, float(i * i), kAll);
    for (int e = 0; e < 2; ++e) {
      s.hx[e] = 3.0f * i * i, s.hy[e] = 5.0f * i;
      s.px[e] = 7.0f * i, s.py[e] = float(i * i * i);
      s.hxvel[e] = s.hyvel[e] = s.rxvel[e] = s.ryvel[e] = -32768.0f;
      s.fhxvel[e] = s.fhyvel[e] = s.frxvel[e] = s.fryvel[e] = -32768.0f;
    }
    rec.sample(2000 + 8 * i, s);
  }
  ASSERT_NE(queue->getSample(0), nullptr);
  EXPECT_EQ(queue->getVelocityUse(), unsigned(QVR_VELOCITY_ALL));
  for (const int revision : {2, 3}) {
    rec.revision = revision;
    queue->setVelocityUse(QVR_VELOCITY_ALL);
    const std::vector<float> all = pairValues(deliver(30));
    const std::vector<float> none = pairValues(queue->getSample(30)->fs);
    for (const unsigned use :
         {0u, 0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x09u, 0x3Fu}) {
      queue->setVelocityUse(use);
      const std::vector<float> got = pairValues(deliver(30));
      for (std::size_t k = 0; k < got.size(); ++k) {
        const bool chosen = (use >> (k % 12 / 2)) & 1;
        EXPECT_EQ(got[k], chosen ? all[k] : none[k])
            << "revision " << revision << " use " << use << " value " << k;
      }
    }
  }
  queue->setVelocityUse(0xFFC1);  // bits beyond the six pairs are ignored
  EXPECT_EQ(queue->getVelocityUse(), 0x01u);
}

}  // namespace

}  // namespace qvr
