/*
 * Walks recordings held in memory with QvrEvents and checks what each event offers, what it writes
 * back and which damage ends the run. next() gives the preamble first, then ordinary messages in
 * file order, then long messages joined from their parts, and at last a null pointer. A caller
 * reads the strings of an event, stages replacements and flushes once; only then do the bytes
 * change, and their number stays the same. Damage and text the codec cannot handle surface as
 * RunFailure.
 */
#include "events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec.h"
#include "run_failure.h"

namespace redactor {
namespace {

using namespace std::string_literals;

// A message record as the recording writers produce it.
std::string message(std::uint32_t time, const std::string& body) {
  // The record is put together byte by byte, so its zero bytes need no special literal. message(1,
  // "a") gives 12 bytes: 18 00 '!', 00 00 00 01, '^', 00 01, the a and a closing NUL.
  std::string r;
  r += '\x18';
  r += '\x00';
  r += '!';
  for (int shift = 24; shift >= 0; shift -= 8)
    r += static_cast<char>((time >> shift) & 0xFF);
  r += '^';
  // The length field has two bytes, so a body may have at most 65535 bytes; a longer one would be
  // written with a wrong length.
  r += static_cast<char>(body.size() >> 8);
  r += static_cast<char>(body.size() & 0xFF);
  return r + body + '\0';
}

// Sample-like filler: bytes that hold no 0x18.
const std::string kSamples = "\x01\xe4\x00\x00\x03\xe8\x01\x02\x03\x04"s;

const std::string kPreamble =
    "TORVANE_LAB_COMBFILE\n"
    "** DATE: Mon Jan  1 10:00:00 2024\n"
    "RECORDED BY QvrRec 1.0\n"
    "recorded by  Jane Doe\n"
    "** NOTE: recorded by hand\n"s;

// Owns the bytes that the events look at and write to. It has to outlive them, and the string must
// not be resized while they are in use.
struct Buffer {
  std::string bytes;
  Map map() {
    return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  }
};

// Runs through the whole buffer without staging anything. Each event is flushed before the next is
// fetched, the order that the tests with their own loop keep as well.
std::vector<std::unique_ptr<QvrEvent>> allEvents(Buffer& buf,
                                                 const Codec& codec) {
  QvrEvents events(buf.map(), codec);
  std::vector<std::unique_ptr<QvrEvent>> out;
  while (auto ev = events.next()) {
    ev->flush();
    out.push_back(std::move(ev));
  }
  return out;
}

// Gives the text of the RunFailure, or an empty string when the run got through. Other exceptions
// pass on and fail the test.
std::string failureOf(Buffer& buf, const Codec& codec) {
  try {
    allEvents(buf, codec);
  } catch (const RunFailure& e) {
    return e.what();
  }
  return "";
}

class EventsTest : public ::testing::Test {
 protected:
  Codec utf8{"utf-8"};
};

TEST_F(EventsTest, FindsPreambleThenMessagesThenLongMessages) {
  // The parts of the long messages 7 and x_2 are interleaved with each other and with ordinary
  // messages, so joining has to go by the label and not by position. The second label also shows
  // that an underscore may be part of it.
  Buffer buf{kPreamble + "ENDP:\n" + kSamples +
             message(1000, "!V LONGMS_ST_7 abc") + message(1001, "TRIALID 1") +
             kSamples + message(1002, "!V LONGMS_ST_x_2 uvw") +
             message(1003, "!V LONGMS_CONT_7 def") + message(1004, "plain\n") +
             message(1005, "!V LONGMS_CONT_x_2 xyz") + "\0\0"s};
  QvrEvents events(buf.map(), utf8);
  std::vector<std::string> seen;
  while (auto ev = events.next()) {
    std::string line = ev->category() + ":" + ev->text();
    if (ev->time()) line += "@" + std::to_string(*ev->time());
    seen.push_back(line);
    ev->flush();
  }
  // Long messages come after the ordinary ones although they start earlier in the file, and each
  // carries the time of its first part.
  std::vector<std::string> expected = {
      "PREAMBLE:" + kPreamble, "MESSAGE:TRIALID 1@1001", "MESSAGE:plain@1004",
      "MESSAGE:abcdef@1000", "MESSAGE:uvwxyz@1002"};
  EXPECT_EQ(seen, expected);
}

TEST_F(EventsTest, PreambleOffersOnlyRecordedByLines) {
  Buffer buf{kPreamble + "ENDP:\n"};
  QvrEvents events(buf.map(), utf8);
  auto pre = events.next();
  ASSERT_TRUE(pre);
  // numstrings() counts all five lines, whereas strings() offers just two of them, each with its
  // own line index, which stage() expects back.
  EXPECT_EQ(pre->numstrings(), 5u);
  // The 6 bytes are the end line "ENDP:\n", which belongs to the event but not to its text.
  EXPECT_EQ(pre->numbytes(), kPreamble.size() + 6);
  EXPECT_FALSE(pre->time());
  std::vector<IndexedString> expected = {{2, "RECORDED BY QvrRec 1.0"},
                                         {3, "recorded by  Jane Doe"}};
  EXPECT_EQ(pre->strings(), expected);
  pre->flush();
  EXPECT_FALSE(events.next());
}

TEST_F(EventsTest, PreambleLineRedactedShorterIsFilledWithSpaces) {
  Buffer buf{kPreamble + "ENDP:\n" + message(5, "x")};
  const std::string original = buf.bytes;
  QvrEvents events(buf.map(), utf8);
  auto pre = events.next();
  // A refused staging leaves the event usable: the next call stages a shorter text for the same
  // line.
  EXPECT_THROW(pre->stage(3, "recorded by  Jane Doe and more"),
               QvrEventGetsLongerError);
  pre->stage(3, "recorded by  J");
  pre->flush();
  std::string expected = original;
  // The line has 21 bytes and the new text 14, so seven spaces follow. Spaces keep the line
  // readable as text and the line feed in its place.
  expected.replace(expected.find("recorded by  Jane Doe"), 21,
                   "recorded by  J       ");
  EXPECT_EQ(buf.bytes, expected);
  EXPECT_EQ(pre->log(), kPreamble + "\n" +
                            "TORVANE_LAB_COMBFILE\n"
                            "** DATE: Mon Jan  1 10:00:00 2024\n"
                            "RECORDED BY QvrRec 1.0\n"
                            "recorded by  J       \n"
                            "** NOTE: recorded by hand\n");
  // After a flush the event is finished: it can be neither written again nor given new text.
  EXPECT_THROW(pre->flush(), QvrEventWasFlushedError);
  EXPECT_THROW(pre->stage(2, "x"), QvrEventWasFlushedError);
}

TEST_F(EventsTest, PreambleWithCrLfLinesKeepsItsBytes) {
  Buffer buf{"TORVANE_LAB_5200FILE\r\nrecorded by Bob\r\nENDP:\n"s};
  QvrEvents events(buf.map(), utf8);
  auto pre = events.next();
  auto strings = pre->strings();
  ASSERT_EQ(strings.size(), 1u);
  // Lines are split at the line feed alone, so the carriage return is part of the string. The
  // replacement has to bring it along, or the line would be filled with a space behind the new
  // text.
  EXPECT_EQ(strings[0].second, "recorded by Bob\r");
  pre->stage(1, "recorded by ***\r");
  pre->flush();
  EXPECT_EQ(buf.bytes, "TORVANE_LAB_5200FILE\r\nrecorded by ***\r\nENDP:\n");
}

TEST_F(EventsTest, PreambleFailures) {
  // The part before the end line must end in a line feed. Here it is empty, "abc" and "a\nb".
  for (std::string bytes : {"ENDP:\n"s, "abcENDP:\n"s, "a\nbENDP:\nrest"s}) {
    SCOPED_TRACE(bytes);
    Buffer buf{bytes};
    EXPECT_EQ(failureOf(buf, utf8), "QVR preamble does not end with newline");
  }
  // A CR LF form of the end line does not end the preamble; a later one does.
  Buffer buf{"A\nENDP:\r\nrecorded by X\nENDP:\n"s};
  auto evs = allEvents(buf, utf8);
  ASSERT_EQ(evs.size(), 1u);
  // The end line with CR LF has become an ordinary preamble line, so "recorded by X" after it is
  // still found.
  EXPECT_EQ(evs[0]->strings().size(), 1u);
}

TEST_F(EventsTest, WithoutEndOfPreambleMessagesAreFoundFromByteZero) {
  Buffer buf{message(7, "hello") + kSamples};
  auto evs = allEvents(buf, utf8);
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0]->category(), "MESSAGE");
  EXPECT_EQ(evs[0]->text(), "hello");
  // 11 bytes of record around the 5 bytes of the body.
  EXPECT_EQ(evs[0]->numbytes(), 16u);
}

TEST_F(EventsTest, CandidatesThatDoNotFitAreSkipped) {
  // Each entry is put behind a good record and breaks one condition of the record pattern. Such
  // bytes can occur by chance among samples, so they are passed over without a failure.
  std::vector<std::string> junk = {
      "\x18"s,                                            // at the very end
      "\x18\x00!\x00\x00\x00\x01^\x00\x01"s,              // k + 10 outside
      "\x18\x00!\x00\x00\x00\x01^\x00\x02\x00\x41\x00"s,  // body starts with 0
      "\x18\x00!\x00\x00\x00\x01^\x00\x00\x41\x00"s,      // L = 0
      "\x18\x00#\x00\x00\x00\x01^\x00\x01\x41\x42"s,      // not '!'
      "\x18\x00!\x00\x00\x00\x01_\x00\x01\x41\x42"s,      // not '^'
  };
  for (const std::string& j : junk) {
    SCOPED_TRACE(testing::PrintToString(j));
    Buffer buf{message(1, "a") + j};
    auto evs = allEvents(buf, utf8);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0]->text(), "a");
  }
  // L reaching past the end of the file.
  Buffer cut{"\x18\x00!\x00\x00\x00\x01^\x00\x05\x41\x42\x43\x44\x45"s};
  // The five body bytes are present, but the closing NUL would be at index 15 of a file of 15
  // bytes. That makes it no record at all, unlike a record whose last byte is there but is not
  // NUL.
  EXPECT_TRUE(allEvents(cut, utf8).empty());
}

TEST_F(EventsTest, RecordWithoutTerminatingNulEndsTheRun) {
  // The length is 2, so the body is "AB" and the C stands in the place of the NUL. The time bytes
  // 01 02 03 04 make 16909060 with the high byte first.
  Buffer buf{"\x18\x00!\x01\x02\x03\x04^\x00\x02\x41\x42\x43 "s};
  EXPECT_EQ(failureOf(buf, utf8), "QVR message 16909060 lacks nul byte");
}

TEST_F(EventsTest, InsideOfARecordIsNeverScanned) {
  // The body holds the bytes of another record; only the outer one counts.
  std::string inner = message(9, "inner");
  // After a record the search goes on behind its closing NUL, so the start mark inside the body is
  // never looked at.
  Buffer buf{message(8, "x" + inner)};
  auto evs = allEvents(buf, utf8);
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(*evs[0]->time(), 8u);
}

struct TextCase {
  std::string body;
  std::string text;
  // gtest finds this function by the type of its argument and uses it to show the parameter, with
  // zero bytes and line feeds escaped.
  friend void PrintTo(const TextCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.body);
  }
};

class MessageTextTable : public ::testing::TestWithParam<TextCase> {};

// Trimming has an order: one final line feed goes first, then the NULs before it. So "abc\0\n"
// gives "abc", but "ab\n\0" loses only its NUL and keeps the line feed. A body that is just a line
// feed stays whole, and a NUL between other characters is text.
TEST_P(MessageTextTable, TextExcludesNulPaddingAndFinalLineFeed) {
  Codec utf8("utf-8");
  Buffer buf{message(3, GetParam().body)};
  auto evs = allEvents(buf, utf8);
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0]->text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageTextTable,
    ::testing::Values(TextCase{"abc\0\0"s, "abc"}, TextCase{"abc\n"s, "abc"},
                      TextCase{"abc\0\n"s, "abc"}, TextCase{"\n"s, "\n"},
                      TextCase{"a\n\n"s, "a\n"}, TextCase{"a\0b\0"s, "a\0b"s},
                      TextCase{"ab\n\0"s, "ab\n"}, TextCase{"a"s, "a"},
                      // The long prefix needs a byte after it to count.
                      TextCase{"!V LONGMS_ST_7 "s, "!V LONGMS_ST_7 "},
                      TextCase{"!V LONGMS_STX_7 a"s, "!V LONGMS_STX_7 a"},
                      TextCase{"!V LONGMS_ST_ a"s, "!V LONGMS_ST_ a"},
                      TextCase{"!V LONGMS_ST_7"s, "!V LONGMS_ST_7"}));

TEST_F(EventsTest, MessageStagingPadsWithNulAndRefusesLonger) {
  Buffer buf{kSamples + message(42, "Name: Alice\0\0\n"s) + kSamples};
  std::string expected = buf.bytes;
  QvrEvents events(buf.map(), utf8);
  auto msg = events.next();
  EXPECT_EQ(msg->text(), "Name: Alice");
  // The limit is the 11 bytes of the text, not the 14 of the body: the twelfth character is
  // refused although padding follows.
  EXPECT_THROW(msg->stage(0, "Name: Alice!"), QvrEventGetsLongerError);
  // A message has a single string, so 0 is its only index.
  EXPECT_THROW(msg->stage(1, "x"), std::out_of_range);
  msg->stage(0, "Name: ***");
  msg->stage(0, "Name: A**");  // the last staging counts
  msg->flush();
  // The staged text is two bytes shorter, and the gap is filled with NULs. The old padding and the
  // line feed behind it stay where they were.
  expected.replace(expected.find("Alice"), 5, "A**\0\0"s);
  EXPECT_EQ(buf.bytes, expected);
  EXPECT_EQ(msg->log(), "MSG\t42 Name: Alice\nMSG\t42 Name: A**\n");
  EXPECT_THROW(msg->flush(), QvrEventWasFlushedError);
}

TEST_F(EventsTest, MessageOfEqualLengthIsWrittenWithoutFill) {
  Buffer buf{message(1, "abc")};
  QvrEvents events(buf.map(), utf8);
  auto msg = events.next();
  msg->stage(0, "xyz");
  msg->flush();
  EXPECT_EQ(buf.bytes, message(1, "xyz"));
}

TEST_F(EventsTest, LongMessageIsDealtBackOverItsParts) {
  std::string st = message(10, "!V LONGMS_ST_7 abc");
  std::string other = message(11, "between");
  std::string cont = message(12, "!V LONGMS_CONT_7 def\n");
  Buffer buf{st + other + cont};
  QvrEvents events(buf.map(), utf8);
  // The ordinary message comes out first, even though the long message began before it.
  auto between = events.next();
  between->flush();
  auto lm = events.next();
  ASSERT_TRUE(lm);
  EXPECT_EQ(lm->text(), "abcdef");
  EXPECT_EQ(*lm->time(), 10u);
  // Both records count in full, with their headers, prefixes and closing NULs.
  EXPECT_EQ(lm->numbytes(), st.size() + cont.size());
  // The new text is first filled up to the 6 bytes of "abcdef" and then dealt out by the old part
  // lengths: "XY\0" goes to the first part and three NULs to the second. Prefixes, times and the
  // final line feed of the second part are not touched.
  lm->stage(0, "XY");
  lm->flush();
  EXPECT_EQ(buf.bytes, message(10, "!V LONGMS_ST_7 XY\0"s) + other +
                           message(12, "!V LONGMS_CONT_7 \0\0\0\n"s));
  EXPECT_EQ(lm->log(), "MSG\t10 abcdef\nMSG\t10 XY\n");
  EXPECT_FALSE(events.next());
}

TEST_F(EventsTest, LongMessageChangedOnlyInItsSecondPart) {
  Buffer buf{message(1, "!V LONGMS_ST_a ab") +
             message(2, "!V LONGMS_CONT_a cd")};
  QvrEvents events(buf.map(), utf8);
  auto lm = events.next();
  // Of the 4 bytes "ab*\0" the first two equal the old first part, so the change shows only in the
  // second.
  lm->stage(0, "ab*");
  lm->flush();
  EXPECT_EQ(buf.bytes, message(1, "!V LONGMS_ST_a ab") +
                           message(2, "!V LONGMS_CONT_a *\0"s));
}

TEST_F(EventsTest, LongMessagePartsMaySplitACharacter) {
  // "é" is cut between the parts, as a writer that cuts at any byte does.
  Buffer buf{message(1, "!V LONGMS_ST_a Jos\xc3") +
             message(2, "!V LONGMS_CONT_a \xa9 Ruiz")};
  QvrEvents events(buf.map(), utf8);
  auto lm = events.next();
  ASSERT_TRUE(lm);
  // Neither part can be decoded by itself, so the bytes have to be joined before they are decoded.
  EXPECT_EQ(lm->text(), "Jos\xc3\xa9 Ruiz");
  // The parts hold 4 and 6 bytes. The new text has 9, so the first part takes the four stars and
  // the second takes " Ruiz" and one NUL.
  lm->stage(0, "**** Ruiz");
  lm->flush();
  EXPECT_EQ(buf.bytes, message(1, "!V LONGMS_ST_a ****") +
                           message(2, "!V LONGMS_CONT_a  Ruiz\0"s));
}

TEST_F(EventsTest, LongMessagesOutOfRegisterEndTheRun) {
  // Three faults of order: a continuation without a start, two starts with one label, and a
  // continuation before its start.
  for (std::string bytes :
       {message(1, "!V LONGMS_CONT_7 a"),
        message(1, "!V LONGMS_ST_7 a") + message(2, "!V LONGMS_ST_7 b"),
        message(1, "!V LONGMS_CONT_7 a") + message(2, "!V LONGMS_ST_7 b")}) {
    Buffer buf{bytes};
    EXPECT_EQ(failureOf(buf, utf8), "QvrMessage times & types out of register");
  }
  // The groups before the faulty one are produced first.
  Buffer buf{message(1, "!V LONGMS_ST_1 a") + message(2, "!V LONGMS_CONT_2 b")};
  // A start without a continuation is a complete long message. The continuation of label 2 has no
  // start, and this comes out only when its own group is asked for.
  QvrEvents events(buf.map(), utf8);
  auto first = events.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(), "a");
  first->flush();
  EXPECT_THROW(events.next(), RunFailure);
}

TEST_F(EventsTest, UndecodableBytesEndTheRun) {
  Buffer msg{message(77, "caf\xe9")};
  EXPECT_EQ(failureOf(msg, utf8),
            "QVR message 77 cannot be decoded with codec utf-8");
  // The failure text counts lines from 1, so the second line is named 2, while stage() and
  // strings() use index 1 for it.
  Buffer pre{"A\nrecorded by \xff\nENDP:\n"s};
  EXPECT_EQ(failureOf(pre, utf8),
            "QVR preamble line 2 cannot be decoded with codec utf-8");
  // The same byte E9 is a valid character in cp1252, so the codec decides whether the run fails.
  Codec cp1252("cp1252");
  Buffer ok{message(77, "caf\xe9")};
  auto evs = allEvents(ok, cp1252);
  EXPECT_EQ(evs[0]->text(), "caf\xc3\xa9");
}

TEST_F(EventsTest, TextTheCodecCannotEncodeEndsTheRun) {
  Codec ascii("ascii");
  Buffer buf{message(1, "Bob")};
  QvrEvents events(buf.map(), ascii);
  auto msg = events.next();
  // Encoding takes place in stage(), so the failure comes before a byte of the buffer has changed.
  try {
    msg->stage(0, "\xc3\xa9");
    ADD_FAILURE() << "no failure";
  } catch (const RunFailure& e) {
    EXPECT_EQ(std::string(e.what()),
              "Redacted text cannot be encoded with codec ascii: \xc3\xa9");
  }
}

TEST_F(EventsTest, MultiByteTextCountsBytesNotCharacters) {
  // "Zoë" is 4 bytes in utf-8: three one-byte stars fit, four two-byte
  // dashes do not.
  Buffer buf{message(1, "Zo\xc3\xab")};
  QvrEvents events(buf.map(), utf8);
  auto msg = events.next();
  // The dash used here takes three bytes, so two of them need 6 where the text has 4. Counted in
  // characters, 2 against 3 would have fitted.
  EXPECT_THROW(msg->stage(0, "\xe2\x80\x94\xe2\x80\x94"),
               QvrEventGetsLongerError);
  msg->stage(0, "***");
  msg->flush();
  EXPECT_EQ(buf.bytes, message(1, "***\0"s));
}

// The pieces of the literal are split before B and b because both are hex digits and would be
// drawn into the escape in front of them.
TEST_F(EventsTest, ByteOrderMarkIsKeptOnlyWhereTheOriginalHadOne) {
  Codec utf16("utf-16");
  // "Bob" big-endian after a byte-order mark, then NUL padding.
  Buffer buf{message(1,
                     "\xfe\xff\x00"
                     "B\x00o\x00"
                     "b\x00\x00"s)};
  QvrEvents events(buf.map(), utf16);
  auto msg = events.next();
  EXPECT_EQ(msg->text(), "Bob");
  // The staged text has no mark; the original bytes supply it together with the byte order. FE FF
  // and three characters of two bytes make 8 bytes, as before, so the two padding bytes remain.
  msg->stage(0, "***");
  msg->flush();
  EXPECT_EQ(buf.bytes, message(1, "\xfe\xff\x00*\x00*\x00*\x00\x00"s));
}

TEST(IsCompressed, FirstLineEndsInZip) {
  struct Case {
    std::string bytes;
    bool compressed;
  };
  // One carriage return before the line feed is dropped, and the rest must end in a space and ZIP.
  // "A ZIP\r\r\n" therefore fails, since one carriage return is left over, and "ZIP\n" lacks the
  // space. A first line that ends with the file counts too.
  for (const Case& c :
       std::vector<Case>{{"TORVANE_LAB_5200FILE ZIP\nA\n", true},
                         {"TORVANE_LAB_VSQFILE ZIP\r\nA\n", true},
                         {"TORVANE_LAB_COMBFILE\n", false},
                         {"TORVANE_LAB_5200FILE\r\nX ZIP\n", false},
                         {"ZIP\n", false},
                         {"A ZIP \n", false},
                         {"A ZIP\r\r\n", false},
                         {"A ZIP", true},
                         {"", false}}) {
    SCOPED_TRACE(c.bytes);
    std::span<const std::uint8_t> map(
        reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(isCompressed(map), c.compressed);
  }
}

}  // namespace
}  // namespace redactor
