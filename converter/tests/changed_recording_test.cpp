// The real qvr2asc program on recordings that cannot be read whole: one cut
// short while it converts, and compressed ones whose stream is damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "qvr_writer.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// A conversion with its console: qvr2asc runs on `args` in `dir` with both
// its standard input and its output on pipes.
class Conversion {
 public:
  Conversion(const fs::path& dir, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[1]);
      close(out[0]);
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(QVR2ASC_PATH)};
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(QVR2ASC_PATH, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Conversion() { finish(); }

  // The console up to and including `text`; false at its end without it.
  bool readUntil(const std::string& text) {
    char c;
    while (result_.out.find(text) == std::string::npos) {
      if (read(from_, &c, 1) != 1) return false;
      result_.out.push_back(c);
    }
    return true;
  }
  void answer(const std::string& line) {
    EXPECT_EQ(write(to_, line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
  }
  const Result& finish() {
    if (pid_ <= 0) return result_;
    close(to_);
    char buffer[4096];
    ssize_t n;
    while ((n = read(from_, buffer, sizeof buffer)) > 0)
      result_.out.append(buffer, static_cast<size_t>(n));
    close(from_);
    int w = 0;
    waitpid(pid_, &w, 0);
    result_.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    pid_ = -1;
    return result_;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  Result result_;
};

// 150,000 samples with noisy positions: more than the reader's buffers hold,
// plain or compressed.
qvrw::QvrWriter longRecording(bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.preamble_line("DATE: Mon Jan 5 10:00:00 2026");
  w.preamble_line("VERSION: VORSAN MX 4");
  qvrw::BlockSettings b;
  b.time = 1000;
  b.sample_rate = 1000.0f;
  b.record_type = 3;
  w.start_block(b);
  uint32_t noise = 1;
  for (uint32_t t = 1000; t < 151000; ++t) {
    noise = noise * 1103515245u + 12345u;
    FSAMPLE s = qvrw::blank_sample(t, qvrw::kDefaultSampleContent);
    for (int e = 0; e < 2; ++e) {
      s.gx[e] = static_cast<float>(noise >> 20);
      s.gy[e] = static_cast<float>((noise >> 8) & 0x3FF);
      s.pa[e] = 800.0f;
    }
    s.rx = s.ry = 30.0f;
    w.sample(s);
    if (t % 1000 == 0) w.message(t, "TRIALID " + std::to_string(t));
  }
  w.end_block(151000);
  w.end_tag();
  return w;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

class ChangedRecording : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/conv-changed-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The recording is cut while the converter waits to be told whether to
// replace the .asc file: it has opened the recording, and reads it after the
// answer.
TEST_F(ChangedRecording, CutWhileConvertingFailsTheFile) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    const fs::path qvr = dir_ / "run1.qvr";
    ASSERT_TRUE(longRecording(compressed).write_file(qvr));
    ASSERT_TRUE(qvrw::write_bytes((dir_ / "run1.asc").string(),
                                  qvrw::Bytes{'o', 'l', 'd', '\n'}));
    Conversion c(dir_, {"run1.qvr"});
    ASSERT_TRUE(c.readUntil("Do you want to overwrite ?"));
    fs::resize_file(qvr, fs::file_size(qvr) / 3);
    c.answer("y\n");
    const Result& r = c.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.out,
                    "The recording changed while it was read: the file is "
                    "shorter than when it was opened \n"),
              1u)
        << r.out;
    EXPECT_EQ(count(r.out, "error reading qvr file"), 0u);
    EXPECT_EQ(r.out.find("Converted successfully"), std::string::npos);
  }
}

// A damaged compressed stream fails the conversion; -failsafe converts what
// was inflated before the damage.
TEST_F(ChangedRecording, DamagedCompressedStreamFailsUnlessFailsafe) {
  const qvrw::QvrWriter w = longRecording(true);
  qvrw::Bytes bytes = w.bytes();
  bytes[(w.header_size() + bytes.size()) / 2] ^= 0x5A;
  ASSERT_TRUE(qvrw::write_bytes((dir_ / "run1.qvr").string(), bytes));
  Result r = Conversion(dir_, {"-y", "run1.qvr"}).finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count(r.out, "Error inflating the item stream at byte "), 1u)
      << r.out;
  EXPECT_EQ(r.out.find("Converted successfully"), std::string::npos);

  r = Conversion(dir_, {"-y", "-failsafe", "run1.qvr"}).finish();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count(r.out, "Error inflating the item stream at byte "), 1u);
  EXPECT_NE(r.out.find("Converted successfully"), std::string::npos);
}

}  // namespace

}  // namespace qvr2asc
