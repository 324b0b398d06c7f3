// SPDX-License-Identifier: GPL-3.0-or-later
// The one reading of the prediction's parameter fields that the prediction, the backtest and the
// charts share.
#include "analysis/parameter_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarvelio {
namespace {

// Runs tables of typed texts through the readers of three kinds of field: conditions, the maximum
// number of predictions and periods. They differ on unreadable text: a condition falls back to at
// least three, the maximum is refused with a message, and a period is absent. Whole numbers too
// large for 64 bits read as kMax in the last two.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

TEST(ParameterTexts, BlankOrUnreadableConditionsMeanAtLeastThree) {
  struct Case {
    const char* typed;
    const char* shown;
    std::vector<std::int64_t> kept;  // among 0 to 6
  };
  // Only blank text is replaced by ">=3". Other unreadable text stays on show, trimmed, while the
  // default applies behind it.
  const Case cases[] = {
      {"", ">=3", {3, 4, 5, 6}},
      {" \t\u3000", ">=3", {3, 4, 5, 6}},
      {"abc", "abc", {3, 4, 5, 6}},
      {">=", ">=", {3, 4, 5, 6}},
      {"5 次", "5 次", {3, 4, 5, 6}},
      {" 5 ", "5", {5, 6}},  // a bare number means "at least"
      {"\u3000=\uFF14\u3000", "=\uFF14", {4}},
      {"<2", "<2", {0, 1}},
      {">=0", ">=0", {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    const std::string shown = condition_text(c.typed);
    EXPECT_EQ(shown, c.shown) << c.typed;
    // Built from the shown text, not the typed one, so what is displayed has to select the same
    // counts.
    const PredictionCondition condition(shown);
    std::vector<std::int64_t> kept;
    for (std::int64_t count = 0; count <= 6; ++count) {
      if (condition.keeps(count)) kept.push_back(count);
    }
    EXPECT_EQ(kept, c.kept) << c.typed;
  }
}

TEST(ParameterTexts, MaximumZeroMeansOneHundred) {
  struct Case {
    const char* typed;
    std::optional<std::int64_t> meant;  // null: refused
  };
  // Every spelling of zero becomes 100, but a negative number is read as it stands and not
  // refused.
  const Case cases[] = {
      {"0", 100},
      {" -0 ", 100},
      {"\uFF10", 100},
      {"7", 7},
      {" +12 ", 12},
      {"-5", -5},
      {"99999999999999999999", kMax},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<std::int64_t> read = read_max_predictions(c.typed);
    if (c.meant) {
      ASSERT_TRUE(read.ok()) << c.typed;
      EXPECT_EQ(*read, *c.meant) << c.typed;
    } else {
      ASSERT_FALSE(read.ok()) << c.typed;
      EXPECT_EQ(read.error(), "最大预测数必须是整数，当前输入：“" + std::string(c.typed) + "”");
    }
  }
  // The same substitution for a number already read: just 0 changes.
  EXPECT_EQ(max_predictions_meant(0), 100);
  EXPECT_EQ(max_predictions_meant(-1), -1);
}

TEST(ParameterTexts, PeriodsAreWholeNumbersOfAnyLength) {
  struct Case {
    const char* typed;
    std::optional<std::int64_t> period;
    const char* text;  // as messages write it; unused when the period is null
  };
  const Case cases[] = {
      {"", std::nullopt, ""},
      {"abc", std::nullopt, ""},
      {"12.5", std::nullopt, ""},
      {" 30 ", 30, "30"},
      {"+007", 7, "7"},
      {"-3", -3, "-3"},
      {"-0", 0, "0"},
      {"\uFF11\uFF12", 12, "12"},
      {"123456789012345678901234", kMax, "123456789012345678901234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_period(c.typed), c.period) << c.typed;
    const auto typed = read_typed_number(c.typed);
    // Both readers must agree on which texts are numbers.
    ASSERT_EQ(typed.has_value(), c.period.has_value()) << c.typed;
    if (!typed) continue;
    EXPECT_EQ(typed->value, *c.period) << c.typed;
    // The text drops a plus sign, leading zeros and the sign of -0, but keeps all digits of a
    // number whose value was clamped.
    EXPECT_EQ(typed->text, c.text) << c.typed;
  }
  // Absent, zero and negative periods all mean every draw.
  EXPECT_EQ(period_limit(std::nullopt), std::nullopt);
  // Parsing keeps 0 and -3 as they are; it is this step that turns them into no limit.
  EXPECT_EQ(period_limit(0), std::nullopt);
  EXPECT_EQ(period_limit(-3), std::nullopt);
  EXPECT_EQ(period_limit(1), 1);
}

}  // namespace
}  // namespace tarvelio
