// The number printer: column forms, missing text, "-t" and "-fp", and the
// fast path checked byte for byte against the printf forms it stands for.
#include "value_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "asc_capture.h"
#include "qvr_records.h"

namespace {

// Checks the text one numeric column gets, both through the printing call and through the buffer
// call. The settings are globals that both calls and the printf-based reference read, so each test
// sets them before formatting. A table pins literal results first; a sweep then compares the
// buffer call with the reference, and a last test covers the longest whole number.
class ValuePrinter : public testing::Test {
 protected:
  void SetUp() override {
    init_options();
    out.take();  // init_options closed the capture's stream: attach again
  }
  void TearDown() override { init_options(); }
  AscCapture out;
};

struct ValueCase {
  int use_tabs;
  int extra_precision;
  const char* missing;  // null: default
  int precision;
  double value;
  const char* expected;
};

TEST_F(ValuePrinter, ColumnForms) {
  const ValueCase cases[] = {
      {0, 0, nullptr, 1, 512.25, "\t  512.2"},
      {0, 0, nullptr, 1, 512.35f, "\t  512.3"},  // 512.3499...
      {0, 0, nullptr, 0, 1234.5, "\t   1234"},
      {0, 0, nullptr, 2, -0.0, "\t  -0.00"},
      {0, 0, nullptr, 1, MISSING_VALUE, "\t   ."},
      {0, 0, nullptr, 0, MISSING_VALUE, "\t   ."},
      {0, 0, nullptr, 1, 100000.0, "\t 1.0e+05"},
      {0, 0, nullptr, 1, -123456.0, "\t -1.2e+05"},
      {0, 0, nullptr, 0, 123456.0, "\t 123456"},
      {0, 0, nullptr, 3, 99999.99999, "\t 1.0e+05"},  // 100000 as a float
      {0, 0, nullptr, 1, 12345678.9, "\t 1.2e+07"},
      {1, 0, nullptr, 1, 512.25, "\t512.2"},
      {1, 0, nullptr, 0, 3.5, "\t4"},
      {1, 0, nullptr, 1, 250000.0, "\t2.5e+05"},
      {1, 0, nullptr, 2, MISSING_VALUE, "\t   ."},
      {0, 2, nullptr, 1, 1.0 / 3, "\t  0.333"},
      {0, 2, nullptr, 0, 7.0, "\t   7.00"},  // -fp turns precision 0 into 2
      {0, 1, nullptr, 0, 250000.0, "\t 2.5e+05"},
      {1, 5, nullptr, 3, 1.0, "\t1.00000000"},
      {0, 0, "    NaN", 1, MISSING_VALUE, "\t    NaN"},
      {1, 0, "abcdefg", 1, MISSING_VALUE, "\tabcdefg"},
      {0, 0, nullptr, 1, NAN, "\t    nan"},
      {0, 0, nullptr, 1, INFINITY, "\t     inf"},
  };
  // Each case sets all three globals, so nothing leaks from the case before, and taking the output
  // every round leaves one column to compare.
  for (const ValueCase& c : cases) {
    options.use_tabs = c.use_tabs;
    options.extra_precision = c.extra_precision;
    std::snprintf(missing_string, sizeof missing_string, "%s",
                  c.missing != nullptr ? c.missing : "   .");
    print_value(c.precision, c.value);
    EXPECT_EQ(out.take(), c.expected)
        << "p=" << c.precision << " v=" << c.value << " tabs=" << c.use_tabs
        << " fp=" << c.extra_precision;
  }
}

// The printf form the column is defined by.
std::string reference(int p, double v) {
  // This comes before the tests for 0 below, so added decimals also bring in the exponent form:
  // 250000 with precision 0 and one extra prints as 2.5e+05, not 250000. Values outside 1 to 5 add
  // nothing.
  if (options.extra_precision >= 1 && options.extra_precision <= 5)
    p += options.extra_precision;
  char buf[512];
  if (v == static_cast<double>(MISSING_VALUE))
    std::snprintf(buf, sizeof buf, "\t%s", missing_string);
  else if (options.use_tabs) {
    if (p == 0)
      std::snprintf(buf, sizeof buf, "\t%.0f", v);
    else if (std::fabs(static_cast<float>(v)) >= 100000.0f)
      std::snprintf(buf, sizeof buf, "\t%.1e", v);
    else
      std::snprintf(buf, sizeof buf, "\t%.*f", p, v);
  } else {
    // Zero decimals never switch to an exponent, whatever the size. Otherwise the value is
    // narrowed to float before the limit test, so 99999.99999 becomes 100000 and takes the
    // exponent form. That form has an extra space after the tab, which is why infinity gets five
    // spaces and NaN, failing the comparison, only four.
    if (p == 0)
      std::snprintf(buf, sizeof buf, "\t%7.0f", v);
    else if (std::fabs(static_cast<float>(v)) >= 100000.0f)
      std::snprintf(buf, sizeof buf, "\t %7.1e", v);
    else
      std::snprintf(buf, sizeof buf, "\t%7.*f", p, v);
  }
  return buf;
}

TEST_F(ValuePrinter, MatchesPrintfFormsOverManyValues) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uniform(-3000.0, 3000.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::vector<double> values = {
      0.0, -0.0,     0.05,  0.25,   -2.5,          99999.95, 99999.5,
      1e8, -32768.0, 1e300, 1e-300, MISSING_VALUE, 1e8 + 8};
  // Three kinds of input: exact floats, doubles of widely varied magnitude, and two-decimal values
  // that often lie on or beside a rounding tie at one decimal.
  for (int i = 0; i < 4000; ++i) {
    values.push_back(static_cast<float>(uniform(rng)));
    values.push_back(uniform(rng) * std::pow(10.0, exponent(rng)));
    values.push_back(std::round(uniform(rng) * 100.0) / 100.0);
  }
  char buf[kMaxValueText];
  for (int tabs : {0, 1})
    for (int fp : {0, 1, 5})
      for (int p : {0, 1, 2, 3, 10})
        for (double v : values) {
          options.use_tabs = tabs;
          options.extra_precision = fp;
          // The text ends at the returned pointer, so the string is built from the range and needs
          // no terminator.
          char* end = put_value(buf, p, v);
          ASSERT_EQ(std::string(buf, end), reference(p, v))
              << "v=" << v << " p=" << p << " tabs=" << tabs << " fp=" << fp;
        }
}

// 1e308 has 309 digits, so with the tab the buffer must hold 310 characters.
TEST_F(ValuePrinter, HugeValueWithoutDecimalsFitsItsRoom) {
  char buf[kMaxValueText];
  char* end = put_value(buf, 0, 1e308);
  EXPECT_EQ(std::string(buf, end), reference(0, 1e308));
}

}  // namespace
