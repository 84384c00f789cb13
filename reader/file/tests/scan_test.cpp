// The scan: keys, placeholder samples, merged recording blocks, long-message
// continuations, load options, failsafe mode and the size limit.
#include "scanner.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::Bytes;
using coretest::LogCapture;
using coretest::TempFile;
using qvrw::BlockSettings;
using qvrw::QvrWriter;

constexpr int kRepair = 2;
constexpr int kFailsafe = 4;

struct Opened {
  TempFile file;
  std::unique_ptr<QVRFile> qvr;
  std::string error;
};

std::unique_ptr<Opened> openWriter(
    const QvrWriter& w, int options = 0, int loadEvents = 1,
    int loadSamples = 1, uint64_t scanItemLimit = qvrfmt::kMaxIndexedItems) {
  auto o = std::make_unique<Opened>();
  o->file.write(w.bytes());
  o->qvr = coretest::open(o->file.path(), options, loadEvents, loadSamples,
                          &o->error, scanItemLimit);
  return o;
}

void absoluteSample(QvrWriter& w, uint32_t t) {
  w.sample(coretest::gazeSample(t), coretest::absoluteTime());
}

std::vector<uint64_t> sampleKeys(const QVRFile& f) {
  std::vector<uint64_t> k;
  for (const auto& item : f.getIndex().items)
    if (item.isSample()) k.push_back(item.getTimeStamp());
  return k;
}

// Sample keys of one recording block: placeholders for a gap (repairs on),
// half-millisecond keys, and the period that the scan learns from the
// samples against the rate of the block start.
TEST(Scan, SampleKeysAndGaps) {
  const std::string kFilled = "Missing 4 samples. Inserting dummy samples \n";
  const std::string kPeriod =
      "Missing (1004-1012) samples. Calculating speriod \n";
  const std::string kHuge =
      "Missing samples are over 10000, skip it without addimg missing "
      "samples\n ";
  const std::string kRateWins =
      "Intersample period does not match with the sample rate given by the "
      "start recording event! Using start recording sample rate. 4 2 2004 "
      "2006 \n";
  constexpr uint32_t kFar = 1004 + 2 * 10002;
  struct Case {
    const char* name;
    float rate;
    std::vector<uint32_t> times;
    int options;
    std::vector<uint64_t> keys;
    int made;  // placeholder samples (file position -1, tag 0)
    std::vector<std::string> logged, notLogged;
  } cases[] = {
      {"a gap inside a block is filled",
       500,
       {1000, 1002, 1004, 1012},
       kRepair,
       {2000, 2004, 2008, 2012, 2016, 2020, 2024},
       3,
       {kFilled, kPeriod},
       {}},
      {"without repairs a gap stays",
       500,
       {1000, 1002, 1004, 1012},
       0,
       {2000, 2004, 2008, 2024},
       0,
       {},
       {kFilled}},
      {"a huge gap stays",
       500,
       {1000, 1002, 1004, kFar},
       kRepair,
       {2000, 2004, 2008, 2ull * kFar},
       0,
       {kHuge},
       {}},
      {"a huge gap without repairs stays quietly",
       500,
       {1000, 1002, 1004, kFar},
       0,
       {2000, 2004, 2008, 2ull * kFar},
       0,
       {},
       {kHuge}},
      {"the block's rate wins over the learned period",
       500,
       {1000, 1001, 1002, 1003},
       kRepair,
       {2000, 2002, 2004, 2006},
       0,
       {kRateWins},
       {}},
      {"samples in one millisecond get half keys",
       2000,
       {500, 500, 501},
       0,
       {1000, 1001, 1002},
       0,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = coretest::mxWriter();
    w.start_block(coretest::block(c.times.front(), c.rate, 1));
    for (uint32_t t : c.times) absoluteSample(w, t);
    w.end_tag();
    LogCapture log;
    auto o = openWriter(w, c.options);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    EXPECT_EQ(sampleKeys(*o->qvr), c.keys);
    int made = 0;
    for (const auto& item : o->qvr->getIndex().items)
      if (item.isSample() && item.getFilePos() == -1) {
        ++made;
        EXPECT_EQ(item.getLastTag(), 0);
      }
    EXPECT_EQ(made, c.made);
    for (const std::string& line : c.logged)
      EXPECT_TRUE(LogCapture::has(line)) << line;
    for (const std::string& line : c.notLogged)
      EXPECT_FALSE(LogCapture::has(line)) << line;
  }
}

// Stored, the placeholders of a gap are one run: its first key, count and
// period.
TEST(Scan, PlaceholdersOfAGapAreOneEntry) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  for (uint32_t t : {1000u, 1002u, 1004u, 1012u}) absoluteSample(w, t);
  w.end_tag();
  LogCapture log;
  auto o = openWriter(w, kRepair);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  const auto& stored = o->qvr->getIndex().items.stored();
  ASSERT_EQ(stored.size(), 7u);  // the block's two items, five of samples
  EXPECT_TRUE(stored[5].isRun());
  EXPECT_EQ(stored[5].getTimeStamp(), 2012u);
  EXPECT_EQ(stored[5].runCount(), 3u);
  EXPECT_EQ(stored[5].runPeriod(), 4u);
  EXPECT_EQ(o->qvr->getIndex().items.size(), 9u);
}

// A hostile recording: after three samples 1 ms apart, identical records
// 255 ms apart, each a few bytes that compress to almost nothing, and each a
// gap of 254 samples.  The index grows by one entry per gap, whatever the
// positions it shows.
TEST(Scan, FarApartSamplesCostOneEntryPerGap) {
  auto w = coretest::mxWriter(true);
  w.start_block(coretest::block(1000, 1000, 1));
  constexpr uint32_t kJumps = 400;
  for (uint32_t t : {1000u, 1001u, 1002u}) w.sample(coretest::gazeSample(t));
  uint32_t t = 1002;
  for (uint32_t i = 0; i < kJumps; ++i)
    w.sample(coretest::gazeSample(t += 255));
  w.end_block(t + 1);
  w.end_tag();
  LogCapture log;
  auto o = openWriter(w, kRepair);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  const size_t samples = 3 + kJumps;
  // Block start and end: a recording item and an event item each.
  EXPECT_EQ(o->qvr->getIndex().items.size(), 4 + samples + kJumps * 254);
  EXPECT_EQ(o->qvr->getIndex().items.stored().size(), 4 + samples + kJumps);
  const std::vector<uint64_t> keys = sampleKeys(*o->qvr);
  EXPECT_TRUE(
      std::adjacent_find(keys.begin(), keys.end(), [](uint64_t a, uint64_t b) {
        return b != a + 2;
      }) == keys.end());
}

// Clients count every placeholder as an item, so the scan makes no more of
// them than positions can count; gaps beyond that stay gaps, each with a
// line in the log.
TEST(Scan, PlaceholdersStopAtTheirLimit) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  for (uint32_t t : {1000u, 1002u, 1004u, 1012u, 1020u, 1028u})
    absoluteSample(w, t);
  w.end_tag();
  TempFile file(w.bytes());
  ItemDecoder decoder(std::make_unique<FileInputStream>(file.c_str()), false);
  char text[qvrfmt::kPreambleSize] = {};
  decoder.stream().getString(text, qvrfmt::kFirstLineSize);
  decoder.getPreamble(text, sizeof text);
  ScanOptions options;
  options.repairs = true;
  options.placeholderLimit = 5;  // three gaps of three
  LogCapture log;
  const ItemIndex index = Scanner(decoder, nullptr, options).run();
  int made = 0;
  for (const auto& item : index.items) made += item.isPlaceholder() ? 1 : 0;
  EXPECT_EQ(made, 3);
  EXPECT_EQ(std::count(LogCapture::lines().begin(), LogCapture::lines().end(),
                       "Missing samples are over the limit of the index, skip "
                       "it without adding missing samples\n"),
            2);
}

TEST(Scan, FailsafeReadsOnAfterAZeroTag) {
  auto w = coretest::mxWriter();
  w.message(10, "a");
  w.end_tag();
  w.message(11, "b");
  w.end_tag();
  w.end_tag();
  EXPECT_EQ(coretest::types(*openWriter(w)->qvr),
            (std::vector<int>{ITEM_MESSAGE}));
  EXPECT_EQ(coretest::types(*openWriter(w, kFailsafe)->qvr),
            (std::vector<int>{ITEM_MESSAGE, ITEM_MESSAGE}));
}

TEST(Scan, SamplesAndEventsStartWithinTheToleranceAreOneBlock) {
  auto w = coretest::mxWriter();
  auto settings = coretest::block(1000, 500);
  settings.events_time = 1001;
  w.start_block(settings);
  absoluteSample(w, 1002);
  w.end_block(1010);
  w.end_tag();
  auto o = openWriter(w);
  ASSERT_NE(o->qvr, nullptr);
  EXPECT_EQ(coretest::sortedTypes(*o->qvr),
            (std::vector<int>{ITEM_SAMPLES_START, ITEM_SAMPLES_END,
                              ITEM_EVENTS_START, ITEM_EVENTS_END,
                              ITEM_RECORDING, ITEM_RECORDING, ITEM_SAMPLE}));
  ASSERT_EQ(o->qvr->getIndex().recordings.size(), 2u);
  const Recording& start = *o->qvr->getIndex().recordings[0];
  EXPECT_EQ(+start.record_type, 3);
  EXPECT_EQ(+start.time, 1000u);
  EXPECT_EQ(+start.state, 1);
  EXPECT_EQ(+start.eye, 3);
  EXPECT_EQ(+start.sample_rate, 500.0f);
  EXPECT_EQ(+start.pos_type, 192);
  const Recording& end = *o->qvr->getIndex().recordings[1];
  EXPECT_EQ(+end.record_type, 3);
  EXPECT_EQ(+end.state, 0);
  EXPECT_EQ(+end.time, 1010u);
  EXPECT_EQ(o->qvr->getIndex().items[0].getRecording(), &start);
  EXPECT_EQ(o->qvr->getIndex().items[1].getTimeStamp(), 2000u);
  EXPECT_EQ(o->qvr->getIndex().items[1].getSide(), 1);  // eye 0 + 1
}

TEST(Scan, StartsBeyondTheToleranceStayTwoBlocks) {
  auto w = coretest::mxWriter();
  auto settings = coretest::block(1300, 250);
  settings.events_time = 1000;
  settings.events_first = true;
  w.start_block(settings);
  w.end_tag();
  auto o = openWriter(w);
  ASSERT_NE(o->qvr, nullptr);
  ASSERT_EQ(o->qvr->getIndex().recordings.size(), 2u);
  EXPECT_EQ(o->qvr->getIndex().recordings[0]->record_type, 2);
  EXPECT_EQ(o->qvr->getIndex().recordings[0]->time, 1000u);
  EXPECT_EQ(o->qvr->getIndex().recordings[1]->record_type, 1);
  EXPECT_EQ(coretest::types(*o->qvr),
            (std::vector<int>{ITEM_RECORDING, ITEM_EVENTS_START, ITEM_RECORDING,
                              ITEM_SAMPLES_START}));
}

// A samples start and an events start (or the two ends) at time 0 are one
// block like at any other time: 0 is a time that was set.
TEST(Scan, BlockBoundariesAtTimeZeroArePaired) {
  for (uint32_t end : {0u, 6u}) {
    SCOPED_TRACE(end);
    auto w = coretest::mxWriter();
    w.start_block(coretest::block(0, 500));
    for (uint32_t t = 0; t < end; t += 2) absoluteSample(w, t);
    w.end_block(end);
    w.end_tag();
    auto o = openWriter(w);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    const auto& recs = o->qvr->getIndex().recordings;
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(+recs[0]->record_type, 3);
    EXPECT_EQ(+recs[0]->state, 1);
    EXPECT_EQ(+recs[0]->time, 0u);
    EXPECT_EQ(+recs[1]->record_type, 3);
    EXPECT_EQ(+recs[1]->state, 0);
    EXPECT_EQ(+recs[1]->time, end);
    std::vector<int> types = {15, 16, 17, 18, 30, 30};
    types.insert(types.end(), end / 2, 200);
    EXPECT_EQ(coretest::sortedTypes(*o->qvr), types);
  }
}

// A lone block start at or close to time 0 has nothing to merge with: the
// other time of the pair was never set.  It stays a block of its own, with
// its samples.
TEST(Scan, LoneBlockStartNearTimeZeroIsKept) {
  for (uint8_t kind : {1, 2})
    for (uint32_t start : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "kind " << +kind << " at " << start);
      auto w = coretest::mxWriter();
      w.start_block(coretest::block(start, 250, kind));
      absoluteSample(w, start);
      absoluteSample(w, start + 4);
      w.end_block(start + 8);
      w.end_tag();
      auto o = openWriter(w);
      ASSERT_NE(o->qvr, nullptr);
      const int startType = kind == 1 ? 15 : 17;
      EXPECT_EQ(coretest::sortedTypes(*o->qvr),
                (std::vector<int>{startType, startType + ITEM_MARKER_START,
                                  ITEM_RECORDING, ITEM_RECORDING, ITEM_SAMPLE,
                                  ITEM_SAMPLE}));
      ASSERT_EQ(o->qvr->getIndex().recordings.size(), 2u);
      EXPECT_EQ(o->qvr->getIndex().recordings[0]->record_type, kind);
    }
}

TEST(Scan, LongMessageContinuationsHangOffTheirStart) {
  auto w = coretest::mxWriter();
  w.message(900, "!V LONGMS_CONT_1 stray");  // before any start: dropped
  const size_t first = w.message(1000, "!V LONGMS_ST_7 abc");
  w.message(1001, "between");
  const size_t c1 = w.message(1002, "!V LONGMS_CONT_7 def");
  const size_t c2 = w.message(1003, "!V LONGMS_CONT_7 ghi");
  w.end_tag();
  auto o = openWriter(w);
  ASSERT_NE(o->qvr, nullptr);
  EXPECT_EQ(coretest::types(*o->qvr),
            (std::vector<int>{ITEM_MESSAGE, ITEM_MESSAGE}));
  const int64_t header = static_cast<int64_t>(w.header_size());
  const int64_t startPos = header + static_cast<int64_t>(first) + 2;
  EXPECT_EQ(o->qvr->getIndex().items[0].getFilePos(), startPos);
  const auto& map = o->qvr->getIndex().continuations;
  ASSERT_EQ(map.size(), 1u);
  const auto& pieces = map.at(startPos);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].getFilePos(), header + static_cast<int64_t>(c1) + 2);
  EXPECT_EQ(pieces[1].getFilePos(), header + static_cast<int64_t>(c2) + 2);
}

TEST(Scan, LoadOptionsChooseWhatIsIndexed) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  absoluteSample(w, 1000);
  w.message(1001, "hello");
  FEVENT fix = qvrw::blank_event(ITEM_FIXATION_START, 1, 1001, 1001);
  w.event(fix);
  w.end_block(1010);
  w.end_tag();
  auto noEvents = openWriter(w, 0, 0, 1);
  ASSERT_NE(noEvents->qvr, nullptr);
  EXPECT_EQ(coretest::sortedTypes(*noEvents->qvr),
            (std::vector<int>{ITEM_SAMPLES_START, ITEM_SAMPLES_END,
                              ITEM_RECORDING, ITEM_RECORDING, ITEM_SAMPLE}));
  auto noSamples = openWriter(w, 0, 1, 0);
  ASSERT_NE(noSamples->qvr, nullptr);
  EXPECT_EQ(
      coretest::sortedTypes(*noSamples->qvr),
      (std::vector<int>{ITEM_FIXATION_START, ITEM_EVENTS_START, ITEM_EVENTS_END,
                        ITEM_MESSAGE, ITEM_RECORDING, ITEM_RECORDING}));
  auto all = openWriter(w);
  for (const auto& item : all->qvr->getIndex().items)
    if (item.getType() == ITEM_FIXATION_START) {
      EXPECT_EQ(item.getSide(), 2);
    }  // right-eye fixation
}

// An event of type 0 never enters the index: a client would take its code
// for the end of the stream.
TEST(Scan, EventTypeZeroIsSkipped) {
  for (int options : {0, kFailsafe}) {
    auto w = coretest::mxWriter();
    w.message(10, "a");
    w.put_word(0x0040).put_u8(0x21).put_long(11).put_u8(0);
    w.message(12, "b");
    w.end_tag();
    w.end_tag();  // failsafe reads one tag more after the end tag
    LogCapture log;
    auto o = openWriter(w, options);
    ASSERT_NE(o->qvr, nullptr);
    EXPECT_EQ(coretest::types(*o->qvr),
              (std::vector<int>{ITEM_MESSAGE, ITEM_MESSAGE}));
    EXPECT_EQ(LogCapture::has("Unexpected event type tag 0. Skipping event \n"),
              options == kFailsafe);
  }
}

// Type 30 is the code of a recording boundary in the index; an event
// record that claims it is reported and left out.
TEST(Scan, EventClaimingTheRecordingCodeIsLeftOut) {
  auto w = coretest::mxWriter();
  w.put_word(0x1E00).put_u8(0x21).put_long(11).put_u8(0);
  w.message(12, "b");
  w.end_tag();
  LogCapture log;
  auto o = openWriter(w);
  ASSERT_NE(o->qvr, nullptr);
  EXPECT_EQ(coretest::types(*o->qvr), (std::vector<int>{ITEM_MESSAGE}));
  EXPECT_TRUE(
      LogCapture::has(">>>>> FILE STRUCTURE ERROR: UNKNOWN EVENT (30)\n"));
}

TEST(Scan, FailsafeKeepsWhatWasIndexedBeforeADamagedEnd) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000));
  for (uint32_t t = 1000; t < 1010; ++t) absoluteSample(w, t);
  Bytes b = w.bytes();
  b.resize(b.size() - 3);  // the last sample is cut; no end tag
  TempFile f(b);
  LogCapture log;
  std::string error;
  EXPECT_EQ(coretest::open(f.path(), 0, 1, 1, &error), nullptr);
  EXPECT_EQ(error, "End of file Exception");
  LogCapture::lines().clear();
  auto o = coretest::open(f.path(), kFailsafe, 1, 1, &error);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(coretest::types(*o).size(), 3u + 9u);
  EXPECT_TRUE(LogCapture::has("error reading qvr file 2\n"));
  EXPECT_TRUE(LogCapture::has(
      "Unexpected file read error while reading sample; simulating end "
      "reached. \n"));
}

TEST(Scan, FailsafeSkipsStartEventsAtTimeZero) {
  auto w = coretest::mxWriter();
  w.event(qvrw::blank_event(ITEM_SACCADE_START, 0, 0, 0));
  w.event(qvrw::blank_event(ITEM_SACCADE_END, 0, 0, 3));
  w.end_tag();
  w.end_tag();
  auto normal = openWriter(w);
  EXPECT_EQ(coretest::types(*normal->qvr),
            (std::vector<int>{ITEM_SACCADE_START, ITEM_SACCADE_END}));
  LogCapture log;
  auto failsafe = openWriter(w, kFailsafe);
  EXPECT_EQ(coretest::types(*failsafe->qvr),
            (std::vector<int>{ITEM_SACCADE_END}));
  EXPECT_TRUE(LogCapture::has("Unexpected time stamp 0. Skipping event \n"));
}

TEST(Scan, FixationEndBeforeItsStartIsReported) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1500));
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 2000, 2000));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 1980, 1990));
  w.end_tag();
  ::testing::internal::CaptureStdout();
  auto o = openWriter(w);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(o->qvr, nullptr);
  EXPECT_NE(out.find("ORIGINAL SFIX time is later than end fix time "
                     "sfix.sttime=2000 efix.entime=1990 efix.sttime=1980 "
                     "rec_start_time=1500\n"),
            std::string::npos);
  int ends = 0;
  for (const auto& item : o->qvr->getIndex().items)
    if (item.getType() == ITEM_FIXATION_END) {
      ++ends;
      EXPECT_EQ(item.getTimeStamp(), 2u * 1990u);  // keyed by its entime
    }
  EXPECT_EQ(ends, 1);
}

TEST(Scan, TimesAndInputs) {
  auto w = coretest::mxWriter();
  w.message(700, "first");
  w.start_block(coretest::block(1000));
  absoluteSample(w, 1000);
  w.input(1001, 5);
  w.end_block(1020);
  w.end_tag();
  auto o = openWriter(w);
  ASSERT_NE(o->qvr, nullptr);
  EXPECT_EQ(o->qvr->getIndex().minTime, 700u);
  EXPECT_EQ(o->qvr->getIndex().maxTime, 1020u);
  EXPECT_EQ(o->qvr->getInputType(), 3u);  // input events and input words
}

// A stream with more items than the index holds is never read in part as
// if it were whole: the opening fails, and a failsafe one keeps the items
// before the limit.
TEST(Scan, FullIndexFailsTheOpening) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 1000, 1));
  for (uint32_t t = 1000; t < 1100; ++t) absoluteSample(w, t);
  w.end_tag();
  const std::string full =
      "The recording has more items than the index holds (40). \n";
  {
    LogCapture log;
    auto o = openWriter(w, 0, 1, 1, 40);
    EXPECT_EQ(o->qvr, nullptr);
    EXPECT_EQ(o->error, "Error reading items: index full");
    EXPECT_EQ(LogCapture::lines(), std::vector<std::string>{full});
  }
  LogCapture log;
  auto o = openWriter(w, kFailsafe, 1, 1, 40);
  ASSERT_NE(o->qvr, nullptr);
  const auto& items = o->qvr->getIndex().items;
  ASSERT_EQ(items.size(), 40u);  // the block start's two items, 38 samples
  EXPECT_EQ(items.back().getTimeStamp(), 2u * 1037);
  EXPECT_EQ(LogCapture::lines(),
            (std::vector<std::string>{
                full, "Index full; simulating end reached. \n"}));
}

}  // namespace

}  // namespace qvr
