// The "!GEOM" messages against the geometry record.
#include "geom_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "options.h"
#include "options_setup.h"

namespace qvr2asc {

namespace {

// Feeds one GeomState a run of messages in order. The eye centres and the forward vector come
// before screen_phys, so they are in place when the complete screen arrives and the mid-eye frame
// is checked.
TEST(GeomConfig, MessagesFillTheirFieldsAndAScreenCompletesTheMidEyeFrame) {
  init_options();
  GeomState geom;
  GEOMCONFIG& calGeom = geom.calGeom;
  read_geom_message(geom, "!GEOM pose_output_ref_type 2");
  // Leading blanks and a number directly after the colon must both be accepted.
  read_geom_message(geom,
                    "  !GEOM hm_eyecam_to_ref:1 2 3 4 5 6 7 8 9 10 11 12");
  read_geom_message(geom, "!GEOM eyecam_to_ecenter 0:  -30 10 600");
  read_geom_message(geom, "!GEOM eyecam_to_ecenter 1: 30 20 620");
  // The vector has length 5, not 1, so the frame expected below comes out right only if it is
  // normalised.
  read_geom_message(geom, "!GEOM fixedEyeUVec 2:  0 3 4");
  read_geom_message(geom, "!GEOM screen_pixel r 1919 l 0 t 0 b 1079");
  EXPECT_EQ(calGeom.pose_output_ref_type, 2);
  EXPECT_EQ(calGeom.hm_eyecam_to_ref[0][0], 1);
  // The twelve numbers fill the matrix row by row: the first lands in [0][0], the twelfth in
  // [2][3].
  EXPECT_EQ(calGeom.hm_eyecam_to_ref[2][3], 12);
  EXPECT_EQ(calGeom.eyecam_to_ecenter[1].z, 620);
  // The edges are stored in the order r, l, t, b, so index 0 is r and index 3 is b.
  EXPECT_EQ(calGeom.screen_pixel[0], 1919);
  EXPECT_EQ(calGeom.screen_pixel[3], 1079);
  // The pixel edges alone do not count as a new geometry; the value moves only with the physical
  // edges below.
  EXPECT_EQ(geom.vsq_report_geom_config, -1);

  testing::internal::CaptureStdout();  // no .asc file open: print goes here
  read_geom_message(geom, "!GEOM screen_phys r 260 l -260 t 160 b -160");
  // The first complete screen takes the value from -1 straight to 1, and the line is compared
  // exactly, with its blank before the newline.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "new vsq_report_geom_config 1 \n");
  EXPECT_EQ(calGeom.screen_phys[1], -260);
  // (y, z) = (3, 4) normalised to (0.6, 0.8); centre (0, 15, 610).
  const HMATRIX to_eyecam = {
      {1, 0, 0, 0}, {0, 0.8, 0.6, 15}, {0, -0.6, 0.8, 610}};
  // The inverse of to_eyecam: the rotation transposed and the translation -R^T t, here (0, 354,
  // -497) from t = (0, 15, 610).
  const HMATRIX to_mid = {{1, 0, 0, 0},
                          {0, 0.8, -0.6, -(0.8 * 15 - 0.6 * 610)},
                          {0, 0.6, 0.8, -(0.6 * 15 + 0.8 * 610)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      // Compared to within four units in the last place, because normalising and multiplying may
      // round differently from the literals.
      EXPECT_DOUBLE_EQ(calGeom.hm_midEye_to_eyecam[i][j], to_eyecam[i][j]);
      EXPECT_DOUBLE_EQ(calGeom.hm_eyecam_to_midEye[i][j], to_mid[i][j]);
    }

  testing::internal::CaptureStdout();
  // The bottom edge is absent, so this message must neither print nor count: the captured text
  // holds a single line, with 2 and not 3.
  read_geom_message(geom,
                    "!GEOM screen_phys r 260 l -260 t 160");  // incomplete
  read_geom_message(geom, "!GEOM screen_phys r 260 l -260 t 160 b -150");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "new vsq_report_geom_config 2 \n");
  // The second complete screen replaces the first, whose bottom edge was -160.
  EXPECT_EQ(calGeom.screen_phys[3], -150);
}

// Every field from its message, whatever the spacing around the colon.
TEST(GeomConfig, EveryFieldFromItsMessage) {
  GeomState geom;
  GEOMCONFIG& calGeom = geom.calGeom;
  const char* const twelve = " 1 2 3 4 5 6 7 8 9 10 11 12.5";
  // Pointers to the first and last number a message fills, with the values expected there; a list
  // that is cut short or shifted shows at one of the ends. They point into geom, which must
  // outlive the table.
  struct Case {
    std::string text;
    const double* first;
    const double* last;
    double first_value, last_value;
  };
  // Each case fills a different field or element, so one GeomState serves them all and no case can
  // pass on a value left by another. The spacing varies on purpose: a leading tab, several blanks
  // after the colon or none, and 6e2 for an exponent.
  const Case cases[] = {
      {std::string("!GEOM hm_mipicam_to_board:") + twelve,
       &calGeom.hm_mipicam_to_board[0][0], &calGeom.hm_mipicam_to_board[2][3],
       1, 12.5},
      {std::string("!GEOM hm_board_to_eyecam_mid:") + twelve,
       &calGeom.hm_board_to_eyecam_mid[0][0],
       &calGeom.hm_board_to_eyecam_mid[2][3], 1, 12.5},
      {std::string("\t!GEOM hm_eyecam_to_ref:   ") + twelve,
       &calGeom.hm_eyecam_to_ref[0][0], &calGeom.hm_eyecam_to_ref[2][3], 1,
       12.5},
      {std::string("!GEOM hm_screen_to_markers:") + twelve,
       &calGeom.hm_screen_to_markers[0][0], &calGeom.hm_screen_to_markers[2][3],
       1, 12.5},
      {std::string("!GEOM hm_world_to_screen:") + twelve,
       &calGeom.hm_world_to_screen[0][0], &calGeom.hm_world_to_screen[2][3], 1,
       12.5},
      {"!GEOM eyecam_to_ecenter 0:-1 2 -3", &calGeom.eyecam_to_ecenter[0].x,
       &calGeom.eyecam_to_ecenter[0].z, -1, -3},
      {"!GEOM eyecam_to_ecenter 1: 4 5 6e2", &calGeom.eyecam_to_ecenter[1].x,
       &calGeom.eyecam_to_ecenter[1].z, 4, 600},
      {"!GEOM fixedEyeUVec 0:  0.5 0 0.25", &calGeom.fixedEyeUVec[0].x,
       &calGeom.fixedEyeUVec[0].z, 0.5, 0.25},
      {"!GEOM fixedEyeUVec 1:  -0.5 0 0.75", &calGeom.fixedEyeUVec[1].x,
       &calGeom.fixedEyeUVec[1].z, -0.5, 0.75},
      {"!GEOM fixedEyeUVec 2:  0 3 4", &calGeom.fixedEyeUVec[2].x,
       &calGeom.fixedEyeUVec[2].z, 0, 4},
      {"!GEOM screen_pixel r 1919 l 0 t 0 b 1079", &calGeom.screen_pixel[0],
       &calGeom.screen_pixel[3], 1919, 1079},
  };
  for (const Case& c : cases) {
    read_geom_message(geom, c.text.c_str());
    // Exact comparison is sound here, since every expected value, such as 12.5 or 0.25, has an
    // exact binary form.
    EXPECT_EQ(*c.first, c.first_value) << c.text;
    EXPECT_EQ(*c.last, c.last_value) << c.text;
  }
}

// A message cut short or with numbers that are not finite leaves its field
// as it was (rather than mixing two geometries), and a screen that is not
// complete derives nothing.
TEST(GeomConfig, IncompleteOrGarbledMessagesChangeNothing) {
  GeomState geom;
  GEOMCONFIG& calGeom = geom.calGeom;
  // Gives the fields values other than zero first, so that a message that cleared its field would
  // be noticed.
  read_geom_message(geom, "!GEOM pose_output_ref_type 3");
  read_geom_message(geom,
                    "!GEOM hm_world_to_screen: 1 2 3 4 5 6 7 8 9 10 11 12");
  read_geom_message(geom, "!GEOM eyecam_to_ecenter 0: -30 10 600");
  read_geom_message(geom, "!GEOM screen_pixel r 1919 l 0 t 0 b 1079");
  geom.vsq_report_geom_config = -1;
  GEOMCONFIG before;
  // A byte copy carries any padding along too, so the memcmp below differs only if something has
  // written to the record.
  std::memcpy(&before, &calGeom, sizeof before);
  // Where the numbers differ from the stored ones, a partial store shows as well: "1 2" for eye
  // centre 0 would replace -30 and 10.
  const char* const texts[] = {
      "!GEOM hm_world_to_screen:  1 2 x",
      "!GEOM hm_world_to_screen:  1 2 3 4 5 6 7 8 9 10 11",
      "!GEOM eyecam_to_ecenter 0:  1 2",
      "!GEOM eyecam_to_ecenter 0:  1 nan 3",
      "!GEOM eyecam_to_ecenter 0:  1 2 inf",
      "!GEOM eyecam_to_ecenter 0:  1 2 1e999",  // beyond a double
      "!GEOM screen_pixel r 1 l 2 t 3",
      "!GEOM screen_pixel r 1 l 2 x 3 b 4",
      "!GEOM screen_phys r 260 l -260 t 160",
      "!GEOM screen_phys r 260 l -260 t 160 b -nan",
      "!GEOM pose_output_ref_type 99999999999",  // beyond an int
      "!GEOM pose_output_ref_type x",
  };
  // The capture spans the whole loop, so a report printed for any of the texts, the incomplete
  // screens included, fails the test.
  testing::internal::CaptureStdout();
  for (const char* text : texts) {
    read_geom_message(geom, text);
    // The copy is never refreshed: once a text changes the record, the later ones fail too, and
    // the first failure names the culprit.
    EXPECT_EQ(std::memcmp(&before, &calGeom, sizeof before), 0) << text;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(geom.vsq_report_geom_config, -1);
}

// Covers an empty text, a missing exclamation mark, an index past the last vector (2), a field
// without numbers, another kind of message and the bare keyword.
TEST(GeomConfig, OtherTextsChangeNothing) {
  GeomState geom;
  GEOMCONFIG& calGeom = geom.calGeom;
  // The marker 5 differs both from zero and from the 1 that the texts carry for x, so clearing and
  // storing would each be seen.
  calGeom.fixedEyeUVec[0].x = 5;
  for (const char* text :
       {"", "GEOM fixedEyeUVec 0: 1 2 3", "!GEOM fixedEyeUVec 3: 1 2 3",
        "!GEOM fixedEyeUVec 0: x", "TRIALID 1", "!GEOM"})
    read_geom_message(geom, text);
  EXPECT_EQ(calGeom.fixedEyeUVec[0].x, 5);
  // Nothing here sets this field, so it must still hold the 0 of a fresh GeomState.
  EXPECT_EQ(calGeom.pose_output_ref_type, 0);
}

}  // namespace

}  // namespace qvr2asc
