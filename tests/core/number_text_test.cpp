// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/number_text.h"

#include <gtest/gtest.h>

namespace tarvelio {
namespace {

TEST(NumberText, CountsAmountsChancesAndSharesReadOneWay) {
  EXPECT_EQ(count_text(0), "0");
  EXPECT_EQ(count_text(999), "999");
  EXPECT_EQ(count_text(1000), "1,000");
  EXPECT_EQ(count_text(3380), "3,380");
  EXPECT_EQ(count_text(-12345), "-12,345");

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

  EXPECT_EQ(chance_text(0.01458), "1.458%");
  EXPECT_EQ(chance_text(0.08146), "8.146%");
  EXPECT_EQ(chance_text(0.125), "12.50%");
  EXPECT_EQ(chance_text(1.0 / 15000000), "0.000006667%");
  EXPECT_EQ(chance_text(0), "0.00%");
  EXPECT_EQ(share_text(0.1234), "12.34%");
  EXPECT_EQ(share_text(1), "100.00%");
}

}  // namespace
}  // namespace tarvelio
