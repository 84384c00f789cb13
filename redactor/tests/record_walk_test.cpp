// The walk over the item stream: recordings from the project's writer,
// walked in memory, must offer every message record and nothing else, and a
// redaction must change no byte outside the messages' texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec.h"
#include "events.h"
#include "qvr_writer.h"
#include "run_failure.h"

namespace redactor {
namespace {

using Texts = std::vector<std::string>;
using Transform = std::function<std::string(const std::string&)>;

std::string same(const std::string& s) { return s; }

// The redaction of the tests: every letter of a name becomes '*'.
std::string starred(const std::string& s) {
  std::string out = s;
  for (std::size_t at = out.find("Jane"); at != std::string::npos;
       at = out.find("Jane", at))
    out.replace(at, 4, "****");
  return out;
}

struct Walked {
  Texts messages;  // in the order of the events
  std::size_t damaged = 0;
};

// Walks `bytes`, stages starred() of every message and flushes it.
Walked walkAndRedact(qvrw::Bytes& bytes) {
  Codec utf8("utf-8");
  QvrEvents events(Map(bytes.data(), bytes.size()), utf8);
  Walked out;
  while (auto ev = events.next()) {
    if (ev->category() == "MESSAGE") {
      out.messages.push_back(ev->text());
      ev->stage(0, starred(ev->text()));
    }
    ev->flush();
  }
  out.damaged = events.damagedStretches();
  return out;
}

// Samples every 10 ms for `minutes`, gaze words running through every byte
// value, with a message every half second and a long message every minute;
// the texts pass through `f`.  Returns the texts in the order of the events
// (ordinary messages, then long ones).
qvrw::QvrWriter longRecording(int minutes, const Transform& f, Texts* texts) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX);
  qvrw::BlockSettings block;
  block.time = 1000;
  block.sample_rate = 250.0f;  // with every second or so left out
  w.start_block(block);
  Texts longOnes;
  const std::uint32_t end = 1000 + static_cast<std::uint32_t>(minutes) * 60000;
  for (std::uint32_t t = 1000; t < end; t += 10) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = static_cast<float>((t * 37) % 6000) / 10.0f;
    s.gy[0] = static_cast<float>((t * 91) % 3000) / 10.0f;
    s.gx[1] = s.gx[0] + 1.5f;
    s.gy[1] = s.gy[0] - 2.5f;
    s.pa[0] = s.pa[1] = static_cast<float>(800 + t % 700);
    s.rx = s.ry = 35.0f;
    s.errors = s.input = s.buttons = 0;
    w.sample(s);
    if (t % 500 == 0) {
      const std::string text = "TRIAL_VAR subject Jane " + std::to_string(t);
      w.message(t, f(text));
      texts->push_back(text);
    }
    if (t % 60000 == 0) {
      const std::string text = "Notes of minute " + std::to_string(t / 60000) +
                               ": Jane was " + std::string(600, 'x') + "ok";
      w.long_message(t, std::to_string(t), f(text));
      longOnes.push_back(text);
    }
  }
  w.end_block(end);
  w.end_tag();
  texts->insert(texts->end(), longOnes.begin(), longOnes.end());
  return w;
}

TEST(RecordWalk, RecordingOverAnHourOffersEveryMessageAndNothingElse) {
  Texts texts, ignored;
  qvrw::Bytes bytes = longRecording(61, same, &texts).bytes();
  const qvrw::Bytes want = longRecording(61, starred, &ignored).bytes();
  Walked walked = walkAndRedact(bytes);
  EXPECT_EQ(walked.damaged, 0u);
  EXPECT_EQ(walked.messages, texts);
  EXPECT_TRUE(bytes == want) << "bytes outside the message texts changed";
}

// Samples whose words spell a message header: 0x18, 0x00, '!', a time, '^',
// a length of 4 and a body that runs into the next sample, whose time byte
// is not 0 (a byte shape scan stops there: "lacks nul byte").
qvrw::QvrWriter falseHeaders(const Transform& f) {
  qvrw::QvrWriter w;
  w.tracker_preamble(qvrw::TrackerModel::MX);
  qvrw::BlockSettings block;
  block.time = 1000;
  block.gaze_prescale = 1;
  block.sample_content = qvrw::kSampleLeft | qvrw::kSampleRight |
                         qvrw::kSampleGazeXY | qvrw::kSamplePupilSize;
  w.start_block(block);
  for (std::uint32_t t = 1000; t < 1100; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = 0x1800;  // 0x18, parse flags 0x00
    s.gy[0] = 0x2100;  // '!', time byte 0x00
    s.gx[1] = 0x0000;  // time bytes 0x00 0x00
    s.gy[1] = 0x015E;  // time byte 0x01, '^'
    s.pa[0] = 4;       // the length
    s.pa[1] = 0x0101;  // a body that begins with a byte other than 0
    w.sample(s);
    if (t % 10 == 5) w.message(t, f("Jane at " + std::to_string(t)));
  }
  w.end_block(1100);
  w.end_tag();
  return w;
}

TEST(RecordWalk, SampleWordsThatSpellAMessageHeaderAreNoMessage) {
  qvrw::Bytes bytes = falseHeaders(same).bytes();
  const qvrw::Bytes want = falseHeaders(starred).bytes();
  Walked walked = walkAndRedact(bytes);
  EXPECT_EQ(walked.damaged, 0u);
  ASSERT_EQ(walked.messages.size(), 10u);
  EXPECT_EQ(walked.messages.front(), "Jane at 1005");
  EXPECT_TRUE(bytes == want);
}

// A small recording with `damage` put in before its second message; the
// walk must find all three messages, the one inside the damage by its
// shape, and take up the records after it.
TEST(RecordWalk, MessagesInsideDamagedStretchesAreFoundByTheirShape) {
  const qvrw::Bytes junk = {0x0B, 0x00, 0x7F, 0x12, 0x34};  // type 11
  struct Case {
    std::string name;
    std::function<void(qvrw::QvrWriter&)> damage;
    std::size_t messages;
  };
  const std::vector<Case> cases = {
      {"unknown event type", [&](qvrw::QvrWriter& w) { w.put_bytes(junk); }, 3},
      {"unknown field code",
       [](qvrw::QvrWriter& w) {
         w.put_bytes(qvrw::Bytes{0x07, 0x00, 0x7F});
       },
       3},
      {"end tag with data after it",
       [](qvrw::QvrWriter& w) {
         w.put_bytes(qvrw::Bytes{0, 0, 0, 0, 5});
       },
       3},
      {"counted string too long",
       [](qvrw::QvrWriter& w) {
         w.put_bytes(qvrw::Bytes{0x19, 0x00, 0x5E, 0x01, 0xF3, 'a'});
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvrw::QvrWriter w;
    w.tracker_preamble(qvrw::TrackerModel::MX);
    w.start_block(qvrw::BlockSettings{});
    auto samples = [&](std::uint32_t from) {
      for (std::uint32_t t = from; t < from + 20; ++t) {
        FSAMPLE s = qvrw::blank_sample(t, w.block_content());
        s.gx[0] = s.gy[0] = s.gx[1] = s.gy[1] = 100.0f + t;
        w.sample(s);
      }
    };
    samples(0);
    w.message(20, "Jane one");
    c.damage(w);
    w.message(21, "Jane two");
    samples(22);
    w.message(42, "Jane three");
    samples(43);
    w.end_tag();
    qvrw::Bytes bytes = w.bytes();
    qvrw::Bytes want = bytes;
    Walked walked = walkAndRedact(bytes);
    EXPECT_EQ(walked.damaged, 1u);
    EXPECT_EQ(walked.messages, (Texts{"Jane one", "Jane two", "Jane three"}));
    for (std::size_t at = 0; at + 4 <= want.size(); ++at)
      if (std::string(want.begin() + at, want.begin() + at + 4) == "Jane")
        std::fill(want.begin() + at, want.begin() + at + 4, '*');
    EXPECT_TRUE(bytes == want);
  }
}

TEST(RecordWalk, RecordCutAtTheEndIsADamagedStretch) {
  qvrw::QvrWriter w;
  w.start_block(qvrw::BlockSettings{});
  w.message(1, "Jane");
  FSAMPLE s = qvrw::blank_sample(2, w.block_content());
  w.sample(s);
  qvrw::Bytes bytes = qvrw::truncate(w.bytes(), w.bytes().size() - 3);
  Walked walked = walkAndRedact(bytes);
  EXPECT_EQ(walked.damaged, 1u);
  EXPECT_EQ(walked.messages, Texts{"Jane"});
}

TEST(RecordWalk, FileWithoutPreambleEndIsOneDamagedStretch) {
  qvrw::QvrWriter w;
  w.omit_preamble_end();
  w.message(7, "Jane");
  qvrw::Bytes bytes = w.bytes();
  Walked walked = walkAndRedact(bytes);
  EXPECT_EQ(walked.damaged, 1u);
  EXPECT_EQ(walked.messages, Texts{"Jane"});
}

}  // namespace
}  // namespace redactor
