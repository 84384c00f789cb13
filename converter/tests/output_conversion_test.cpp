// The real qvr2asc program and the .asc file it writes: a conversion that
// is ended part way (by a signal, by the file size limit) leaves the
// earlier .asc byte for byte and nothing else; two conversions to one name
// do not mix; a finished file has the mode fopen would have given it.
//
// The program runs with its console on a pipe that the test reads only
// when it chooses.  The recordings end in a run of messages without text,
// each of which writes a "missing message" line: the program stops on the
// full pipe there, part way through its items and after it has written a
// first block of its .asc, until the test reads the pipe or signals it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "conversion_dir.h"
#include "qvr_writer.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

// A block of `samples` samples at 1000 Hz (some 40 bytes of .asc each),
// then `textless` messages without text, each of which the converter
// reports with a "missing message" line on the console.
void write_recording(qvrw::QvrWriter& w, std::uint32_t samples,
                     std::uint32_t textless) {
  w.tracker_preamble(qvrw::TrackerModel::MX);
  qvrw::BlockSettings block;
  block.time = 1000;
  w.start_block(block);
  const std::uint32_t end = 1000 + samples;
  for (std::uint32_t t = 1000; t < end; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = s.gx[1] = 512.5f + static_cast<float>(t % 101);
    s.gy[0] = s.gy[1] = 384.5f - static_cast<float>(t % 37);
    w.sample(s);
  }
  const std::uint8_t binary[2] = {0, 0};
  for (std::uint32_t i = 0; i < textless; ++i) w.message_body(end, binary);
  w.end_block(end);
  w.end_tag();
}

// What the child does before it runs the program.
struct ChildSetup {
  mode_t umask = 022;
  rlim_t file_size_limit = RLIM_INFINITY;
  bool ignore_file_size_signal = false;
};

// qvr2asc running in a folder, its console (both streams) on a pipe.
class RunningProgram {
 public:
  RunningProgram(const fs::path& dir, const std::vector<std::string>& args,
                 const ChildSetup& setup = {}) {
    std::vector<char*> argv;
    std::vector<std::string> words = {QVR2ASC_PATH};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls until the program runs.
      int in = open("/dev/null", O_RDONLY);
      if (in < 0 || chdir(dir.c_str()) != 0 || dup2(in, 0) < 0 ||
          dup2(fds[1], 1) < 0 || dup2(fds[1], 2) < 0)
        _exit(127);
      close(fds[0]);
      umask(setup.umask);
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      rlimit size{setup.file_size_limit, setup.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &size);
      if (setup.ignore_file_size_signal) signal(SIGXFSZ, SIG_IGN);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    console_fd_ = fds[0];
  }
  ~RunningProgram() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (console_fd_ >= 0) close(console_fd_);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0 && console_fd_ >= 0; }
  void send(int sig) const { kill(pid_, sig); }

  // Reads the console to its end and waits for the program; returns the
  // wait status.
  int finish() {
    char buffer[65536];
    ssize_t n;
    while ((n = read(console_fd_, buffer, sizeof buffer)) > 0)
      console_.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
  }
  const std::string& console() const { return console_; }

 private:
  pid_t pid_ = -1;
  int console_fd_ = -1;
  bool waited_ = false;
  std::string console_;
};

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Waits until the program's temporary file in `dir` holds at least `bytes`.
bool temporary_file_grows_to(const fs::path& dir, std::uintmax_t bytes) {
  for (int i = 0; i < 6000; ++i) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::error_code ec;
      if (entry.path().filename().string().rfind(".qvr2asc-", 0) == 0 &&
          entry.file_size(ec) >= bytes && !ec)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

mode_t mode_of(const fs::path& file) {
  struct stat st {};
  return stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class OutputConversion : public testing::Test {
 protected:
  void SetUp() override {
    qvrw::QvrWriter w;
    write_recording(w, 40000, 10000);  // some 2 MB of .asc
    ASSERT_TRUE(dir_.write(w, "run1.qvr"));
    std::ofstream(dir_ / "run1.asc", std::ios::binary) << kEarlier;
  }

  static constexpr char kEarlier[] = "an earlier conversion\n";
  ConversionDir dir_{"output"};
};

TEST_F(OutputConversion, EndedPartWayLeavesTheEarlierFileAndNothingElse) {
  struct Case {
    const char* what;
    int signal;         // the signal that ends the program
    bool by_file_size;  // sent by the kernel at the file size limit
  } cases[] = {
      {"interrupt", SIGINT, false},
      {"terminate", SIGTERM, false},
      {"hang-up", SIGHUP, false},
      {"file size limit", SIGXFSZ, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildSetup setup;
    if (c.by_file_size) setup.file_size_limit = 512 * 1024;
    RunningProgram program(dir_.path(), {"-q", "-y", "run1.qvr"}, setup);
    ASSERT_TRUE(program.started());
    if (!c.by_file_size) {
      // A first megabyte of lines went out before the console filled up.
      ASSERT_TRUE(temporary_file_grows_to(dir_.path(), 1 << 20));
      program.send(c.signal);
    }
    const int status = program.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "status " << status << ", console " << program.console();
    EXPECT_EQ(names_in(dir_.path()),
              (std::set<std::string>{"run1.qvr", "run1.asc"}));
    EXPECT_EQ(dir_.read("run1.asc"), kEarlier);
  }
}

// With the file size signal ignored the limit is a failed write like a full
// disk: the write-failure message, status 1, the earlier file kept.
TEST_F(OutputConversion, FailedWriteLeavesTheEarlierFile) {
  ChildSetup setup;
  setup.file_size_limit = 512 * 1024;
  setup.ignore_file_size_signal = true;
  RunningProgram program(dir_.path(), {"-q", "-y", "run1.qvr"}, setup);
  ASSERT_TRUE(program.started());
  const int status = program.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // No "missing message" line: the conversion stopped at the failed write,
  // before the messages.
  EXPECT_EQ(program.console(), "Failed write to output file run1.asc \n");
  EXPECT_EQ(names_in(dir_.path()),
            (std::set<std::string>{"run1.qvr", "run1.asc"}));
  EXPECT_EQ(dir_.read("run1.asc"), kEarlier);
}

// A finished conversion leaves exactly its .asc: a new one with the mode
// 0666 less the umask, one that replaces an earlier file with that file's
// mode.
TEST_F(OutputConversion, FinishedFileHasTheModeOfOneWrittenInPlace) {
  fs::remove(dir_ / "run1.asc");
  ChildSetup setup;
  setup.umask = 027;
  RunningProgram fresh(dir_.path(), {"-q", "-y", "run1.qvr"}, setup);
  EXPECT_EQ(fresh.finish(), 0);
  EXPECT_EQ(names_in(dir_.path()),
            (std::set<std::string>{"run1.qvr", "run1.asc"}));
  EXPECT_EQ(mode_of(dir_ / "run1.asc"), 0640u);
  const std::string converted = dir_.asc_after_date("run1.asc");
  EXPECT_GT(converted.size(), 1u << 21);

  std::ofstream(dir_ / "run1.asc", std::ios::binary) << kEarlier;
  fs::permissions(dir_ / "run1.asc", fs::perms::owner_read |
                                         fs::perms::owner_write |
                                         fs::perms::others_read);
  RunningProgram again(dir_.path(), {"-q", "-y", "run1.qvr"}, setup);
  EXPECT_EQ(again.finish(), 0);
  EXPECT_EQ(mode_of(dir_ / "run1.asc"), 0604u);
  EXPECT_EQ(dir_.asc_after_date("run1.asc"), converted);
  EXPECT_EQ(names_in(dir_.path()),
            (std::set<std::string>{"run1.qvr", "run1.asc"}));
}

// The first of two conversions to one name is held part way while the
// second one runs to its end; the first then finishes, and its file is the
// one left, whole.
TEST_F(OutputConversion, TwoConversionsToOneNameDoNotMix) {
  qvrw::QvrWriter w;
  write_recording(w, 3000, 0);
  ASSERT_TRUE(dir_.write(w, "short.qvr"));
  RunningProgram reference(dir_.path(), {"-q", "-y", "run1.qvr", "whole"});
  EXPECT_EQ(reference.finish(), 0);
  const std::string whole = dir_.asc_after_date("whole.asc");
  fs::remove(dir_ / "whole.asc");

  RunningProgram first(dir_.path(), {"-q", "-y", "run1.qvr", "out"});
  ASSERT_TRUE(temporary_file_grows_to(dir_.path(), 1 << 20));
  RunningProgram second(dir_.path(), {"-q", "-y", "short.qvr", "out"});
  EXPECT_EQ(second.finish(), 0);
  EXPECT_EQ(dir_.read("out.asc").find("run1.qvr"), std::string::npos);
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(dir_.asc_after_date("out.asc"), whole);
  EXPECT_EQ(
      names_in(dir_.path()),
      (std::set<std::string>{"run1.qvr", "run1.asc", "short.qvr", "out.asc"}));
}

}  // namespace

}  // namespace qvr2asc
