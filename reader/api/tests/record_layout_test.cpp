// Run-time checks of the record constants that clients test against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qvr.h"

namespace qvr {

extern "C" int qvr_public_header_compiles_as_c(void);

TEST(PublicRecords, MissingValueHasItsBitPattern) {
  float missing = MISSING_VALUE;
  UINT32 bits;
  // Copying the bytes reads the bit pattern without breaking the aliasing rules. The pattern is
  // that of 100000000.0f, which a float holds exactly.
  std::memcpy(&bits, &missing, sizeof bits);
  EXPECT_EQ(bits, 0x4CBEBC20u);
  EXPECT_EQ(NOT_RECORDED, -32768);
  EXPECT_EQ(qvr_public_header_compiles_as_c(), ITEM_SAMPLE);
}

// Bit n of a mask stands for item code n, so the start codes 1, 3, 5, 7, 15 and 17 build 0x280AA.
TEST(PublicRecords, CodeGroupsHoldTheirCodes) {
  const struct {
    unsigned mask;
    std::initializer_list<int> codes;
  } groups[] = {
      {ITEM_EVENT_CODES,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 24, 25, 28}},
      {ITEM_EYE_EVENT_CODES, {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18}},
      {ITEM_START_CODES, {1, 3, 5, 7, 15, 17}},
      {ITEM_END_CODES, {2, 4, 6, 8, 16, 18}},
  };
  for (const auto& group : groups) {
    unsigned built = 0;
    for (int code : group.codes) built |= 1u << code;
    EXPECT_EQ(built, group.mask);
    // Runs beyond 31 on purpose: a 32-bit mask has no bit for codes 32 to 39, and the macro must
    // still answer false for them.
    for (int code = 0; code < 40; ++code) {
      bool member = std::find(group.codes.begin(), group.codes.end(), code) !=
                    group.codes.end();
      EXPECT_EQ(ITEM_IN_GROUP(code, group.mask), member) << code;
    }
  }
}

// The union's views share one address, so the type word alone decides which getter returns a
// pointer and which returns null.
TEST(PublicRecords, UnionViewsFollowTheTypeWord) {
  ALLF_DATA d{};
  d.fe.type = ITEM_SAMPLE;
  EXPECT_EQ(qvr_get_sample(&d), &d.fs);
  EXPECT_EQ(qvr_get_event(&d), nullptr);
  d.fe.type = ITEM_RECORDING;
  EXPECT_EQ(qvr_get_recording(&d), &d.rec);
  EXPECT_EQ(qvr_get_sample(&d), nullptr);
  d.fe.type = ITEM_MESSAGE;
  EXPECT_EQ(qvr_get_event(&d), &d.fe);
  EXPECT_EQ(qvr_get_recording(&d), nullptr);
}

}  // namespace qvr
