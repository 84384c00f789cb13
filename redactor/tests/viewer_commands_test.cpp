/*
 * Checks split through two paths: a table of texts that it divides into a kept prefix and a
 * redactable rest, and a loop of texts that it must refuse with RunFailure. The table also covers
 * texts without a command, which come back whole as the rest and do not throw. A known name with
 * the wrong arguments belongs in the loop, an unknown or incomplete head in the table.
 */
#include "viewer_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "run_failure.h"

namespace redactor {
namespace {

struct SplitCase {
  std::string text;
  std::string prefix;  // the rest is what follows it
  // GoogleTest finds this by argument-dependent lookup and shows the escaped text of a failing
  // case, so tabs, newlines and non-ASCII bytes stay readable.
  friend void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
  }
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, KeepsCommandAndFixedArguments) {
  const SplitCase& c = GetParam();
  auto [prefix, rest] = split(c.text);
  EXPECT_EQ(prefix, c.prefix);
  // With the prefix already checked, this fixes the rest exactly: no byte may be lost, repeated or
  // trimmed at the cut.
  EXPECT_EQ(prefix + rest, c.text);
}

// Only one space goes with the prefix, so "TRIALID  two spaces" leaves " two spaces" as the rest.
// "!V CLEAR 1 2 3 4" keeps three numbers and leaves "4". "!V V_CRT" has no space and further
// character after its name, so it counts as no command and never reaches the shape check that
// could throw.
INSTANTIATE_TEST_SUITE_P(
    Commands, SplitTable,
    ::testing::Values(
        // Names without fixed arguments keep "!V ", the name and one space.
        SplitCase{"TRIALID T1", "TRIALID "},
        SplitCase{"!V TRIAL_VAR subject S01", "!V TRIAL_VAR "},
        SplitCase{"TRIAL_VAR subject S01", "TRIAL_VAR "},
        SplitCase{"TRIAL_RESULT 1", "TRIAL_RESULT "},
        SplitCase{"!V TRIAL_VAR_LABELS a b", "!V TRIAL_VAR_LABELS "},
        SplitCase{"V_TRIAL_GROUPING g", "V_TRIAL_GROUPING "},
        SplitCase{"!V TRIAL_VAR_DATA d", "!V TRIAL_VAR_DATA "},
        SplitCase{"!V DRAW_LIST list.vcl", "!V DRAW_LIST "},
        SplitCase{"!V TARGET_POS TARG1 (1, 2)", "!V TARGET_POS "},
        SplitCase{"TRIALID  two spaces", "TRIALID "},
        SplitCase{"TRIALID x\ny", "TRIALID "},
        // Names with fixed arguments keep them and one following space.
        SplitCase{"!V CLEAR 1 2 3", "!V CLEAR 1 2 3"},
        SplitCase{"!V CLEAR 1 2 3 4", "!V CLEAR 1 2 3 "},
        SplitCase{"!V CLEAR 1 2 34", "!V CLEAR 1 2 34"},
        SplitCase{"!V CLEAR 1\n2\t3 x", "!V CLEAR 1\n2\t3 "},
        SplitCase{"!V CLEAR \xd9\xa1 \xd9\xa2 \xd9\xa3 x",
                  "!V CLEAR \xd9\xa1 \xd9\xa2 \xd9\xa3 "},  // Arabic digits
        SplitCase{"DISPLAY_COORDS 0 0 1023 767", "DISPLAY_COORDS 0 0 1023 767"},
        SplitCase{"GAZE_COORDS 0.0 0.0 1023.5 767.0 tail",
                  "GAZE_COORDS 0.0 0.0 1023.5 767.0 "},
        SplitCase{"!V IMGLOAD CENTER img.png 0 0", "!V IMGLOAD CENTER "},
        SplitCase{"!V IMGLOAD FILL", "!V IMGLOAD FILL"},
        SplitCase{"!V DRAWLINE 1 2 3 4 5 6 7 x", "!V DRAWLINE 1 2 3 4 5 6 7 "},
        SplitCase{"!V DRAWBOX 1 2 3 4 5 6 7 note", "!V DRAWBOX 1 2 3 4 5 6 7 "},
        SplitCase{"!V FILLBOX 1 2 3 4 5 6 7", "!V FILLBOX 1 2 3 4 5 6 7"},
        SplitCase{"!V FIXPOINT 1 2 3 4 5 6 7 8 9 10 end",
                  "!V FIXPOINT 1 2 3 4 5 6 7 8 9 10 "},
        SplitCase{"!V VFRAME 1 2 3 movie.avi", "!V VFRAME 1 2 3 "},
        SplitCase{"!V IAREA RECTANGLE 1 10 20 30 40 face",
                  "!V IAREA RECTANGLE 1 10 20 30 40 "},
        SplitCase{"!V IAREA -200 300 INTPL FREEHAND 2 10,20 30,40 hand",
                  "!V IAREA -200 300 INTPL FREEHAND 2 10,20 30,40 "},
        SplitCase{"!V IAREA +5 ELLIPSE 1 2 3 4 5 e",
                  "!V IAREA +5 ELLIPSE 1 2 3 4 5 "},
        SplitCase{"!V IAREA FILE areas.ias", "!V IAREA FILE "},
        SplitCase{"V_RT BUTTON 1 2", "V_RT BUTTON "},
        SplitCase{"!V V_CRT FIXATION x", "!V V_CRT FIXATION "},
        // No command: everything is redactable.
        SplitCase{"TRIALID ", ""}, SplitCase{"TRIALID", ""},
        SplitCase{"TRIALID\tx", ""}, SplitCase{"UNKNOWN name", ""},
        SplitCase{"recorded by John", ""}, SplitCase{"!V  TRIALID x", ""},
        SplitCase{"trialid x", ""}, SplitCase{"!V V_CRT", ""},
        SplitCase{"", ""}));

// Each text has a known name but breaks its shape: DRAWLINE has six numbers where seven are
// needed, FREEHAND lacks comma-joined pairs, and CLEAR lacks its "!V ".
TEST(Split, ShapeThatDoesNotFitEndsTheRun) {
  for (const char* text :
       {"!V DISPLAY_COORDS 0 0 1023 767", "!V V_RT BUTTON", "CLEAR 1 2 3",
        "V_CRT FIXATION x", "!V DRAWLINE 1 2 3 4 5 6", "!V IMGLOAD STRETCH",
        "!V IAREA RECTANGLE 1 2 3 4", "!V IAREA FREEHAND 2 10 20"}) {
    SCOPED_TRACE(text);
    try {
      split(text);
      // Reached only when split returns normally; the loop still goes on to the remaining texts.
      ADD_FAILURE() << "no failure";
    } catch (const RunFailure& e) {
      EXPECT_EQ(e.what(),
                "Unexpected regex match failure: " + std::string(text));
    }
  }
}

}  // namespace
}  // namespace redactor
