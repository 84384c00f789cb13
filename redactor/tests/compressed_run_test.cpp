// Compressed recordings, end to end: the real program on twins written plain
// and compressed from one item stream.  The redacted compressed copy must
// inflate to exactly the redacted plain copy's stream, keep its preamble
// byte for byte, and open in the converter; a damaged compressed stream
// ends the run with status 1 and leaves no copy.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qvr_writer.h"

namespace {

namespace fs = std::filesystem;
using qvrw::Bytes;

// Quotes one argument for the shell that std::system starts, so that spaces, parentheses and # in
// patterns reach the program unchanged. A single quote inside closes the quoting, is written
// escaped and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The recordings of the table: one item stream, written plain or
// compressed.
qvrw::QvrWriter twin(int kind, bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(kind == 2 ? qvrw::FileKind::VorsanQ : qvrw::FileKind::Vorsan5200,
               compressed);
  w.tracker_preamble(kind == 2 ? qvrw::TrackerModel::Q
                               : qvrw::TrackerModel::MX);
  w.preamble_line("RECORDED BY Ana Ruiz");
  qvrw::BlockSettings block;
  block.time = 5000;
  w.start_block(block);
  // With 300 samples the times run from 5000 to 5299, which still takes in the long message at
  // 5100.
  const std::uint32_t samples = kind == 1 ? 80000 : 300;  // 2 MB inflated
  for (std::uint32_t t = 5000; t < 5000 + samples; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = s.gx[1] = static_cast<float>(t % 1900);
    s.gy[0] = s.gy[1] = static_cast<float>(t % 1000);
    w.sample(s);
    // In a short recording this gives three messages, at 5044, 5141 and 5238. The time at the end
    // makes each text different.
    if (t % (kind == 1 ? 997 : 97) == 0)
      w.message(t, "TRIAL_VAR subject Ana Ruiz " + std::to_string(t));
    if (t % 5003 == 0)
      w.message(t, "Participant ana ruiz, condition incongruent");
    if (t == 5100)
      w.long_message(
          t, "n1",
          "Notes: Ana Ruiz " + std::string(900, 'y') + " incongruent end");
  }
  // The last message comes one step after the last sample, so a name is also found behind the
  // final sample, here after a viewer command with its numbers.
  w.message(5000 + samples, "!V CLEAR 1 2 3 Ana");
  w.end_block(5000 + samples);
  w.end_tag();
  return w;
}

// The item stream of a file, inflated when it is compressed.
Bytes stream(const Bytes& file, bool compressed, Bytes* header) {
  const std::string text(file.begin(), file.end());
  // The preamble is plain text in both forms, so the first "ENDP:\n" ends it. Compressed bytes
  // that happen to look the same could only come later. The 6 steps over the end line itself,
  // which therefore belongs to the header.
  const std::size_t at = text.find("ENDP:\n") + 6;
  header->assign(file.begin(), file.begin() + static_cast<long>(at));
  Bytes rest(file.begin() + static_cast<long>(at), file.end());
  if (!compressed) return rest;
  bool complete = false;
  Bytes out = qvrw::inflate_bytes(rest, &complete);
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_TRUE(complete);
  return out;
}

// Gives each test its own temporary directory. The programs run inside it, so their copies, logs,
// out.txt and err.txt land there and go away with it.
class CompressedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl =
        (fs::temp_directory_path() / "qvrredact_zip_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so dir_ can be set only after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const {
    return (dir_ / name).string();
  }

  // Returns the exit status of the program, or -1 when the shell did not end normally. Both output
  // streams are overwritten by each call, so a test reads them before its next run.
  int run(const std::string& exe, const std::vector<std::string>& args) {
    std::string cmd = "cd " + quoted(dir_.string()) + " && " + quoted(exe);
    for (const std::string& a : args) cmd.append(" ").append(quoted(a));
    cmd += " >out.txt 2>err.txt </dev/null";
    // std::system returns a wait status, not the exit code, and the two macros below take it
    // apart.
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::string text(const std::string& name) const {
    const Bytes b = qvrw::read_bytes(path(name));
    return {b.begin(), b.end()};
  }

  fs::path dir_;
};

TEST_F(CompressedRun, InflatesToTheRedactedPlainStream) {
  // Each set needs at least two entries, because options[1] labels the trace below.
  const std::vector<std::vector<std::string>> optionSets = {
      {"-m", "Ana Ruiz"},
      {"-M", "incongruent", "-a", "RECORDED BY"},
      {"-x", "-R", "(ana) (ruiz)", "A,B", "-m", "y"},
      {"-A", "subject", "-c", "#"},
  };
  for (int kind = 0; kind < 3; ++kind) {
    // Comparing the copies makes sense only because twin() builds the same items on each call,
    // whether compressed or not.
    const Bytes plain = twin(kind, false).bytes();
    const Bytes zipped = twin(kind, true).bytes();
    ASSERT_TRUE(qvrw::write_bytes(path("P.qvr"), plain));
    ASSERT_TRUE(qvrw::write_bytes(path("Z.qvr"), zipped));
    for (const auto& options : optionSets) {
      SCOPED_TRACE("recording " + std::to_string(kind) + ", " + options[1]);
      // Both files go through one run, so the same options apply to both.
      std::vector<std::string> args = {"P.qvr", "Z.qvr"};
      args.insert(args.end(), options.begin(), options.end());
      ASSERT_EQ(run(QVRREDACT_EXE, args), 0) << text("err.txt");
      // The input must stay as it was; only the copy is redacted.
      EXPECT_TRUE(qvrw::read_bytes(path("Z.qvr")) == zipped);
      Bytes plainHead, zipHead;
      const Bytes want =
          stream(qvrw::read_bytes(path("P_redacted.qvr")), false, &plainHead);
      const Bytes got =
          stream(qvrw::read_bytes(path("Z_redacted.qvr")), true, &zipHead);
      EXPECT_TRUE(got == want);
      // Keeps the comparison above from passing emptily: if the options changed nothing in the
      // stream, two untouched streams would be equal as well.
      EXPECT_NE(want, stream(plain, false, &plainHead));
      // Redaction must not change the length of the preamble. The size of the old compressed
      // stream below is also worked out with this header size.
      EXPECT_EQ(zipHead.size(), twin(kind, true).header_size());
      // The logs differ in the first line of the preamble and in the line
      // after the events, before the counts of what each pattern changed.
      std::string plainLog = text("P_log.txt"), zipLog = text("Z_log.txt");
      const std::string recompressed = "item stream recompressed: ";
      const std::size_t line = zipLog.rfind(recompressed);
      ASSERT_NE(line, std::string::npos);
      // One past the line feed, so the erase below removes the whole line.
      const std::size_t lineEnd = zipLog.find('\n', line) + 1;
      EXPECT_EQ(zipLog.substr(line, lineEnd - line),
                recompressed +
                    std::to_string(fs::file_size(path("Z_redacted.qvr")) -
                                   zipHead.size()) +
                    " bytes, was " +
                    std::to_string(zipped.size() - zipHead.size()) + "\n");
      // rfind with position 0 looks only at the start, so the counts must follow the line at once.
      EXPECT_EQ(zipLog.substr(lineEnd).rfind("\nSTRINGS CHANGED:\n", 0), 0u);
      zipLog.erase(line, lineEnd - line);
      // A changed preamble is logged twice, before and after, so the mark can occur more than
      // once. Erasing 4 characters takes the space and ZIP but leaves the line feed.
      for (std::size_t at = zipLog.find(" ZIP\n"); at != std::string::npos;
           at = zipLog.find(" ZIP\n"))
        zipLog.erase(at, 4);
      EXPECT_EQ(zipLog, plainLog);
    }
  }
}

TEST_F(CompressedRun, ConverterReadsTheCopy) {
  ASSERT_TRUE(qvrw::write_bytes(path("Z.qvr"), twin(0, true).bytes()));
  ASSERT_TRUE(qvrw::write_bytes(path("P.qvr"), twin(0, false).bytes()));
  ASSERT_EQ(run(QVRREDACT_EXE, {"Z.qvr", "P.qvr", "-m", "Ana Ruiz"}), 0);
  ASSERT_EQ(run(QVR2ASC_EXE, {"Z_redacted.qvr"}), 0) << text("out.txt");
  ASSERT_EQ(run(QVR2ASC_EXE, {"P_redacted.qvr"}), 0) << text("out.txt");
  const std::string zipAsc = text("Z_redacted.asc");
  EXPECT_EQ(zipAsc.find("Ana Ruiz"), std::string::npos);
  // The eight characters of the name become eight stars, and the time that follows them stays
  // readable.
  EXPECT_NE(zipAsc.find("TRIAL_VAR subject ******** "), std::string::npos);
  // Past the header lines, which name the input, the two conversions agree.
  std::string plainAsc = text("P_redacted.asc");
  // If there were no MSG line, find would give npos and substr would throw, so two empty
  // conversions cannot pass as equal.
  auto body = [](const std::string& asc) {
    return asc.substr(asc.find("\nMSG"));
  };
  EXPECT_EQ(body(zipAsc), body(plainAsc));
}

TEST_F(CompressedRun, DamagedStreamEndsTheRunAndLeavesNoCopy) {
  const Bytes zipped = twin(0, true).bytes();
  const std::size_t header = twin(0, true).header_size();
  struct Case {
    std::string name;
    Bytes bytes;
    std::string message;
  };
  Bytes flipped = zipped;
  // XOR with a nonzero mask always changes the byte, so the check value cannot stay right by
  // chance.
  flipped[flipped.size() - 2] ^= 0x40;  // the check value
  // The cut falls halfway through the compressed part, leaving the preamble whole. The trailing
  // case keeps a complete stream and adds three bytes behind it.
  const std::vector<Case> cases = {
      {"cut", qvrw::truncate(zipped, header + (zipped.size() - header) / 2),
       "ends early"},
      {"check", flipped, "is damaged"},
      {"trailing", qvrw::inject(zipped, zipped.size(), Bytes{1, 2, 3}),
       "followed by bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qvrw::write_bytes(path("Z.qvr"), c.bytes));
    EXPECT_EQ(run(QVRREDACT_EXE, {"Z.qvr", "-m", "Ana"}), 1);
    const std::string err = text("err.txt");
    EXPECT_NE(err.find("Z.qvr : compressed item stream"), std::string::npos)
        << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(path("Z_redacted.qvr")));
    // Also looks for leftovers under a working name: no file in the directory may start with
    // .qvrredact after the failure.
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_NE(e.path().filename().string().rfind(".qvrredact", 0), 0u);
    EXPECT_TRUE(qvrw::read_bytes(path("Z.qvr")) == c.bytes);
  }
}

}  // namespace
