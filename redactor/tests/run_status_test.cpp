// End-to-end runs of the qvrredact program about how a run ends: the exit
// status when named inputs are skipped, the count of strings that each
// match option changed (the end of each log, and the warnings after the
// last file), and what a run ended by a signal leaves behind.  Every run
// also checks that the inputs keep their bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qvr_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qvrw::Bytes;

// A small recording in which `who` stands in the RECORDED BY line, in two
// messages and in a long message, beside text that is never offered: other
// preamble lines and the kept heads of viewer commands.
Bytes recording(const std::string& who) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200);
  w.preamble_line("Recorded by " + who);
  w.preamble_line("SERIAL SN-4711");
  w.message(10, "TRIALID T1");
  w.message(11, "TRIAL_VAR subject " + who);
  w.message(12, "Participant " + who + " arrived", 48);
  w.long_message(13, "7", "Notes: " + who + " was tired.", 24);
  w.message(14, "!V CLEAR 1 2 3");
  w.end_tag();
  return w.bytes();
}

// A recording of about 20 MB: samples, and every other one followed by a
// message that names Jane Doe, so that both the copy and the walk take a
// while.
const Bytes& largeRecording() {
  static const Bytes bytes = [] {
    qvrw::QvrWriter w;
    w.first_line(qvrw::FileKind::Vorsan5200);
    w.tracker_preamble(qvrw::TrackerModel::MX);
    w.preamble_line("Recorded by Jane Doe");
    qvrw::BlockSettings block;
    block.time = 1000;
    w.start_block(block);
    const std::uint32_t end = 1000 + 400'000;
    for (std::uint32_t t = 1000; t < end; ++t) {
      FSAMPLE s = qvrw::blank_sample(t, w.block_content());
      s.gx[0] = s.gy[0] = s.gx[1] = s.gy[1] = 300.0f;
      w.sample(s);
      if (t % 2 == 0) w.message(t, "Participant Jane Doe pressed a key");
    }
    w.end_block(end);
    w.end_tag();
    return w.bytes();
  }();
  return bytes;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares a file with bytes without building a copy byte by byte (the
// large recording is compared after every run).
bool sameBytes(const fs::path& p, const Bytes& bytes) {
  const std::string text = readText(p);
  return text.size() == bytes.size() &&
         std::equal(text.begin(), text.end(), bytes.begin(),
                    [](char a, std::uint8_t b) {
                      return static_cast<std::uint8_t>(a) == b;
                    });
}

// Starts the program with its outputs in files of the test's folder, its
// signals at their defaults and none of them blocked, whatever the test
// runner was started with.
pid_t spawn(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QVRREDACT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = (dir / "out.txt").string();
  const std::string err = (dir / "err.txt").string();
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargv[0], &files, &attr, cargv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return pid;
}

struct RunResult {
  int status = -1;  // the exit status, or -1 when a signal ended the run
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

class RunStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl =
        (fs::temp_directory_path() / "qvrredact_status_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_ / "Locked.qvr", fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }

  fs::path path(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(qvrw::write_bytes(path(name).string(), bytes));
  }

  // Runs the program on names relative to the test's folder.
  RunResult run(const std::vector<std::string>& args) {
    std::vector<std::string> absolute;
    for (const std::string& a : args)
      absolute.push_back(
          a.ends_with(".qvr") || a.ends_with(".txt") ? path(a).string() : a);
    const pid_t pid = spawn(dir_, absolute);
    EXPECT_GT(pid, 0);
    return finish(pid);
  }

  RunResult finish(pid_t pid) {
    int raw = 0;
    RunResult r;
    if (pid > 0 && ::waitpid(pid, &raw, 0) == pid) {
      if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
      if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
    }
    r.out = readText(path("out.txt"));
    r.err = readText(path("err.txt"));
    // Names are absolute in the run; the expectations use bare names.
    for (std::string* text : {&r.out, &r.err})
      for (std::size_t at;
           (at = text->find(dir_.string() + "/")) != std::string::npos;)
        text->erase(at, dir_.string().size() + 1);
    return r;
  }

  std::set<std::string> folderNames() const {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      names.insert(e.path().filename().string());
    return names;
  }

  std::size_t temporaries() const {
    std::size_t n = 0;
    for (const std::string& name : folderNames())
      n += name.starts_with(".qvrredact-");
    return n;
  }

  void clearFolder() {
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      fs::remove_all(e.path());
  }

  fs::path dir_;
};

// The end of a log: one line per match option with its count.
std::string stringsChanged(
    const std::vector<std::pair<std::string, int>>& counts) {
  std::string text = "\nSTRINGS CHANGED:\n";
  for (const auto& [option, count] : counts)
    text += option + "\t" + std::to_string(count) + "\n";
  return text;
}

// A named input that is skipped leaves the others redacted, and the run
// ends with status 1, so that a script learns that a recording was not
// redacted.  Warnings and console lines stay as they are.
TEST_F(RunStatus, SkippedInputsEndTheRunWithStatus1) {
  struct Case {
    std::string what;
    std::vector<std::string> names;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"all there", {"Test.qvr"}, 0, ""},
      {"a redacted file, ignored on purpose",
       {"Old_redacted.qvr", "Test.qvr"},
       0,
       "WARNING: Ignoring redacted file: Old_redacted.qvr\n"},
      {"missing",
       {"Missing.qvr", "Test.qvr"},
       1,
       "WARNING: Does not exist: Missing.qvr\n"},
      {"missing after the others",
       {"Test.qvr", "Missing.qvr"},
       1,
       "WARNING: Does not exist: Missing.qvr\n"},
      {"a folder",
       {"Dir.qvr", "Test.qvr"},
       1,
       "WARNING: Is a directory: Dir.qvr\n"},
      {"a link that leads nowhere but to itself",
       {"Loop.qvr", "Test.qvr"},
       1,
       "WARNING: Cannot be read: Loop.qvr (Too many levels of symbolic "
       "links)\n"},
      {"missing, named in an argument file",
       {"Test.qvr", "-f", "job.txt"},
       1,
       "WARNING: Does not exist: Gone.qvr\n"},
  };
  const Bytes input = recording("Jane Doe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearFolder();
    write("Test.qvr", input);
    write("Old_redacted.qvr", input);
    fs::create_directory(path("Dir.qvr"));
    fs::create_symlink("Loop.qvr", path("Loop.qvr"));
    std::ofstream(path("job.txt")) << path("Gone.qvr").string() << "\n";
    std::vector<std::string> args = c.names;
    args.insert(args.end(), {"-m", "Jane Doe"});
    RunResult r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out,
              "Test.qvr redacted to Test_redacted.qvr with log Test_log.txt\n");
    EXPECT_EQ(qvrw::read_bytes(path("Test_redacted.qvr").string()),
              recording("********"));
    EXPECT_EQ(qvrw::read_bytes(path("Test.qvr").string()), input);
  }
}

TEST_F(RunStatus, UnreadableInputIsSkippedWithStatus1) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const Bytes input = recording("Jane Doe");
  write("Locked.qvr", input);
  write("Test.qvr", input);
  fs::permissions(path("Locked.qvr"), fs::perms::none);
  RunResult r = run({"Locked.qvr", "Test.qvr", "-m", "Jane Doe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "WARNING: Cannot be read: Locked.qvr (Permission denied)\n");
  EXPECT_TRUE(fs::exists(path("Test_redacted.qvr")));
  EXPECT_FALSE(fs::exists(path("Locked_redacted.qvr")));
  fs::permissions(path("Locked.qvr"), fs::perms::owner_read);
  EXPECT_EQ(qvrw::read_bytes(path("Locked.qvr").string()), input);
}

// A run whose every name is skipped has nothing to redact: a command-line
// error, as before.
TEST_F(RunStatus, NothingLeftToRedactIsACommandLineError) {
  RunResult r = run({"Missing.qvr", "-m", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("WARNING: Does not exist: Missing.qvr\n"));
  EXPECT_TRUE(
      r.err.ends_with("qvrredact: error: No QVR was named by command "
                      "line nor any argument file\n"));
}

// Each log ends with the strings each match option changed in that file;
// after the last file, every option that changed nothing anywhere is named.
TEST_F(RunStatus, StringsChangedPerMatchOption) {
  struct Case {
    std::string what;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, int>> counts;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"the first match decides",
       {"-m", "Jane", "Doe"},
       {{"--match Jane", 4}, {"--match Doe", 0}},
       "WARNING: --match Doe changed nothing\n"},
      {"with -x one string counts for several options",
       {"-x", "-m", "Jane", "Doe"},
       {{"--match Jane", 4}, {"--match Doe", 4}},
       ""},
      {"text that is never offered",
       {"-m", "SN-4711", "TRIAL_VAR", "CLEAR", "T1", "Participant"},
       {{"--match SN-4711", 0},
        {"--match TRIAL_VAR", 0},
        {"--match CLEAR", 0},
        {"--match T1", 1},
        {"--match Participant", 1}},
       "WARNING: --match SN-4711 changed nothing\n"
       "WARNING: --match TRIAL_VAR changed nothing\n"
       "WARNING: --match CLEAR changed nothing\n"},
      {"every kind, in order of precedence, quoted as in OPTIONS",
       {"-M", "notes:", "-a", "arrived", "-A", "RECORDED", "-r", "Jane Doe",
        "J D"},
       {{"--match-no-case notes:", 1},
        {"--replace-all arrived", 1},
        {"--replace-all-no-case RECORDED", 1},
        {"--replace \"Jane Doe\" \"J D\"", 1}},
       ""},
      {"a redaction refused for its length counts",
       {"-s", "A much longer replacement", "-a", "T1"},
       {{"--replace-all T1", 1}},
       "WARNING: Test.qvr : redacted string longer than original, see "
       "Test_log.txt\n"},
      {"one text form given twice is named once",
       {"-m", "nobody", "-m", "nobody"},
       {{"--match nobody", 0}, {"--match nobody", 0}},
       "WARNING: --match nobody changed nothing\n"},
  };
  const Bytes input = recording("Jane Doe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearFolder();
    write("Test.qvr", input);
    std::vector<std::string> args = {"Test.qvr"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(
        readText(path("Test_log.txt")).ends_with(stringsChanged(c.counts)))
        << readText(path("Test_log.txt"));
    EXPECT_EQ(qvrw::read_bytes(path("Test.qvr").string()), input);
  }
}

// Counts are per file; an option is named after the last file only when it
// changed nothing in any of them, and also when an input was skipped.
TEST_F(RunStatus, ChangedNothingMeansInNoFile) {
  const Bytes jane = recording("Jane Doe");
  const Bytes john = recording("John Roe");
  write("A.qvr", jane);
  write("B.qvr", john);
  RunResult r =
      run({"A.qvr", "Missing.qvr", "B.qvr", "-m", "Jane", "John", "Nobody"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "WARNING: Does not exist: Missing.qvr\n"
            "WARNING: --match Nobody changed nothing\n");
  EXPECT_TRUE(readText(path("A_log.txt"))
                  .ends_with(stringsChanged({{"--match Jane", 4},
                                             {"--match John", 0},
                                             {"--match Nobody", 0}})));
  EXPECT_TRUE(readText(path("B_log.txt"))
                  .ends_with(stringsChanged({{"--match Jane", 0},
                                             {"--match John", 4},
                                             {"--match Nobody", 0}})));
  EXPECT_EQ(qvrw::read_bytes(path("A.qvr").string()), jane);
  EXPECT_EQ(qvrw::read_bytes(path("B.qvr").string()), john);
}

// A run that a failure ended gives no counts: its last log stops where the
// run stopped, and no option is said to have changed nothing.
TEST_F(RunStatus, RunEndedByAFailureGivesNoCounts) {
  qvrw::QvrWriter bad;
  bad.preamble_line("RECORDED BY Jane Doe");
  bad.put_bytes(std::string("\x18\x00!\x00\x00\x00\x02^\x00\x01ZZ", 13));
  bad.end_tag();
  write("A.qvr", recording("Jane Doe"));
  write("Bad.qvr", bad.bytes());
  RunResult r = run({"A.qvr", "Bad.qvr", "-m", "Jane", "Nobody"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "QVR message 2 lacks nul byte\n");
  EXPECT_TRUE(readText(path("A_log.txt"))
                  .ends_with(stringsChanged(
                      {{"--match Jane", 4}, {"--match Nobody", 0}})));
  EXPECT_EQ(readText(path("Bad_log.txt")).find("STRINGS CHANGED"),
            std::string::npos);
  EXPECT_EQ(qvrw::read_bytes(path("Bad.qvr").string()), bad.bytes());
}

// A run ended by a signal while it copies or while it walks the copy leaves
// no temporary file, nothing new under the outputs' names (the outputs of
// an earlier run stay as they were), and the input as it was; the program
// dies by the signal itself.
TEST_F(RunStatus, SignalLeavesNoTemporaryAndNoOutput) {
  const Bytes& input = largeRecording();
  const Bytes oldCopy(1000, 0x18);
  const std::string oldLog = "an earlier log\n";
  struct Case {
    int sig;
    // Signalled once this many temporary files exist: 1 while it copies, 2
    // (the copy and the log) while it walks the copy.
    std::size_t temporaries;
  };
  const std::vector<Case> cases = {
      {SIGINT, 1}, {SIGTERM, 1}, {SIGINT, 2}, {SIGTERM, 2}, {SIGHUP, 2}};
  write("Test.qvr", input);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " with " +
                 std::to_string(c.temporaries) + " temporary files");
    write("Test_redacted.qvr", oldCopy);
    std::ofstream(path("Test_log.txt")) << oldLog;
    const std::set<std::string> before = folderNames();

    const pid_t pid =
        spawn(dir_, {path("Test.qvr").string(), "-m", "Jane Doe"});
    ASSERT_GT(pid, 0);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (temporaries() < c.temporaries &&
           std::chrono::steady_clock::now() < deadline &&
           ::waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, c.sig);
    RunResult r = finish(pid);
    ASSERT_EQ(r.signal, c.sig)
        << "the run ended before the signal came: " << r.status << " " << r.err;

    std::set<std::string> after = before;
    after.insert({"out.txt", "err.txt"});
    EXPECT_EQ(folderNames(), after);
    EXPECT_EQ(qvrw::read_bytes(path("Test_redacted.qvr").string()), oldCopy);
    EXPECT_EQ(readText(path("Test_log.txt")), oldLog);
    EXPECT_TRUE(sameBytes(path("Test.qvr"), input));
    for (const std::string& name : folderNames())
      if (name.starts_with(".qvrredact-")) fs::remove(path(name));
  }
}

}  // namespace
