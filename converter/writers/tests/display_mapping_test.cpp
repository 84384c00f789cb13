// Display-area mapping: the message parsers and the four mapping functions,
// over sequences of messages as a run meets them.
#include "display_mapping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "options.h"
#include "options_setup.h"
#include "qvr_records.h"

namespace qvr2asc {

namespace {

// Each case feeds a sequence of messages through the two parsers into one DisplayArea, then sets
// the option and reads all four mapping functions at fixed inputs. The option is set after the
// parsing, so the parsers must store their numbers without it and the mapping must consult it when
// called. Mapping off means identity: position 0 stays 0, and the resolutions 25 and 20 come back
// unchanged.
constexpr float M = MISSING_VALUE;

struct Message {
  bool area;  // DISPLAY_AREA_COORDS parser, else DISPLAY_COORDS
  const char* text;
};

struct Case {
  const char* name;
  std::vector<Message> messages;
  int display_mapping;
  float x0, y0, ppdx25,
      ppdy20;  // getMappedX(0), getMappedY(0), PPDX(25), PPDY(20)
};

// Display 0 0 1023 767 and area 100 50 900 650: the area widened by
// 1/0.95 - 1 of its size on each side spans 57.894737 .. 942.105263 by
// 18.421053 .. 681.578947.
constexpr float kX0 = 57.894737f, kY0 = 18.421053f;
// A resolution is scaled by mapped span over display span, with no offset: 884.210526 * 25 / 1023
// is about 21.608, and 663.157895 * 20 / 767 is about 17.292.
constexpr float kPpdX = 884.210526f * 25 / 1023, kPpdY = 663.157895f * 20 / 767;

const Message kDisplay{false, "DISPLAY_COORDS 0 0 1023 767"};
const Message kArea{true, "DISPLAY_AREA_COORDS 100 50 900 650"};

// A faulty message wipes the earlier values of its own kind instead of keeping them, while the
// other kind survives, so one good message is enough to switch the mapping on again. Equal edges,
// as in 40 to 40, would give a zero span to divide by, so they count as off. The shifted display
// gives the same results because only its size enters: 1123 - 100 is 1023.
const Case kCases[] = {
    {"both messages", {kDisplay, kArea}, 1, kX0, kY0, kPpdX, kPpdY},
    {"without the option: identity", {kDisplay, kArea}, 0, 0, 0, 25, 20},
    {"area only: off", {kArea}, 1, 0, 0, 25, 20},
    {"word after a prefix",
     {{false, "!V DISPLAY_COORDS 0 0 1023 767"},
      {true, "12 DISPLAY_AREA_COORDS\t100 50 900 650 extra"}},
     1,
     kX0,
     kY0,
     kPpdX,
     kPpdY},
    {"three numbers switch it off",
     {kDisplay, kArea, {false, "DISPLAY_COORDS 0 0 1023"}},
     1,
     0,
     0,
     25,
     20},
    {"a complete message switches it on again",
     {kArea, {false, "DISPLAY_COORDS 0 0 1023"}, kDisplay},
     1,
     kX0,
     kY0,
     kPpdX,
     kPpdY},
    {"no width: off",
     {kArea, {false, "DISPLAY_COORDS 40 0 40 767"}},
     1,
     0,
     0,
     25,
     20},
    {"no height: off",
     {kArea, kDisplay, {false, "DISPLAY_COORDS 0 9 1023 9"}},
     1,
     0,
     0,
     25,
     20},
    {"bad area message: off",
     {kDisplay, kArea, {true, "DISPLAY_AREA_COORDS 1 2 x 4"}},
     1,
     0,
     0,
     25,
     20},
    {"number out of range: off",
     {kArea, {false, "DISPLAY_COORDS 0 0 99999999999 767"}},
     1,
     0,
     0,
     25,
     20},
    {"null area text changes nothing",
     {kDisplay, kArea, {true, nullptr}},
     1,
     kX0,
     kY0,
     kPpdX,
     kPpdY},
    {"a shifted display",
     {{false, "DISPLAY_COORDS 100 100 1123 867"}, kArea},
     1,
     kX0,
     kY0,
     kPpdX,
     kPpdY},
};

class DisplayMapping : public ::testing::TestWithParam<Case> {
 protected:
  // Options are global, so they are reset before and after each case to keep display_mapping from
  // leaking into other tests.
  void SetUp() override { init_options(); }
  void TearDown() override { init_options(); }

  DisplayArea area;  // as at the start of a run: every value missing
};

TEST_P(DisplayMapping, MessagesThenMapping) {
  const Case& c = GetParam();
  for (const Message& m : c.messages)
    m.area ? parseDisplayAreaCoords(area, m.text)
           : parseDisplayCoords(area, m.text);
  mutable_options().display_mapping = c.display_mapping;
  EXPECT_NEAR(getMappedX(area, 0), c.x0, 1e-4);
  EXPECT_NEAR(getMappedY(area, 0), c.y0, 1e-4);
  EXPECT_NEAR(getMappedPPDX(area, 25), c.ppdx25, 1e-4);
  EXPECT_NEAR(getMappedPPDY(area, 20), c.ppdy20, 1e-4);
  // A missing value stays missing.
  EXPECT_EQ(getMappedX(area, M), M);
  EXPECT_EQ(getMappedPPDY(area, M), M);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DisplayMapping, ::testing::ValuesIn(kCases), [](const auto& info) {
      std::string n;
      // Test names may hold only letters, digits and underscores, so "no width: off" becomes
      // "no_width__off". The cast is needed because isalnum is undefined for negative char values.
      for (const char* p = info.param.name; *p != '\0'; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(DisplayMappingSpan, FarEdgeOfTheDisplayIsTheFarEdgeOfTheWidenedArea) {
  init_options();
  mutable_options().display_mapping = 1;
  DisplayArea area;
  parseDisplayCoords(area, "DISPLAY_COORDS 0 0 1023 767");
  parseDisplayAreaCoords(area, "DISPLAY_AREA_COORDS 100 50 900 650");
  // The scale carries 1023 to 57.894737 + 884.210526. The tolerance is wider than in the table
  // because neighbouring floats near 942 are already about 0.00006 apart.
  EXPECT_NEAR(getMappedX(area, 1023), 942.105263f, 1e-3);
  EXPECT_NEAR(getMappedY(area, 767), 681.578947f, 1e-3);
  // This test has no fixture to restore the options for it.
  init_options();
}

}  // namespace

}  // namespace qvr2asc
