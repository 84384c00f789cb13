// Opening: first lines, preamble rules, compressed item streams.
#include <cstring>

#include "library_config.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::Bytes;
using coretest::LogCapture;
using coretest::TempFile;

std::unique_ptr<QVRFile> openBytes(TempFile& f, const Bytes& b,
                                   std::string* error = nullptr) {
  f.write(b);
  return coretest::open(f.path(), 0, 1, 1, error);
}

Bytes withFirstLine(const std::string& line) {
  qvrw::QvrWriter w;
  w.first_line_raw(line);
  w.preamble_line("DATE: x");
  w.end_tag();
  return w.bytes();
}

TEST(Open, AcceptsExactlyTheKnownFirstLines) {
  const struct {
    const char* line;
    bool opens;
  } cases[] = {
      {"TORVANE_LAB_5200FILE\n", true},      {"TORVANE_LAB_5200FILE\r\n", true},
      {"TORVANE_LAB_COMBFILE\r\n", true},    {"TORVANE_LAB_VSQFILE\n", true},
      {"TORVANE_LAB_5200FILE \n", false},     // a space before the line end
      {"TORVANE_LAB_COMBFILE ZIP\n", false},  // no compressed combined file
      {"TORVANE_LAB_COMBFILE", false},        // no line end
      {"torvane_lab_5200file\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempFile f;
    std::string error;
    auto file = openBytes(f, withFirstLine(c.line), &error);
    EXPECT_EQ(file != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_EQ(error, "Bad magic.  Corrupt qvr file. \n");
    }
  }
}

TEST(Open, EmptyFileAndMissingFile) {
  TempFile f;
  LogCapture log;
  std::string error;
  EXPECT_EQ(openBytes(f, {}, &error), nullptr);
  EXPECT_EQ(error, "End of file Exception");
  EXPECT_EQ(LogCapture::all(), "error reading qvr file 6\n");
  LogCapture::lines().clear();
  EXPECT_EQ(coretest::open("/nonexistent/dir/a.qvr", 0, 1, 1, &error), nullptr);
  EXPECT_EQ(error, "File Could not be opened!");
  EXPECT_EQ(LogCapture::all(),
            "The file /nonexistent/dir/a.qvr could not be opened\n");
}

struct PreambleCase {
  std::vector<std::string> lines;
  int revision;
  int vorsanRevision;
};

TEST(Open, VersionAndSourceLines) {
  const PreambleCase cases[] = {
      {{"VERSION: VORSAN MX 3", "SOURCE: VORSAN LT"}, 3, 1},
      {{"VERSION: VORSAN MX 1", "SOURCE: VORSAN LT"}, 1, 3},
      {{"SOURCE: VORSAN MX", "VERSION: VORSAN MX 0"}, 1, 2},
      {{"VERSION: VORSAN Q"}, 2, 4},
      {{"VERSION: VORSAN Q 5"}, 5, 4},
      {{"SOURCE: VORSAN"}, 0, 1},
      {{"DATE: x"}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    qvrw::QvrWriter w;
    for (const auto& l : c.lines) w.preamble_raw(l + "\n");
    w.end_tag();
    TempFile f;
    auto file = openBytes(f, w.bytes());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getRevision(), c.revision);
    EXPECT_EQ(file->getVorsanRevision(), c.vorsanRevision);
  }
}

TEST(Open, PreambleTextAndItsEnd) {
  qvrw::QvrWriter w;
  w.preamble_line("DATE: x");
  w.preamble_raw("ENDP:\r\n");  // does not end the preamble
  w.preamble_line("TYPE: y");
  w.end_tag();
  TempFile f;
  auto file = openBytes(f, w.bytes());
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->getPreamText(), "** DATE: x\n** ENDP:\r\n** TYPE: y\n");
}

TEST(Open, LongPreambleLinesAreSplitAndTheTextIsBounded) {
  qvrw::QvrWriter w;
  w.preamble_line(std::string(250, 'a'));  // split at 199 bytes
  for (int i = 0; i < 40; ++i) w.preamble_line("NOTE: " + std::string(60, 'n'));
  w.preamble_line("VERSION: VORSAN MX 4");  // still read after the text is full
  w.end_tag();
  TempFile f;
  auto file = openBytes(f, w.bytes());
  ASSERT_NE(file, nullptr);
  const std::string text = file->getPreamText();
  EXPECT_EQ(text.substr(0, 202), "** " + std::string(199, 'a'));
  EXPECT_EQ(text.substr(202, 55), "** " + std::string(51, 'a') + "\n");
  EXPECT_LE(text.size(), 1999u);
  EXPECT_EQ(text.back(), '\n');  // only whole lines are kept
  EXPECT_EQ(file->getRevision(), 4);
}

// The kept text holds 1,999 characters.  A line that no longer fits is left
// out whole, never cut, and a later line that still fits is kept.
TEST(Open, PreambleLinesThatNoLongerFitAreLeftOutWhole) {
  const std::string line = "NOTE: " + std::string(190, 'n');  // 200 kept
  const std::string last = "LAST: " + std::string(189, 'l');  // 199 kept
  qvrw::QvrWriter w;
  for (int i = 0; i < 9; ++i) w.preamble_line(line);
  w.preamble_line(line);       // 1,800 + 200 would need the NUL's place
  w.preamble_line(last);       // 1,800 + 199 fits exactly
  w.preamble_line("DATE: x");  // nothing more fits
  w.end_tag();
  TempFile f;
  auto file = openBytes(f, w.bytes());
  ASSERT_NE(file, nullptr);
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += "** " + line + "\n";
  expected += "** " + last + "\n";
  EXPECT_EQ(file->getPreamText(), expected);
  EXPECT_EQ(expected.size(), 1999u);
}

TEST(Open, PreambleEndsWithTheFile) {
  qvrw::QvrWriter w;
  w.preamble_line("DATE: x");
  w.omit_preamble_end();
  TempFile f;
  LogCapture log;
  std::string error;
  EXPECT_EQ(openBytes(f, w.bytes(), &error), nullptr);
  EXPECT_EQ(error, "End of file Exception");
  EXPECT_EQ(LogCapture::all(), "error reading qvr file 6\n");
}

// A preamble line holding a NUL byte: the item positions of the index must
// still point at their records.
TEST(Open, NulInPreambleKeepsPositions) {
  auto w = coretest::mxWriter();
  w.preamble_raw(std::string("NOTE: a\0b\n", 10));
  w.start_block(coretest::block(1000));
  w.sample(coretest::gazeSample(1000));
  w.message(1001, "hello");
  w.end_block(1010);
  w.end_tag();
  TempFile f;
  auto file = openBytes(f, w.bytes());
  ASSERT_NE(file, nullptr);
  int messages = 0, items = 0;
  for (int type; (type = file->getNextData()) != ITEM_NONE; ++items) {
    const ALLF_DATA* d = file->getFloatData();
    ASSERT_NE(d, nullptr);
    if (type == ITEM_MESSAGE) {
      ++messages;
      EXPECT_STREQ(&d->fe.message->c, "hello");
    }
  }
  EXPECT_EQ(items, static_cast<int>(file->getIndex().items.size()));
  EXPECT_EQ(messages, 1);
}

TEST(Open, CompressedRecordingReadsLikeThePlainOne) {
  auto build = [](bool compressed) {
    auto w = coretest::mxWriter(compressed);
    w.start_block(coretest::block(1000));
    for (uint32_t t = 1000; t < 1100; ++t) w.sample(coretest::gazeSample(t));
    w.message(1050, "middle");
    w.end_block(1100);
    w.end_tag();
    return w.bytes();
  };
  TempFile plainFile, zipFile;
  auto plain = openBytes(plainFile, build(false));
  auto zip = openBytes(zipFile, build(true));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(coretest::types(*plain), coretest::types(*zip));
  EXPECT_EQ(coretest::keys(*plain), coretest::keys(*zip));
  EXPECT_STREQ(plain->getPreamText(), zip->getPreamText());
  EXPECT_EQ(plain->getIndex().items.size(), 107u);
}

TEST(Open, ConfigurationIsSharedByAllFiles) {
  auto w = coretest::mxWriter();
  w.end_tag();
  TempFile f(w.bytes());
  TempFile trace;
  std::string name = trace.path();
  CONFIG cfg = {12.5f, 13.5f, 1, name.data()};
  {
    QVRFile file(f.c_str(), 0, 1, 1, &cfg);
    EXPECT_EQ(default_config.default_rx, 12.5f);
    ASSERT_NE(default_config.debug_file_name, nullptr);
    EXPECT_EQ(default_config.debug_file_name, name);
    EXPECT_NE(default_config.debug_file_name, name.data());  // its own copy
  }
  const Bytes written = qvrw::read_bytes(trace.path());
  const std::string firstLine =
      "Start of debug  file size " + std::to_string(w.bytes().size()) + " \n";
  EXPECT_EQ(
      std::string(written.begin(), written.end()).substr(0, firstLine.size()),
      firstLine);
  CONFIG off = {MISSING_VALUE, MISSING_VALUE, 0, name.data()};
  QVRFile other(f.c_str(), 0, 1, 1, &off);
  EXPECT_EQ(default_config.debug_file_name, nullptr);
  EXPECT_EQ(default_config.default_rx, MISSING_VALUE);
}

TEST(Open, MessageLogNameBesideTheRecording) {
  auto w = coretest::mxWriter();
  w.end_tag();
  TempFile f(w.bytes());
  QVRFile file(f.c_str(), 0, 3, 1, nullptr);
  const std::string dir = f.path().substr(0, f.path().rfind('/') + 1);
  EXPECT_EQ(file.getMessageLogFileName(), dir + "qk_messages.log");
}

}  // namespace

}  // namespace qvr
