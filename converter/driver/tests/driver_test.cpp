// The driver against a scripted library and recording writers.
//
// The test puts stand-ins for the reader's C functions, the writers and the
// frame lookup into the driver's table of calls (driver_calls.h), so the
// driver's own decisions (names, library options, header, progress,
// dispatch, gaps, video frames, summary) are seen without a recording file
// and whatever the writers print.
#include "driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver_calls.h"
#include "geom_config.h"
#include "options.h"
#include "output_file.h"
#include "print.h"
#include "qvr.h"

namespace qvr2asc {

namespace fs = std::filesystem;

namespace {

// The type goes out through get_next_data and the data through get_float_data, as two separate
// calls of the loop. With readable false the fetch returns null: the item still counts for the
// progress display but reaches no handler.
struct Item {
  int type;
  ALLF_DATA data;
  bool readable = true;
};

// The scripted library: one recording served for every name that opens.
struct FakeLibrary {
  bool openable = true;
  int revision = 0;
  std::string preamble;
  std::vector<Item> items;
  int element_count = -1;  // -1: the number of items
  size_t position = 0;
  // Message items hold bare pointers into this storage, so a text has to live as long as the item
  // that uses it. Clearing items leaves the texts in place; assigning a fresh FakeLibrary drops
  // both together.
  std::deque<std::vector<char>> texts;  // storage of counted strings
  // What the driver asked for.
  std::vector<std::string> opened;
  int consistency = -1, loadevents = -1, loadsamples = -1;
  CONFIG config{};
  std::string debug_name;
  int closes = 0;
  int trial_count_calls = 0;
  int read_status = 0;  // -1: the walk was stopped (the file changed)
  // Frame lookup.
  int lookup_result = 0;
  std::vector<int> frames;
  // Index of the next frame time to hand out, which is also the number of frames fetched since the
  // last open_lookup_table.
  size_t frame_index = 0;
  std::vector<std::string> lookups;

  // Builds the counted form the driver reads: an INT16 length, then the characters. The length
  // includes the closing zero, so "hello" gets 6. The zero comes from the buffer's initial fill
  // and is needed because the driver searches the text with strstr.
  LSTRING* text(const std::string& s) {
    std::vector<char> buffer(sizeof(INT16) + s.size() + 1, '\0');
    INT16 len = static_cast<INT16>(s.size() + 1);
    std::memcpy(buffer.data(), &len, sizeof len);
    std::memcpy(buffer.data() + sizeof len, s.c_str(), s.size());
    texts.push_back(std::move(buffer));
    return reinterpret_cast<LSTRING*>(texts.back().data());
  }
  // A nonzero state is what makes block_boundary take the item as a block start; the rate it
  // carries sets the gap check for the samples that follow.
  void block_start(UINT32 time, float rate, UINT16 sflags = 0) {
    Item it{ITEM_RECORDING, {}};
    it.data.rec.time = time;
    it.data.rec.sample_rate = rate;
    it.data.rec.sflags = sflags;
    it.data.rec.state = 1;
    items.push_back(it);
  }
  // Sets no state: the item starts out empty, and a zero state is read as the end of a block.
  void block_end(UINT32 time) {
    Item it{ITEM_RECORDING, {}};
    it.data.rec.time = time;
    items.push_back(it);
  }
  void sample(UINT32 time, UINT16 flags = 0) {
    Item it{ITEM_SAMPLE, {}};
    it.data.fs.time = time;
    it.data.fs.flags = flags;
    items.push_back(it);
  }
  // The type is stored twice on purpose: the one in Item steers the dispatch, the one in the event
  // data is what print_event_line records.
  void event(int type, UINT32 time) {
    Item it{type, {}};
    it.data.fe.type = static_cast<INT16>(type);
    it.data.fe.time = time;
    items.push_back(it);
  }
  // Adds the event first and then fills in its text, so the item must still be the last one. A
  // null `s` gives a message event without text, which the driver reports on the console.
  void message(UINT32 time, const char* s) {
    event(ITEM_MESSAGE, time);
    items.back().data.fe.message = s == nullptr ? nullptr : text(s);
  }
};

// The table of calls holds plain function pointers, which carry no context, so the script and the
// records are shared variables. SetUp resets them; a test that runs several cases must clear what
// it compares between runs.
FakeLibrary lib;
// What the writers were handed, one line per call.
std::vector<std::string> calls;
int event_result = 0;
int sample_result = 0;
// Whether each sample met the sample header written, before the stand-in
// wrote it.
std::vector<bool> header_done_seen;

QVRFILE* fake_handle() { return reinterpret_cast<QVRFILE*>(&lib); }

// ---- The stand-ins: the scripted library ----

QVRFILE* open_file_ex(const char* fname, int consistency, int loadevents,
                      int loadsamples, CONFIG* config, int* rv) {
  lib.opened.push_back(fname);
  lib.consistency = consistency;
  lib.loadevents = loadevents;
  lib.loadsamples = loadsamples;
  lib.config = *config;
  // Taken as text during the call, so the test can compare it after run() has returned and its
  // argument strings are gone. The marker keeps a null name apart from an empty one.
  lib.debug_name = config->debug_file_name ? config->debug_file_name : "<null>";
  // Rewinds the script, so every file of a run, and every later run, reads the same recording from
  // its first item.
  lib.position = 0;
  *rv = lib.openable ? 0 : -1;
  return lib.openable ? fake_handle() : nullptr;
}
int close_file(QVRFILE* ef) {
  EXPECT_EQ(ef, fake_handle());
  ++lib.closes;
  return 0;
}
// The length counts the closing zero, which get_preamble_text needs to fit the whole text; 0
// stands for a recording without a preamble.
int get_preamble_text_length(QVRFILE*) {
  return lib.preamble.empty() ? 0 : static_cast<int>(lib.preamble.size()) + 1;
}
int get_preamble_text(QVRFILE*, char* buffer, int length) {
  std::snprintf(buffer, static_cast<size_t>(length), "%s",
                lib.preamble.c_str());
  return 0;
}
int get_vorsan_revision(QVRFILE*) { return lib.revision; }
int get_trial_count(QVRFILE*) {
  ++lib.trial_count_calls;
  return 0;
}
int get_element_count(QVRFILE*) {
  return lib.element_count >= 0 ? lib.element_count
                                : static_cast<int>(lib.items.size());
}
// At the end the position stays where it is. The fetch that convert_items makes after ITEM_NONE
// therefore gets the last item again, which the loop must not convert a second time.
int get_next_data(QVRFILE*) {
  if (lib.position >= lib.items.size()) return ITEM_NONE;
  return lib.items[lib.position++].type;
}
// Returns the item that get_next_data has just passed, hence the index one below the position.
// Before the first item, or with an empty script, there is nothing to return and the result is
// null.
ALLF_DATA* get_float_data(QVRFILE*) {
  if (lib.position == 0 || lib.position > lib.items.size()) return nullptr;
  Item& it = lib.items[lib.position - 1];
  return it.readable ? &it.data : nullptr;
}

int get_read_status(QVRFILE*) { return lib.read_status; }

// ---- The stand-ins: writers, frame lookup, display mapping ----

int print_event_line(ConversionState&, FEVENT* e, unsigned int interval) {
  std::string line = "event " + std::to_string(e->type) + " at " +
                     std::to_string(e->time) + " interval " +
                     std::to_string(interval);
  if (e->message != nullptr) line += " \"" + std::string(&e->message->c) + "\"";
  calls.push_back(line);
  // The line also goes to the .asc file, so a test can check where the header stands relative to
  // the first items.
  print("%s\n", line.c_str());
  return event_result;
}
// Records the head mode as it is at the time of the call, so the test sees whether the driver
// settled it before writing the block line. The item loop does not use the returned 1.
int print_recording_line(ConversionState& state, QVRFILE* h, RECORDINGS* r) {
  EXPECT_EQ(h, fake_handle());
  calls.push_back(std::string(r->state ? "start" : "end") + " at " +
                  std::to_string(r->time) + " head " +
                  std::to_string(state.block.head_data_mode));
  print("%s\n", calls.back().c_str());
  return 1;
}
int write_sample_line(ConversionState& state, QVRFILE*, RECORDINGS* r,
                      FSAMPLE* s) {
  calls.push_back("sample " + std::to_string(s->time) + " rate " +
                  std::to_string(static_cast<int>(r->sample_rate)));
  // The flag has to be read before the next line sets it; in the other order each sample would
  // seem to have found the header written.
  header_done_seen.push_back(state.file.sample_header_done);
  state.file.sample_header_done = true;
  return sample_result;
}
int open_lookup_table(FrameLookup&, const char* name, int session, int create) {
  lib.lookups.push_back(std::string(name) + " " + std::to_string(session) +
                        " " + std::to_string(create));
  // Each opened table starts again at the first frame, so every block and every run sees the same
  // list of times.
  lib.frame_index = 0;
  return lib.lookup_result;
}
// Hands out the times in order, then -1. The driver also uses -1 for "no frame yet", so after the
// last frame it asks again at each sample and keeps getting -1.
long long next_frame_time(FrameLookup&) {
  if (lib.frame_index >= lib.frames.size()) return -1;
  return lib.frames[lib.frame_index++];
}
// Numbers start at 11 for the first fetched frame, so a frame number cannot be mistaken for a list
// index. After the second fetch the index is 2 and the number 12.
int last_frame_number(const FrameLookup&) {
  return static_cast<int>(lib.frame_index) + 10;
}
void display_coords(DisplayArea&, const char* text) {
  calls.push_back(std::string("display coords ") + text);
}
void display_area_coords(DisplayArea&, const char* text) {
  calls.push_back(std::string("display area ") + text);
}

// The driver's table with every call scripted.
DriverCalls scripted_calls() {
  // Starts out with the real functions, and each entry is then replaced. An entry added to
  // DriverCalls has to be added here too, or the tests would call the real function.
  DriverCalls c;
  c.qvr_open_file_ex = open_file_ex;
  c.qvr_close_file = close_file;
  c.qvr_get_preamble_text_length = get_preamble_text_length;
  c.qvr_get_preamble_text = get_preamble_text;
  c.qvr_get_vorsan_revision = get_vorsan_revision;
  c.qvr_get_trial_count = get_trial_count;
  c.qvr_get_element_count = get_element_count;
  c.qvr_get_next_data = get_next_data;
  c.qvr_get_float_data = get_float_data;
  c.qvr_get_read_status = get_read_status;
  c.print_event = print_event_line;
  c.print_recording = print_recording_line;
  c.write_sample = write_sample_line;
  c.openLookupTable = open_lookup_table;
  c.getNextFrameTime = next_frame_time;
  c.getLastFrameNumber = last_frame_number;
  c.parseDisplayCoords = display_coords;
  c.parseDisplayAreaCoords = display_area_coords;
  return c;
}

// Gives each test an empty directory as the current one, so relative names such as "rec.asc" can
// be used freely, and puts the real calls and the old directory back afterwards.
class Driver : public testing::Test {
 protected:
  void SetUp() override {
    // An array and not a string literal, because mkdtemp writes the chosen name into its argument.
    char tmpl[] = "/tmp/conv-driver-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
    driver_calls = scripted_calls();
    lib = FakeLibrary{};
    calls.clear();
    event_result = 0;
    sample_result = 0;
    header_done_seen.clear();
    // A question on standard input meets end of file at once instead of waiting for someone to
    // type. The test of the declined output depends on this.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  }
  void TearDown() override {
    driver_calls = DriverCalls{};
    // Leaves the temporary directory before it is deleted, so the process is not left with a
    // current directory that no longer exists.
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  // Runs the converter on `args`; returns the exit status.
  int run(std::vector<std::string> args) {
    // The program name takes the place of argv[0]. It must go in before the pointers are
    // collected, since an insertion moves the strings they point to.
    args.insert(args.begin(), "qvr2asc");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // C and C++ promise a null pointer at argv[argc]. The count passed to process comes from
    // `args`, so it leaves this entry out.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int status = process(static_cast<int>(args.size()), argv.data());
    console_ = testing::internal::GetCapturedStdout();
    return status;
  }
  // A file that does not exist reads as an empty string, so a check that some text is absent would
  // pass for it as well.
  static std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool console_has(const std::string& text) const {
    return console_.find(text) != std::string::npos;
  }

  fs::path dir_, old_dir_;
  std::string console_;
};

// The name gets its .qvr ending before it is opened, and the message uses the completed name. With
// no handle there is nothing to close, and no .asc file is left behind.
TEST_F(Driver, FileThatCannotBeOpened) {
  lib.openable = false;
  EXPECT_EQ(run({"-q", "run1", "-y"}), 1);
  EXPECT_EQ(console_, "Could not process run1.qvr \n");
  EXPECT_EQ(lib.opened, std::vector<std::string>{"run1.qvr"});
  EXPECT_FALSE(fs::exists("run1.asc"));
  EXPECT_EQ(lib.closes, 0);
}

TEST_F(Driver, RunContinuesAfterAFailedFile) {
  lib.openable = false;
  EXPECT_EQ(run({"a.qvr", "b.qvr"}), 1);
  EXPECT_TRUE(
      console_has("processing file a.qvr \nCould not process a.qvr \n"
                  "processing file b.qvr \nCould not process b.qvr \n"));
  // rfind with position 0 can match only at the start of the text, so this checks that the console
  // output begins with the banner.
  EXPECT_EQ(
      console_.rfind(
          "\nQVR2ASC: Vorsan QVR file -> ASCII (text) file translator\n", 0),
      0u);
}

// A command line without an input name is a success with nothing to do. The second one is refused
// with status 1 before its file is opened, although it does name a file.
TEST_F(Driver, OptionsOnlyConvertNothing) {
  EXPECT_EQ(run({"-q", "-vel"}), 0);
  EXPECT_TRUE(lib.opened.empty());
  EXPECT_EQ(run({"-reparse", "a.qvr"}), 1);
  EXPECT_TRUE(lib.opened.empty());
}

// A name ending in .qvr, in either case, is a further input; another name directly after an input
// is that input's output. "out.txt" becomes out.asc, while "my.results" keeps its ending and
// becomes my.results.asc.
TEST_F(Driver, PairsInputAndOutputNames) {
  struct {
    std::vector<std::string> args;
    std::vector<std::string> opened;
    std::vector<std::string> written;
  } cases[] = {
      {{"a.qvr", "b.qvr"}, {"a.qvr", "b.qvr"}, {"a.asc", "b.asc"}},
      {{"a.qvr", "out"}, {"a.qvr"}, {"out.asc"}},
      {{"a.qvr", "out.txt"}, {"a.qvr"}, {"out.asc"}},
      {{"run1"}, {"run1.qvr"}, {"run1.asc"}},
      {{"a", "my.results", "c.QVR"},
       {"a.qvr", "c.QVR"},
       {"my.results.asc", "c.asc"}},
  };
  for (auto& c : cases) {
    lib.opened.clear();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-q");
    args.insert(args.begin(), "-y");
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(lib.opened, c.opened);
    for (const std::string& w : c.written) {
      EXPECT_TRUE(fs::exists(w)) << w;
      // Without the removal, the out.asc of one case would satisfy the check of the next case,
      // which expects the same name.
      fs::remove(w);
    }
  }
}

// Checks what reaches the library's open call. "-i" after "-e" turns the samples on again, and
// "-defres" takes its two numbers but, unlike "-setres", leaves the resolution in CONFIG at
// MISSING_VALUE.
TEST_F(Driver, LibraryOptionsFromTheCommandLine) {
  struct {
    std::vector<std::string> args;
    int consistency, loadevents, loadsamples;
    float rx, ry;
    int debug;
    const char* debug_name;
  } cases[] = {
      {{}, 2, 1, 1, MISSING_VALUE, MISSING_VALUE, 0, "<null>"},
      {{"-z", "-failsafe", "-ntime_check", "-o"},
       28,
       1,
       1,
       MISSING_VALUE,
       MISSING_VALUE,
       0,
       "<null>"},
      {{"-c", "-logmsg"}, 1, 3, 1, MISSING_VALUE, MISSING_VALUE, 0, "<null>"},
      {{"-e"}, 2, 1, 0, MISSING_VALUE, MISSING_VALUE, 0, "<null>"},
      {{"-e", "-i"}, 2, 1, 1, MISSING_VALUE, MISSING_VALUE, 0, "<null>"},
      {{"-setres", "30", "40"}, 2, 1, 1, 30, 40, 0, "<null>"},
      {{"-defres", "30", "40"},
       2,
       1,
       1,
       MISSING_VALUE,
       MISSING_VALUE,
       0,
       "<null>"},
      {{"-DEBUG", "trace.txt"},
       2,
       1,
       1,
       MISSING_VALUE,
       MISSING_VALUE,
       1,
       "trace.txt"},
  };
  // The arguments are recorded even when the open fails, so no conversion has to run; the status
  // is 1 each time and is not looked at.
  lib.openable = false;
  for (auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("x.qvr");
    run(args);
    EXPECT_EQ(lib.consistency, c.consistency);
    EXPECT_EQ(lib.loadevents, c.loadevents);
    EXPECT_EQ(lib.loadsamples, c.loadsamples);
    EXPECT_EQ(lib.config.default_rx, c.rx);
    EXPECT_EQ(lib.config.default_ry, c.ry);
    EXPECT_EQ(lib.config.enable_debug, c.debug);
    EXPECT_EQ(lib.debug_name, c.debug_name);
  }
}

// A small recording: one block at 500 Hz with a gap, a message, an event,
// and items outside the block.
void small_recording() {
  lib.preamble = "** DATE: Mon Jul 13 10:00:00 2026\n** TYPE: QVR BINARY\n";
  lib.block_start(100, 500.0f);
  lib.sample(100);
  lib.sample(102);
  lib.event(ITEM_SAMPLES_START, 102);
  // At 500 Hz two samples are 4 half milliseconds apart. The sample at 102 has key 204 and this
  // one 216, beyond 208, so the gap is reported once, at 208 / 2 = 104, although two samples are
  // missing.
  lib.sample(108);  // 104 and 106 missing
  lib.message(108, "TRIALID 1");
  lib.event(ITEM_FIXATION_END, 109);
  // This item and the unreadable one below move the progress on but must not show up among the
  // writers' calls.
  lib.event(99, 109);  // unknown code
  lib.event(ITEM_BUTTON, 109);
  lib.items.back().readable = false;
  lib.block_end(110);
  lib.sample(112);  // after the block: dropped
}

TEST_F(Driver, ConvertsARecording) {
  small_recording();
  EXPECT_EQ(run({"-y", "-eh", "rec"}), 0);
  EXPECT_EQ(lib.closes, 1);
  EXPECT_EQ(lib.trial_count_calls, 1);
  // The samples-start event goes out as a block event, with interval 0 and without being counted.
  // The message and the fixation end get 2, the sample distance in milliseconds at 500 Hz, and
  // make up the 2 events of the summary.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "start at 100 head 0",
                       "sample 100 rate 500",
                       "sample 102 rate 500",
                       "event 15 at 102 interval 0",
                       "sample 108 rate 500",
                       "event 24 at 108 interval 2 \"TRIALID 1\"",
                       "event 8 at 109 interval 2",
                       "end at 110 head 0",
                   }));
  std::string asc = read_file("rec.asc");
  std::regex header(
      "\\*\\* CONVERTED FROM rec\\.qvr using qvrapi 5\\.1\\.607\\.0 Linux   "
      "standalone "
      "Jul 15 2026 on (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3][0-9] "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n"
      "\\*\\* DATE: Mon Jul 13 10:00:00 2026\n\\*\\* TYPE: QVR BINARY\n"
      "\\*\\* ARGUMENTS USED: -y -eh \n\\*\\*\n\n"
      "start at 100 head 0\nevent 15 at 102 interval 0\n");
  EXPECT_TRUE(
      std::regex_search(asc, header, std::regex_constants::match_continuous))
      << asc;

  EXPECT_TRUE(console_has("processing file rec \n"));
  std::string rule(79, '=');
  std::string title = "Preamble of file rec.qvr";
  // The title has 24 characters, so (79 - 24) / 2 = 27 signs go before it and the remaining 28
  // after it: an odd remainder ends up on the right.
  std::string box = std::string((79 - title.size()) / 2, '=') + title;
  box += std::string(79 - box.size(), '=') + "\n";
  box += "|" + std::string(" DATE: Mon Jul 13 10:00:00 2026") +
         std::string(46, ' ') + "|\n";
  box += "| TYPE: QVR BINARY" + std::string(60, ' ') + "|\n";
  box += rule + "\n\n";
  EXPECT_TRUE(console_has(box)) << console_;
  EXPECT_TRUE(console_has("missing sample at 104.000000 \n"));
  // Eleven items: twelve calls, the last one past 100%.
  EXPECT_TRUE(
      console_has("Processed [          ]9%\rProcessed [*         ]18%\r"));
  EXPECT_TRUE(
      console_has("Processed [**********]100%\rProcessed [**********]109%\r"));
  EXPECT_TRUE(
      console_has("Converted successfully: 2 events, 3 samples, 1 blocks.\n"));
  EXPECT_FALSE(console_has("There are trials"));
}

// A walk the library stopped (the recording changed while it was read)
// fails the file: no summary, status 1, and the run goes on.
TEST_F(Driver, StoppedWalkFailsTheFile) {
  small_recording();
  lib.read_status = -1;
  EXPECT_EQ(run({"-y", "a.qvr", "b.qvr"}), 1);
  EXPECT_EQ(lib.closes, 2);
  EXPECT_FALSE(console_has("Converted successfully")) << console_;
  lib.read_status = 0;
  EXPECT_EQ(run({"-y", "rec"}), 0);
  EXPECT_TRUE(console_has("Converted successfully"));
}

// A nonzero result from a writer leaves the counters alone but does not fail the file. The block
// count comes from the recording items and so stays at 1.
TEST_F(Driver, CountsOnlyWhatTheWritersWrote) {
  small_recording();
  event_result = 1;
  sample_result = 1;
  EXPECT_EQ(run({"-y", "rec.qvr"}), 0);
  EXPECT_TRUE(
      console_has("Converted successfully: 0 events, 0 samples, 1 blocks.\n"));
}

TEST_F(Driver, ProgressPastTheEnd) {
  // Ten items take eleven calls, the last of which returns ITEM_NONE and shows 100 * 11 / 10 =
  // 110%, with eleven stars in a field meant for ten.
  for (int i = 0; i < 10; ++i) lib.event(ITEM_BUTTON, 5);
  EXPECT_EQ(run({"-y", "ten.qvr"}), 0);
  EXPECT_TRUE(console_has("Processed [*         ]10%\r"));
  EXPECT_TRUE(console_has("Processed [***********]110%\r"));
  lib.items.clear();
  lib.event(ITEM_MESSAGE, 5);
  lib.items.back().data.fe.message = lib.text("hello");
  EXPECT_EQ(run({"-y", "one.qvr"}), 0);
  EXPECT_TRUE(console_has("Processed [**********]100%\r"));
  // One item and two calls give 200%, which would be 20 stars. The driver stops at 19 because its
  // bar has 20 bytes and the last one holds the closing zero.
  EXPECT_TRUE(console_has("Processed [" + std::string(19, '*') + "]200%\r"));
  // An empty index shows no progress at all.
  lib.items.clear();
  EXPECT_EQ(run({"-y", "one.qvr"}), 0);
  EXPECT_FALSE(console_has("Processed"));
}

TEST_F(Driver, QuietShowsOnlyTheTrialWarning) {
  small_recording();
  // A third recording item, a start without an end, brings up the trial warning. Its sample at 120
  // is no gap after 108, since a block start forgets the last sample.
  lib.block_start(120, 500.0f);
  lib.sample(120);
  EXPECT_EQ(run({"-q", "-y", "rec.qvr"}), 0);
  EXPECT_EQ(console_,
            "missing sample at 104.000000 \n"
            "There are trials not starting or ending properly.\n");
}

// The check works on the number of recording items, not on how they pair up: two starts in a row
// pass as one block without a warning, while a third item still gives one block and brings the
// warning.
TEST_F(Driver, BlockCountAndTheTrialWarningFollowTheRecordingItems) {
  lib.block_start(100, 1000.0f);
  lib.block_start(200, 1000.0f);
  EXPECT_EQ(run({"-y", "rec.qvr"}), 0);
  EXPECT_TRUE(
      console_has("Converted successfully: 0 events, 0 samples, 1 blocks.\n"));
  EXPECT_FALSE(console_has("There are trials"));
  lib.block_end(300);
  EXPECT_EQ(run({"-y", "rec.qvr"}), 0);
  EXPECT_TRUE(
      console_has("Converted successfully: 0 events, 0 samples, 1 blocks.\n"
                  "There are trials not starting or ending properly.\n"));
}

// The header in the .asc file needs a preamble and is also left out with "-s". The box on the
// console depends on the preamble alone, so it still appears in the second run.
TEST_F(Driver, NoHeaderWithoutPreambleOrWithoutEvents) {
  small_recording();
  std::string preamble = lib.preamble;
  lib.preamble.clear();
  EXPECT_EQ(run({"-y", "rec.qvr"}), 0);
  EXPECT_EQ(read_file("rec.asc").rfind("start at 100", 0), 0u);
  EXPECT_FALSE(console_has("Preamble of file"));
  lib.preamble = preamble;
  EXPECT_EQ(run({"-y", "-s", "rec.qvr"}), 0);
  EXPECT_EQ(read_file("rec.asc").rfind("start at 100", 0), 0u);
  EXPECT_TRUE(console_has("Preamble of file"));
}

TEST_F(Driver, HalfMillisecondSamplesAndGaps) {
  lib.block_start(10, 2000.0f);  // one sample per half millisecond
  lib.sample(10);
  lib.sample(10, SAMPLE_HALF_MS);
  // The keys are 20, 21 and 23, and the step at 2000 Hz is 1. Since 23 is greater than 21 + 1, the
  // key 22 is reported as time 11.0.
  lib.sample(11, SAMPLE_HALF_MS);  // key 23: 22 missing, expected at 11.0
  lib.block_start(20, 0.0f);       // no usable rate: no gap check
  lib.sample(20);
  lib.sample(30);
  EXPECT_EQ(run({"-q", "-y", "rec.qvr"}), 0);
  EXPECT_EQ(console_, "missing sample at 11.000000 \n");
}

// A display message must reach the mapping before its own line is written, as the order of the
// calls shows. A message without text is reported even with "-q", and its event is still written.
TEST_F(Driver, MessageSideEffects) {
  lib.block_start(1, 1000.0f);
  lib.message(2, nullptr);
  lib.message(3, "DISPLAY_COORDS 0 0 1023 767");
  lib.message(4, "DISPLAY_AREA_COORDS 100 50 900 650");
  lib.message(5, "!GEOM screen_phys r 260 l -260 t 160 b -160");
  lib.block_end(6);
  // Every run starts with a geometry of its own.
  EXPECT_EQ(run({"-q", "-y", "-g3DScr", "geo.qvr"}), 0);
  EXPECT_EQ(console_, "missing message at 2 \n");
  EXPECT_EQ(
      calls,
      (std::vector<std::string>{
          "start at 1 head 0",
          "event 24 at 2 interval 1",
          "display coords DISPLAY_COORDS 0 0 1023 767",
          "event 24 at 3 interval 1 \"DISPLAY_COORDS 0 0 1023 767\"",
          "display area DISPLAY_AREA_COORDS 100 50 900 650",
          "event 24 at 4 interval 1 \"DISPLAY_AREA_COORDS 100 50 900 650\"",
          "event 24 at 5 interval 1 \"!GEOM screen_phys r 260 l -260 t 160 b "
          "-160\"",
          "end at 6 head 0",
      }));
  EXPECT_NE(read_file("geo.asc").find("new vsq_report_geom_config 1 \n"),
            std::string::npos);
  // Without "-g3DScr" the geometry is not read.
  EXPECT_EQ(run({"-q", "-y", "geo.qvr"}), 0);
  EXPECT_EQ(read_file("geo.asc").find("new vsq_report_geom_config"),
            std::string::npos);
}

// Revision 3 decides by the 0x0010 flag of the block, giving 2 or 0, and revision 4 gives 3; both
// override "-hpos". Other revisions keep the mode from the options.
TEST_F(Driver, HeadDataModeOfEachBlock) {
  struct {
    int revision;
    UINT16 sflags;
    std::vector<std::string> options;
    const char* block_line;
    bool lt_warning;
  } cases[] = {
      {0, 0, {}, "start at 1 head 0", false},
      {0, 0, {"-hpos"}, "start at 1 head 1", false},  // "-hpos" kept
      {3, 0x0010, {}, "start at 1 head 2", false},
      {3, 0, {"-hpos"}, "start at 1 head 0", true},
      {4, 0, {}, "start at 1 head 3", false},
  };
  for (auto& c : cases) {
    // SetUp runs once for the whole test, so each case needs a fresh script and an empty record of
    // its own.
    lib = FakeLibrary{};
    calls.clear();
    lib.revision = c.revision;
    lib.block_start(1, 1000.0f, c.sflags);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-y", "h.qvr"});
    EXPECT_EQ(run(args), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], c.block_line);
    EXPECT_EQ(
        console_has(
            "Warning: VorsanLT data file. No marker fields available. \n"),
        c.lt_warning);
    if (c.lt_warning) {
      EXPECT_EQ(options.head_data_mode, 1);  // restored after the file
    }
  }
}

TEST_F(Driver, VideoFrameMessagesBetweenSamples) {
  lib.lookup_result = 0;
  // The first sample fetches 95, which the sample at 102 skips because it lies before the previous
  // sample at 100. Frame 103 falls between 102 and 104 and is written ahead of sample 104; 107
  // goes out before 108 in the same way.
  lib.frames = {95, 103, 107};
  lib.block_start(100, 500.0f);
  for (UINT32 t = 100; t <= 110; t += 2) lib.sample(t);
  EXPECT_EQ(run({"-q", "-y", "-i", "data/vid"}),
            1);  // no data/ directory for the .asc
  fs::create_directory("data");
  calls.clear();
  EXPECT_EQ(run({"-q", "-y", "-i", "data/vid"}), 0);
  // The lookup gets the input name with its directory and extension, while the frame messages use
  // the bare "vid". The block number is the count of recording items halved, here 1 / 2 = 0.
  EXPECT_EQ(lib.lookups.back(), "data/vid.qvr 0 1");
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "start at 100 head 0",
                       "sample 100 rate 500",
                       "sample 102 rate 500",
                       "event 24 at 103 interval 0 \"VFRAME 12 vid0.avi\"",
                       "sample 104 rate 500",
                       "sample 106 rate 500",
                       "event 24 at 107 interval 0 \"VFRAME 13 vid0.avi\"",
                       "sample 108 rate 500",
                       "sample 110 rate 500",
                   }));
}

// A failed lookup costs only the frame messages: the file still converts with status 0. The next
// block start tries again, with number 3 / 2 = 1 because it is the third recording item.
TEST_F(Driver, LookupTableThatCannotBeOpened) {
  lib.lookup_result = -1;
  lib.block_start(100, 500.0f);
  lib.block_end(200);
  lib.block_start(300, 500.0f);
  EXPECT_EQ(run({"-q", "-y", "-SCENECAM", "v.qvr"}), 0);
  EXPECT_EQ(lib.lookups, (std::vector<std::string>{"v.qvr 0 1", "v.qvr 1 1"}));
  EXPECT_TRUE(
      console_has("could not open or create lookup table file. The avi files "
                  "may not be found or "
                  "renamed or DirectX 9 is not installed!\n"));
}

// The recording is already open when the question about the existing rec.asc is declined. The
// handle must then still be closed, no item may reach a writer, and the old file has to keep its
// content.
TEST_F(Driver, DeclinedOutputReleasesTheRecording) {
  small_recording();
  std::ofstream("rec.asc") << "old";
  EXPECT_EQ(run({"-q", "rec.qvr"}), 1);  // standard input is empty: declined
  EXPECT_EQ(lib.closes, 1);
  EXPECT_EQ(read_file("rec.asc"), "old");
  EXPECT_TRUE(calls.empty());
}

TEST_F(Driver, HeaderFlagsStartAfreshForEveryFile) {
  small_recording();
  EXPECT_EQ(run({"-q", "-y", "a.qvr", "b.qvr"}), 0);
  ASSERT_EQ(header_done_seen.size() % 2, 0u);
  // Three samples of each file lie inside a block, so six values are recorded and a file starts at
  // index 0 and at index 3. A flag carried over from the first file would show as true at index 3.
  const std::size_t per_file = header_done_seen.size() / 2;
  // With one sample per file the loop would check only the false values and would not notice a
  // flag that is lost between samples.
  ASSERT_GT(per_file, 1u);
  for (std::size_t i = 0; i < header_done_seen.size(); ++i)
    EXPECT_EQ(header_done_seen[i], i % per_file != 0) << i;
}

// The limit holds for input and output names alike. The message gives the name in full, appears
// despite "-q", and for the input comes before anything is opened.
TEST_F(Driver, NamesThatDoNotFitAreRefused) {
  std::string long_name(600, 'n');
  EXPECT_EQ(run({"-q", long_name}), 1);
  EXPECT_EQ(console_, "File name too long: " + long_name + " \n");
  EXPECT_TRUE(lib.opened.empty());
  EXPECT_EQ(run({"-q", "a.qvr", long_name}), 1);
  EXPECT_EQ(console_, "File name too long: " + long_name + " \n");
}

// The search text joins the end of the preamble to the arguments line, so a preamble cut short at
// some buffer size would not match.
TEST_F(Driver, LongPreambleIsWrittenWhole) {
  lib.preamble = "** " + std::string(100000, 'p') + "\n";
  EXPECT_EQ(run({"-q", "-y", "p.qvr"}), 0);
  std::string asc = read_file("p.asc");
  EXPECT_NE(asc.find(lib.preamble + "** ARGUMENTS USED: -q -y \n**\n\n"),
            std::string::npos);
}

}  // namespace

}  // namespace qvr2asc
