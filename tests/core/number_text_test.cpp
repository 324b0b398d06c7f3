// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/number_text.h"

#include <gtest/gtest.h>

namespace tarvelio {
namespace {

// Pins down the exact text of counts, money, decimals, expected counts, chances and shares. Each
// table pairs a value with its text, so a change in rounding, grouping or the number of decimals
// shows up as a single failing row.
TEST(NumberText, CountsAmountsChancesAndSharesReadOneWay) {
  EXPECT_EQ(count_text(0), "0");
  EXPECT_EQ(count_text(999), "999");
  EXPECT_EQ(count_text(1000), "1,000");
  EXPECT_EQ(count_text(3380), "3,380");
  EXPECT_EQ(count_text(-12345), "-12,345");

  // Rounding to cents comes before the choice to drop decimals: 1894.999 becomes 1895.00 and
  // prints as 1,895, while 0.5 keeps both places.
  const struct {
    double amount;
    const char* text;
  } amounts[] = {
      {1895, "1,895元"},
      {2142.54, "2,142.54元"},
      {0.5, "0.50元"},
      {1894.999, "1,895元"},
      {0, "0元"},
      {-1234.5, "-1,234.50元"},
      {-0.25, "-0.25元"},
      {5000000, "5,000,000元"},
      {999.9949, "999.99元"},
  };
  for (const auto& a : amounts) EXPECT_EQ(yuan_text(a.amount), a.text) << a.amount;

  const struct {
    double value;
    int decimals;
    const char* text;
  } decimals[] = {
      {1234.5, 2, "1,234.50"},       {0.375, 2, "0.38"},
      {999.996, 2, "1,000.00"},      {-1000, 1, "-1,000.0"},
      {123456789, 0, "123,456,789"}, {-0.5, 2, "-0.50"},
  };
  for (const auto& d : decimals) EXPECT_EQ(decimal_text(d.value, d.decimals), d.text) << d.value;
  // From 0.01 up two decimals are shown; smaller values get more, so 0.0067 does not turn into
  // 0.01.
  const struct {
    double expected;
    const char* text;
  } expectations[] = {
      {1234.5, "1,234.50"}, {0.37, "0.37"}, {0.01, "0.01"},      {0.0067, "0.0067"},
      {6.7e-5, "0.000067"}, {0, "0.00"},    {0.00999, "0.0100"},
  };
  for (const auto& e : expectations) {
    EXPECT_EQ(expected_count_text(e.expected), e.text) << e.expected;
  }

  EXPECT_EQ(chance_text(0.01458), "1.458%");
  EXPECT_EQ(chance_text(0.08146), "8.146%");
  EXPECT_EQ(chance_text(0.125), "12.50%");
  // The chance is about 0.0000066667 percent, and four significant digits of it are kept.
  EXPECT_EQ(chance_text(1.0 / 15000000), "0.000006667%");
  EXPECT_EQ(chance_text(0), "0.00%");
  EXPECT_EQ(share_text(0.1234), "12.34%");
  EXPECT_EQ(share_text(1), "100.00%");
}

}  // namespace
}  // namespace tarvelio
