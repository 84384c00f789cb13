// The fast formatter must give printf's bytes for every value the writers
// can meet: compared here against snprintf over many values.
#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qvr2asc {

namespace {

std::string printf_fixed(double v, int precision, int width) {
  char buf[number_format::kMaxText];
  std::snprintf(buf, sizeof buf, "%*.*f", width, precision, v);
  return buf;
}

std::string fast_fixed(double v, int precision, int width) {
  char buf[number_format::kMaxText];
  char* end = number_format::put_fixed(buf, v, precision, width);
  return std::string(buf, end);
}

std::string printf_exp(double v, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.1e", width, v);
  return buf;
}

std::string fast_exp(double v, int width) {
  char buf[number_format::kMaxText];
  char* end = number_format::put_exponent1(buf, v, width);
  return std::string(buf, end);
}

std::vector<double> special_values() {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -0.5,
                                -2.5,
                                0.05,
                                0.15,
                                0.25,
                                0.35,
                                0.125,
                                0.375,
                                -0.125,
                                1.005,
                                2.675,
                                99999.95,
                                99999.5,
                                100000.0,
                                1e8,
                                -1e8,
                                -32768.0,
                                32767.0,
                                1e-300,
                                -1e-300,
                                4.9e-324,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                123456.789,
                                0.0049999999,
                                0.0050000001,
                                9.95,
                                9.995,
                                9.9995,
                                1234567.0,
                                1.25e5,
                                1.35e5,
                                1.45e-5,
                                -1.55e7,
                                5e-5,
                                0.00049,
                                0.00051};
  // Exact binary halfway cases at every precision the writers use.
  for (int p = 0; p <= 8; ++p)
    for (int k = 1; k < 40; k += 2) values.push_back(k / std::pow(2.0, p + 1));
  // Values that went through single precision, as most record fields do.
  for (float f : {0.1f, 0.2f, 0.3f, 512.35f, 1023.95f, -7.45f, 33.335f})
    values.push_back(f);
  return values;
}

std::vector<double> random_values() {
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> uniform(-2000.0, 2000.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(uniform(rng));
    values.push_back(uniform(rng) * std::pow(10.0, exponent(rng)));
    values.push_back(static_cast<float>(uniform(rng)));
    // Short decimal fractions land on or near rounding ties.
    values.push_back(std::round(uniform(rng) * 1000.0) / 1000.0);
  }
  return values;
}

TEST(NumberFormat, FixedMatchesPrintf) {
  for (const auto& values : {special_values(), random_values()})
    for (double v : values)
      for (int precision : {0, 1, 2, 3, 4, 5, 6, 7, 8})
        for (int width : {0, 7}) {
          ASSERT_EQ(fast_fixed(v, precision, width),
                    printf_fixed(v, precision, width))
              << "v=" << v << " p=" << precision << " w=" << width;
        }
}

// Values of the columns (single-precision fields, resolutions, times) over
// their whole range, and the edges where the integer path of the formatter
// gives way to the general one: 2^53, 64-bit results, subnormals.
TEST(NumberFormat, FixedMatchesPrintfAcrossTheRangeOfTheColumns) {
  std::mt19937_64 rng(5400510);
  std::uniform_int_distribution<std::uint32_t> float_bits;
  std::uniform_int_distribution<std::uint64_t> double_bits;
  std::vector<double> values;
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t fb = float_bits(rng);
    float f;
    std::memcpy(&f, &fb, sizeof f);
    values.push_back(f);
    // Doubles of any bit pattern with a binary exponent within 2^-70 to
    // 2^70, where the integer path works or just stops; a few of any size.
    std::uint64_t db = double_bits(rng);
    if (i % 50 != 0)
      db = (db & 0x800FFFFFFFFFFFFFull) | ((1023 - 70 + db % 141) << 52);
    double d;
    std::memcpy(&d, &db, sizeof d);
    values.push_back(d);
  }
  for (double edge :
       {9007199254740991.0, 9007199254740992.0, 9007199254740993.0,
        1.8446744073709552e11, 1.8446744073709550e11, 1.8e13,
        4.9406564584124654e-324, 2.2250738585072009e-308,
        8.8817841970012523e-16, 1.1368683772161603e-13, 0.5000000000000001,
        0.49999999999999994, 1e8, 1e5})
    for (double sign : {1.0, -1.0}) values.push_back(sign * edge);
  for (double v : values)
    for (int precision : {0, 1, 2, 3, 8, 9})
      ASSERT_EQ(fast_fixed(v, precision, 7), printf_fixed(v, precision, 7))
          << "v=" << v << " p=" << precision;
}

// Single-precision values in the range the columns print in fixed form,
// the formatter's shortest path: every precision, ties included (a float
// with few significant bits is often exactly halfway).
TEST(NumberFormat, FixedMatchesPrintfForSinglePrecisionValues) {
  std::mt19937 rng(1215);
  std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
  std::uniform_int_distribution<std::uint32_t> exponent(127 - 24, 127 + 17);
  std::uniform_int_distribution<std::uint32_t> kept(0, 23);
  for (int i = 0; i < 60000; ++i) {
    // Now and then only a few leading mantissa bits, for exact ties.
    std::uint32_t m = mantissa(rng);
    if (i % 3 == 0) m &= ~((1u << kept(rng)) - 1);
    const std::uint32_t bits =
        (i % 2 == 0 ? 0x80000000u : 0u) | (exponent(rng) << 23) | m;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    for (int precision = 0; precision <= 8; ++precision)
      ASSERT_EQ(fast_fixed(f, precision, 7), printf_fixed(f, precision, 7))
          << "v=" << f << " p=" << precision;
  }
}

TEST(NumberFormat, ExponentMatchesPrintf) {
  for (const auto& values : {special_values(), random_values()})
    for (double v : values)
      for (int width : {0, 7})
        ASSERT_EQ(fast_exp(v, width), printf_exp(v, width))
            << "v=" << v << " w=" << width;
}

TEST(NumberFormat, UnsignedMatchesPrintf) {
  std::vector<unsigned long long> values = {0ull, 7ull, 4294967295ull,
                                            18446744073709551615ull};
  // Every power of ten and its neighbours, where the digit count changes.
  for (unsigned long long p = 1; p <= 10000000000000000000ull / 10; p *= 10)
    for (unsigned long long v : {p - 1, p, p + 1, 10 * p - 1, 10 * p})
      values.push_back(v);
  std::mt19937_64 rng(99);
  for (int i = 0; i < 2000; ++i) values.push_back(rng() >> (i % 64));
  for (unsigned long long v : values) {
    char buf[32];
    char* end = number_format::put_unsigned(buf, v);
    ASSERT_EQ(std::string(buf, end), std::to_string(v));
  }
}

}  // namespace

}  // namespace qvr2asc
