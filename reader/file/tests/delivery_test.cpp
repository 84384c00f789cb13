// Delivery of single items: recordings, samples through the sample queue,
// events decoded again, long messages joined.
#include <cstring>

#include "item_reader.h"
#include "sample_lookup.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::Bytes;
using coretest::LogCapture;
using coretest::TempFile;
using qvrw::QvrWriter;

// The reader is declared after the file, so it is destroyed first and does not outlive the
// recording it reads.
struct Delivered {
  TempFile file;
  std::unique_ptr<QVRFile> qvr;
};

// The bytes must be in the file before it is opened, because the index is already there when open
// returns. qvr is null when opening fails, so each test asserts on it before use.
std::unique_ptr<Delivered> openWriter(const QvrWriter& w, int options = 0) {
  auto d = std::make_unique<Delivered>();
  d->file.write(w.bytes());
  d->qvr = coretest::open(d->file.path(), options);
  return d;
}

// Steps to the n-th item of `type` and returns its record.
ALLF_DATA* deliver(QVRFile& f, int type, int n = 0) {
  // The count goes down only on items of the wanted type, since && skips n-- for the others. The
  // search begins behind the current position, so a second call with n = 0 finds the next such
  // item and not the same one again. Items passed on the way are stepped over without reading
  // their records.
  for (int t; (t = f.getNextData()) != ITEM_NONE;)
    if (t == type && n-- == 0) return f.getFloatData();
  return nullptr;
}

// Reads up to the terminating zero and ignores len, which can be smaller than the text (see
// LongMessageIsCutAtItsLimit). The record must hold a message that is not null.
std::string text(const ALLF_DATA* d) { return &d->fe.message->c; }

// Pieces with the same number join in file order even with another message between them: abc, def
// and ghi give 9 characters. The result carries the time of the first piece, 1000, and the
// continuations do not come again as messages of their own.
TEST(Delivery, LongMessageIsJoined) {
  auto w = coretest::mxWriter();
  w.message(1000, "!V LONGMS_ST_7 abc");
  w.message(1001, "other");
  w.message(1002, "!V LONGMS_CONT_7 def");
  w.message(1003, "!V LONGMS_CONT_7 ghi");
  w.message(1004, "!V LONGMS_ST_8 alone");
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  ALLF_DATA* m = deliver(*d->qvr, ITEM_MESSAGE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(text(m), "abcdefghi");
  // Unary plus makes a temporary value, so the macro's reference parameters do not bind to the
  // field inside the record.
  EXPECT_EQ(+m->fe.message->len, 9);
  EXPECT_EQ(+m->fe.sttime, 1000u);
  EXPECT_EQ(+m->fe.type, ITEM_MESSAGE);
  m = deliver(*d->qvr, ITEM_MESSAGE);
  EXPECT_EQ(text(m), "other");
  m = deliver(*d->qvr, ITEM_MESSAGE);
  EXPECT_EQ(text(m), "alone");  // no continuation: the text after the marker
  EXPECT_EQ(d->qvr->getNextData(), ITEM_NONE);
}

TEST(Delivery, LongMessageFromTheWriterRoundTrips) {
  std::string original;
  // The repeating alphabet makes a lost or doubled piece visible, because the letters after it
  // would be out of step unless its length were a multiple of 26.
  for (int i = 0; i < 3000; ++i) original += static_cast<char>('a' + i % 26);
  auto w = coretest::mxWriter();
  w.long_message(5000, "42", original);
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  // The continuations are already folded into the first piece in the index, so the element count
  // matches what a client receives.
  EXPECT_EQ(d->qvr->getIndex().items.size(), 1u);
  ALLF_DATA* m = deliver(*d->qvr, ITEM_MESSAGE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(text(m), original);
  EXPECT_EQ(+m->fe.message->len, 3000);
}

TEST(Delivery, LongMessageIsCutAtItsLimit) {
  std::string original;
  for (int i = 0; i < 70000; ++i) original += static_cast<char>('A' + i % 23);
  auto w = coretest::mxWriter();
  w.long_message(5000, "9", original);
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  // The capture begins after the open, so the single line expected below can only come from the
  // delivery.
  LogCapture log;
  ALLF_DATA* m = deliver(*d->qvr, ITEM_MESSAGE);
  ASSERT_NE(m, nullptr);
  const std::string got = text(m);
  ASSERT_EQ(LogCapture::lines().size(), 1u);
  EXPECT_EQ(LogCapture::lines()[0],
            "Long message is longer than 65536 characters.  Truncating it to " +
                std::to_string(got.size()) + " \n");
  // The cut text may fall at most 256 characters short of 65536. The comparison below then shows
  // that it is an unchanged beginning of the original, not just text of a plausible length.
  EXPECT_GT(got.size(), 65279u);
  EXPECT_LT(got.size(), original.size());
  EXPECT_EQ(original.compare(0, got.size(), got), 0);
  EXPECT_EQ(+m->fe.message->len, INT16_MAX);  // the length field is 16 bits
}

TEST(Delivery, RecordingsAndEvents) {
  auto w = coretest::mxWriter();
  qvrw::BlockSettings block = coretest::block(1000, 500);
  block.pupil_prescale = 2;  // diameter
  w.start_block(block);
  FEVENT fix = qvrw::blank_event(ITEM_FIXATION_END, 1, 1002, 1040);
  fix.gavx = 321.0f;
  fix.gavy = 123.0f;
  w.event(fix);
  w.end_block(1050);
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  ALLF_DATA* r = deliver(*d->qvr, ITEM_RECORDING);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(+r->rec.time, 1000u);
  EXPECT_EQ(+r->rec.state, 1);
  EXPECT_EQ(+r->rec.record_type, 3);
  EXPECT_EQ(+r->rec.sample_rate, 500.0f);
  EXPECT_EQ(+r->rec.pupil_type, 1);
  EXPECT_EQ(+r->rec.eye, 3);
  // Only the bits of the mask are compared, so other flags may be set as well.
  EXPECT_EQ(+r->rec.sflags & 0xC400, 0xC400);
  // A block is in force from the delivery of its start record until the delivery of its end
  // record. This check therefore has to come before the walk goes on, and the one at the end of
  // the test expects null.
  EXPECT_EQ(d->qvr->getCursor().blockInForce(),
            d->qvr->getIndex().recordings[0].get());
  ALLF_DATA* e = deliver(*d->qvr, ITEM_FIXATION_END);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(+e->fe.eye, 1);
  EXPECT_EQ(+e->fe.sttime, 1002u);
  EXPECT_EQ(+e->fe.entime, 1040u);
  EXPECT_FLOAT_EQ(+e->fe.gavx, 321.0f);
  EXPECT_FLOAT_EQ(+e->fe.gavy, 123.0f);
  r = deliver(*d->qvr, ITEM_RECORDING);
  EXPECT_EQ(+r->rec.state, 0);
  EXPECT_EQ(d->qvr->getCursor().blockInForce(), nullptr);
}

TEST(Delivery, SamplesComeFromTheQueueWithVelocities) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  // Item 50 has the time 1000 + 2 * 50 = 1100 and the position 100 + 3 * 50 = 250. It lies in the
  // middle of the block, with many samples on both sides for the velocity.
  for (uint32_t i = 0; i < 100; ++i)
    w.sample(coretest::gazeSample(1000 + 2 * i, 100.0f + 3.0f * i, 200.0f));
  w.end_block(1200);
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  ALLF_DATA* s = deliver(*d->qvr, ITEM_SAMPLE, 50);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(+s->fs.time, 1100u);
  EXPECT_NEAR(+s->fs.gx[0], 250.0f, 0.11f);
  EXPECT_NE(+s->fs.gxvel[0], -32768.0f);
  EXPECT_NE(+s->fs.gxvel[0], MISSING_VALUE);
  EXPECT_GT(+s->fs.gxvel[0], 0.0f);  // moving right
  // The delivered record is also the start of a Sample, whose timeStamp counts half milliseconds:
  // 1100 ms reads as 2200.
  const auto* sample = reinterpret_cast<const Sample*>(s);
  EXPECT_EQ(sample->timeStamp, 2200u);
}

TEST(Delivery, SampleOutsideABlockLeavesThePreviousRecord) {
  auto w = coretest::mxWriter();
  w.message(900, "before");
  w.sample(coretest::gazeSample(901), coretest::absoluteTime());
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  ASSERT_NE(deliver(*d->qvr, ITEM_MESSAGE), nullptr);
  // The step still reports a sample, and the record pointer is not null. With no block in force
  // nothing is written to the record, so it goes on showing the message read before.
  ASSERT_EQ(d->qvr->getNextData(), ITEM_SAMPLE);
  ALLF_DATA* s = d->qvr->getFloatData();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(+s->fe.type, ITEM_MESSAGE);
  EXPECT_EQ(text(s), "before");
}

// A reader over a hand-made index (items the scan of an empty recording
// would not make), with the recording's decoder behind it.
struct MadeIndex {
  // The reader is built on references to the index and the decoder, so both are declared ahead of
  // it and are destroyed after it.
  TempFile file;
  ItemIndex index;
  std::unique_ptr<ItemDecoder> decoder;
  std::unique_ptr<ItemReader> reader;

  explicit MadeIndex(ItemVector items) {
    auto w = coretest::mxWriter();
    w.end_tag();
    file.write(w.bytes());
    // The entries go straight into the stored list, which lets a test index items that have no
    // record in the file.
    index.items.stored() = std::move(items);
    decoder = std::make_unique<ItemDecoder>(
        std::make_unique<FileInputStream>(file.c_str()));
    reader = std::make_unique<ItemReader>(index, *decoder, nullptr, false);
  }
};

TEST(Delivery, BlinkStartMadeByTheLibrary) {
  // File position -1 means there is no record to decode, so type, eye and time all come from the
  // index entry. The high byte 2 is delivered as eye 1, and the odd time stamp 2001 is halved and
  // rounded down to 1000.
  MadeIndex m({QVRItem(-1, 2 * 256 + ITEM_BLINK_START, 0xFFFF, 2001)});
  ASSERT_EQ(m.reader->readItem(0, nullptr), 0);
  const ALLF_DATA* b = m.reader->record();
  EXPECT_EQ(+b->fe.type, ITEM_BLINK_START);
  EXPECT_EQ(+b->fe.eye, 1);
  EXPECT_EQ(+b->fe.time, 1000u);
  EXPECT_EQ(+b->fe.sttime, 1000u);
  EXPECT_EQ(+b->fe.message, nullptr);
}

TEST(Delivery, UnknownItemTypeGivesAZeroedRecord) {
  MadeIndex m({QVRItem(10, 99, 0, 0)});
  // The type is set before each call so that the zero found afterwards proves the failed read
  // cleared the record.
  m.reader->record()->fe.type = ITEM_FIXATION_START;  // anything but 0
  EXPECT_EQ(m.reader->readItem(0, nullptr), -1);
  EXPECT_EQ(+m.reader->record()->fe.type, 0);
  m.reader->record()->fe.type = ITEM_FIXATION_START;  // anything but 0
  EXPECT_EQ(m.reader->readItem(1, nullptr), -1);      // past the index
  EXPECT_EQ(+m.reader->record()->fe.type, 0);
}

TEST(Delivery, PlaceholderSamplesAreDeliveredMissing) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  // At 500 Hz a sample is due every 2 ms, so 1006, 1008 and 1010 are absent between 1004 and 1012.
  // The time from the last sample to the block end at 1020 is not filled.
  for (uint32_t t : {1000u, 1002u, 1004u, 1012u, 1014u})
    w.sample(coretest::gazeSample(t), coretest::absoluteTime());
  w.end_block(1020);
  w.end_tag();
  auto d = openWriter(w, 2);
  ASSERT_NE(d->qvr, nullptr);
  std::vector<uint32_t> times;
  for (int t; (t = d->qvr->getNextData()) != ITEM_NONE;) {
    if (t != ITEM_SAMPLE) continue;
    ALLF_DATA* s = d->qvr->getFloatData();
    ASSERT_NE(s, nullptr);
    times.push_back(s->fs.time);
    // Comparing two truth values checks both directions: made samples are missing, and recorded
    // ones are not.
    const bool made = s->fs.time > 1004 && s->fs.time < 1012;
    EXPECT_EQ(+s->fs.gx[0] == MISSING_VALUE, made) << s->fs.time;
    if (made) {
      EXPECT_EQ(+s->fs.flags, 0xC000);
    }
  }
  EXPECT_EQ(times, (std::vector<uint32_t>{1000, 1002, 1004, 1006, 1008, 1010,
                                          1012, 1014}));
}

// An event inside a gap splits the gap's run; clients see the positions
// they saw when every placeholder was an entry of its own.
TEST(Delivery, EventInsideAGapKeepsEveryPosition) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 500, 1));
  for (uint32_t t : {1000u, 1002u, 1004u})
    w.sample(coretest::gazeSample(t), coretest::absoluteTime());
  w.message(1007, "inside the gap");
  for (uint32_t t : {1012u, 1014u})
    w.sample(coretest::gazeSample(t), coretest::absoluteTime());
  w.end_block(1020);
  w.end_tag();
  coretest::TempFile file(w.bytes());
  int rv = 0;
  QVRFILE* h = qvr_open_file(file.c_str(), 2, 1, 1, &rv);
  ASSERT_NE(h, nullptr);
  // The handle of the C interface is the QVRFile object itself, which gives access to the index
  // behind it.
  auto& qvr = *static_cast<QVRFile*>(h);
  const ItemList& items = qvr.getIndex().items;
  // stored() counts entries, not positions: the run at entry 7 stands for positions 7 and 8. That
  // makes 12 entries for the 13 elements a client sees.
  EXPECT_TRUE(items.stored()[5].isPlaceholder());  // 1006 alone
  EXPECT_TRUE(items.stored()[7].isRun());          // 1008 and 1010
  EXPECT_EQ(qvr_get_element_count(h), 13);
  std::vector<std::pair<int, uint32_t>> seen;
  for (int t; (t = qvr_get_next_data(h)) != ITEM_NONE;) {
    const ALLF_DATA* d = qvr_get_float_data(h);
    ASSERT_NE(d, nullptr);
    // Each kind of record keeps its time in a different field, so the item type decides which one
    // is read.
    seen.emplace_back(t, t == ITEM_SAMPLE      ? d->fs.time
                         : t == ITEM_RECORDING ? d->rec.time
                                               : d->fe.sttime);
  }
  EXPECT_EQ(seen,
            (std::vector<std::pair<int, uint32_t>>{{ITEM_RECORDING, 1000},
                                                   {ITEM_SAMPLES_START, 1000},
                                                   {ITEM_SAMPLE, 1000},
                                                   {ITEM_SAMPLE, 1002},
                                                   {ITEM_SAMPLE, 1004},
                                                   {ITEM_SAMPLE, 1006},
                                                   {ITEM_MESSAGE, 1007},
                                                   {ITEM_SAMPLE, 1008},
                                                   {ITEM_SAMPLE, 1010},
                                                   {ITEM_SAMPLE, 1012},
                                                   {ITEM_SAMPLE, 1014},
                                                   {ITEM_SAMPLES_END, 1020},
                                                   {ITEM_RECORDING, 1020}}));
  // Navigation counts the placeholders too.
  EXPECT_EQ(findIndex(items, 2016, 0, 12), 7);
  // Times are looked up in half milliseconds, so 2020 is 1010 ms. The answer is the position
  // inside the run, 8, and not the entry that holds it.
  EXPECT_EQ(findIndex(items, 2020, 0, 12), 8);
  ASSERT_EQ(qvr_get_trial_count(h), 1);
  ASSERT_EQ(qvr_jump_to_trial(h, 0), 0);
  EXPECT_EQ(qvr.getTrials().list()[0].start, 0);
  // The end is one past the trial's last position, which is 12.
  EXPECT_EQ(qvr.getTrials().list()[0].end, 13);
  qvr_close_file(h);
}

// Head-tracking recordings: prescaled pupil sizes and the float extension
// block whose gaze values replace the gaze words.
TEST(Delivery, VorsanQSamples) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::VorsanQ, true);
  w.tracker_preamble(qvrw::TrackerModel::Q, 3);
  qvrw::BlockSettings block = coretest::block(1000, 500, 1);
  block.pupil_prescale = 10;
  w.start_block(block);
  for (uint32_t i = 0; i < 5; ++i) {
    FSAMPLE s = coretest::gazeSample(1000 + 2 * i);
    s.pa[0] = 80.5f;
    s.headRotation[0] = 1.5f;
    // The value needs more than 16 bits, so a reader that kept only a 16-bit word would deliver
    // 0x2345.
    s.headMarkerFlags = 0x12345;
    s.gx[0] = 640.25f;  // carried by the float block
    s.eyeInHeadY[2] = -3.25f;
    qvrw::SampleExtras extras;
    extras.ext.push_back({});
    extras.ext.back().form = qvrw::ExtBlock::Form::HeadFloats;
    w.sample(s, extras);
  }
  w.end_block(1010);
  w.end_tag();
  auto d = openWriter(w);
  ASSERT_NE(d->qvr, nullptr);
  EXPECT_EQ(d->qvr->getVorsanRevision(), 4);
  ALLF_DATA* s = deliver(*d->qvr, ITEM_SAMPLE, 2);
  ASSERT_NE(s, nullptr);
  // The block's prescale of 10 must not show in the result: 80.5 was written and 80.5 comes back.
  EXPECT_FLOAT_EQ(+s->fs.pa[0], 80.5f);
  EXPECT_FLOAT_EQ(+s->fs.gx[0], 640.25f);
  EXPECT_FLOAT_EQ(+s->fs.headRotation[0], 1.5f);
  EXPECT_EQ(+s->fs.headMarkerFlags, 0x12345u);
  EXPECT_FLOAT_EQ(+s->fs.eyeInHeadY[2], -3.25f);
}

}  // namespace

}  // namespace qvr
