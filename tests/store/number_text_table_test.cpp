// The number conversions that placement entries are written and read with.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "failure_rule.h"
#include "number_text.h"

namespace {

namespace nt = quorvel::number_text;
using quorvel::Failure;
using namespace std::string_literals;

struct Accepted {
  std::string text;
  double value;
};

// Blanks and tabs around the number, a sign, a fraction on either side of the point and an
// exponent are accepted; both conversions read the same grammar.
TEST(NumberTextTable, AcceptedForms) {
  const Accepted cases[] = {
      {"0", 0},           {"-0", 0},      {"7050", 7050},
      {"+5", 5},          {"-200", -200}, {"  12", 12},
      {"12  ", 12},       {"\t3\t", 3},   {" \t-4.5 \t", -4.5},
      {"6537.5", 6537.5}, {".5", 0.5},    {"5.", 5},
      {"-.25", -0.25},    {"007", 7},     {"1e3", 1000},
      {"1E3", 1000},      {"1e+3", 1000}, {"2.5e-1", 0.25},
      {"+1.5E2", 150},    {"1e0", 1},     {"0.9787498", 0.9787498},
      {"2", 2},           {"2.0", 2},     {"28800", 28800},
  };
  for (const Accepted& c : cases) {
    EXPECT_EQ(nt::ToDouble(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(nt::ToSingle(c.text), static_cast<float>(c.value)) << '"' << c.text << '"';
  }
  EXPECT_TRUE(std::signbit(nt::ToSingle("-0")));
}

TEST(NumberTextTable, RejectedForms) {
  const std::string cases[] = {
      "",
      " ",
      "\t",
      "Default",
      "default",
      "1,5",
      "6537,5",
      "1.000,5",
      "1,000",
      "inf",
      "-inf",
      "INF",
      "infinity",
      "nan",
      "NaN",
      "-nan",
      "0x10",
      "0X1p3",
      "0b1",
      "1e",
      "1e+",
      "e5",
      ".e5",
      "--1",
      "+-1",
      "-+1",
      "++1",
      "- 1",
      "+",
      "-",
      ".",
      "..5",
      "1..5",
      "1.2.3",
      "1 2",
      "1e5.5",
      "1e 5",
      "12abc",
      "12px",
      "abc",
      "\n1",
      "1\n",
      "\r1",
      "1\r",
      "\v1",
      "\xc2\xa0"
      "1",
      "\xef\xbc\x91" /* fullwidth 1 */,
      "1\0"s,
      "\0"
      "1"s,
      "1_000",
      "'1'",
      "(1)",
      "True",
  };
  for (const std::string& text : cases) {
    EXPECT_THROW(nt::ToSingle(text), Failure) << '"' << text << '"';
    EXPECT_THROW(nt::ToDouble(text), Failure) << '"' << text << '"';
  }
}

// Out of range means beyond the type's largest value, or so small it would read as zero;
// subnormal values still read.
TEST(NumberTextTable, RangeOfEachConversion) {
  EXPECT_THROW(nt::ToSingle("1e39"), Failure);
  EXPECT_THROW(nt::ToSingle("-3.4028236e38"), Failure);
  EXPECT_EQ(nt::ToSingle("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(nt::ToDouble("1e39"), 1e39);
  EXPECT_THROW(nt::ToDouble("1e309"), Failure);
  EXPECT_THROW(nt::ToSingle("1e-50"), Failure);
  EXPECT_EQ(nt::ToDouble("1e-50"), 1e-50);
  EXPECT_THROW(nt::ToDouble("1e-400"), Failure);
  EXPECT_EQ(nt::ToSingle("1e-45"), std::numeric_limits<float>::denorm_min());
  // Many digits are fine; the value is rounded like any other.
  EXPECT_EQ(nt::ToSingle("6537.50000000000000000000000001"), 6537.5f);
  EXPECT_EQ(nt::ToDouble(std::string(300, '9')), 1e300);
}

TEST(NumberTextTable, TextOfSinglesIsShortest) {
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {6540.0f, "6540"},
      {6537.5f, "6537.5"},
      {-200.0f, "-200"},
      {15625.0f, "15625"},
      {0.1f, "0.1"},
      {0.9787498f, "0.9787498"},
      {1e10f, "1e+10"},
      {16777216.0f, "16777216"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(nt::FromSingle(value), text);
}

// Every value written reads back exactly: each quarter twip over a span far wider than any
// screen, then bit patterns from across the whole finite range.
TEST(NumberTextTable, SinglesRoundTrip) {
  int mismatches = 0;
  for (int quarter = -400000; quarter <= 400000; ++quarter) {
    const float value = static_cast<float>(quarter) / 4.0f;
    mismatches += nt::ToSingle(nt::FromSingle(value)) != value;
  }
  std::mt19937 random(1103);
  for (int i = 0; i < 300000; ++i) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    const float back = nt::ToSingle(nt::FromSingle(value));
    mismatches += std::bit_cast<std::uint32_t>(back) != std::bit_cast<std::uint32_t>(value);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(NumberTextTable, IntegersRoundTripThroughDouble) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {0, "0"}, {1, "1"}, {2, "2"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(nt::FromInteger(value), text);
    EXPECT_EQ(nt::ToDouble(nt::FromInteger(value)), value);
  }
}

}  // namespace
