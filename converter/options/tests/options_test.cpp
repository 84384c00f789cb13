// Command lines against the options record and the console messages.
#include "options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "options_setup.h"
#include "qvr_records.h"

namespace qvr2asc {

namespace {

// Holds what one run of the parser returns or prints. The option values are not in it: they stay
// in the program-wide record, so a test must look at `options` before its next call of parse().
struct Parsed {
  int result;
  std::vector<std::string> names;
  std::string console;
};

// Runs the real parser on a made-up command line, starting from the defaults so that no case
// depends on the one before. `args` is taken by value because the program name is inserted into
// it; the caller's vector stays as it was and can be extended and parsed again.
Parsed parse(std::vector<std::string> args) {
  init_options();
  // The insertion comes before the pointers are taken, since it moves the strings and may
  // reallocate the vector, which would leave pointers from data() dangling.
  args.insert(args.begin(), "qvr2asc");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // Ends the array with a null pointer, as main() receives it. The count passed below comes from
  // `args`, so the null is not counted: for {"-e"} argc is 2 while `argv` holds three entries.
  argv.push_back(nullptr);
  std::vector<const char*> names;
  testing::internal::CaptureStdout();
  int result = parse_options(static_cast<int>(args.size()), argv.data(), names);
  // Fetching the text also ends the capture, which has to happen before the next parse() starts
  // another one. The names start empty and are filled below.
  Parsed p{result, {}, testing::internal::GetCapturedStdout()};
  // Copied into strings here because the collected pointers may point into `args`, which is
  // destroyed on return.
  for (const char* n : names) p.names.emplace_back(n);
  return p;
}

// One row of the table below. A row without a console text expects silence, because the empty
// default is compared like any other text.
struct Case {
  const char* label;
  std::vector<std::string> args;
  std::function<void()> check;  // reads `options` after parsing
  const char* console = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing row show its label instead of a dump of bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class OptionTable : public testing::TestWithParam<Case> {};

// Compares the whole console output, so an extra message fails a row just as a missing one does.
// The expectations do not abort the test, so the row's own check runs even after a mismatch above
// it.
TEST_P(OptionTable, SetsFieldsAndWritesMessages) {
  const Case& c = GetParam();
  Parsed p = parse(c.args);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.console, c.console);
  c.check();
}

// Many rows pair options that share their first letters, to pin down which spelling wins, and
// check a neighbouring field that must keep its default.
const Case kCases[] = {
    {"defaults",
     {},
     [] {
       EXPECT_EQ(options.output_events, 1);
       EXPECT_EQ(options.output_samples, 1);
       EXPECT_EQ(options.consistency_mode, 2);
       EXPECT_EQ(options.no_headers, 1);
       EXPECT_EQ(options.preferred_sample_type, 192);
       // Equality is exact on purpose: the field has to hold the marker value itself, which stands
       // for no resolution given.
       EXPECT_EQ(options.default_rx, MISSING_VALUE);
       EXPECT_EQ(options.screen_pixel_r, 1023.0f);
       EXPECT_EQ(options.simulation_screen_distance_bot, 760.0f);
       EXPECT_STREQ(options.arguments_used, "");
       EXPECT_STREQ(missing_string, "   .");
       EXPECT_EQ(quiet, 0);
     }},
    {"-e -s switch back to both",
     {"-e", "-s"},
     [] {
       // Each option alone switches the other kind of line off, as the single-option rows below
       // show, yet together they must not leave both off.
       EXPECT_EQ(options.output_events, 1);
       EXPECT_EQ(options.output_samples, 1);
     }},
    {"-s -e switch back to both",
     {"-s", "-e"},
     [] {
       EXPECT_EQ(options.output_events, 1);
       EXPECT_EQ(options.output_samples, 1);
     }},
    {"-e events only",
     {"-e"},
     [] {
       EXPECT_EQ(options.output_events, 1);
       EXPECT_EQ(options.output_samples, 0);
     }},
    {"-s samples only",
     {"-s"},
     [] {
       EXPECT_EQ(options.output_events, 0);
       EXPECT_EQ(options.output_samples, 1);
     }},
    {"-l -r both eyes",
     {"-l", "-r"},
     [] {
       // The same rule as for "-e" with "-s": naming both eyes selects both instead of each option
       // removing the other's eye.
       EXPECT_EQ(options.output_left, 1);
       EXPECT_EQ(options.output_right, 1);
     }},
    {"-l left only",
     {"-l"},
     [] {
       EXPECT_EQ(options.output_left, 1);
       EXPECT_EQ(options.output_right, 0);
     }},
    {"-nl -nr no eye",
     {"-nl", "-nr"},
     [] {
       // The negative spellings do not cancel out: each clears its own eye, and both stay cleared.
       EXPECT_EQ(options.output_left, 0);
       EXPECT_EQ(options.output_right, 0);
     }},
    {"-miss NaN right-aligned",
     {"-miss", "NaN"},
     [] { EXPECT_STREQ(missing_string, "    NaN"); },
     "Command line option: -miss, using missing value=    NaN\n"},
    {"-miss cut to seven",
     {"-MISS", "abcdefghij"},
     [] { EXPECT_STREQ(missing_string, "abcdefg"); },
     "Command line option: -miss, using missing value=abcdefg\n"},
    {"-fp 9 gives 5",
     {"-fp", "9"},
     [] { EXPECT_EQ(options.extra_precision, 5); },
     "Command line option -fp given 9.. using 5  \n"},
    {"-fp 0 gives 1",
     {"-FP", "0"},
     [] { EXPECT_EQ(options.extra_precision, 1); },
     "Command line option -fp given 0.. using 1  \n"},
    {"-fp 3 kept", {"-fp", "3"}, [] { EXPECT_EQ(options.extra_precision, 3); }},
    {"-fp huge clamps",
     {"-fp", "99999999999"},
     [] { EXPECT_EQ(options.extra_precision, 5); },
     "Command line option -fp given 2147483647.. using 5  \n"},
    {"-setres 0 0 ignored but consumed",
     {"-setres", "0", "0", "a.qvr"},
     [] {
       // A zero pair is refused without a message, and neither the switch nor the default
       // resolution changes.
       EXPECT_EQ(options.fixed_resolution, 0);
       EXPECT_EQ(options.default_rx, MISSING_VALUE);
     }},
    {"-SETRES sets fixed resolution",
     {"-SETRES", "35.5", "36"},
     [] {
       EXPECT_EQ(options.fixed_resolution, 1);
       EXPECT_EQ(options.default_rx, 35.5f);
       EXPECT_EQ(options.default_ry, 36.0f);
     }},
    {"-defres without fixed",
     {"-defres", "0.01", "100000"},
     [] {
       // Both values are accepted here, while 100001 in the next row is refused. There the valid
       // 10 is dropped too, so the pair is taken or left as a whole.
       EXPECT_EQ(options.fixed_resolution, 0);
       EXPECT_EQ(options.default_rx, 0.01f);
       EXPECT_EQ(options.default_ry, 100000.0f);
     }},
    {"-defres above range",
     {"-DEFRES", "10", "100001"},
     [] { EXPECT_EQ(options.default_rx, MISSING_VALUE); }},
    {"-setres with one value at the end",
     {"-setres", "20"},
     [] { EXPECT_EQ(options.fixed_resolution, 0); }},
    {"-p out", {"-p", "out"}, [] { EXPECT_EQ(options.output_path, "out/"); }},
    {"-p out/", {"-p", "out/"}, [] { EXPECT_EQ(options.output_path, "out/"); }},
    {"-p with backslashes, last wins",
     {"-p", "x", "-p", "a\\b\\"},
     [] { EXPECT_EQ(options.output_path, "a/b/"); }},
    {"-vx velocity",
     {"-vx"},
     [] {
       // A letter after "-v" turns the option into velocity; the bare "-v" of the next row sets
       // verbose and leaves velocity alone.
       EXPECT_EQ(options.output_velocity, 1);
       EXPECT_EQ(options.verbose, 0);
     }},
    {"-v verbose",
     {"-v"},
     [] {
       EXPECT_EQ(options.verbose, 1);
       EXPECT_EQ(options.output_velocity, 0);
     }},
    {"-xyz resolution",
     {"-xyz"},
     [] { EXPECT_EQ(options.output_resolution, 1); }},
    {"-res resolution, -re right",
     {"-res", "-re"},
     [] {
       // The third letter decides: "-res" adds resolution columns, whereas "-re" is read as "-r"
       // and so turns the left eye off.
       EXPECT_EQ(options.output_resolution, 1);
       EXPECT_EQ(options.output_left, 0);
     }},
    {"arguments used",
     {"-sp", "-vel", "a.qvr"},
     [] {
       // Each option is followed by one space, the last one included, and the file name is left
       // out.
       EXPECT_STREQ(options.arguments_used, "-sp -vel ");
       EXPECT_EQ(options.preferred_sample_type, 64);
       EXPECT_EQ(options.output_velocity, 1);
     }},
    {"values not repeated, unknown options are",
     {"-fout", "-x", "-gx", "-j", "-9", "-"},
     [] {
       // "-x" stands where "-fout" expects its text, so it becomes the filter and not the
       // resolution option, and it is not repeated as an argument. The lone "-" counts as an
       // option, not as a file name.
       EXPECT_STREQ(options.arguments_used, "-fout -gx -j -9 - ");
       EXPECT_STREQ(options.filter_texts[0], "-x");
       EXPECT_EQ(options.filter_count, 1);
       EXPECT_EQ(options.output_resolution, 0);
     }},
    {"-d log file",
     {"-d", "log.txt"},
     [] {},
     "Command line option: -d, using log file log.txt\n"},
    {"-d at the end ignored", {"-d"}, [] {}},
    {"-DEBUG any case",
     {"-debug", "trace.txt"},
     [] {
       EXPECT_EQ(options.debug_log, 1);
       EXPECT_STREQ(options.debug_file_name, "trace.txt");
     }},
    {"-c and -cl",
     {"-c", "-cl"},
     [] {
       // "-c" lowers the mode from its default 2 to 1 and turns verbose on; "-cl" after it adds
       // the raw columns without touching the mode.
       EXPECT_EQ(options.consistency_mode, 1);
       EXPECT_EQ(options.verbose, 1);
       EXPECT_EQ(options.raw_pupil_cr, 1);
     }},
    {"-z", {"-z"}, [] { EXPECT_EQ(options.consistency_mode, 0); }},
    {"-eh",
     {"-eh"},
     [] {
       // The field is a negative switch that starts at 1, so "-eh" clears it. Samples staying on
       // shows that the option was not taken for "-e".
       EXPECT_EQ(options.no_headers, 0);
       EXPECT_EQ(options.output_samples, 1);
     }},
    {"f row",
     {"-ftime", "-failsafe", "-fvel"},
     [] {
       EXPECT_EQ(options.float_time, 1);
       EXPECT_EQ(options.failsafe, 1);
       // "-fvel" needs no separate "-vel": it sets both the velocity output and its fast variant.
       EXPECT_EQ(options.output_velocity, 1);
       EXPECT_EQ(options.fast_velocity, 1);
     }},
    {"g row",
     {"-geom", "-gazemap", "-g3dscr", "-G3DEye"},
     [] {
       EXPECT_EQ(options.geom_messages, 1);
       EXPECT_EQ(options.display_mapping, 1);
       EXPECT_EQ(options.gaze_3d_output, 1);
       EXPECT_EQ(options.gaze_3d_screen, 1);
       EXPECT_EQ(options.gaze_3d_eye, 1);
     }},
    {"h row",
     {"-hr", "-hpos"},
     [] {
       EXPECT_EQ(options.head_resolution, 1);
       EXPECT_EQ(options.head_data_mode, 1);
     }},
    {"-input and -i",
     {"-input"},
     [] {
       // The full word has to win over the "-i..." prefix, which would switch video frames on.
       EXPECT_EQ(options.output_input, 1);
       EXPECT_EQ(options.video_frames, 0);
     }},
    {"-i video frames", {"-ivid"}, [] { EXPECT_EQ(options.video_frames, 1); }},
    {"-logmsg",
     {"-LOGMSG"},
     [] {
       EXPECT_EQ(options.load_message_log, 1);
       // Would be 0 if "-LOGMSG" were read as "-l", left eye only.
       EXPECT_EQ(options.output_right, 1);
     }},
    {"n row first group",
     {"-ned", "-nflags", "-nht", "-nmsg", "-npa_check", "-nv"},
     [] {
       EXPECT_EQ(options.no_extended_data, 1);
       // Guards "-ned" against being read as "-ne", which would clear this field.
       EXPECT_EQ(options.output_events, 1);
       EXPECT_EQ(options.output_flags, 0);
       EXPECT_EQ(options.no_head_tracking, 1);
       EXPECT_EQ(options.output_messages, 0);
       EXPECT_EQ(options.no_pupil_check, 1);
       EXPECT_EQ(options.hide_viewer_commands, 1);
     }},
    {"-neye",
     {"-neye"},
     [] {
       EXPECT_EQ(options.output_eye_events, 0);
       EXPECT_EQ(options.output_samples, 0);
       // Stays on because this switch also covers message and block lines, which "-neye" keeps.
       EXPECT_EQ(options.output_events, 1);
     }},
    {"-ney and -neyx are -ne, -NEYE is -neye",
     {"-ney", "-neyx"},
     [] {
       // Only the complete word counts as "-neye". One letter fewer or more falls back to "-ne",
       // which drops events but keeps samples and leaves the eye event switch alone.
       EXPECT_EQ(options.output_events, 0);
       EXPECT_EQ(options.output_eye_events, 1);
       EXPECT_EQ(options.output_samples, 1);
     }},
    {"-NEYE", {"-NEYE"}, [] { EXPECT_EQ(options.output_eye_events, 0); }},
    {"-ne and -nst and -ntime_check",
     {"-ne", "-nst", "-ntime_check"},
     [] {
       EXPECT_EQ(options.output_events, 0);
       EXPECT_EQ(options.output_start_events, 0);
       EXPECT_EQ(options.output_samples, 1);
       EXPECT_EQ(options.no_time_check, 1);
       EXPECT_EQ(options.output_target, 1);
     }},
    {"-ns and -ntarget",
     {"-ns", "-ntarget"},
     [] {
       EXPECT_EQ(options.output_samples, 0);
       EXPECT_EQ(options.output_target, 0);
     }},
    {"-nh and -np without fourth letter ignored",
     {"-nh", "-np", "-nz"},
     [] {
       // These spellings are dropped silently, and "-nz" must not fall through to "-ne".
       EXPECT_EQ(options.no_head_tracking, 0);
       EXPECT_EQ(options.no_pupil_check, 0);
       EXPECT_EQ(options.output_events, 1);
     }},
    {"-o exact, -ox ignored",
     {"-ox"},
     [] { EXPECT_EQ(options.message_offset, 0); }},
    {"-O", {"-O"}, [] { EXPECT_EQ(options.message_offset, 1); }},
    {"-pe",
     {"-PE"},
     [] {
       EXPECT_EQ(options.pupil_ellipse, 1);
       // An empty path shows that "-PE" was not taken for "-p", which would have asked for a
       // value.
       EXPECT_EQ(options.output_path, "");
     }},
    {"-q -t -y -avg -buttons",
     {"-q", "-t", "-y", "-avg", "-buttons"},
     [] {
       EXPECT_EQ(quiet, 1);
       EXPECT_EQ(options.use_tabs, 1);
       EXPECT_EQ(options.overwrite, 1);
       EXPECT_EQ(options.output_average, 1);
       EXPECT_EQ(options.output_buttons, 1);
     }},
    {"s row",
     {"-sfhmf", "-SCENECAM", "-sh"},
     [] {
       EXPECT_EQ(options.full_head_marker_flags, 1);
       // "-SCENECAM" sets two fields, the display mapping and the video frames.
       EXPECT_EQ(options.display_mapping, 1);
       EXPECT_EQ(options.video_frames, 1);
       EXPECT_EQ(options.preferred_sample_type, 128);
       EXPECT_EQ(options.output_events, 1);
     }},
    {"-sx ignored, -sg",
     {"-sp", "-sx", "-sg"},
     [] {
       // "-sp" first moves the type from its default 192 to 64, so the final 192 proves that "-sg"
       // was read and that the later option wins. "-sx" between them changes nothing.
       EXPECT_EQ(options.preferred_sample_type, 192);
       EXPECT_EQ(options.output_events, 1);
     }},
    {"-SEPRES all ten",
     {"-sepres", "1,2,3,4,5,6,7,8,9,10"},
     [] {
       // The ten values fill the fields in the order the record declares them, so checking the
       // first and the last covers both ends.
       EXPECT_EQ(options.physical_setup_state, 1);
       EXPECT_EQ(options.simulation_screen_distance, 1.0f);
       EXPECT_EQ(options.screen_pixel_b, 10.0f);
     }},
    {"-SEPRES partial keeps what was read",
     {"-SEPRES", "1,2,x"},
     [] {
       // Reading stops at "x": 1 and 2 are kept, the third field keeps its default of -200, and
       // the state stays 0 because the set is incomplete.
       EXPECT_EQ(options.physical_setup_state, 0);
       EXPECT_EQ(options.simulation_screen_distance, 1.0f);
       EXPECT_EQ(options.simulation_screen_distance_bot, 2.0f);
       EXPECT_EQ(options.screen_phys_l, -200.0f);
     }},
    {"-utf8 any case, -ux ignored",
     {"-utf8", "-ux"},
     [] { EXPECT_EQ(options.utf8, 1); }},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, OptionTable, testing::ValuesIn(kCases));

// A value is taken even when it starts with a dash: "-p" consumes "-dir" and "-miss" consumes "-",
// so "out" is left over as a file name.
TEST(ParseOptions, CollectsNamesInOrderAndSkipsValues) {
  Parsed p = parse({"a.qvr", "-p", "-dir", "out", "-miss", "-", "b", "-q"});
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.names, (std::vector<std::string>{"a.qvr", "out", "b"}));
  EXPECT_EQ(options.output_path, "-dir/");
  EXPECT_STREQ(options.arguments_used, "-p -miss -q ");
}

// A command line that must be refused, with the beginning of what it prints; more text may follow.
struct Failure {
  std::vector<std::string> args;
  const char* console_start;
};

// Cuts each argument to 12 characters, because some rows carry texts of 256 and 300.
void PrintTo(const Failure& f, std::ostream* os) {
  for (const std::string& a : f.args) *os << a.substr(0, 12) << ' ';
}

class FailingCommandLine : public testing::TestWithParam<Failure> {};

TEST_P(FailingCommandLine, FailsWithMessage) {
  Parsed p = parse(GetParam().args);
  EXPECT_EQ(p.result, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the whole output is shown when it fails.
  EXPECT_EQ(p.console.rfind(GetParam().console_start, 0), 0u) << p.console;
}

// Covers options whose value is missing, the disabled option, and texts too long for their buffer.
// The 256-character filter is the shortest that fails: with its terminating NUL it would need 257
// bytes of the 256 available.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailingCommandLine,
    testing::Values(
        Failure{{"-reparse"}, "Command line option -reparse is disabled!!!\n"},
        Failure{{"-REPARSE", "a.qvr"},
                "Command line option -reparse is disabled!!!\n"},
        Failure{{"-fout"}, "Command line option fout: -mising search text \n"},
        Failure{{"-fp"},
                "Command line option -fp: -mising number of decimals -fp "
                "<number of additional decimals> \n"},
        Failure{{"-DEBUG"}, "Command line option debug: -mising file name \n"},
        Failure{{"-p"}, "USAGE: qvr2asc  [options] <input .qvr file>\n"},
        Failure{{"-fout", std::string(256, 'x')},
                "Command line option fout: text longer than 255 characters \n"},
        Failure{
            {"-DEBUG", std::string(300, 'd')},
            "Command line option debug: text longer than 255 characters \n"}));

TEST(ParseOptions, UsageOfMissingPathIsTheWholeText) {
  Parsed p = parse({"-p"});
  // One USAGE line plus the 64 entries of kUsageLines in usage.cpp. Adding or removing a usage
  // line means changing this number.
  EXPECT_EQ(std::count(p.console.begin(), p.console.end(), '\n'), 65);
}

TEST(ParseOptions, TenFilterTextsFitAndTheEleventhFails) {
  std::vector<std::string> args;
  for (int i = 0; i < 10; ++i) {
    args.push_back("-fout");
    args.push_back("text" + std::to_string(i));
  }
  Parsed p = parse(args);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(options.filter_count, 10);
  EXPECT_STREQ(options.filter_texts[9], "text9");
  args.push_back("-fout");
  args.push_back("one more");
  // parse() resets the record first, so the filters are counted from zero again and the eleventh
  // text of this longer list is the one refused.
  p = parse(args);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.console,
            "Reached the maximum number of filter out texts of 10 \n");
}

// The upper limit from the accepting side: 255 characters and the NUL fill each 256-byte buffer
// exactly.
TEST(ParseOptions, LongestTextsThatFitAreKeptWhole) {
  std::string text(255, 'f');
  Parsed p = parse({"-fout", text, "-DEBUG", text});
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(options.filter_texts[0], text);
  EXPECT_EQ(options.debug_file_name, text);
}

TEST(ParseOptions, ArgumentsUsedKeepsWholeOptionsWithin511Characters) {
  // 100 options of five characters plus a space: 600 characters.
  std::vector<std::string> args(100, "-nmsg");
  args[84] = "-avgxxxxxxxx";  // the 85th: the first that does not fit
  parse(args);
  std::string used = options.arguments_used;
  EXPECT_LE(used.size(), 511u);
  // 84 options of six characters with their space make 504, leaving 7 of the 511. The 85th needs
  // 13 and is refused; another "-nmsg " would need only 6.
  EXPECT_EQ(used.size(), 84u * 6);
  // Later options would fit, but are left out after the first that did not.
  EXPECT_EQ(used.find("-avg"), std::string::npos);
  EXPECT_EQ(options.output_average, 1);  // still read, only not repeated
  // One option exactly filling the buffer.
  parse({"-" + std::string(509, 'a')});
  // The dash, 509 letters and the trailing space make 511, and the NUL takes the last of the 512
  // bytes.
  EXPECT_EQ(std::string(options.arguments_used).size(), 511u);
}

}  // namespace

}  // namespace qvr2asc
