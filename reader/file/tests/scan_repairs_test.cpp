// The closing repairs of the scan: fixation starts after their end, samples
// missing at block starts, the interval report; and the debug trace with its
// resynchronisation on a damaged stretch.
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "library_config.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;
using coretest::TempFile;
using qvrw::QvrWriter;

constexpr int kRepair = 2;

struct Opened {
  TempFile file;
  std::unique_ptr<QVRFile> qvr;
  std::string error;
  std::string out;  // what the opening wrote to standard output
};

std::unique_ptr<Opened> openWriter(const QvrWriter& w, int options) {
  auto o = std::make_unique<Opened>();
  o->file.write(w.bytes());
  ::testing::internal::CaptureStdout();
  o->qvr = coretest::open(o->file.path(), options, 1, 1, &o->error);
  o->out = ::testing::internal::GetCapturedStdout();
  return o;
}

void absoluteSample(QvrWriter& w, uint32_t t, float pupil = 800.0f) {
  FSAMPLE s = coretest::gazeSample(t);
  s.pa[0] = s.pa[1] = pupil;
  w.sample(s, coretest::absoluteTime());
}

// The index hands out its items by value.
std::optional<QVRItem> firstOfType(const QVRFile& f, int type) {
  for (const auto& item : f.getIndex().items)
    if (item.getType() == type) return item;
  return std::nullopt;
}

// ---- Fixation starts after their own end ----

// A block at 1500 holds a fixation start at 2000 whose end says it ran from
// `endStart` to 1990.
QvrWriter fixationAfterItsEnd(uint32_t endStart) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1500));
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 2000, 2000));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, endStart, 1990));
  w.end_block(2100);
  w.end_tag();
  return w;
}

TEST(ScanRepairs, FixationStartAfterItsEndMovesToTheEndsStart) {
  struct Case {
    uint32_t endStart;
    uint64_t key;
    const char* fixed;
  };
  for (const Case& c :
       {Case{1800, 3600,
             "FIXED (A - Inside of recoding block): SFIX later than endfix "
             "sfix_index=3 sfix.sttime=1800 efix.entime=1990\n"},
        Case{1400, 3000,
             "FIXED (A - Outside of recoding block): SFIX later than endfix "
             "sfix_index=3 sfix.sttime=1500 efix.entime=1990\n"}}) {
    SCOPED_TRACE(c.endStart);
    LogCapture log;
    auto o = openWriter(fixationAfterItsEnd(c.endStart), kRepair);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    const auto start = firstOfType(*o->qvr, ITEM_FIXATION_START);
    ASSERT_TRUE(start.has_value());
    EXPECT_TRUE(start->getFixedTimeStamp());
    EXPECT_EQ(start->getTimeStamp(), c.key);
    EXPECT_NE(o->out.find("FIXING: SFIX later than endfix sfix_index=3 "
                          "sfix.sttime=2000 efix.entime=1990\n"),
              std::string::npos)
        << o->out;
    EXPECT_NE(o->out.find(c.fixed), std::string::npos) << o->out;

    // Delivered, the start takes its new time, and the end keeps the same.
    QVRFile& f = *o->qvr;
    for (int t; (t = f.getNextData()) != ITEM_NONE;) {
      if (t != ITEM_FIXATION_START && t != ITEM_FIXATION_END) continue;
      const ALLF_DATA* d = f.getFloatData();
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->fe.sttime, c.key / 2) << "type " << t;
    }
  }
}

TEST(ScanRepairs, WithoutRepairsTheFixationStartStays) {
  auto o = openWriter(fixationAfterItsEnd(1800), 0);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  const auto start = firstOfType(*o->qvr, ITEM_FIXATION_START);
  ASSERT_TRUE(start.has_value());
  EXPECT_FALSE(start->getFixedTimeStamp());
  EXPECT_EQ(start->getTimeStamp(), 4000u);
  // The scan reports what it found either way; only repairs fix it.
  EXPECT_NE(o->out.find("ORIGINAL SFIX time is later than end fix time "
                        "sfix.sttime=2000 efix.entime=1990 efix.sttime=1800 "
                        "rec_start_time=1500\n"),
            std::string::npos)
      << o->out;
  EXPECT_EQ(o->out.find("FIXING"), std::string::npos);
}

// ---- Samples missing at a block start ----

QvrWriter lateFirstSample(float pupil = 800.0f) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  for (uint32_t t : {1010u, 1012u, 1014u}) absoluteSample(w, t, pupil);
  w.end_block(1016);
  w.end_tag();
  return w;
}

std::vector<uint64_t> sampleKeys(const QVRFile& f, bool madeOnly) {
  std::vector<uint64_t> k;
  for (const auto& item : f.getIndex().items)
    if (item.isSample() && (!madeOnly || item.getFilePos() == -1))
      k.push_back(item.getTimeStamp());
  return k;
}

TEST(ScanRepairs, PlaceholdersFillTheStartOfABlock) {
  LogCapture log;
  auto o = openWriter(lateFirstSample(), kRepair);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  EXPECT_EQ(sampleKeys(*o->qvr, true),
            (std::vector<uint64_t>{2000, 2004, 2008, 2012, 2016}));
  EXPECT_EQ(
      sampleKeys(*o->qvr, false),
      (std::vector<uint64_t>{2000, 2004, 2008, 2012, 2016, 2020, 2024, 2028}));
  // The placeholders lie between the block start and the first sample.
  const auto& items = o->qvr->getIndex().items;
  size_t firstPlaceholder = 0;
  while (firstPlaceholder < items.size() &&
         !(items[firstPlaceholder].isSample()))
    ++firstPlaceholder;
  ASSERT_LT(firstPlaceholder + 5, items.size());
  EXPECT_EQ(items[firstPlaceholder].getFilePos(), -1);
  EXPECT_NE(items[firstPlaceholder + 5].getFilePos(), -1);
  EXPECT_TRUE(LogCapture::has(
      "Missing sample at trial start. Trial start time = 1000 First sample "
      "time=1010 diff=10  SampleRate=500.0  Missing Sample count=5\n"));
  for (const char* line : {"Inserting dummy sample at 1 1008\n",
                           "Inserting dummy sample at 5 1000\n"})
    EXPECT_TRUE(LogCapture::has(line)) << line;
  // The stream hands them out as samples.
  QVRFile& f = *o->qvr;
  int samples = 0;
  for (int t; (t = f.getNextData()) != ITEM_NONE;) samples += t == ITEM_SAMPLE;
  EXPECT_EQ(samples, 8);
}

// Several blocks: each block's placeholders lie between its own start and
// its first sample.
TEST(ScanRepairs, PlaceholdersForEveryLateBlock) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  for (uint32_t t : {1004u, 1006u}) absoluteSample(w, t);
  w.end_block(1008);
  w.start_block(coretest::block(2000, 500, 1));
  w.message(2001, "early");
  for (uint32_t t : {2006u, 2008u}) absoluteSample(w, t);
  w.end_block(2010);
  w.end_tag();
  LogCapture log;
  auto o = openWriter(w, kRepair);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  std::vector<std::string> seen;
  for (const auto& item : o->qvr->getIndex().items) {
    const uint64_t key = item.getTimeStamp();
    if (item.isSample())
      seen.push_back((item.getFilePos() == -1 ? "p" : "s") +
                     std::to_string(key / 2));
    else if (item.isRecording())
      seen.push_back((item.getRecording()->getState() == 1 ? "[" : "]") +
                     std::to_string(key / 2));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "[1000", "p1000", "p1002", "s1004", "s1006", "]1008", "[2000",
                "p2000", "p2002", "p2004", "s2006", "s2008", "]2010"}));
  EXPECT_TRUE(firstOfType(*o->qvr, ITEM_MESSAGE).has_value());
}

TEST(ScanRepairs, NoPlaceholdersWithoutRepairsOrForRawSamples) {
  struct Case {
    int options;
    float pupil;
  };
  for (const Case& c : {Case{0, 800.0f}, Case{kRepair, -800.0f}}) {
    LogCapture log;
    auto o = openWriter(lateFirstSample(c.pupil), c.options);
    ASSERT_NE(o->qvr, nullptr) << o->error;
    EXPECT_TRUE(sampleKeys(*o->qvr, true).empty());
    EXPECT_EQ(LogCapture::all().find("Inserting dummy sample"),
              std::string::npos);
  }
}

// ---- Interval report ----

// A 1000 Hz block: two half-millisecond steps, one step too long to fill,
// then a sample after the block end.
QvrWriter unevenSamples() {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 1000, 1));
  for (uint32_t t : {1000u, 1001u, 1001u, 1002u, 31002u}) absoluteSample(w, t);
  w.end_block(31003);
  absoluteSample(w, 31010);
  w.end_tag();
  return w;
}

TEST(ScanRepairs, IntervalsThatDoNotFitTheRateAreReported) {
  LogCapture log;
  auto o = openWriter(unevenSamples(), kRepair);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  for (const char* line :
       {"2 inter-sample periods were shorter than expected from the sampling "
        "rate\n",
        "1 inter-sample periods were longer than expected from the sampling "
        "rate\n",
        "Sample at time 31010 encountered before start of next recording "
        "block\n"})
    EXPECT_TRUE(LogCapture::has(line)) << line << LogCapture::all();
}

TEST(ScanRepairs, NoIntervalReportWithoutRepairs) {
  LogCapture log;
  auto o = openWriter(unevenSamples(), 0);
  ASSERT_NE(o->qvr, nullptr) << o->error;
  EXPECT_EQ(LogCapture::all().find("inter-sample"), std::string::npos);
  EXPECT_EQ(LogCapture::all().find("encountered before"), std::string::npos);
}

// ---- Debug trace ----

// Opens with the debug trace on and returns the trace; the process-wide
// configuration is put back afterwards.
class DebugTrace : public ::testing::Test {
 protected:
  void TearDown() override {
    setDefaultConfig(CONFIG{MISSING_VALUE, MISSING_VALUE, 0, nullptr});
    std::remove(tracePath.c_str());
  }

  std::unique_ptr<QVRFile> openTraced(const coretest::Bytes& bytes,
                                      std::string* error, int options = 0) {
    file.write(bytes);
    CONFIG cfg{MISSING_VALUE, MISSING_VALUE, 1,
               const_cast<char*>(tracePath.c_str())};
    try {
      return std::make_unique<QVRFile>(file.c_str(), options, 1, 1, &cfg);
    } catch (QVRException* raw) {
      QVRExceptionGuard e(raw);
      *error = e->getMessage();
      return nullptr;
    }
  }

  // The same recording opened without the trace, for comparison.
  std::unique_ptr<QVRFile> openPlain(const coretest::Bytes& bytes,
                                     std::string* error, int options = 0) {
    plainFile.write(bytes);
    CONFIG off{MISSING_VALUE, MISSING_VALUE, 0, nullptr};
    try {
      return std::make_unique<QVRFile>(plainFile.c_str(), options, 1, 1, &off);
    } catch (QVRException* raw) {
      QVRExceptionGuard e(raw);
      *error = e->getMessage();
      return nullptr;
    }
  }

  std::string trace() const {
    std::ifstream in(tracePath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempFile file, plainFile;
  std::string tracePath = file.path() + ".trace";
};

TEST_F(DebugTrace, CountsTheItemsOfAnIntactFile) {
  auto w = coretest::mxWriter();
  w.message(1000, "one");
  w.message(2000, "two");
  w.end_tag();
  const coretest::Bytes bytes = w.bytes();
  std::string error;
  auto f = openTraced(bytes, &error);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_EQ(coretest::types(*f),
            (std::vector<int>{ITEM_MESSAGE, ITEM_MESSAGE}));
  const std::string t = trace();
  EXPECT_EQ(t.rfind("Start of debug  file size " +
                        std::to_string(bytes.size()) + " \n",
                    0),
            0u)
      << t;
  EXPECT_NE(
      t.find("End of file detected " + std::to_string(bytes.size()) + " \n"),
      std::string::npos)
      << t;
  EXPECT_NE(t.find("Total El Items 3 events 2 samples 0 File position " +
                   std::to_string(bytes.size()) + " \n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("corruption"), std::string::npos) << t;
}

// Three stray bytes between the tag of a message and its body: a normal
// scan cannot decode that record; the traced scan finds the body again.
TEST_F(DebugTrace, SkipsADamagedStretch) {
  auto w = coretest::mxWriter();
  w.message(1000, "one");
  const size_t second = w.message(2000, "two");
  w.end_tag();
  const size_t bodyAt = w.header_size() + second + 2;
  // A counted string that swallows what follows it.
  const coretest::Bytes junk = {0x5E, 0x40};
  const coretest::Bytes damaged = qvrw::inject(w.bytes(), bodyAt, junk);

  LogCapture log;
  {
    TempFile plain(damaged);
    std::string error;
    auto f = coretest::open(plain.path(), 0, 1, 1, &error);
    EXPECT_TRUE(f == nullptr || f->getIndex().items.size() != 2) << error;
  }

  std::string error;
  auto f = openTraced(damaged, &error);
  ASSERT_NE(f, nullptr) << error;
  ASSERT_EQ(coretest::types(*f),
            (std::vector<int>{ITEM_MESSAGE, ITEM_MESSAGE}));
  EXPECT_EQ(f->getIndex().items[1].getTimeStamp(), 4000u);
  ASSERT_EQ(f->getNextData(), ITEM_MESSAGE);
  ASSERT_EQ(f->getNextData(), ITEM_MESSAGE);
  const ALLF_DATA* d = f->getFloatData();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->fe.message, nullptr);
  EXPECT_STREQ(&d->fe.message->c, "two");

  const std::string t = trace();
  EXPECT_NE(
      t.find("File position corruption at " + std::to_string(bodyAt) + " \n"),
      std::string::npos)
      << t;
  EXPECT_NE(t.find("ELData Time "), std::string::npos) << t;
  EXPECT_NE(t.find("header 24128 \n"), std::string::npos) << t;  // 0x5E40
  EXPECT_NE(t.find("Good position is found at " + std::to_string(bodyAt + 2) +
                   " valid header 8448 \n"),
            std::string::npos)
      << t;
}

// A zero tag with much of the file after it: the trace says so and looks
// for a record there; the scan still ends at the zero tag.
TEST_F(DebugTrace, ReportsDataAfterAnEarlyEnd) {
  auto w = coretest::mxWriter();
  w.message(1000, "one");
  const size_t end = w.end_tag();
  for (int i = 0; i < 20; ++i) w.message(2000 + i, "after the end");
  w.end_tag();
  const coretest::Bytes bytes = w.bytes();
  std::string error;
  auto f = openTraced(bytes, &error);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_EQ(coretest::types(*f), (std::vector<int>{ITEM_MESSAGE}));
  const std::string t = trace();
  const size_t afterEnd = w.header_size() + end + 2;
  for (const std::string& line :
       {"End of file detected " + std::to_string(afterEnd) + " \n",
        "Trying to get more as size is " + std::to_string(bytes.size()) + " \n",
        "File position corruption at " + std::to_string(afterEnd) + " \n",
        "Good position is found at " + std::to_string(afterEnd + 2) +
            " valid header 8448 \n"})
    EXPECT_NE(t.find(line), std::string::npos) << line << t;
}

// Every search of the trace for a record after damage at position P ends at
// a header found after P, or at the end of the data.  Returns the number of
// searches.
int checkSearches(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::regex corruption("File position corruption at (\\d+) ");
  const std::regex found("Good position is found at (\\d+) valid header.*");
  int searches = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch at;
    if (!std::regex_match(lines[i], at, corruption)) continue;
    ++searches;
    size_t j = i + 1;
    while (j < lines.size() && lines[j].rfind("Good position", 0) != 0 &&
           lines[j].rfind("No valid header found", 0) != 0)
      ++j;
    EXPECT_LT(j, lines.size()) << "a search that never ended\n" << trace;
    if (j == lines.size()) continue;
    std::smatch good;
    if (std::regex_match(lines[j], good, found)) {
      EXPECT_GT(std::stol(good[1]), std::stol(at[1])) << trace;
    }
  }
  return searches;
}

// Random damage anywhere: the traced scan ends, one way or the other.  A
// file that opens has a complete trace whose searches end, and an index
// whose items all lie in the file and can be walked to the end.
TEST_F(DebugTrace, RandomDamageEndsCleanly) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t < 1040; t += 2) w.sample(coretest::gazeSample(t));
  w.message(1005, "message");
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 1006, 1006));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 1006, 1030));
  w.end_block(1040);
  w.end_tag();
  const coretest::Bytes whole = w.bytes();
  const size_t header = w.header_size();
  const std::string traceStart =
      "Start of debug  file size " + std::to_string(whole.size()) + " \n";
  uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  int opened = 0, searches = 0;
  LogCapture log;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    coretest::Bytes damaged = whole;
    for (int i = 0; i < 3; ++i)
      damaged[header + next() % (whole.size() - header)] =
          static_cast<uint8_t>(next());
    std::string error;
    size_t walked = 0;
    ::testing::internal::CaptureStdout();
    auto f = openTraced(damaged, &error);
    if (f != nullptr) {
      while (f->getNextData() != ITEM_NONE) {
        f->getFloatData();
        ++walked;
      }
    }
    ::testing::internal::GetCapturedStdout();
    const std::string t = trace();
    EXPECT_EQ(t.rfind(traceStart, 0), 0u) << t;
    searches += checkSearches(t);
    if (f == nullptr) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++opened;
    EXPECT_NE(t.find("Total El Items "), std::string::npos) << t;
    const auto& items = f->getIndex().items;
    for (const QVRItem& item : items)
      EXPECT_LT(item.getFilePos(), static_cast<int64_t>(damaged.size()));
    EXPECT_EQ(walked, items.size());
    EXPECT_EQ(f->getNextData(), ITEM_NONE);
  }
  // Both outcomes occur, and the search for a record runs.
  EXPECT_GT(opened, 0);
  EXPECT_LT(opened, 120);
  EXPECT_GT(searches, 0);
}

// Intact samples, and events of a clock beyond 2^24 ms, pass the trace
// as they are: the index is the one a scan without the trace builds.
TEST_F(DebugTrace, LeavesAnIntactRecordingAlone) {
  for (uint32_t start : {1000u, 20000000u}) {
    SCOPED_TRACE(start);
    auto w = coretest::mxWriter();
    w.start_block(coretest::block(start, 500));
    for (uint32_t t = start; t < start + 20; t += 2)
      w.sample(coretest::gazeSample(t));
    w.message(start + 5, "inside");
    w.end_block(start + 20);
    w.end_tag();
    std::string error;
    auto traced = openTraced(w.bytes(), &error);
    ASSERT_NE(traced, nullptr) << error;
    const std::string t = trace();
    auto plain = openPlain(w.bytes(), &error);
    ASSERT_NE(plain, nullptr) << error;
    EXPECT_EQ(coretest::types(*traced), coretest::types(*plain));
    EXPECT_EQ(coretest::keys(*traced), coretest::keys(*plain));
    EXPECT_EQ(coretest::types(*traced).size(), 17u);
    EXPECT_EQ(t.find("corruption"), std::string::npos) << t;
    EXPECT_NE(t.find("Total El Items 16 events 5 samples 10 "),
              std::string::npos)
        << t;
  }
}

// ---- Damaged recordings under the trace ----

// The bytes that follow `from` as the trace dumps them: "%X" per byte, at
// most 200, then a line end.
std::string dump(const coretest::Bytes& b, size_t from) {
  std::string s;
  char hex[4];
  for (size_t i = from; i < b.size() && i < from + 200; ++i) {
    std::snprintf(hex, sizeof hex, "%X", b[i]);
    s += hex;
  }
  return s + "\n";
}

// Three messages at `t0`, t0 + 1000 and t0 + 2000, and the end tag; the
// offsets of the records (just after the header) in `at`.
coretest::Bytes threeMessages(uint32_t t0, size_t at[3]) {
  auto w = coretest::mxWriter();
  for (int i = 0; i < 3; ++i)
    at[i] = w.header_size() +
            w.message(t0 + 1000u * static_cast<uint32_t>(i), "note");
  w.end_tag();
  return w.bytes();
}

// Damaged recordings, early and late clock (past 2^24 ms, where no event
// body starts with a word of the search).  Where the search finds a header
// the scan goes on from there; where a read of the trace runs off the end,
// the trace says so and ends, and the opening is the one without the trace,
// log included but for the failed read's own line.
TEST_F(DebugTrace, DamagedRecordings) {
  constexpr int kFailsafe = 4;
  constexpr uint32_t kEarly = 1000, kLate = 20000000;
  const coretest::Bytes junk = {0x18, 0x00, 0x33}, ee = {0xEE, 0xEE};
  size_t e[3], l[3];
  const coretest::Bytes early = threeMessages(kEarly, e);
  const coretest::Bytes late = threeMessages(kLate, l);
  const coretest::Bytes earlyJunk = qvrw::inject(early, e[1], junk);
  const coretest::Bytes earlyField = qvrw::overwrite(early, e[1] + 2, ee);
  const coretest::Bytes lateJunk = qvrw::inject(late, l[1], junk);
  const coretest::Bytes lateCut = qvrw::truncate(late, l[2] + 4);
  auto z = coretest::mxWriter();
  z.message(kLate, "one");
  const size_t zero = z.header_size() + z.end_tag() + 2;
  for (uint32_t i = 0; i < 20; ++i) z.message(kLate + 10 + i, "after the end");
  z.end_tag();
  const coretest::Bytes lateZero = z.bytes();
  auto s = coretest::mxWriter();
  s.start_block(coretest::block(kLate, 500));
  const size_t sampleAt =
      s.header_size() + s.sample(coretest::gazeSample(kLate));
  const coretest::Bytes cutSample = qvrw::truncate(s.bytes(), sampleAt + 2);

  const std::string start = "Start of debug  file size ";
  const std::string none =
      "No valid header found before the end of the file \n";
  struct Case {
    const char* name;
    coretest::Bytes bytes;
    int options;
    std::string trace;       // the whole trace; empty: not compared
    const char* failedRead;  // the trace's failed read; null: none
  };
  const Case cases[] = {
      {"garbage between records, a header after it", earlyJunk, 0,
       start +
           "131 \n"
           "ELData Time 402661632 k = 0 diff 402660632 header 13080 \n"
           "File position corruption at 96 \n" +
           dump(earlyJunk, 96) +
           "Good position is found at 99 valid header 8448 \n" +
           dump(earlyJunk, 101) +
           "End of file detected 131 \n"
           "Total El Items 4 events 3 samples 0 File position 131 \n",
       nullptr},
      {"damaged field code, a header after it", earlyField, 0,
       start +
           "128 \n"
           "ELData Time -301987888 k = 0 diff -301988888 header -4370 \n"
           "File position corruption at 96 \n" +
           dump(earlyField, 96) +
           "Good position is found at 112 valid header 8448 \n" +
           dump(earlyField, 114) +
           "End of file detected 128 \n"
           "Total El Items 3 events 2 samples 0 File position 128 \n",
       nullptr},
      {"garbage between records, late clock", lateJunk, 0,
       start +
           "131 \n"
           "ELData Time 402661633 k = 0 diff 382661633 header 13080 \n"
           "File position corruption at 96 \n" +
           dump(lateJunk, 96) + none +
           "Total El Items 2 events 2 samples 0 File position 131 \n",
       "error reading qvr file 12\n"},
      {"garbage between records, late clock, failsafe", lateJunk, kFailsafe, "",
       "error reading qvr file 12\n"},
      {"cut record", lateCut, 0, start + "114 \n" + none,
       "error reading qvr file 12\n"},
      {"cut record, failsafe", lateCut, kFailsafe,
       start + "114 \n" + none +
           "Total El Items 3 events 2 samples 0 File position 114 \n",
       "error reading qvr file 12\n"},
      {"cut after a sample tag", cutSample, kFailsafe,
       start + std::to_string(cutSample.size()) + " \n" + none +
           "Total El Items 3 events 2 samples 0 File position " +
           std::to_string(cutSample.size()) + " \n",
       "error reading qvr file 11\n"},
      {"damaged field code, late clock", qvrw::overwrite(late, l[1] + 2, ee), 0,
       "", "error reading qvr file 12\n"},
      {"damaged field code, late clock, failsafe",
       qvrw::overwrite(late, l[1] + 2, ee), kFailsafe, "",
       "error reading qvr file 12\n"},
      {"a sample tag in place of an event tag: samples are not checked",
       qvrw::overwrite(late, l[1], ee), 0,
       start + "128 \nEnd of file detected 128 \n"
               "Total El Items 4 events 3 samples 0 File position 128 \n",
       nullptr},
      {"zero word with data after it, late clock", lateZero, 0,
       start +
           "597 \nEnd of file detected 95 \n"
           "Trying to get more as size is 597 \n"
           "File position corruption at 95 \n" +
           dump(lateZero, zero) + none +
           "Total El Items 2 events 1 samples 0 File position 95 \n",
       "error reading qvr file 12\n"},
      {"zero word with data after it, late clock, failsafe", lateZero,
       kFailsafe, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plainError, tracedError;
    std::unique_ptr<QVRFile> plain, traced;
    std::vector<std::string> plainLog, tracedLog;
    ::testing::internal::CaptureStdout();
    {
      LogCapture log;
      plain = openPlain(c.bytes, &plainError, c.options);
      plainLog = LogCapture::lines();
    }
    {
      LogCapture log;
      traced = openTraced(c.bytes, &tracedError, c.options);
      tracedLog = LogCapture::lines();
    }
    ::testing::internal::GetCapturedStdout();
    if (!c.trace.empty()) {
      EXPECT_EQ(trace(), c.trace);
    }
    if (c.failedRead == nullptr) continue;
    auto line = std::find(tracedLog.begin(), tracedLog.end(), c.failedRead);
    ASSERT_NE(line, tracedLog.end());
    tracedLog.erase(line);
    EXPECT_EQ(tracedLog, plainLog);
    EXPECT_EQ(tracedError, plainError);
    ASSERT_EQ(traced == nullptr, plain == nullptr);
    if (plain == nullptr) continue;
    EXPECT_EQ(coretest::types(*traced), coretest::types(*plain));
    EXPECT_EQ(coretest::keys(*traced), coretest::keys(*plain));
    EXPECT_NE(trace().find(none), std::string::npos) << trace();
  }
}

}  // namespace

}  // namespace qvr
