/*
 * Checks that Codec turns the bytes of a named encoding into UTF-8 text and back, and throws
 * CodecError for a name, a byte sequence or a character it cannot handle. The second argument of
 * encode holds the bytes the text came from; they decide whether a byte-order mark is written and
 * in which byte order. Without that argument the wide codecs write little-endian bytes and no
 * mark.
 */
#include "codec.h"

#include <gtest/gtest.h>

namespace redactor {
namespace {

using namespace std::string_literals;

TEST(Codec, NamesAndAliases) {
  for (const char* name : {"utf-8", "UTF8", "utf_8", "utf-16", "utf-32",
                           "ascii", "cp1252", "latin-1"})
    EXPECT_TRUE(Codec::exists(name)) << name;
  for (const char* name : {"", "nonsense", "utf-9"})
    EXPECT_FALSE(Codec::exists(name)) << name;
  EXPECT_THROW(Codec("nonsense"), CodecError);
}

struct RoundTrip {
  const char* codec;
  std::string bytes;
  std::string text;
};

TEST(Codec, DecodesAndEncodesBackToTheSameBytes) {
  // Rows with zero bytes need the s suffix, since a plain literal would end at its first NUL. In
  // cp1252 the byte 0x80 is the euro sign, U+20AC, which is E2 82 AC in UTF-8.
  const RoundTrip cases[] = {
      {"utf-8", "Zo\xC3\xAB", "Zo\xC3\xAB"},
      {"ascii", "plain", "plain"},
      {"cp1252", "\x80 Zo\xEB", "\xE2\x82\xAC Zo\xC3\xAB"},
      {"utf-16", "a\0\xE9\0"s, "a\xC3\xA9"},
      {"utf-32", "a\0\0\0"s, "a"},
  };
  for (const RoundTrip& c : cases) {
    Codec codec(c.codec);
    EXPECT_EQ(codec.decode(c.bytes), c.text) << c.codec;
    EXPECT_EQ(codec.encode(c.text, c.bytes), c.bytes) << c.codec;
  }
}

TEST(Codec, StopsAtBytesItCannotDecode) {
  // Kept one case a line, each beside what makes it undecodable.
  // clang-format off
  const std::pair<const char*, std::string> cases[] = {
      {"utf-8", "a\xFF"},
      {"utf-8", "a\xE2\x82"},        // cut-off sequence
      {"utf-8", "\xED\xA0\x80"},     // encoded surrogate
      {"ascii", "caf\xE9"},
      {"cp1252", "a\x81"},           // the five undefined bytes
      {"cp1252", "\x8D"},
      {"cp1252", "\x8F"},
      {"cp1252", "\x90"},
      {"cp1252", "\x9D"},
      {"utf-16", "abc"},             // odd length
      {"utf-16", "\x00\xD8"s},       // lone surrogate
  };
  // clang-format on
  for (const auto& [name, bytes] : cases)
    EXPECT_THROW(Codec(name).decode(bytes), CodecError) << name;
}

TEST(Codec, StopsAtTextItCannotEncode) {
  EXPECT_THROW(Codec("ascii").encode("caf\xC3\xA9"), CodecError);
  EXPECT_THROW(Codec("cp1252").encode("\xE4\xB8\x80"), CodecError);
  // The byte 0x81 is undefined in cp1252, so this control character must not pass through as that
  // byte.
  EXPECT_THROW(Codec("cp1252").encode("a\xC2\x81"), CodecError);  // U+0081
  EXPECT_EQ(Codec("cp1252").encode("\xE2\x82\xAC"), "\x80");
}

TEST(Codec, ByteOrderMarkOnlyWhereTheOriginalHadOne) {
  Codec u16("utf-16");
  // The literal is split because the letter a is a hex digit and would be read as part of the
  // escape before it.
  EXPECT_EQ(u16.decode("\xFF\xFE"
                       "a\0"s),
            "a");
  EXPECT_EQ(u16.decode("\xFE\xFF\0a"s), "a");
  EXPECT_EQ(u16.decode("a\0"s), "a");
  EXPECT_EQ(u16.encode("b",
                       "\xFF\xFE"
                       "a\0"s),
            "\xFF\xFE"
            "b\0"s);
  // The mark FE FF in the original selects big-endian, so b becomes 00 62.
  EXPECT_EQ(u16.encode("b", "\xFE\xFF\0a"s), "\xFE\xFF\0b"s);
  EXPECT_EQ(u16.encode("b", "a\0"s), "b\0"s);
  EXPECT_EQ(u16.encode("b"), "b\0"s);
  Codec u32("utf-32");
  EXPECT_EQ(u32.decode("\0\0\xFE\xFF\0\0\0a"s), "a");
  EXPECT_EQ(u32.encode("b", "\xFF\xFE\0\0a\0\0\0"s), "\xFF\xFE\0\0b\0\0\0"s);
  EXPECT_EQ(u32.encode("b"), "b\0\0\0"s);
  // A UTF-8 mark is ordinary text: kept by decoding, written back as it was.
  Codec u8("utf-8");
  EXPECT_EQ(u8.decode("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
}

TEST(Codec, EmptyInEmptyOut) {
  EXPECT_EQ(Codec("utf-16").decode(""), "");
  EXPECT_EQ(Codec("utf-8").encode(""), "");
}

}  // namespace
}  // namespace redactor
