/*
 * Checks how option objects turn back into command-line text, and how match options check their
 * arguments, hand them out and compare. The text tests match the whole rendered string, so
 * quoting, spacing and line ends all count. A MatchOption is built from an option name, a pair
 * giving its order and the argument list.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace redactor {
namespace {

TEST(GlobalOptionText, DefaultsOneLinePerFieldWithoutTheFalseFlag) {
  GlobalOption g;
  EXPECT_EQ(g.text(),
            "--redaction-char *\n--replace-string REDACTED\n--codec utf-8\n");
  g.no_short_circuit = true;
  g.replace_string = "NAME GONE";
  g.redaction_char = std::string(1, ' ');
  EXPECT_EQ(g.text(),
            "--no-short-circuit\n--redaction-char \" \"\n"
            "--replace-string \"NAME GONE\"\n--codec utf-8\n");
}

TEST(MatchOptionText, LongOptionQuotedArgumentsEmptyLeftOut) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* opt;
    const char* text;
  };
  // Arguments with a space or a tab get double quotes, and the tab stays a raw character inside
  // them. An empty argument goes together with its separating space: {"x", ""} gives --replace x.
  const Case cases[] = {
      {"match", {"name *"}, "--match", "--match \"name *\""},
      {"match_no_case", {"abc"}, "--match-no-case", "--match-no-case abc"},
      {"replace", {"string", "sine"}, "--replace", "--replace string sine"},
      {"replace_no_case",
       {"This * string.", "jolly good"},
       "--replace-no-case",
       "--replace-no-case \"This * string.\" \"jolly good\""},
      {"replace_all", {"x\ty"}, "--replace-all", "--replace-all \"x\ty\""},
      {"replace_all_no_case",
       {"a"},
       "--replace-all-no-case",
       "--replace-all-no-case a"},
      {"match", {""}, "--match", "--match"},
      {"replace", {"x", ""}, "--replace", "--replace x"},
  };
  for (const Case& c : cases) {
    MatchOption m(c.name, {0, 0}, c.args);
    EXPECT_EQ(m.name2opt(), c.opt);
    EXPECT_EQ(m.text(), c.text);
  }
}

TEST(MatchOption, MatchAndReplaceAccessors) {
  MatchOption r("replace", {2, 1}, {"a b", "c"});
  EXPECT_EQ(r.num(), 2);
  EXPECT_EQ(r.match(), "a b");
  EXPECT_EQ(r.match(true), "\"a b\"");
  EXPECT_EQ(r.replace(), "c");
  EXPECT_FALSE(r.nocase());
  MatchOption m("match_no_case", {0, 0}, {"x"});
  EXPECT_EQ(m.num(), 1);
  EXPECT_FALSE(m.replace().has_value());
  EXPECT_TRUE(m.nocase());
}

// The name fixes the exact count, one argument for match and two for replace, and a bad option
// throws before an object exists.
TEST(MatchOption, RefusesArgsOfTheWrongCountAndUnknownNames) {
  EXPECT_THROW(MatchOption("match", {0, 0}, {"a", "b"}), std::invalid_argument);
  EXPECT_THROW(MatchOption("replace", {0, 0}, {"a"}), std::invalid_argument);
  EXPECT_THROW(MatchOption("matcher", {0, 0}, {"a"}), std::invalid_argument);
}

TEST(MatchOption, ComparesByOrderAlone) {
  // a and b differ in name and argument but share {0, 1}, so they are equal; c has {1, 0} and
  // sorts after both because the first number decides.
  MatchOption a("match", {0, 1}, {"zzz"});
  MatchOption b("replace_all", {0, 1}, {"aaa"});
  MatchOption c("match", {1, 0}, {"aaa"});
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(a <= c);
  EXPECT_TRUE(c > b);
  EXPECT_TRUE(c >= b);
  EXPECT_FALSE(a < b);
}

}  // namespace
}  // namespace redactor
