// First lines, preamble and the joining of header and item stream.
#include <gtest/gtest.h>

#include <string>

#include "qvr_writer.h"

namespace {

using qvrw::FileKind;
using qvrw::LineEnd;
using qvrw::QvrWriter;

// Built from iterators, so zero bytes in the item stream are kept and do not end the text.
std::string as_text(const qvrw::Bytes& b) {
  return std::string(b.begin(), b.end());
}

struct FirstLineCase {
  FileKind kind;
  bool compressed;
  LineEnd end;
  const char* text;
};

// Each line is checked twice, from first_line_text and at the start of a written file. The last
// row is the combination a reader rejects; the writer must still produce it so that the rejection
// can be tested.
TEST(FirstLine, EveryAcceptedLineAndTheRejectedCombinedZip) {
  const FirstLineCase cases[] = {
      {FileKind::Vorsan5200, true, LineEnd::LF, "TORVANE_LAB_5200FILE ZIP\n"},
      {FileKind::Vorsan5200, true, LineEnd::CRLF,
       "TORVANE_LAB_5200FILE ZIP\r\n"},
      {FileKind::VorsanQ, true, LineEnd::LF, "TORVANE_LAB_VSQFILE ZIP\n"},
      {FileKind::VorsanQ, true, LineEnd::CRLF, "TORVANE_LAB_VSQFILE ZIP\r\n"},
      {FileKind::Combined, false, LineEnd::LF, "TORVANE_LAB_COMBFILE\n"},
      {FileKind::Combined, false, LineEnd::CRLF, "TORVANE_LAB_COMBFILE\r\n"},
      {FileKind::Vorsan5200, false, LineEnd::LF, "TORVANE_LAB_5200FILE\n"},
      {FileKind::Vorsan5200, false, LineEnd::CRLF, "TORVANE_LAB_5200FILE\r\n"},
      {FileKind::VorsanQ, false, LineEnd::LF, "TORVANE_LAB_VSQFILE\n"},
      {FileKind::VorsanQ, false, LineEnd::CRLF, "TORVANE_LAB_VSQFILE\r\n"},
      {FileKind::Combined, true, LineEnd::LF, "TORVANE_LAB_COMBFILE ZIP\n"},
  };
  for (const FirstLineCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qvrw::first_line_text(c.kind, c.compressed, c.end), c.text);
    QvrWriter w;
    w.first_line(c.kind, c.compressed, c.end);
    w.end_tag();
    qvrw::Bytes file = w.bytes();
    EXPECT_EQ(as_text(file).substr(0, std::string(c.text).size()), c.text);
    // The item stream follows "ENDP:\n", packed only in a compressed file.
    std::string header = std::string(c.text) + "ENDP:\n";
    EXPECT_EQ(w.header_size(), header.size());
    if (!c.compressed) {
      // end_tag() adds two zero bytes. They are built with a count because a "\0\0" literal would
      // convert to an empty string.
      EXPECT_EQ(as_text(file), header + std::string(2, '\0'));
    }
  }
}

TEST(FirstLine, ArbitraryBytesAreWrittenAsGiven) {
  QvrWriter w;
  // No newline is supplied on the caller's behalf, so "DATE: x" lands on the same line. No items
  // are added either, so the file stops after the end line.
  w.first_line_raw(
      "TORVANE_LAB_COMBFILE");  // no line end: the preamble follows at once
  w.preamble_line("DATE: x");
  EXPECT_EQ(as_text(w.bytes()), "TORVANE_LAB_COMBFILEDATE: x\nENDP:\n");
}

TEST(Preamble, LinesEndInLineFeedAndTheEndLineIsAddedOnce) {
  QvrWriter w;
  // Only a line feed is appended, so a carriage return in the text is kept. "ENDP:\r" does not
  // count as the end line, and the writer still adds its own. The first line is the default one,
  // as none was set.
  w.preamble_line("DATE: x")
      .preamble_line("TYPE: y\r")
      .preamble_line("ENDP:\r");
  EXPECT_EQ(as_text(w.bytes()),
            "TORVANE_LAB_5200FILE\nDATE: x\nTYPE: y\r\nENDP:\r\nENDP:\n");

  QvrWriter ended;
  // An explicit end line stops the automatic one, and later lines are still written after it.
  ended.preamble_line("A").preamble_end().preamble_line("after the end");
  EXPECT_EQ(as_text(ended.bytes()),
            "TORVANE_LAB_5200FILE\nA\nENDP:\nafter the end\n");

  QvrWriter cut;
  // With the end line omitted nothing follows the raw text, giving a header cut in the middle of a
  // line.
  cut.preamble_line("A").preamble_raw("VERSION: VORS").omit_preamble_end();
  EXPECT_EQ(as_text(cut.bytes()), "TORVANE_LAB_5200FILE\nA\nVERSION: VORS");
}

// The lines go in through preamble_line in order; the two numbers are what the writer must then
// report.
struct GenerationCase {
  std::vector<std::string> lines;
  int revision;
  int vorsan_revision;
};

// The writer learns the format revision and tracker generation as a reader
// does, because the generation decides how pupil sizes are stored.
TEST(Preamble, VersionAndSourceLinesSetTheGeneration) {
  // The first two rows differ only in the revision, 3 or 1, yet give generations 1 and 3, so both
  // lines count. The third puts SOURCE first. A Q version without a number yields revision 2, and
  // with no version line the values stay at 0 and 1.
  const GenerationCase cases[] = {
      {{"VERSION: VORSAN MX 3", "SOURCE: VORSAN LT"}, 3, 1},
      {{"VERSION: VORSAN MX 1", "SOURCE: VORSAN LT"}, 1, 3},
      {{"SOURCE: VORSAN MX", "VERSION: VORSAN MX 4"}, 4, 2},
      {{"VERSION: VORSAN Q"}, 2, 4},
      {{"VERSION: VORSAN Q 5"}, 5, 4},
      {{"DATE: x"}, 0, 1},
  };
  for (const GenerationCase& c : cases) {
    QvrWriter w;
    for (const std::string& line : c.lines) w.preamble_line(line);
    EXPECT_EQ(w.revision(), c.revision) << c.lines[0];
    EXPECT_EQ(w.vorsan_revision(), c.vorsan_revision) << c.lines[0];
  }
}

TEST(Preamble, TrackerModelsAreRecognisedFromTheirOwnPreamble) {
  const std::pair<qvrw::TrackerModel, int> cases[] = {
      {qvrw::TrackerModel::Vorsan5200, 1},
      {qvrw::TrackerModel::MX, 2},
      {qvrw::TrackerModel::LT, 3},
      {qvrw::TrackerModel::Q, 4},
  };
  for (auto [model, generation] : cases) {
    QvrWriter w;
    // The second argument is the revision, read back below as 4 for each model.
    w.tracker_preamble(model, 4);
    EXPECT_EQ(w.vorsan_revision(), generation);
    EXPECT_EQ(w.revision(), 4);
    std::string text = as_text(w.header_bytes());
    // The leading newline requires the text to start a line of its own.
    EXPECT_NE(text.find("\nRECORDED BY "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "\nENDP:\n");
  }
}

}  // namespace
