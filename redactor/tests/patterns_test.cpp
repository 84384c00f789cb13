/*
 * Checks the way from a match string to a redacted text. compilePieces() splits the match string
 * into kept and replaced pieces, and piecesToRegex() turns them into one regular expression with a
 * group for each piece. makePattern() gives a pattern whose tryRedact() returns the new text, or
 * no value when nothing matched, where redact() throws NotRedacted. patterns() builds a chain from
 * a list of options and ends the program on a bad one, which ExitTrap turns into an exception.
 * Tables of cases drive many of the tests, with a trace naming the row that fails.
 */
#include "patterns.h"

#include <gtest/gtest.h>

#include "exit_trap.h"

namespace redactor {
namespace {

// K marks a piece whose matched text stays in the output, R one whose matched text is replaced.
constexpr Persistence K = Persistence::Keep;
constexpr Persistence R = Persistence::Replace;

struct PieceCase {
  std::string match;
  std::vector<Piece> pieces;
  // Empty when only the pieces are to be compared; the loop then skips the expression.
  std::string regex;
};

TEST(CompilePieces, HelpExamples) {
  const std::string glob = "[^\\n]*?";
  // A glob that stops where the given literal text follows.
  auto until = [&](const std::string& next) {
    // The atomic group fixes the glob at the first place where the next literal follows. If a
    // later part fails, the glob is not stretched to another stop, which keeps the number of
    // attempts small on long texts.
    return "(?>" + glob + "(?=" + next + "))";
  };
  // This only looks ahead, so a final line feed is never part of the match and survives in the
  // output.
  const std::string end = "(?=\\n?\\z)";
  // The possessive form runs up to the next line feed and gives nothing back, so a failing end
  // anchor fails at once instead of being retried at each shorter length.
  const std::string last = "[^\\n]*+";  // a final glob before the end anchor
  // With no group, the globs are replaced and the literal text is kept, or the whole string is
  // replaced if it has no glob. With a group, only the grouped parts are replaced and globs
  // outside are kept. Groups do not nest: a second opening parenthesis is literal and the first
  // closing one ends the group, so "(two (three)" gives "two (three". A leading glob is tied to
  // the start by \A, a final one to the end.
  const PieceCase cases[] = {
      {"original", {{R, "original"}}, "(original)"},
      {"name *", {{K, "name "}, {R, "*"}}, "(name\\ )(" + last + ")" + end},
      {"A*B", {{K, "A"}, {R, "*"}, {K, "B"}}, "(A)(" + until("B") + ")(B)"},
      {"A********B",
       {{K, "A"}, {R, "*"}, {K, "B"}},
       "(A)(" + until("B") + ")(B)"},
      {"*name*: (*)",
       {{K, "*name*: "}, {R, "*"}},
       "\\A(" + until("name") + "name" + until("\\:\\ ") + "\\:\\ )(" + last +
           ")" + end},
      {"This* (ori*) *.",
       {{K, "This* "}, {R, "ori*"}, {K, " *."}},
       "(This" + until("\\ ori") + "\\ )(ori" + until("\\ ") + ")(\\ " +
           until("\\.") + "\\.)"},
      {"DOB (*)/(*)/(*)",
       {{K, "DOB "}, {R, "*"}, {K, "/"}, {R, "*"}, {K, "/"}, {R, "*"}},
       "(DOB\\ )(" + until("\\/") + ")(\\/)(" + until("\\/") + ")(\\/)(" +
           last + ")" + end},
      {"(*)(*)", {{R, "*"}, {R, "*"}}, "\\A(" + glob + ")(" + last + ")" + end},
      {"A*\nB", {{K, "A"}, {R, "*"}, {K, "\nB"}}, "(A)(" + glob + ")(\nB)"},
      {"one (two (three) four) five",
       {{K, "one "}, {R, "two (three"}, {K, " four) five"}},
       "(one\\ )(two\\ \\(three)(\\ four\\)\\ five)"},
      {"one (two \\(three\\) four) five",
       {{K, "one "}, {R, "two \\(three\\) four"}, {K, " five"}},
       "(one\\ )(two\\ \\(three\\)\\ four)(\\ five)"},
      {"one \\* \\(two\\) three",
       {{R, "one \\* \\(two\\) three"}},
       "(one\\ \\*\\ \\(two\\)\\ three)"},
      // A backslash before three stars: a literal star, then one glob.
      {"a\\***b", {{K, "a\\*"}, {R, "*"}, {K, "b"}}, ""},
      // A lone closing parenthesis never drops out of the literal string.
      {"a)b", {{R, "a)b"}}, "(a\\)b)"},
      {"a)", {{R, "a"}, {K, ")"}}, "(a)(\\))"},
      {"ab\\", {{R, "ab\\"}}, "(ab\\\\)"},
      {"(a", {{R, "(a"}}, ""},
      {"a(b*", {{K, "a(b"}, {R, "*"}}, ""},
      {"(a*", {{K, "(a"}, {R, "*"}}, ""},
      {"a)*", {{K, "a)"}, {R, "*"}}, ""},
      {"*a)", {{R, "*"}, {K, "a)"}}, ""},
      {"()x(y)", {{R, ")x(y"}}, ""},
      {" *", {{K, " "}, {R, "*"}}, ""},
      {"a\\b", {{R, "a\\b"}}, "(a\\\\b)"},
      {"x.^$+?{}[]|", {{R, "x.^$+?{}[]|"}}, ""},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.match);
    EXPECT_EQ(compilePieces(c.match), c.pieces);
    if (!c.regex.empty()) {
      // The expression is built from the expected pieces, not from the result of compilePieces(),
      // so a fault in one step does not show up as a fault in the other.
      EXPECT_EQ(piecesToRegex(c.pieces), c.regex);
    }
  }
}

TEST(CompilePieces, Refusals) {
  // White space around the digits does not help a string past this check, and digits outside ASCII
  // count as well.
  for (const char* s : {"123", " 42 ", "\t7\n", "\xD9\xA3"}) {  // Arabic 3
    try {
      compilePieces(s);
      ADD_FAILURE() << s;
    } catch (const PatternRefused& r) {
      EXPECT_STREQ(r.what(), "Integer-only match string is not permitted.");
      EXPECT_EQ(r.status, 2);
    }
  }
  for (const char* s : {"*", "**", "(*)", "(**)", "(***)"}) {
    try {
      compilePieces(s);
      ADD_FAILURE() << s;
    } catch (const PatternRefused& r) {
      EXPECT_STREQ(r.what(), "Glob-only match string is not permitted.");
    }
  }
  // An empty match string gives no pieces and is not refused at this level; patterns() reports it
  // later with status 1.
  EXPECT_TRUE(compilePieces("").empty());
  // A space between digits or an escaped star is literal text, so neither refusal applies.
  EXPECT_NO_THROW(compilePieces("1 2"));
  EXPECT_NO_THROW(compilePieces("\\*"));
}

TEST(ReplacementItems, SplitAtUnescapedCommas) {
  EXPECT_EQ(replacementItems("a,magnificent,!"),
            (std::vector<std::string>{"a", "magnificent", "!"}));
  // The escaping backslash is dropped and the comma becomes part of the item.
  EXPECT_EQ(replacementItems("A\\,B"), (std::vector<std::string>{"A,B"}));
  EXPECT_EQ(replacementItems("jolly good"),
            (std::vector<std::string>{"jolly good"}));
  // An empty item is refused wherever it stands: alone, in the middle, first or last.
  for (const char* bad : {"", "a,,b", ",a", "a,"})
    EXPECT_THROW(replacementItems(bad), PatternRefused) << bad;
}

struct RedactCase {
  std::string name;  // MatchOption name
  std::vector<std::string> args;
  std::string text;
  std::optional<std::string> result;  // none: NotRedacted
};

std::optional<std::string> run(const RedactCase& c, const GlobalOption& g) {
  auto pattern = makePattern(g, MatchOption(c.name, {0, 0}, c.args));
  return pattern->tryRedact(c.text);
}

TEST(Redact, HelpExamplesOnTheOriginalString) {
  const std::string s = "This is the original string.";
  // Replacement items go to the replaced pieces from left to right: "the" becomes "a", "original"
  // becomes "magnificent" and "." becomes "!". The kept pieces between them are copied from the
  // text. The replace_all row gives up the whole text, not just the matched part.
  const RedactCase cases[] = {
      {"match", {"original"}, s, "This is the ******** string."},
      {"match", {"the * string"}, s, "This is the ******** string."},
      {"match", {"This* (ori*) *."}, s, "This is the ******** string."},
      {"replace", {"string", "sine"}, s, "This is the original sine."},
      {"replace",
       {"This * string.", "jolly good"},
       s,
       "This jolly good string."},
      {"replace",
       {"This* (the) (ori*) *(.)", "a,magnificent,!"},
       s,
       "This is a magnificent string!"},
      {"replace_all", {"This is *"}, s, "REDACTED"},
  };
  for (const RedactCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(run(c, GlobalOption{}), c.result);
  }
}

TEST(Redact, FurtherBehaviour) {
  // After a match the search goes on as if the rest were a new text, so a leading glob can match
  // again: "*abc" first takes "xx", then "yy". A final glob runs to the end instead, so "name *"
  // matches once and stars all 11 characters of "Bo, name Al". In a match string a backslash
  // before a comma is literal; in a replacement it is an escape.
  const RedactCase cases[] = {
      {"match", {"ab"}, "abcab", "**c**"},
      {"match", {"name *"}, "name Bo, name Al", "name ***********"},
      {"match", {"*abc"}, "xxabcyyabc", "**abc**abc"},
      {"match_no_case", {"NAME"}, "name Name NAME", "**** **** ****"},
      {"match", {"NAME"}, "name Name", std::nullopt},
      {"match", {"A*B"}, "AB", "AB"},  // empty glob, still redacted
      {"match", {"A*B"}, "xA1B A22B", "xA*B A**B"},
      {"match", {"nothing"}, "something", std::nullopt},
      // The end anchor matches before one final line feed.
      {"match", {"name *"}, "name Bo\n", "name **\n"},
      // A glob does not cross a line feed, but a carriage return is text.
      {"match", {"A*B"}, "A\nB", std::nullopt},
      {"match", {"A*B"}, "A\rB", "A*B"},
      // Regular-expression characters are literal.
      {"match", {"a.b"}, "axb", std::nullopt},
      {"match", {"[x]+"}, "a[x]+", "a****"},
      {"match", {"\\d"}, "a\\d1", "a**1"},
      {"match",
       {"one \\* \\(two\\) three"},
       "one * (two) three!",
       "*****************!"},
      // Lengths are counted in characters, not bytes.
      {"match", {"Zo\xC3\xAB"}, "Zo\xC3\xAB Bo", "*** Bo"},
      // Simple case folding: no expansion of sharp s.
      {"match_no_case",
       {"stra\xC3\x9F"
        "e"},
       "STRASSE",
       std::nullopt},
      {"match_no_case",
       {"stra\xC3\x9F"
        "e"},
       "STRA\xE1\xBA\x9E"
       "E",
       "******"},
      {"match_no_case", {"\xC3\xA9t\xC3\xA9"}, "\xC3\x89T\xC3\x89", "***"},
      {"match", {"a)b"}, "ab) a)b", "ab) ***"},
      {"match", {"a)"}, "xa)", "x*)"},
      {"match", {"a(b*"}, "ab(c a(bc", "ab(c a(b*"},
      {"replace", {"A\\,B", "x"}, "A\\,B", "x"},
      {"replace", {"x", "A\\,B"}, "x", "A,B"},
      {"replace_all_no_case", {"secret"}, "A SECRET note", "REDACTED"},
      {"replace_all", {"secret"}, "A SECRET note", std::nullopt},
  };
  for (const RedactCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " on " + c.text);
    EXPECT_EQ(run(c, GlobalOption{}), c.result);
  }
}

TEST(Redact, SearchAlwaysProgressesAndNeverRedactsAnEmptyString) {
  // On "ab\n" the first match takes "ab". A further empty match before the line feed would insert
  // XY again, so the single XY shows it is not taken. On "\n" alone the empty match is the first
  // one and does insert XY. An empty text has no match, even for globs alone.
  const RedactCase cases[] = {
      {"match", {"(*)(*)"}, "abc\n", "***\n"},
      {"match", {"(*)(*)"}, "abc", "***"},
      // Globs alone match a lone line feed once, emptily: it counts.
      {"match", {"(*)(*)"}, "\n", "\n"},
      {"replace", {"(*)(*)", "X,Y"}, "\n", "XY\n"},
      {"replace", {"(*)(*)", "X,Y"}, "ab\n", "XY\n"},
      {"match", {"(*)(*)"}, "", std::nullopt},
      {"match", {"*(*)"}, "ab", "**"},  // the kept glob matches empty
      {"replace_all", {"(*)(*)"}, "", std::nullopt},
      {"replace_all", {"(*)(*)"}, "\n", "REDACTED"},
      {"replace_all", {"(*)(*)"}, "x", "REDACTED"},
      {"replace_all_no_case", {"*x"}, "", std::nullopt},
      {"match", {"x"}, "", std::nullopt},
  };
  for (const RedactCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " on " + c.text);
    EXPECT_EQ(run(c, GlobalOption{}), c.result);
  }
}

TEST(Redact, LongTextsWithManyCandidatesStayCheap) {
  // The longest message body: a line feed in the middle stops every final
  // glob, so each of the many starts fails; each must fail at once.
  std::string text;
  while (text.size() < 32000) text += "name ";
  // The 6400 starts before this line feed cannot reach the end of the text, so the first match
  // begins after it.
  text += "\n";
  while (text.size() < 65000) text += "name ";
  for (const char* match : {"name *", "(name) *"}) {
    auto p = makePattern(GlobalOption{}, MatchOption("match", {0, 0}, {match}));
    const auto result = p->tryRedact(text);
    ASSERT_TRUE(result.has_value()) << match;
    // Each replaced character becomes one star, and the text is ASCII, so the size in bytes stays
    // the same.
    EXPECT_EQ(result->size(), text.size());
  }
  // The text holds no colon and no "x", so these can never match. Several globs in one pattern
  // would multiply the attempts if each could be stretched after a failure.
  for (const char* match : {"*name*: (*)", "name * name *x", "*e*e*e*:"}) {
    auto p = makePattern(GlobalOption{},
                         MatchOption("replace_all", {0, 0}, {match}));
    EXPECT_FALSE(p->tryRedact(text).has_value()) << match;
  }
}

TEST(Redact, RedactionCharacterOfSeveralBytes) {
  GlobalOption g;
  g.redaction_char = "\xE2\x80\x94";  // em dash
  // Two characters give two dashes of three bytes each. The {} only fills the result field, which
  // run() does not read.
  EXPECT_EQ(run({"match", {"Bo"}, "Bo Al", {}}, g),
            "\xE2\x80\x94\xE2\x80\x94 Al");
}

TEST(Redact, ThrowsNotRedacted) {
  auto p = makePattern(GlobalOption{}, MatchOption("match", {0, 0}, {"x"}));
  EXPECT_THROW(p->redact("abc"), NotRedacted);
  EXPECT_EQ(p->redact("axc"), "a*c");
}

TEST(ReplacePattern, ItemsStartOverAtEveryMatchAndEveryString) {
  // Three replaced pieces share two items, so the list wraps around: X, Y, X. Had the position
  // carried over, the second match would give YXY.
  auto p = makePattern(GlobalOption{},
                       MatchOption("replace", {0, 0}, {"(a)(b)(c)", "X,Y"}));
  EXPECT_EQ(p->tryRedact("abc-abc"), "XYX-XYX");
  EXPECT_EQ(p->tryRedact("abc"), "XYX");
}

TEST(Chain, WithoutShortCircuitRedactionsAccumulate) {
  GlobalOption g;
  g.no_short_circuit = true;
  auto th = makePattern(g, MatchOption("match", {0, 0}, {"th"}));
  auto is = makePattern(g, MatchOption("match", {0, 1}, {"is"}));
  EXPECT_FALSE(th->short_circuit());
  // The second pattern works on the output of the first: "this" becomes "**is", then "****".
  const std::string first = th->redact("this");
  EXPECT_EQ(first, "**is");
  EXPECT_EQ(is->redact(first), "****");
  auto all = makePattern(g, MatchOption("replace_all", {1, 0}, {"x"}));
  // Replacing the whole text leaves nothing for later patterns, so this kind stops the chain even
  // with no_short_circuit set.
  EXPECT_TRUE(all->short_circuit());
  EXPECT_EQ(all->action(), std::vector<Persistence>{R});
  EXPECT_TRUE(makePattern(GlobalOption{}, MatchOption("match", {0, 0}, {"x"}))
                  ->short_circuit());
}

TEST(Patterns, KindByOptionNameInOrder) {
  const std::vector<MatchOption> mopts = {
      MatchOption("match", {0, 0}, {"a"}),
      MatchOption("replace_all_no_case", {1, 0}, {"b"}),
      MatchOption("replace_no_case", {2, 0}, {"c", "d"}),
      MatchOption("match_no_case", {3, 0}, {"e"}),
  };
  auto chain = patterns(GlobalOption{}, mopts);
  ASSERT_EQ(chain.size(), 4u);
  // typeid of the dereferenced pointer gives the run-time class, so a derived class would not
  // pass. The no_case options share the class of their plain forms and differ in nocase().
  EXPECT_EQ(typeid(*chain[0]), typeid(MatchPattern));
  EXPECT_EQ(typeid(*chain[1]), typeid(ReplaceAllPattern));
  EXPECT_EQ(typeid(*chain[2]), typeid(ReplacePattern));
  EXPECT_EQ(typeid(*chain[3]), typeid(MatchPattern));
  EXPECT_TRUE(chain[1]->nocase());
  EXPECT_FALSE(chain[0]->nocase());
  EXPECT_EQ(chain[2]->option().text(), "--replace-no-case c d");
}

struct RefusalCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string message;
};

TEST(Patterns, RefusalsEndTheProgram) {
  // Status 2 messages keep the place of an empty argument, hence the space before the colon in "x
  // :", while status 1 messages leave it out, as in "--replace y". The byte 0xFF never occurs in
  // UTF-8, and 0xC3 needs a second byte after it.
  const RefusalCase cases[] = {
      {"match",
       {"123"},
       2,
       "--match 123: Integer-only match string is not permitted."},
      {"match_no_case",
       {" 42 "},
       2,
       "--match-no-case \" 42 \": Integer-only match string is not "
       "permitted."},
      {"replace",
       {"(**)", "x y"},
       2,
       "--replace (**) \"x y\": Glob-only match string is not permitted."},
      {"replace_all",
       {"*"},
       2,
       "--replace-all *: Glob-only match string is not permitted."},
      {"replace",
       {"x", "a,,b"},
       2,
       "--replace x a,,b: empty replacement string"},
      {"replace_no_case",
       {"x", ""},
       2,
       "--replace-no-case x : empty replacement string"},
      {"match", {""}, 1, "Invalid match string from --match."},
      {"match", {"a\xFF"}, 2, "--match a\xFF: match string is not valid UTF-8"},
      {"replace",
       {"a", "\xC3"},
       2,
       "--replace a \xC3: replacement string is not valid UTF-8"},
      {"replace", {"", "y"}, 1, "Invalid match string from --replace y."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Must be alive before patterns() runs, or a refusal would end the whole test program. A new
    // trap for each row also keeps the captured errors of one row out of the next.
    ExitTrap trap;
    try {
      patterns(GlobalOption{}, {MatchOption(c.name, {0, 0}, c.args)});
      ADD_FAILURE() << "not refused";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, c.status);
    }
    const std::string err = trap.err.str();
    // Status 2 prints the usage text first and the error line last, so only both ends are
    // compared. Status 1 prints the message alone, so the whole stream must be equal.
    if (c.status == 2) {
      EXPECT_TRUE(err.starts_with("usage: qvrredact")) << err;
      EXPECT_TRUE(err.ends_with("\nqvrredact: error: " + c.message + "\n"))
          << err;
    } else {
      EXPECT_EQ(err, c.message + "\n");
    }
  }
}

}  // namespace
}  // namespace redactor
