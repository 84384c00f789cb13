// The driver over byte buffers: the chain of patterns, the over-length rule,
// the viewer-command prefix and the log text, without files.
#include "driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_failure.h"
#include "warning.h"

namespace redactor {
namespace {

using namespace std::string_literals;

// Builds one message record: 18 00 '!', the time in four bytes with the high byte first, '^', the
// body length in two bytes, the body and a NUL. The length leaves out the NUL, so a record takes
// 11 bytes more than its body.
std::string message(std::uint32_t time, const std::string& body) {
  // Without the s suffix the literal would end at its zero byte and the record would lose its type
  // mark.
  std::string r = "\x18\x00!"s;
  for (int shift = 24; shift >= 0; shift -= 8)
    r += static_cast<char>((time >> shift) & 0xFF);
  r += '^';
  r += static_cast<char>(body.size() >> 8);
  r += static_cast<char>(body.size() & 0xFF);
  return r + body + '\0';
}

// One match option per entry: {kind, match, (replacement)}.
using Spec = std::vector<std::string>;

// Collects warnings in err_ and offers chain() and run() to the tests. gtest builds a new fixture
// for each test, so options set in gopts_ do not carry over.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetWarnings();
    setErrorStream(&err_);
  }
  // The stream set in SetUp is a member, so it must be unhooked before the fixture is destroyed.
  void TearDown() override { setErrorStream(nullptr); }

  // Turns each entry into a pattern, in the given order, numbering them from 0. An entry needs at
  // least its kind. gopts_ is handed over here and again at redaction, so tests set their options
  // first.
  PatternChain chain(const std::vector<Spec>& specs) {
    PatternChain out;
    int g = 0;
    for (const Spec& s : specs) {
      std::vector<std::string> args(s.begin() + 1, s.end());
      out.push_back(makePattern(gopts_, MatchOption(s[0], {g++, 0}, args)));
    }
    return out;
  }

  // Runs qvrredact over `bytes` in place; returns the log text.
  std::string run(std::string& bytes, const std::vector<Spec>& specs) {
    PatternChain patterns = chain(specs);
    std::ostringstream log;
    // The map is a view of the string itself, so the redaction shows up in the caller's bytes,
    // whose length stays the same.
    Map map(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    qvrredact(gopts_, patterns, "Test.qvr", map, log);
    return log.str();
  }

  GlobalOption gopts_;
  std::ostringstream err_;
};

TEST(OutputNames, CopyAndLogBesideTheInput) {
  struct Case {
    std::string input, copy, log;
  };
  // Only the last suffix is split off, and its spelling is kept: a.b.Qvr gives a.b_redacted.Qvr.
  // The log always gets .txt.
  for (const Case& c : std::vector<Case>{
           {"Test.qvr", "Test_redacted.qvr", "Test_log.txt"},
           {"Run1.QVR", "Run1_redacted.QVR", "Run1_log.txt"},
           {"dir.x/a.b.Qvr", "dir.x/a.b_redacted.Qvr", "dir.x/a.b_log.txt"}}) {
    OutputNames names = outputNames(c.input);
    EXPECT_EQ(names.copy, c.copy);
    EXPECT_EQ(names.log, c.log);
  }
}

TEST(Tcat, CutsAfter32Characters) {
  std::string s32(32, 'a');
  EXPECT_EQ(tcat(s32), s32);
  EXPECT_EQ(tcat(s32 + "b"), s32 + "\xe2\x80\xa6");
  EXPECT_EQ(tcat(""), "");
  // Characters, not bytes: 32 two-byte characters stay whole.
  std::string umlauts;
  // 33 umlauts are 66 bytes; the first 64 bytes hold the 32 characters that are kept.
  for (int i = 0; i < 33; ++i) umlauts += "\xc3\xbc";
  EXPECT_EQ(tcat(umlauts), umlauts.substr(0, 64) + "\xe2\x80\xa6");
}

TEST_F(DriverTest, ChainShortCircuitsUnlessToldNot) {
  PatternChain p = chain({{"match", "th"}, {"match", "is"}});
  // The first pattern gives "**is" and the chain stops there. With no_short_circuit the second
  // pattern works on that result and gives "****".
  EXPECT_EQ(redactstring(gopts_, p, "this"), "**is");
  gopts_.no_short_circuit = true;
  PatternChain x = chain({{"match", "th"}, {"match", "is"}});
  EXPECT_EQ(redactstring(gopts_, x, "this"), "****");
  // A replace-all always ends the chain.
  PatternChain a = chain({{"replace_all", "th"}, {"match", "RED"}});
  // no_short_circuit is still set here, yet RED is not tried on the new text, which would
  // otherwise read "***ACTED".
  EXPECT_EQ(redactstring(gopts_, a, "this"), "REDACTED");
  // Patterns that fail are passed over; when all fail, nothing is redacted.
  PatternChain n = chain({{"match", "zz"}, {"match", "is"}});
  EXPECT_EQ(redactstring(gopts_, n, "this"), "th**");
  // A miss is reported by an exception and not by returning the text unchanged, because a pattern
  // may match and still change nothing.
  EXPECT_THROW(redactstring(gopts_, n, "that"), NotRedacted);
  EXPECT_THROW(redactstring(gopts_, n, ""), NotRedacted);
}

// Every pattern whose redaction the chain took counts the string once; a
// pattern passed over, or never reached after a short circuit, does not.
TEST_F(DriverTest, ChainCountsThePatternsThatRedacted) {
  struct Case {
    bool noShortCircuit;
    std::vector<Spec> specs;
    std::vector<std::string> texts;
    StringCounts counts;
  };
  // In the first row "this" is taken by th and is never reaches the second pattern, while "is"
  // counts for that one: {1, 1}. In the second row "this" counts for both, "is" for the second and
  // "no" for neither: {1, 2}. In the third the replace-all takes both texts and ends the chain, so
  // RED stays at 0.
  const std::vector<Case> cases = {
      {false, {{"match", "th"}, {"match", "is"}}, {"this", "is"}, {1, 1}},
      {true, {{"match", "th"}, {"match", "is"}}, {"this", "is", "no"}, {1, 2}},
      {true,
       {{"match", "zz"}, {"replace_all", "th"}, {"match", "RED"}},
       {"this", "that"},
       {0, 2, 0}},
      {false, {{"match", "A*B"}}, {"AB", "", "C"}, {1}},
  };
  for (const Case& c : cases) {
    gopts_.no_short_circuit = c.noShortCircuit;
    PatternChain p = chain(c.specs);
    StringCounts counts;
    for (const std::string& text : c.texts) {
      try {
        redactstring(gopts_, p, text, &counts);
      } catch (const NotRedacted&) {
      }
    }
    EXPECT_EQ(counts, c.counts) << ::testing::PrintToString(c.texts);
  }
}

TEST_F(DriverTest, NothingMatchedLeavesBytesAndLogsCategoriesOnly) {
  std::string bytes = "A\nrecorded by X\nENDP:\n" + message(1, "hello") +
                      message(2, "!V LONGMS_ST_1 long");
  const std::string original = bytes;
  // Each category heading is written even when nothing matched. The long message without a
  // continuation falls under MESSAGE and gets no heading of its own.
  EXPECT_EQ(run(bytes, {{"match", "nobody"}}),
            "\n\nEvent category : PREAMBLE\n\n"
            "\n\nEvent category : MESSAGE\n\n");
  EXPECT_EQ(bytes, original);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(DriverTest, RedactsPreambleAndMessagesWithTheirLogEntries) {
  std::string bytes = "A\nRecorded by Jane Doe\nENDP:\n" +
                      message(100, "Name: Jane\0\0"s) + message(200, "other");
  std::string log = run(bytes, {{"replace", "Jane", "J"}});
  // Both replacements are three bytes shorter. The preamble line is filled with spaces, while the
  // message gets three more NULs after the two it had, so no record moves.
  EXPECT_EQ(bytes, "A\nRecorded by J Doe   \nENDP:\n" +
                       message(100, "Name: J\0\0\0\0\0"s) +
                       message(200, "other"));
  EXPECT_EQ(log,
            "\n\nEvent category : PREAMBLE\n\n"
            "A\nRecorded by Jane Doe\n\nA\nRecorded by J Doe   \n\n"
            "\n\nEvent category : MESSAGE\n\n"
            "MSG\t100 Name: Jane\nMSG\t100 Name: J\n\n");
}

TEST_F(DriverTest, ViewerCommandPrefixIsNeverHandedToThePatterns) {
  std::string bytes = message(5, "TRIAL_VAR subject S01");
  // TRIAL_VAR comes first in the chain. If the patterns saw the prefix, it would match, end the
  // chain and leave S01 readable.
  std::string log = run(bytes, {{"match", "TRIAL_VAR"}, {"match", "S01"}});
  EXPECT_EQ(bytes, message(5, "TRIAL_VAR subject ***"));
  EXPECT_EQ(log,
            "\n\nEvent category : MESSAGE\n\n"
            "MSG\t5 TRIAL_VAR subject S01\nMSG\t5 TRIAL_VAR subject ***\n\n");
  // A command whose fixed arguments fill the text offers an empty rest.
  std::string clear = message(6, "!V CLEAR 1 2 3");
  run(clear, {{"match", "CLEAR"}, {"match", "1 2"}});
  EXPECT_EQ(clear, message(6, "!V CLEAR 1 2 3"));
}

TEST_F(DriverTest, LongerRedactionIsFilledAndReportedOncePerFile) {
  std::string bytes = message(1, "Name: A") + message(2, "Name: B");
  // "REDACTED" has 8 bytes and the text only 7, so the text is filled with seven stars instead.
  // The log names each such string, while the warning stream gets one line for the whole file.
  std::string log = run(bytes, {{"replace_all", "Name"}});
  EXPECT_EQ(bytes, message(1, "*******") + message(2, "*******"));
  EXPECT_EQ(log,
            "\n\nEvent category : MESSAGE\n\n"
            "Cannot redact \"Name: A\" into \"REDACTED\" because size in bytes "
            "increases.\n"
            "MSG\t1 Name: A\nMSG\t1 *******\n\n"
            "Cannot redact \"Name: B\" into \"REDACTED\" because size in bytes "
            "increases.\n"
            "MSG\t2 Name: B\nMSG\t2 *******\n\n");
  // Without "ENDP:\n" where the records begin is not known: the whole file
  // is one damaged stretch.
  EXPECT_EQ(err_.str(),
            "WARNING: Test.qvr : redacted string longer than original, see "
            "Test_log.txt\n"
            "WARNING: Test.qvr : 1 damaged stretches, messages in them found "
            "by their byte pattern\n");
}

TEST_F(DriverTest, LongStringsAreCutInTheCannotRedactLine) {
  std::string text = "subject " + std::string(32, 'x');  // 40 characters
  std::string bytes = message(1, "TRIALID " + text);
  // The replacement is four bytes longer than the word, so it does not fit. In the log both texts
  // are cut after 32 characters: "TRIALID subject " takes 16 and leaves room for 16 x, "TRIALID
  // participant " takes 20 and leaves room for 12.
  std::string log = run(bytes, {{"replace", "subject", "participant"}});
  EXPECT_NE(
      log.find("Cannot redact \"TRIALID subject xxxxxxxxxxxxxxxx\xe2\x80\xa6\" "
               "into \"TRIALID participant xxxxxxxxxxxx\xe2\x80\xa6\" because "
               "size in bytes increases.\n"),
      std::string::npos)
      << log;
  // The command keeps its prefix; the rest is filled character by character.
  EXPECT_EQ(bytes, message(1, "TRIALID " + std::string(40, '*')));
}

TEST_F(DriverTest, MultiByteRedactionCharacterFallsBackToStar) {
  gopts_.redaction_char = "\xe2\x80\x94";  // em dash, three bytes in utf-8
  // Three dashes need 9 bytes where "Bob" has 3. Filling the text with the same character fails
  // for the same reason, so the log gets two lines before the one-byte star is used.
  std::string bytes = message(1, "Bob");
  std::string log = run(bytes, {{"match", "Bob"}});
  EXPECT_EQ(bytes, message(1, "***"));
  EXPECT_EQ(
      log,
      "\n\nEvent category : MESSAGE\n\n"
      "Cannot redact \"Bob\" into \"\xe2\x80\x94\xe2\x80\x94\xe2\x80\x94\" "
      "because size in bytes increases.\n"
      "Cannot fill \"Bob\" with \"\xe2\x80\x94\" because size in bytes "
      "increases; filled with \"*\" instead.\n"
      "MSG\t1 Bob\nMSG\t1 ***\n\n");
}

TEST_F(DriverTest, MatchThatChangesNothingIsStillLogged) {
  std::string bytes = message(9, "AB");
  // The pattern matches, but its result equals the input. That still counts as a redaction, so the
  // log holds the same text twice.
  std::string log = run(bytes, {{"match", "A*B"}});
  EXPECT_EQ(bytes, message(9, "AB"));
  EXPECT_EQ(log, "\n\nEvent category : MESSAGE\n\nMSG\t9 AB\nMSG\t9 AB\n\n");
}

TEST_F(DriverTest, FailureKeepsWhatWasWrittenBefore) {
  // The second record declares a body of one byte, but a Z stands where its closing NUL belongs.
  // The first record is complete and is handled before the damage is met.
  std::string bytes =
      message(1, "Bob") + "\x18\x00!\x00\x00\x00\x02^\x00\x01ZZ"s;
  std::ostringstream log;
  PatternChain patterns = chain({{"match", "Bob"}});
  Map map(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  try {
    qvrredact(gopts_, patterns, "Test.qvr", map, log);
    ADD_FAILURE() << "no failure";
  } catch (const RunFailure& e) {
    EXPECT_STREQ(e.what(), "QVR message 2 lacks nul byte");
  }
  // Changes go straight into the mapped bytes and are not rolled back by the exception; the log
  // likewise keeps its entry for the first message.
  EXPECT_EQ(bytes.substr(0, message(1, "***").size()), message(1, "***"));
  EXPECT_NE(log.str().find("MSG\t1 ***\n"), std::string::npos);
}

}  // namespace
}  // namespace redactor
