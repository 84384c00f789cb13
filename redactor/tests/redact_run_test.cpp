// End-to-end runs of the qvrredact program on recordings written by the
// project's recording writer: the copy byte for byte, the input untouched,
// the log text, the console, the error stream and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qvr_writer.h"

namespace {

namespace fs = std::filesystem;
using qvrw::Bytes;

const std::string kJane = "Jane Doe";
const std::string kStars = "********";

// A small plain or compressed recording in which `who` appears in the
// preamble and in several kinds of message.
qvrw::QvrWriter recording(const std::string& who, bool compressed = false) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX);
  w.preamble_line("Recorded by " + who);
  qvrw::BlockSettings block;
  block.time = 1000;
  w.start_block(block);
  for (std::uint32_t t = 1000; t < 1010; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    // 614.4 is stored as the gaze word 0x1800: a 0x18 byte in sample data.
    s.gx[0] = 614.4f;
    s.gy[0] = s.gx[1] = s.gy[1] = 300.0f + static_cast<float>(t - 1000);
    w.sample(s);
    if (t == 1002) w.message(t, "TRIALID T1");
    if (t == 1003) w.message(t, "TRIAL_VAR subject " + who);
    if (t == 1004) w.message(t, "Participant " + who + " arrived", 48);
    if (t == 1005)
      w.long_message(t, "7",
                     "Notes: " + who + " wore glasses; " + who + " was tired.",
                     40);
    if (t == 1006) w.message(t, "!V CLEAR 1 2 3");
  }
  w.end_block(1010);
  w.end_tag();
  return w;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class RedactRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl =
        (fs::temp_directory_path() / "qvrredact_run_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& name) const { return dir_ / name; }

  void write(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(qvrw::write_bytes(path(name).string(), bytes));
  }

  // Runs the program in the test's folder.  With `fileBlocks` the files it
  // writes are limited to that many blocks, as on a full disk: a write past
  // the limit fails (the signal that would end the program is ignored).
  RunResult run(const std::vector<std::string>& args, int fileBlocks = 0) {
    std::string cmd = "cd " + quoted(dir_.string()) + " && ";
    if (fileBlocks > 0)
      cmd += "trap '' XFSZ && ulimit -f " + std::to_string(fileBlocks) + " && ";
    cmd += quoted(QVRREDACT_EXE);
    // Appended piece by piece: GCC 12 warns (-Wrestrict, a false positive)
    // on a literal added to a temporary string here in release builds.
    for (const std::string& a : args) cmd.append(" ").append(quoted(a));
    cmd += " >out.txt 2>err.txt </dev/null";
    int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(path("out.txt"));
    r.err = readText(path("err.txt"));
    return r;
  }

  static std::string optionsBlock(const std::string& matchLine,
                                  const std::string& codec = "utf-8") {
    return "OPTIONS:\n--redaction-char *\n--replace-string REDACTED\n"
           "--codec " +
           codec + "\n" + matchLine + "\n";
  }

  // The names in the test's folder.
  std::set<std::string> folderNames() const {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      names.insert(e.path().filename().string());
    return names;
  }

  void clearFolder() {
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      fs::remove_all(e.path());
  }

  fs::path dir_;
};

// The preamble lines of recording(who), as the log shows them.
std::string preambleText(const std::string& who) {
  std::string text = "TORVANE_LAB_5200FILE\n";
  for (const std::string& line : qvrw::tracker_preamble(qvrw::TrackerModel::MX))
    text += line + "\n";
  return text + "Recorded by " + who + "\n";
}

TEST_F(RedactRun, RedactsPreambleAndMessagesInPlace) {
  const Bytes input = recording(kJane).bytes();
  write("Test.qvr", input);
  RunResult r = run({"Test.qvr", "-m", kJane});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Test.qvr redacted to Test_redacted.qvr with log Test_log.txt\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(qvrw::read_bytes(path("Test.qvr").string()), input);
  // The two outputs and nothing else (no temporary file stays behind).
  EXPECT_EQ(folderNames(),
            (std::set<std::string>{"Test.qvr", "Test_redacted.qvr",
                                   "Test_log.txt", "out.txt", "err.txt"}));
  // Every changed byte is a byte of the name; everything else is in place.
  EXPECT_EQ(qvrw::read_bytes(path("Test_redacted.qvr").string()),
            recording(kStars).bytes());

  std::string expected = optionsBlock("--match \"Jane Doe\"");
  expected += "\n\nEvent category : PREAMBLE\n\n" + preambleText(kJane) + "\n" +
              preambleText(kStars) + "\n";
  expected += "\n\nEvent category : MESSAGE\n\n";
  for (const auto& [time, text] : std::vector<std::pair<int, std::string>>{
           {1003, "TRIAL_VAR subject @"},
           {1004, "Participant @ arrived"},
           {1005, "Notes: @ wore glasses; @ was tired."}}) {
    std::string before = text, after = text;
    for (std::size_t at; (at = before.find('@')) != std::string::npos;)
      before.replace(at, 1, kJane);
    for (std::size_t at; (at = after.find('@')) != std::string::npos;)
      after.replace(at, 1, kStars);
    expected += "MSG\t" + std::to_string(time) + " " + before + "\n";
    expected += "MSG\t" + std::to_string(time) + " " + after + "\n\n";
  }
  expected += "\nSTRINGS CHANGED:\n--match \"Jane Doe\"\t4\n";
  EXPECT_EQ(readText(path("Test_log.txt")), expected);
}

TEST_F(RedactRun, ShorterReplacementsArePaddedAndNothingMoves) {
  const Bytes input = recording(kJane).bytes();
  write("Run1.QVR", input);
  RunResult r = run({"Run1.QVR", "-r", "Participant *", "P1"});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes copy = qvrw::read_bytes(path("Run1_redacted.QVR").string());
  ASSERT_EQ(copy.size(), input.size());
  // The writer pads the body with NUL bytes; the shorter text is padded too.
  std::string before = "Participant Jane Doe arrived";
  std::string after = "Participant P1";
  std::string pattern(before.begin(), before.end());
  auto at =
      std::search(input.begin(), input.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, input.end());
  Bytes want = input;
  std::size_t off = static_cast<std::size_t>(at - input.begin());
  for (std::size_t i = 0; i < before.size(); ++i)
    want[off + i] = i < after.size() ? static_cast<std::uint8_t>(after[i]) : 0;
  EXPECT_EQ(copy, want);
  EXPECT_NE(readText(path("Run1_log.txt")).find("MSG\t1004 Participant P1\n"),
            std::string::npos);
}

TEST_F(RedactRun, ShorterLongMessageIsDealtBackOverItsParts) {
  const Bytes input = recording(kJane).bytes();
  write("Test.qvr", input);
  RunResult r = run({"Test.qvr", "-r", "Notes: *", "withheld"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The first part takes "withheld" and NUL padding, the later parts only
  // NUL bytes; markers, headers and everything else stay as they were.
  const std::string text =
      "Notes: " + kJane + " wore glasses; " + kJane + " was tired.";
  std::vector<std::string> parts = qvrw::long_message_texts("7", text, 40);
  ASSERT_GT(parts.size(), 1u);
  Bytes want = input;
  std::string staged = "Notes: withheld";
  std::size_t dealt = 0;
  for (const std::string& part : parts) {
    auto at = std::search(want.begin(), want.end(), part.begin(), part.end());
    ASSERT_NE(at, want.end());
    std::size_t marker = part.find(' ', part.find("LONGMS_")) + 1;
    for (std::size_t i = marker; i < part.size(); ++i, ++dealt)
      at[static_cast<std::ptrdiff_t>(i)] =
          dealt < staged.size() ? static_cast<std::uint8_t>(staged[dealt]) : 0;
  }
  EXPECT_EQ(qvrw::read_bytes(path("Test_redacted.qvr").string()), want);
  EXPECT_NE(readText(path("Test_log.txt"))
                .find("MSG\t1005 " + text + "\nMSG\t1005 Notes: withheld\n\n"),
            std::string::npos);
}

TEST_F(RedactRun, LongMessageWithACharacterCutBetweenItsParts) {
  // The writer cuts a long message at any byte: here inside an "é".
  const std::string who = "Jos\xc3\xa9 Ruiz";
  const std::string text = "Met " + who + " (" + who + ")";
  ASSERT_EQ(qvrw::long_message_texts("k", text, 24)[0].back(), '\xc3');
  qvrw::QvrWriter w;
  w.preamble_line("X");
  w.long_message(5, "k", text, 24);
  w.end_tag();
  const Bytes input = w.bytes();
  write("Cut.qvr", input);
  RunResult r = run({"Cut.qvr", "-m", who});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string copy = readText(path("Cut_redacted.qvr"));
  EXPECT_EQ(copy.size(), input.size());
  EXPECT_EQ(copy.find("Ruiz"), std::string::npos);
  EXPECT_NE(
      readText(path("Cut_log.txt"))
          .find("MSG\t5 " + text + "\nMSG\t5 Met ********* (*********)\n\n"),
      std::string::npos);
}

TEST_F(RedactRun, OverLengthWarningOncePerFile) {
  for (const char* name : {"A.qvr", "B.qvr"}) {
    qvrw::QvrWriter w;
    w.preamble_line("X");
    w.message(1, "Name: A");
    w.message(2, "Name: B");
    w.end_tag();
    write(name, w.bytes());
  }
  RunResult r = run({"A.qvr", "B.qvr", "-a", "Name"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "A.qvr redacted to A_redacted.qvr with log A_log.txt\n"
            "B.qvr redacted to B_redacted.qvr with log B_log.txt\n");
  EXPECT_EQ(r.err,
            "WARNING: A.qvr : redacted string longer than original, see "
            "A_log.txt\n"
            "WARNING: B.qvr : redacted string longer than original, see "
            "B_log.txt\n");
  std::string log = readText(path("B_log.txt"));
  EXPECT_NE(log.find("Cannot redact \"Name: B\" into \"REDACTED\" because size "
                     "in bytes increases.\nMSG\t2 Name: B\nMSG\t2 *******\n\n"),
            std::string::npos)
      << log;
}

// A recording that cannot be walked to its end stops the run, and leaves no
// copy: one cut short at the damage would still hold the personal text of
// everything after it, under the name of a redacted file.  The log keeps
// what was logged before the damage.
TEST_F(RedactRun, DamagedRecordingStopsTheRunAndLeavesNoCopy) {
  qvrw::QvrWriter bad;
  bad.preamble_line("RECORDED BY Jane Doe");
  bad.message(1, "Jane Doe was here");
  // A message header whose record lacks its terminating 0x00.
  bad.put_bytes(std::string("\x18\x00!\x00\x00\x00\x02^\x00\x01ZZ", 13));
  bad.end_tag();
  const Bytes input = bad.bytes();
  write("Bad.qvr", input);
  write("Good.qvr", recording(kJane).bytes());
  RunResult r = run({"Bad.qvr", "Good.qvr", "-m", kJane});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "QVR message 2 lacks nul byte\n");
  EXPECT_EQ(r.out,
            "Bad.qvr redacted to Bad_redacted.qvr with log Bad_log.txt\n");
  EXPECT_EQ(qvrw::read_bytes(path("Bad.qvr").string()), input);
  // The inputs after it are not processed.
  EXPECT_EQ(folderNames(),
            (std::set<std::string>{"Bad.qvr", "Good.qvr", "Bad_log.txt",
                                   "out.txt", "err.txt"}));
  EXPECT_NE(readText(path("Bad_log.txt")).find("MSG\t1 ******** was here\n\n"),
            std::string::npos);
}

TEST_F(RedactRun, RunEndingFailures) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<std::string> extra;
    std::string err;
    std::string category;  // the header written before the failure, if any
  };
  auto bytesOf = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  std::vector<Case> cases = {
      {"Empty.qvr", {}, {}, "Cannot redact empty file: Empty.qvr\n", ""},
      {"NoEnd.qvr",
       bytesOf("ENDP:\nrest"),
       {},
       "QVR preamble does not end with newline\n",
       ""},
      {"Latin.qvr",
       bytesOf("A\nrecorded by Jos\xe9\nENDP:\n"),
       {"-d", "ascii"},
       "QVR preamble line 2 cannot be decoded with codec ascii\n",
       ""},
      {"Viewer.qvr",
       bytesOf(std::string("\x18\x00!\x00\x00\x00\x09^\x00\x10"
                           "!V V_RT BUTTON\x00\x00\x00",
                           27)),
       {},
       "Unexpected regex match failure: !V V_RT BUTTON\n",
       "MESSAGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, c.bytes);
    std::vector<std::string> args = {c.name, "-m", "x"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const std::string stem = c.name.substr(0, c.name.size() - 4);
    std::set<std::string> after = folderNames();
    after.insert({"out.txt", "err.txt", stem + "_log.txt"});
    RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(qvrw::read_bytes(path(c.name).string()), c.bytes);
    EXPECT_EQ(folderNames(), after);  // the log, but no copy
    const std::string tail =
        c.category.empty() ? "" : "\n\nEvent category : " + c.category + "\n\n";
    const std::string codec = c.extra.empty() ? "utf-8" : c.extra.back();
    EXPECT_EQ(readText(path(stem + "_log.txt")),
              optionsBlock("--match x", codec) + tail);
  }
}

TEST_F(RedactRun, OutputThatLeadsToTheInputIsRefused) {
  const Bytes input = recording(kJane).bytes();
  write("Test.qvr", input);
  for (const std::string output : {"Test_redacted.qvr", "Test_log.txt"}) {
    SCOPED_TRACE(output);
    fs::create_symlink("Test.qvr", path(output));
    RunResult r = run({"Test.qvr", "-m", kJane});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Cannot write " + output + ": it is the input file itself\n");
    EXPECT_EQ(qvrw::read_bytes(path("Test.qvr").string()), input);
    fs::remove(path(output));
  }
}

TEST_F(RedactRun, ExistingCopyAndLogAreOverwritten) {
  write("Test.qvr", recording(kJane).bytes());
  write("Test_redacted.qvr", Bytes(100000, 0x18));
  write("Test_log.txt", Bytes(5000, 'x'));
  RunResult r = run({"Test.qvr", "-m", "nobody"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qvrw::read_bytes(path("Test_redacted.qvr").string()),
            recording(kJane).bytes());
  EXPECT_EQ(readText(path("Test_log.txt")),
            optionsBlock("--match nobody") +
                "\n\nEvent category : PREAMBLE\n\n"
                "\n\nEvent category : MESSAGE\n\n"
                "\nSTRINGS CHANGED:\n--match nobody\t0\n");
  EXPECT_EQ(r.err, "WARNING: --match nobody changed nothing\n");
}

// A copy or a log that cannot be written ends the run with its reason, and
// leaves neither output under its name: a cut copy would still hold the
// personal text under the name of a redacted file.  Nothing else is left
// behind, and the input is untouched.
TEST_F(RedactRun, OutputsThatCannotBeWrittenLeaveNeitherCopyNorLog) {
  const Bytes small = recording(kJane).bytes();
  Bytes large = small;
  large.resize(large.size() + 200000, 0);  // beyond the limit below
  struct Case {
    std::string what;
    const Bytes& input;
    std::vector<std::string> args;
    int fileBlocks;      // a full disk after at most 64 KiB
    std::string folder;  // a folder in the way of an output's name
    std::string err;
  };
  const std::vector<Case> cases = {
      {"copy on a full disk",
       large,
       {"-m", kJane},
       64,
       "",
       "Cannot write Test_redacted.qvr: File too large\n"},
      // The log repeats the options: a replacement string of 100,000
      // characters makes it larger than the limit, while the copy fits.
      {"log on a full disk",
       small,
       {"-m", kJane, "-f", "long.txt"},
       64,
       "",
       "Cannot write Test_log.txt: File too large\n"},
      {"log name taken by a folder",
       small,
       {"-m", kJane},
       0,
       "Test_log.txt",
       "Cannot write Test_log.txt: Is a directory\n"},
      {"copy name taken by a folder",
       small,
       {"-m", kJane},
       0,
       "Test_redacted.qvr",
       "Cannot write Test_redacted.qvr: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearFolder();
    write("Test.qvr", c.input);
    write("Next.qvr", small);
    std::ofstream(path("long.txt"))
        << "-s " << std::string(100000, 'x') << "\n";
    if (!c.folder.empty()) fs::create_directory(path(c.folder));
    std::set<std::string> expected = folderNames();
    expected.insert({"out.txt", "err.txt"});

    std::vector<std::string> args = {"Test.qvr", "Next.qvr"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(args, c.fileBlocks);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out,
              "Test.qvr redacted to Test_redacted.qvr with log Test_log.txt\n");
    EXPECT_EQ(folderNames(), expected);
    EXPECT_EQ(qvrw::read_bytes(path("Test.qvr").string()), c.input);
  }
}

TEST_F(RedactRun, CommandLineErrorsEndWithStatus2BeforeAnyCopy) {
  RunResult none = run({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("qvrredact: error: Insufficient arguments given: run "
                          "qvrredact --help\n"),
            std::string::npos);
  write("Test.qvr", recording(kJane).bytes());
  RunResult glob = run({"Test.qvr", "-m", "*"});
  EXPECT_EQ(glob.status, 2);
  EXPECT_FALSE(fs::exists(path("Test_redacted.qvr")));
  EXPECT_EQ(glob.out, "");
}

}  // namespace
