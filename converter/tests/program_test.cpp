// The real qvr2asc program, run as a user runs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "qvr_writer.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string out;
};

// Runs qvr2asc with `args` (shell words) in `dir`, standard input empty,
// behind the shell words of `wrapper` when given.
Result run(const std::string& args,
           const fs::path& dir = fs::temp_directory_path(),
           const std::string& wrapper = "") {
  std::string command = "cd '" + dir.string() + "' && " + wrapper +
                        " '" QVR2ASC_PATH "' " + args + " </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  Result r{-1, ""};
  if (p == nullptr) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0)
    r.out.append(buffer.data(), n);
  int w = pclose(p);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

const char kUsage[] = R"(USAGE: )" QVR2ASC_PATH R"(  [options] <input .qvr file>
OPTIONS:
     -c  Check consistency.
     -d  <filename> Creates log data file.
     -p  <path> Writes output with same name to <path> directory.
     -q  Quiet mode.
     -t  Use only tabs as delimiters.
     -v  Verbose - reports warning messages.
     -y  Overwrite asc file if exists.
         If no output file name, will match wildcards on input file
         name, and will write output files to new path or will
         overwrite old files.
     -z  Disable check consistency and fix the errors.

DATA OPTIONS:
     -avg  Output average data.
     -buttons  Output buttons values in samples.
     -defres <xr> <yr>  Uses a default <xr>,<yr> resolution if none
         found in file.
     -e or -ns  Outputs event data only.
     -eh  Enable header printing for sample and events.
     -failsafe  Runs in failsafe mode and recovers partial qvr file.
     -fout <text>  Filter out messages with the given list of text.
     -fp <number of addional decimals>  Add additional precision for
         float values.
     -ftime  Output float time.
     -hpos  Output head marker positions.
     -input  Output input values in samples.
     -l or -nr  Outputs left-eye data only if binocular data file.
     -logmsg  Load qk_message.log to integrate with qvr file.
     -miss <value>  Replaces missing (x,y) in samples with <value>.
     -neye  To get samples labeled with non-eye events only.
     -neye -ns  To get non-eye events only.
     -neye  Outputs only non-eye events (for sample-only files).
     -nflags  To disable flags data for Vorsan MX or Vorsan5200
         data files.
     -nmsg  Blocks message event output.
     -o  Assume that an integer at the start of a message is an offset.
         If present, apply any offset to the message time stamp, and
         remove it from the message body.
     -npa_check  Disable pupil area check to get gaze, href and
         raw data.
     -nst  Blocks output of start events.
     -ntarget  To disable target data for Vorsan5200 Remote
         data files.
     -ntime_check  To disable large time stamp check.
     -nv  Hide viewer commands.
     -r or -nl  Outputs right-eye data only if binocular data file.
     -res  Outputs resolution data if present.
     -s or -ne  Outputs sample data only.
     -setres <xr> <yr>  Uses a fixed <xr>,<yr> resolution always.
     -sg  Outputs sample GAZE data if present (default).
     -sh  Outputs sample HREF angle data if present.
     -sp  Outputs sample raw pupil position if present.
     -utf8/-UTF8  To force the output file to be opened using utf-8
         encoding form.
     -vel (-fvel)  Outputs sample velocity (-fvel matches QVRVIEW
         numbers).

     Vorsan Q specific parameters: 
     -geom  Output messages with !GEOM, !IMU, and !MIPI.
     -hr  Output head resolution.
     -ned  Do not output extended eye/head position data.
     -nht  Do not output head tracking data.
     -pe  Output pupil ellipse.
)";

class Program : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/conv-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Program, WithoutArgumentsShowsBannerAndUsage) {
  Result r = run("");
  EXPECT_EQ(r.status, 0);
  std::string banner_start =
      "\nQVR2ASC: Vorsan QVR file -> ASCII (text) file translator\n"
      "QVR2ASC version 5.1.607.0 Linux   standalone Jul 15 2026 \n";
  EXPECT_EQ(r.out.rfind(banner_start, 0), 0u) << r.out;
  // Then the maker's notice with the build year and an empty line.
  size_t notice_end = r.out.find('\n', banner_start.size());
  ASSERT_NE(notice_end, std::string::npos);
  std::string notice =
      r.out.substr(banner_start.size(), notice_end - banner_start.size());
  EXPECT_NE(notice.find(std::string(__DATE__).substr(7)), std::string::npos)
      << notice;
  EXPECT_EQ(r.out.substr(notice_end + 1), std::string("\n") + kUsage);
}

TEST_F(Program, RecordingThatCannotBeReadFailsTheRun) {
  Result r = run("-y missing.qvr", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("processing file missing.qvr \n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Could not process missing.qvr \n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "missing.asc"));

  // Not a recording at all; the run goes on to the next name.
  FILE* f = std::fopen((dir_ / "junk.qvr").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("this is not a recording\n", f);
  std::fclose(f);
  r = run("-q junk run2.qvr", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Could not process junk.qvr \n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Could not process run2.qvr \n"), std::string::npos)
      << r.out;
}

TEST_F(Program, CommandLineStatus) {
  EXPECT_EQ(run("-q -vel", dir_).status,
            0);  // options only: nothing to convert
  Result r = run("-reparse a.qvr", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Command line option -reparse is disabled!!!\n");
  r = run("-fp", dir_);
  EXPECT_EQ(r.status, 1);
  r = run("a.qvr -p", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kUsage);
}

// A recording of one block of `samples` binocular samples at 1000 Hz; with
// `textless_last` the block ends with a message without text, which a
// conversion reports on the console when it comes to it.
void write_recording(const fs::path& file, std::uint32_t samples,
                     bool compressed = false, bool textless_last = false) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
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
  if (textless_last) w.message_body(end, binary);
  w.end_block(end);
  w.end_tag();
  ASSERT_TRUE(w.write_file(file.string()));
}

// A small file system of its own for the test, filled up but for the
// earlier .asc it holds; mounting needs root, so without it the test is
// skipped.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     "size=256k") == 0;
    if (!mounted_) return;
    std::ofstream(at_ / "full.asc") << "an earlier conversion\n";
    FILE* filler = std::fopen((at_ / "filler").c_str(), "w");
    if (filler == nullptr) return;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
    }
    while (std::fwrite(block, 1, 1, filler) == 1) {
    }
    std::fclose(filler);
  }
  ~FullDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// An .asc file on a full disk fails its conversion with a message, whether
// the disk is found full while the lines are written out (a large file),
// only when the file is closed (a small one), or at the byte-order mark;
// the earlier file stays as it was, no other file is left, and the run goes
// on with the next file and ends with status 1.  A large file stops at its
// first failed write: its recording ends with a message that a conversion
// going on would report on the console.
TEST_F(Program, FullDiskFailsTheFileAndTheRunGoesOn) {
  write_recording(dir_ / "small.qvr", 10);
  write_recording(dir_ / "large.qvr", 40000, false, true);  // some 2 MB
  write_recording(dir_ / "next.qvr", 10);
  FullDisk disk(dir_ / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "no small file system to fill (root)";
  for (const char* args : {"small.qvr disk/full", "large.qvr disk/full",
                           "-UTF8 small.qvr disk/full"}) {
    SCOPED_TRACE(args);
    fs::remove(dir_ / "next.asc");
    Result r = run("-q -y " + std::string(args) + " next.qvr", dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Failed write to output file disk/full.asc \n");
    EXPECT_GT(fs::file_size(dir_ / "next.asc"), 0u);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_ / "disk"))
      left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"filler", "full.asc"}));
    std::ifstream earlier(dir_ / "disk" / "full.asc");
    std::string text((std::istreambuf_iterator<char>(earlier)),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "an earlier conversion\n");
  }
}

// The lines of an .asc file but the two that name the input and the day.
std::string asc_body(const fs::path& file) {
  std::ifstream in(file);
  std::string body, line;
  while (std::getline(in, line))
    if (line.rfind("** CONVERTED FROM", 0) != 0 &&
        line.rfind("** DATE", 0) != 0)
      body += line + "\n";
  return body;
}

// A compressed recording converts with nowhere to write a temporary file:
// the reader inflates the item stream where it reads it.  A read-only TMPDIR
// alone would not stop a temporary file in /tmp, and to root no folder's
// permissions would: where the test can make a mount namespace of its own,
// /tmp itself is a read-only file system for the run.  The program is
// opened before the mount and run through that descriptor, as a build
// under /tmp would be hidden by it (the test's folder is the working
// directory, which the mount does not take away).
TEST_F(Program, CompressedRecordingConvertsWithTheTemporaryFolderReadOnly) {
  write_recording(dir_ / "plain.qvr", 20000);
  write_recording(dir_ / "zipped.qvr", 20000, true);
  fs::create_directory(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  std::string wrapper = "TMPDIR='" + (dir_ / "ro").string() + "'";
  if (std::system("unshare -rm true >/dev/null 2>&1") == 0)
    wrapper +=
        " unshare -rm sh -c 'exec 3<\"$0\" &&"
        " mount -t tmpfs -o ro tmpfs /tmp &&"
        " ! (: >/tmp/probe) 2>/dev/null && exec /proc/self/fd/3 \"$@\"'";
  ASSERT_EQ(run("-q -y plain.qvr", dir_).status, 0);
  const Result r = run("-q -y zipped.qvr", dir_, wrapper);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  const std::string plain = asc_body(dir_ / "plain.asc");
  EXPECT_GT(plain.size(), 20000u * 20);
  EXPECT_EQ(asc_body(dir_ / "zipped.asc"), plain);
}

}  // namespace

}  // namespace qvr2asc
