// The number printer: column forms, missing text, "-t" and "-fp", and the
// fast path checked byte for byte against the printf forms it stands for.
#include "value_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qvr_records.h"
#include "writer_fixture.h"

namespace qvr2asc {

namespace {

using ValuePrinter = WriterTest;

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
  for (const ValueCase& c : cases) {
    mutable_options().use_tabs = c.use_tabs;
    mutable_options().extra_precision = c.extra_precision;
    std::snprintf(mutable_missing_string(), sizeof missing_string, "%s",
                  c.missing != nullptr ? c.missing : "   .");
    print_value(c.precision, c.value);
    EXPECT_EQ(out.take(), c.expected)
        << "p=" << c.precision << " v=" << c.value << " tabs=" << c.use_tabs
        << " fp=" << c.extra_precision;
  }
}

// Each form against its printf format over many values of its range: the
// format of each test is the one the column is defined by for that range,
// so a fault in the printer's choice of form shows as a mismatch.

std::string put(int precision, double v) {
  char buf[kMaxValueText];
  return std::string(buf, put_value(buf, precision, v));
}

std::string printf_form(const char* format, int precision, double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, precision, v);
  return buf;
}

// Values whose magnitude as a float is below 100000, of every scale.
std::vector<double> fixed_range() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uniform(-3000.0, 3000.0);
  std::uniform_int_distribution<int> exponent(-12, 1);
  std::vector<double> values = {0.0,   -0.0,    0.05,    0.25,   -2.5,
                                0.125, 99999.5, 99999.9, -32768, 1e-300};
  for (int i = 0; i < 4000; ++i) {
    values.push_back(static_cast<float>(uniform(rng)));
    values.push_back(uniform(rng) * std::pow(10.0, exponent(rng)));
    values.push_back(std::round(uniform(rng) * 100.0) / 100.0);
  }
  return values;
}

// Values whose magnitude as a float is 100000 or more (MISSING_VALUE, 1e8,
// is the missing text).
std::vector<double> large_range() {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(5, 300);
  std::vector<double> values = {100000.0, -100000.0, 99999.999, 1e8 + 8,
                                123456.0, -1e300,    1e38};
  for (int i = 0; i < 4000; ++i) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    values.push_back(i % 2 ? v : -v);
  }
  return values;
}

TEST_F(ValuePrinter, FixedFormIsPrintfWithTheDecimalsAndFp) {
  for (int fp : {0, 1, 5})
    for (int p : {0, 1, 2, 3, 10}) {
      if (p == 0 && fp == 0) continue;  // the form without decimals
      for (double v : fixed_range()) {
        mutable_options().extra_precision = fp;
        mutable_options().use_tabs = 0;
        ASSERT_EQ(put(p, v), printf_form("\t%7.*f", p + fp, v))
            << "v=" << v << " p=" << p << " fp=" << fp;
        mutable_options().use_tabs = 1;
        ASSERT_EQ(put(p, v), printf_form("\t%.*f", p + fp, v))
            << "v=" << v << " p=" << p << " fp=" << fp << " -t";
      }
    }
}

TEST_F(ValuePrinter, NoDecimalsIsPrintfWithoutDecimalsAtEveryMagnitude) {
  for (const auto& range : {fixed_range(), large_range()})
    for (double v : range) {
      mutable_options().use_tabs = 0;
      ASSERT_EQ(put(0, v), printf_form("\t%7.*f", 0, v)) << "v=" << v;
      mutable_options().use_tabs = 1;
      ASSERT_EQ(put(0, v), printf_form("\t%.*f", 0, v)) << "v=" << v << " -t";
    }
}

TEST_F(ValuePrinter, LargeValuesWithDecimalsAreOneDecimalExponents) {
  for (int fp : {0, 1, 5})
    for (int p : {0, 1, 3, 10}) {
      if (p == 0 && fp == 0) continue;
      for (double v : large_range()) {
        mutable_options().extra_precision = fp;
        mutable_options().use_tabs = 0;
        ASSERT_EQ(put(p, v), printf_form("\t %7.*e", 1, v))
            << "v=" << v << " p=" << p << " fp=" << fp;
        mutable_options().use_tabs = 1;
        ASSERT_EQ(put(p, v), printf_form("\t%.*e", 1, v))
            << "v=" << v << " p=" << p << " fp=" << fp << " -t";
      }
    }
}

TEST_F(ValuePrinter, MissingValueIsTheMissingTextInEveryForm) {
  std::snprintf(mutable_missing_string(), sizeof missing_string, "%s",
                "  miss");
  for (int tabs : {0, 1})
    for (int fp : {0, 1, 5})
      for (int p : {0, 1, 2, 10}) {
        mutable_options().use_tabs = tabs;
        mutable_options().extra_precision = fp;
        EXPECT_EQ(put(p, MISSING_VALUE), "\t  miss")
            << "p=" << p << " tabs=" << tabs << " fp=" << fp;
      }
}

TEST_F(ValuePrinter, HugeValueWithoutDecimalsFitsItsRoom) {
  EXPECT_EQ(put(0, 1e308), printf_form("\t%7.*f", 0, 1e308));
  EXPECT_EQ(put(0, -1e308).size(), 311u);  // tab, sign and 309 digits
}

}  // namespace

}  // namespace qvr2asc
