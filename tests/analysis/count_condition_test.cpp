// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/count_condition.h"

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvelio {
namespace {

// Tests how a typed count condition such as ">=8" is read and then applied to counts. Two tables,
// one of readable texts and one of refused ones, feed a single parameterised test that compares
// the whole parse result. A separate test parses conditions and asks which counts they match,
// passing the operator to use when the text names none. Numbers too large for 64 bits are expected
// to read as kMax instead of failing.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

struct ParseCase {
  const char* text;
  // Null means the text is refused. A bare number is still a successful read: a condition whose
  // operator is null.
  std::optional<CountCondition> expected;
};

class CountConditionParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CountConditionParse, ReadsTheWholeText) {
  EXPECT_EQ(parse_count_condition(GetParam().text), GetParam().expected) << GetParam().text;
}

using Op = CountOperator;

// Full-width digits and ideographic spaces read like their ASCII forms. 9223372036854775808 is
// kMax + 1, the smallest number that has to be clamped.
INSTANTIATE_TEST_SUITE_P(
    Parses, CountConditionParse,
    ::testing::Values(ParseCase{">=8", CountCondition{Op::greater_equal, 8}},
                      ParseCase{"<=2", CountCondition{Op::less_equal, 2}},
                      ParseCase{">0", CountCondition{Op::greater, 0}},
                      ParseCase{"=5", CountCondition{Op::equal, 5}},
                      ParseCase{"<3", CountCondition{Op::less, 3}},
                      ParseCase{"3", CountCondition{std::nullopt, 3}},
                      ParseCase{"007", CountCondition{std::nullopt, 7}},
                      ParseCase{">= 3", CountCondition{Op::greater_equal, 3}},
                      ParseCase{"  >=3 \t", CountCondition{Op::greater_equal, 3}},
                      ParseCase{"\u3000<\u3000\uFF13\uFF10\u3000", CountCondition{Op::less, 30}},
                      ParseCase{"99999999999999999999999", CountCondition{std::nullopt, kMax}},
                      ParseCase{">=9223372036854775808", CountCondition{Op::greater_equal, kMax}}),
    test::RowNameFromText{});

// Spaces may surround the operator and the number but not split either: ">= 3" is read above, ">
// =3" and "3 4" are not.
INSTANTIATE_TEST_SUITE_P(
    Rejects, CountConditionParse,
    ::testing::Values(ParseCase{"", std::nullopt}, ParseCase{"  \u3000", std::nullopt},
                      ParseCase{">=", std::nullopt}, ParseCase{"abc", std::nullopt},
                      ParseCase{"3.5", std::nullopt}, ParseCase{"-3", std::nullopt},
                      ParseCase{"+3", std::nullopt}, ParseCase{">=-3", std::nullopt},
                      ParseCase{"==3", std::nullopt}, ParseCase{"=>3", std::nullopt},
                      ParseCase{"<>3", std::nullopt}, ParseCase{"> =3", std::nullopt},
                      ParseCase{"3次", std::nullopt}, ParseCase{"3 4", std::nullopt},
                      ParseCase{"\uFF1E3", std::nullopt}),  // full-width >
    test::RowNameFromText{});

TEST(CountCondition, MatchesByOperatorAndLetsTheCallerReadABareNumber) {
  // Dereferences the parse result unchecked, so it may be called only with texts that parse.
  const auto count_of = [](const char* text, Op missing) {
    const auto condition = parse_count_condition(text);
    std::vector<std::int64_t> matching;
    for (std::int64_t count = 1; count <= 6; ++count) {
      if (condition->matches(count, missing)) matching.push_back(count);
    }
    return matching;
  };
  using V = std::vector<std::int64_t>;
  // The fallback differs from the typed operator, so using it by mistake would show: ">=4" would
  // give just {4}.
  EXPECT_EQ(count_of(">=4", Op::equal), (V{4, 5, 6}));
  EXPECT_EQ(count_of(">4", Op::equal), (V{5, 6}));
  EXPECT_EQ(count_of("=4", Op::greater_equal), (V{4}));
  EXPECT_EQ(count_of("<3", Op::equal), (V{1, 2}));
  EXPECT_EQ(count_of("<=2", Op::equal), (V{1, 2}));
  EXPECT_EQ(count_of("4", Op::equal), (V{4}));
  EXPECT_EQ(count_of("4", Op::greater_equal), (V{4, 5, 6}));

  // A threshold beyond every count: nothing is above or equal to it, everything below it.
  const std::int64_t huge_count = kMax - 1;
  // These thresholds clamp to kMax, so the count has to stay one below it; kMax itself would
  // satisfy >= and =.
  for (const char* text :
       {">99999999999999999999", ">=99999999999999999999", "=99999999999999999999"}) {
    EXPECT_FALSE(parse_count_condition(text)->matches(huge_count, Op::equal)) << text;
  }
  for (const char* text : {"<99999999999999999999", "<=99999999999999999999"}) {
    EXPECT_TRUE(parse_count_condition(text)->matches(huge_count, Op::equal)) << text;
  }
}

}  // namespace
}  // namespace tarvelio
