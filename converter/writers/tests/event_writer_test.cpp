// Event lines: each line form as a table of records against expected text,
// the message filters, the header block, the selection, the resolution sums
// and the time checks.
#include "event_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_list.h"
#include "event_header.h"
#include "message_filter.h"
#include "options.h"
#include "options_setup.h"
#include "writer_fixture.h"

namespace qvr2asc {

namespace {

// The tests build an FEVENT, pass it to print_event and compare the lines caught in out, while
// complaints about times are read from standard output. print_event returns 1 when the selection
// drops an event and 0 otherwise, even if a filter or the event type means that no line is
// written. Options are global and the state is shared by the calls within a test, so table tests
// call SetUp() before each case and only then apply that case's settings.
constexpr float M = MISSING_VALUE;

// A counted message string as the library hands it out.
class Message {
 public:
  // By default the count is the text length plus one for the terminator. A given len changes only
  // the count: the whole text is stored in any case, so a test can make count and text disagree,
  // as with len 0 or 32767.
  explicit Message(const std::string& text, int len = -1)
      : bytes_(sizeof(INT16) + text.size() + 1, '\0') {
    INT16 n =
        static_cast<INT16>(len >= 0 ? len : static_cast<int>(text.size()) + 1);
    // The count comes first and the characters follow at once, closed by a zero byte; copying byte
    // by byte keeps this free of alignment demands.
    std::memcpy(bytes_.data(), &n, sizeof n);
    std::memcpy(bytes_.data() + sizeof n, text.c_str(), text.size() + 1);
  }
  // The pointer leads into bytes_, so the Message must outlive every event that refers to it.
  LSTRING* get() { return reinterpret_cast<LSTRING*>(bytes_.data()); }

 private:
  std::vector<char> bytes_;
};

// Eye 0 is left and 1 is right. All other fields stay zero, among them read, so a plain event
// claims no resolution or extended data and has no message.
FEVENT event(int type, int eye, UINT32 st, UINT32 en) {
  FEVENT ev{};
  ev.type = static_cast<INT16>(type);
  ev.eye = static_cast<INT16>(eye);
  ev.time = ev.sttime = st;
  ev.entime = en;
  return ev;
}

class EventWriter : public WriterTest {
 protected:
  // The base must reset first, or it could undo these two settings. The header counts as written
  // so that single lines can be compared without it, and 192 makes the block a gaze block.
  void reset() override {
    WriterTest::reset();
    state.file.event_header_done = 1;  // header tests clear it themselves
    state.block.event_position_type = 192;
  }

  // Because take() starts a fresh capture, each call returns only the text of its own event. The
  // result of print_event is ignored here.
  std::string line_of(FEVENT ev, unsigned interval = 0) {
    print_event(state, &ev, interval);
    return out.take();
  }
};

// The gaze averages and the HREF averages differ, so a line that takes the wrong kind for its
// block cannot match.
FEVENT fixation_end() {
  FEVENT ev = event(ITEM_FIXATION_END, 0, 1000, 1099);
  ev.gavx = 512.5f;
  ev.gavy = 384.0f;
  ev.ava = 1200.4f;
  ev.havx = -1234.5f;
  ev.havy = 250.0f;
  return ev;
}

// The gaze path runs 300 in x and 400 in y, and the resolutions are 30 and 20, so the quotients
// are 10 and 20. The read word 0x0300 holds both 0x0200, which the resolution cases set, and
// 0x0100, which the velocity cases set; variants clear one or both to force another source for the
// amplitude.
FEVENT saccade_end() {
  FEVENT ev = event(ITEM_SACCADE_END, 1, 2000, 2039);
  ev.gstx = 100;
  ev.gsty = 200;
  ev.genx = 400;
  ev.geny = 600;
  ev.supd_x = ev.eupd_x = 30;
  ev.supd_y = ev.eupd_y = 20;
  ev.avel = 150.0f;
  ev.pvel = 321.6f;
  ev.read = 0x0300;
  return ev;
}

void nothing() {}

// Works on a copy, so each listed record states only how it differs from its base record.
template <class Change>
FEVENT changed(FEVENT ev, Change change) {
  change(ev);
  return ev;
}

// The high byte tells which buttons changed and the low byte their state: 0x0301 has two bits set
// in the high byte and gives two lines, 0x8080 concerns button 8, and 0x00ff has no change to
// report.
FEVENT button(UINT16 word) {
  FEVENT ev = event(ITEM_BUTTON, 0, 400, 400);
  ev.buttons = word;
  return ev;
}

// The records of the line-form cases, by the names the case list uses.
const std::map<std::string, std::function<FEVENT()>> kListedRecords = {
    {"fixation-start", [] { return event(ITEM_FIXATION_START, 0, 1000, 0); }},
    {"saccade-start", [] { return event(ITEM_SACCADE_START, 0, 7, 0); }},
    {"saccade-start-right", [] { return event(ITEM_SACCADE_START, 1, 7, 0); }},
    {"blink-start", [] { return event(ITEM_BLINK_START, 0, 7, 0); }},
    {"blink-start-right", [] { return event(ITEM_BLINK_START, 1, 7, 0); }},
    {"fixation-end", fixation_end},
    {"fixation-end-res-missing",  // both resolution words missing
     [] {
       return changed(fixation_end(), [](FEVENT& ev) {
         ev.read = 0x0200;
         ev.supd_x = ev.eupd_x = ev.supd_y = ev.eupd_y = -32768.0f;
       });
     }},
    {"fixation-end-res-averaged",  // start and end resolution averaged
     [] {
       // The axes are treated separately: x averages 30 and 31 to 30.5, while y has just one valid
       // value and uses 29.5 as it stands.
       return changed(fixation_end(), [](FEVENT& ev) {
         ev.read = 0x0200;
         ev.supd_x = 30;
         ev.eupd_x = 31;
         ev.supd_y = M;  // only the end value is valid
         ev.eupd_y = 29.5f;
       });
     }},
    {"fixation-end-at-origin",  // HREF resolution of the average position
     [] {
       // The read word stays 0 here, so no resolution comes with the record and an HREF block has
       // to work it out from the position.
       return changed(fixation_end(), [](FEVENT& ev) {
         ev.gavx = ev.gavy = 0;
         ev.havx = ev.havy = 0;
         ev.ava = 0;
       });
     }},
    {"saccade-end", saccade_end},  // amplitude from the resolution
    {"saccade-end-velocity",       // amplitude from the velocity
     [] {
       // The resolution fields still hold 30 and 20, but without 0x0200 in read they must not be
       // used.
       return changed(saccade_end(), [](FEVENT& ev) { ev.read = 0x0100; });
     }},
    {"saccade-end-short-velocity",  // in a pupil block: velocity x duration
     [] {
       return changed(saccade_end(), [](FEVENT& ev) {
         ev.read = 0x0100;
         ev.entime = 2019;
         ev.avel = 100.0f;
       });
     }},
    {"saccade-end-no-data",  // no amplitude data, no resolution words
     [] { return changed(saccade_end(), [](FEVENT& ev) { ev.read = 0; }); }},
    {"saccade-end-res-incomplete",  // resolution pair incomplete
     [] {
       return changed(saccade_end(),
                      [](FEVENT& ev) { ev.supd_y = ev.eupd_y = M; });
     }},
    {"saccade-end-href",
     [] {
       // The gaze fields keep their path from 100,200 to 400,600, so the HREF line is right only
       // if it is read from these four fields.
       return changed(saccade_end(), [](FEVENT& ev) {
         ev.hstx = 0;
         ev.hsty = 0;
         ev.henx = 15000;
         ev.heny = 0;
       });
     }},
    {"blink-end-right", [] { return event(ITEM_BLINK_END, 1, 5000, 5100); }},
    {"blink-end-before-start",  // the duration wraps
     [] { return event(ITEM_BLINK_END, 0, 10, 8); }},
    {"input", [] { return event(ITEM_INPUT, 0, 300, 300); }},
    {"input-255",
     [] {
       return changed(event(ITEM_INPUT, 0, 300, 300),
                      [](FEVENT& ev) { ev.input = 0x00ff; });
     }},
    {"buttons-0301", [] { return button(0x0301); }},  // two lines
    {"buttons-8080", [] { return button(0x8080); }},  // button 8
    {"buttons-unchanged", [] { return button(0x00ff); }},
    {"break", [] { return event(ITEM_BREAK, 0, 1, 1); }},
    {"samples-start", [] { return event(ITEM_SAMPLES_START, 0, 1, 1); }},
};

FEVENT listed_record(const std::string& name) {
  const auto found = kListedRecords.find(name);
  if (found == kListedRecords.end()) {
    // Records a failure without stopping, and the zeroed record lets the remaining cases run.
    ADD_FAILURE() << "no record " << name;
    return FEVENT{};
  }
  return found->second();
}

// Reads `args` (options separated by spaces) as the command line does.
void parse_command_line(const std::string& args) {
  std::istringstream in(args);
  // The parser expects the program name in the first place, as main receives it.
  std::vector<std::string> words = {"qvr2asc"};
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<char*> argv;
  // The pointers are taken only after the list of words is complete, because a growing vector may
  // move its strings and leave earlier pointers dangling.
  for (std::string& w : words) argv.push_back(w.data());
  // The closing null pointer is not counted: the size passed on is that of words.
  argv.push_back(nullptr);
  std::vector<const char*> names;
  // A failed ASSERT leaves only this helper, and the calling test carries on with its case.
  ASSERT_EQ(parse_options(static_cast<int>(words.size()), argv.data(), names),
            1)
      << args;
  // Words that are not options end up in names, so a stray word in a case's options is reported.
  EXPECT_TRUE(names.empty()) << args;
}

// Each line form: a record in a block of a position kind, with a sample
// interval, under options (expected/event_lines.cases).
TEST_F(EventWriter, LineForms) {
  const std::map<std::string, int> kinds = {
      {"gaze", 192}, {"href", 128}, {"pupil", 64}};
  for (const ListedCase& c : read_case_list("event_lines.cases")) {
    SCOPED_TRACE("event_lines.cases:" + std::to_string(c.line));
    // The recording column holds three words: the record name, the position kind and the sample
    // interval.
    std::istringstream what(c.recording);
    std::string record, kind;
    unsigned interval = 0;
    ASSERT_TRUE(what >> record >> kind >> interval) << c.recording;
    ASSERT_EQ(kinds.count(kind), 1u) << kind;
    // Must come before the next two steps, since the reset puts the kind back to 192 and would
    // discard the parsed options.
    SetUp();
    state.block.event_position_type = kinds.at(kind);
    parse_command_line(c.options);
    EXPECT_EQ(line_of(listed_record(record), interval),
              read_expected(c.expected));
  }
}

FEVENT extended_fixation_start() {
  FEVENT ev = event(ITEM_FIXATION_START, 0, 10, 0);
  ev.read = 0x4000;
  // Fills 30 values in a row, which relies on the extended float fields following
  // headInSpaceX_start without a gap and in the order of the printed columns. Each column gets its
  // own value, 0.125 up to 3.750, so a swapped or missing column shows.
  float* first = &ev.headInSpaceX_start;
  for (int i = 0; i < 30; ++i) {
    float v = static_cast<float>(i + 1) / 8;
    std::memcpy(first + i, &v, sizeof v);
  }
  return ev;
}

// Gives the columns from `from` up to but not including `to`, counted from 0. Eighths have at most
// three decimals, so nothing is rounded: column 0 is 1/8, written as a tab and "  0.125".
std::string extended_values(int from, int to) {
  std::string s;
  char buf[32];
  for (int i = from; i < to; ++i) {
    std::snprintf(buf, sizeof buf, "\t%7.3f", (i + 1) / 8.0);
    s += buf;
  }
  return s;
}

// The 30 columns fall into two groups with their own switches: no_extended_data removes the first
// 12 and no_head_tracking the other 18.
TEST_F(EventWriter, ExtendedColumns) {
  EXPECT_EQ(line_of(extended_fixation_start()),
            "SFIX L   10" + extended_values(0, 30) + "\n");
  mutable_options().no_extended_data = 1;
  EXPECT_EQ(line_of(extended_fixation_start()),
            "SFIX L   10" + extended_values(12, 30) + "\n");
  mutable_options().no_extended_data = 0;
  mutable_options().no_head_tracking = 1;
  EXPECT_EQ(line_of(extended_fixation_start()),
            "SFIX L   10" + extended_values(0, 12) + "\n");
  // Extended columns follow the resolution columns of an end line.
  SetUp();
  // The resolution columns show dots because read holds 0x4000 but not 0x0200.
  mutable_options().output_resolution = 1;
  FEVENT ev = extended_fixation_start();
  ev.type = ITEM_FIXATION_END;
  ev.entime = 10;
  ev.gavx = ev.gavy = ev.ava = 0;
  EXPECT_EQ(line_of(ev),
            "EFIX L   10\t10\t0\t    0.0\t    0.0\t      0\t   .\t   ." +
                extended_values(0, 30) + "\n");
}

TEST_F(EventWriter, MessageLines) {
  Message m("TRIALID 3");
  FEVENT ev = event(ITEM_MESSAGE, 0, 12345, 12345);
  ev.message = m.get();
  EXPECT_EQ(line_of(ev), "MSG\t12345 TRIALID 3\n");
  // Tabs replace only the blank between time and text; the tab after MSG is there either way.
  mutable_options().use_tabs = 1;
  mutable_options().float_time = 1;
  EXPECT_EQ(line_of(ev), "MSG\t12345.0\tTRIALID 3\n");
}

TEST_F(EventWriter, LongMessageIsWrittenWhole) {
  std::string text(65000, 'x');
  // The count cannot hold 65000, as INT16 ends at 32767, so the writer has to follow the text to
  // its terminator.
  Message m(text, 32767);  // a joined long message: len is not the length
  FEVENT ev = event(ITEM_MESSAGE, 0, 1, 1);
  ev.message = m.get();
  EXPECT_EQ(line_of(ev), "MSG\t1 " + text + "\n");
}

struct FilterCase {
  const char* name;
  std::function<void()> set_options;
  std::string text;
  bool written;
};

TEST_F(EventWriter, MessageFilters) {
  auto nv = [] { mutable_options().hide_viewer_commands = 1; };
  auto fout = [] {
    // The filter looks for the text anywhere in the message and minds upper and lower case: "SYNC"
    // hides "SYNCTIME" but not "sync". Only the first filter_count entries are filled.
    std::strcpy(mutable_options().filter_texts[0], "SYNC");
    std::strcpy(mutable_options().filter_texts[1], "secret");
    mutable_options().filter_count = 2;
  };
  // Several cases sit right at a length limit: a bare "!V", "!EG", "!IMU" or "!GEOM" is written,
  // while one with more text after it is hidden. The command must open the message, apart from
  // blanks and a leading offset number.
  const FilterCase cases[] = {
      {"-nmsg", [] { mutable_options().output_messages = 0; }, "hello", false},
      {"-nv: viewer command after an offset", nv, "  -12 !V DRAWBOX 1", false},
      {"-nv: viewer command", nv, "!V TRIAL_VAR x 1", false},
      {"-nv: only \"!V\" is written", nv, "!V", true},
      {"-nv: \"!EG\" needs four characters", nv, "!EG", true},
      {"-nv: \"!EG\" command", nv, "!EGx", false},
      {"without -nv viewer commands are written", nothing, "!V DRAW", true},
      {"-nv: a viewer command inside the text stays", nv, "note !V x", true},
      {"-fout: text anywhere", fout, "  a secret word", false},
      {"-fout: second text", fout, "SYNCTIME", false},
      {"-fout: no match", fout, "sync", true},
      {"!GEOM hidden without -geom", nothing, "!GEOM screen_pixel r 1", false},
      {"!GEOM after an offset", nothing, "5 !GEOM x", false},
      {"!GEOM written with -geom", [] { mutable_options().geom_messages = 1; },
       "!GEOM screen_pixel r 1", true},
      {"!MIPI hidden", nothing, "!MIPI 1", false},
      {"!IMU hidden", nothing, "!IMU 1", false},
      {"!IMU needs five characters", nothing, "!IMU", true},
      {"!GEOM needs six characters", nothing, "!GEOM", true},
  };
  for (const FilterCase& c : cases) {
    SetUp();
    c.set_options();
    Message m(c.text);
    FEVENT ev = event(ITEM_MESSAGE, 0, 9, 9);
    ev.message = m.get();
    EXPECT_EQ(print_event(state, &ev, 0), 0)
        << c.name;  // filtered still counts
    EXPECT_EQ(out.take(), c.written ? "MSG\t9 " + c.text + "\n" : "") << c.name;
  }
}

TEST_F(EventWriter, EmptyOrAbsentMessageWritesNothing) {
  // The two calls cover different kinds of nothing: first a null message pointer, then a count of
  // 0 although the text bytes are present. Both still return 0.
  FEVENT ev = event(ITEM_MESSAGE, 0, 9, 9);
  EXPECT_EQ(print_event(state, &ev, 0), 0);
  Message m("text", 0);
  ev.message = m.get();
  EXPECT_EQ(print_event(state, &ev, 0), 0);
  EXPECT_EQ(out.take(), "");
}

TEST_F(EventWriter, CommandPosition) {
  EXPECT_EQ(command_position("!V x"), 0u);
  // Skips blanks, an optional minus sign with digits, and blanks again: two blanks, "-12" and two
  // more blanks make 7. If nothing follows, the result is the length of the text, as with 3 for
  // three blanks, so it can point past the last character.
  EXPECT_EQ(command_position("  -12  !V"), 7u);
  EXPECT_EQ(command_position("12!V"), 2u);
  EXPECT_EQ(command_position("-"), 1u);
  EXPECT_EQ(command_position("   "), 3u);
}

TEST_F(EventWriter, Selection) {
  struct Case {
    const char* name;
    std::function<void()> set_options;
    int type;
    int eye;
    int result;
  };
  // Cases come in pairs where they can, one event that an option drops and one that it must leave
  // alone, such as a blink end and an input under -neye.
  const Case cases[] = {
      {"default", nothing, ITEM_FIXATION_END, 0, 0},
      {"-nst drops start events",
       [] { mutable_options().output_start_events = 0; }, ITEM_SACCADE_START, 0,
       1},
      {"-nst drops block start codes",
       [] { mutable_options().output_start_events = 0; }, ITEM_EVENTS_START, 0,
       1},
      {"-nst keeps end events",
       [] { mutable_options().output_start_events = 0; }, ITEM_SACCADE_END, 0,
       0},
      {"-s drops everything", [] { mutable_options().output_events = 0; },
       ITEM_INPUT, 0, 1},
      {"-neye drops eye events",
       [] { mutable_options().output_eye_events = 0; }, ITEM_BLINK_END, 1, 1},
      {"-neye keeps inputs", [] { mutable_options().output_eye_events = 0; },
       ITEM_INPUT, 1, 0},
      {"-nl drops left events", [] { mutable_options().output_left = 0; },
       ITEM_FIXATION_START, 0, 1},
      {"-nl keeps right events", [] { mutable_options().output_left = 0; },
       ITEM_FIXATION_START, 1, 0},
      {"-nr drops right events (any eye but 0)",
       [] { mutable_options().output_right = 0; }, ITEM_FIXATION_START, 7, 1},
      {"markers are selected but write nothing", nothing, ITEM_MARKER_START, 0,
       0},
  };
  for (const Case& c : cases) {
    SetUp();
    c.set_options();
    FEVENT ev = event(c.type, c.eye, 5, 6);
    EXPECT_EQ(print_event(state, &ev, 0), c.result) << c.name;
    // Only dropped events must leave the output empty; selected ones may write a line, so their
    // text is not checked here.
    if (c.result == 1) {
      EXPECT_EQ(out.take(), "") << c.name;
    }
  }
}

const char kEventHeader[] =
    "** COLUMNS MSG EVENT\n** time\tmessage\n"
    "** COLUMNS BUTTON EVENT\n** time\tmessage\n"
    "** COLUMNS SFIX EVENT\n** type\teye\tstime\n"
    "** COLUMNS EFIX EVENT\n** "
    "type\teye\tstime\tetime\tintl\tavgx\tavgy\tavgps\n"
    "** COLUMNS SBLINK EVENT\n** type\teye\tstime\n"
    "** COLUMNS EBLINK EVENT\n** type\teye\tstime\tetime\tintl\n"
    "** COLUMNS SSACC EVENT\n** type\teye\tstime\n"
    "** COLUMNS ESACC EVENT\n** type\teye\tstime\tetime\tintl\tgstx\tgsty\tgenx"
    "\tgeny\tavel\tpvel\n";

TEST_F(EventWriter, HeaderBlockOncePerFileAtFirstNonMessage) {
  state.file.event_header_done = 0;
  mutable_options().no_headers = 0;  // -eh
  Message m("first");
  FEVENT msg = event(ITEM_MESSAGE, 0, 1, 1);
  msg.message = m.get();
  print_event(state, &msg, 0);
  // This marker writes no line of its own, so the header must appear once between the message and
  // the SFIX line.
  FEVENT marker = event(ITEM_SAMPLES_START, 0, 2, 2);
  print_event(state, &marker, 0);
  FEVENT fix = event(ITEM_FIXATION_START, 0, 3, 3);
  print_event(state, &fix, 0);
  EXPECT_EQ(out.take(),
            std::string("MSG\t1 first\n") + kEventHeader + "SFIX L   3\n");
  EXPECT_EQ(state.file.event_header_done, 1);
}

TEST_F(EventWriter, HeaderBlockConditions) {
  struct Case {
    const char* name;
    std::function<void()> set_options;
    bool written;
  };
  const Case cases[] = {
      {"without -eh", [] { mutable_options().no_headers = 1; }, false},
      {"-eh", nothing, true},
      {"-eh -res: none", [] { mutable_options().output_resolution = 1; },
       false},
      {"-eh -s: none", [] { mutable_options().output_events = 0; }, false},
  };
  for (const Case& c : cases) {
    SetUp();
    state.file.event_header_done = 0;
    mutable_options().no_headers = 0;
    // Applied after no_headers is cleared, because the first case sets it again.
    c.set_options();
    FEVENT ev = event(ITEM_INPUT, 0, 3, 3);
    print_event(state, &ev, 0);
    std::string text = out.take();
    // With a start position of 0, rfind matches only at the beginning, so this asks whether the
    // text starts with the header.
    EXPECT_EQ(text.rfind(kEventHeader, 0) == 0, c.written) << c.name;
    // The flag is set even when the header is suppressed, so the decision is made once per file
    // and not tried again at later events.
    EXPECT_EQ(state.file.event_header_done, 1) << c.name;
  }
}

TEST_F(EventWriter, ExtraHeaderNames) {
  print_extra_header(state.file.tracker_revision);
  EXPECT_EQ(out.take(), "");  // trackers before Vorsan Q
  state.file.tracker_revision = 4;
  print_extra_header(state.file.tracker_revision);
  std::string all = out.take();
  EXPECT_EQ(all.rfind("\thead-in-space-x-start\t", 0), 0u);
  EXPECT_NE(all.find("\teye-in-head-y-avg\thead-rotation-x-start\t"),
            std::string::npos);
  // Text length minus the position of the last name equals the length of that name only if the
  // list ends with it, trailing tab included.
  EXPECT_EQ(all.size() - all.rfind("head-position-z-avg\t"),
            std::strlen("head-position-z-avg\t"));
  // The names split into the same two groups as the values on event lines, so header and columns
  // stay in step: each switch removes its own group, and both together leave nothing.
  mutable_options().no_extended_data = 1;
  print_extra_header(state.file.tracker_revision);
  EXPECT_EQ(out.take().rfind("\thead-rotation-x-start\t", 0), 0u);
  mutable_options().no_head_tracking = 1;
  print_extra_header(state.file.tracker_revision);
  EXPECT_EQ(out.take(), "");
  mutable_options().no_extended_data = 0;
  print_extra_header(state.file.tracker_revision);
  std::string eye_only = out.take();
  EXPECT_EQ(eye_only.find("head-rotation"), std::string::npos);
  EXPECT_EQ(eye_only.size() - eye_only.rfind("eye-in-head-y-avg\t"),
            std::strlen("eye-in-head-y-avg\t"));
}

TEST_F(EventWriter, ResolutionCollectedWithoutSamples) {
  mutable_options().output_samples = 0;
  FEVENT ev = event(ITEM_FIXATION_END, 0, 1, 2);
  ev.read = 0x0200;
  ev.supd_x = 30;
  ev.supd_y = 20;
  ev.eupd_x = 32;
  ev.eupd_y = 0.005f;  // implausible: this pair is left out
  print_event(state, &ev, 0);
  // Only the start pair counts. The end pair is dropped as a whole, so its plausible x of 32 is
  // not added either.
  EXPECT_EQ(state.file.resolution.x, 30);
  EXPECT_EQ(state.file.resolution.y, 20);
  EXPECT_EQ(state.file.resolution.count, 1);
  // Collected even when the event itself is not selected.
  mutable_options().output_left = 0;
  ev.eupd_y = 22;
  EXPECT_EQ(print_event(state, &ev, 0), 1);
  // Both pairs are valid now, which takes the count from 1 to 3, although the result 1 shows that
  // the event itself was dropped.
  EXPECT_EQ(state.file.resolution.count, 3);
  // Not with samples written, nor for HREF blocks.
  mutable_options().output_samples = 1;
  print_event(state, &ev, 0);
  mutable_options().output_samples = 0;
  state.block.event_position_type = 128;
  print_event(state, &ev, 0);
  EXPECT_EQ(state.file.resolution.count, 3);
}

// Fixation and saccade ends complain without any option, whereas the first blink must stay silent.
// The times in the complaint follow float_time, as the saccade's 100.0 and 90.0 show.
TEST_F(EventWriter, EndBeforeStartComplaints) {
  testing::internal::CaptureStdout();
  FEVENT fix = event(ITEM_FIXATION_END, 0, 100, 90);
  print_event(state, &fix, 0);
  FEVENT sac = event(ITEM_SACCADE_END, 0, 100, 90);
  mutable_options().float_time = 1;
  print_event(state, &sac, 0);
  FEVENT blink = event(ITEM_BLINK_END, 0, 100, 90);
  print_event(state, &blink, 0);  // only with -v
  mutable_options().verbose = 1;
  mutable_options().float_time = 0;
  print_event(state, &blink, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "###ENDFIX end time is less than start time 100 90\n"
            "###ENDSACC end time is less than start time 100.0 90.0\n"
            "###ENDBLINK end time is less than start time 100 90\n");
}

// The start time of a start event is kept until the matching end event arrives and is compared
// with the start time stored there. The last number is end record minus start record: 1004 - 1000
// gives 4 and 3000 - 3010 gives -10.
TEST_F(EventWriter, VerboseStartTimeMismatch) {
  mutable_options().verbose = 1;
  testing::internal::CaptureStdout();
  FEVENT s = event(ITEM_FIXATION_START, 1, 1000, 0);
  print_event(state, &s, 0);
  FEVENT e = event(ITEM_FIXATION_END, 1, 1004, 1100);
  print_event(state, &e, 0);
  // A matching pair is silent and cleared.
  FEVENT bs = event(ITEM_BLINK_START, 0, 2000, 0);
  print_event(state, &bs, 0);
  FEVENT be = event(ITEM_BLINK_END, 0, 2000, 2100);
  print_event(state, &be, 0);
  FEVENT ss = event(ITEM_SACCADE_START, 0, 3010, 0);
  print_event(state, &ss, 0);
  FEVENT se = event(ITEM_SACCADE_END, 0, 3000, 3100);
  print_event(state, &se, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "start time miss match FIX 1000 1004 4\n"
            "start time miss match SAC 3010 3000 -10\n");
}

}  // namespace

}  // namespace qvr2asc
