// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text_utils.h"

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace tarvelio::text {
namespace {

// Pins the text helpers that work on UTF-8 by code point rather than by byte: classifying
// characters, trimming and splitting, reading whole numbers, grouping digits, and shortening,
// escaping, padding and repairing text for display. Input that is not a number gives nullopt,
// while broken UTF-8 is either located by byte offset or replaced with U+FFFD.
TEST(TextUtils, WhiteSpaceAndDigitsFollowUnicode) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u00A0', U'\u2003', U'\u3000',
                     U'\u0085', U'\u2028'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // U+200B and U+FEFF are invisible, yet Unicode does not count them as white space.
  for (char32_t c : {U'a', U'#', U'\u200B', U'\uFEFF', U'0', U'中'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(digit_value(U'7'), 7);
  EXPECT_EQ(digit_value(U'\uFF17'), 7);             // full-width 7
  EXPECT_EQ(digit_value(U'\u0663'), 3);             // Arabic-Indic 3
  EXPECT_EQ(digit_value(U'\u00B2'), std::nullopt);  // superscript two is not Nd
  EXPECT_EQ(digit_value(U'五'), std::nullopt);
  EXPECT_EQ(digit_value(U'x'), std::nullopt);
}

TEST(TextUtils, TrimAndSplitAtUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t a b \r\n"), "a b");
  EXPECT_EQ(trim("\u3000\u3000中文\u3000"), "中文");
  EXPECT_EQ(trim(" \u3000 "), "");
  EXPECT_EQ(trim(""), "");

  // Runs of mixed separators, as well as those at either end, produce no empty fields.
  const auto fields = split_white_space("\u3000 2026001\t2026-01-03\u30005  0 \r");
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], "2026001");
  EXPECT_EQ(fields[1], "2026-01-03");
  EXPECT_EQ(fields[2], "5");
  EXPECT_EQ(fields[3], "0");
  EXPECT_TRUE(split_white_space(" \t ").empty());
}

struct NumberCase {
  const char* text;
  std::optional<std::int64_t> expected;
};

class WholeNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, Parses) {
  EXPECT_EQ(parse_whole_number(GetParam().text), GetParam().expected) << GetParam().text;
}

// Surrounding white space and one ASCII sign are accepted, and digits may be full-width, but a
// full-width plus is refused. The smallest int64 has a magnitude one above the largest, so it
// cannot be read as a positive int64 and then negated.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumber,
    ::testing::Values(NumberCase{"42", 42}, NumberCase{"  -7 ", -7}, NumberCase{"+3", 3},
                      NumberCase{"007", 7}, NumberCase{"\uFF11\uFF12", 12},
                      NumberCase{"\u3000-\uFF15\u3000", -5},
                      NumberCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                      NumberCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                      NumberCase{"9223372036854775808", std::nullopt}, NumberCase{"", std::nullopt},
                      NumberCase{"   ", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"+-1", std::nullopt}, NumberCase{"1 2", std::nullopt},
                      NumberCase{"3.5", std::nullopt}, NumberCase{"1_000", std::nullopt},
                      NumberCase{"x", std::nullopt}, NumberCase{"\uFF0B1", std::nullopt},
                      NumberCase{"1e3", std::nullopt}),
    test::RowNameFromText{});

TEST(TextUtils, OverflowCanSaturate) {
  // Saturating picks the limit on the side of the sign; without that argument, the table above
  // expects nullopt just past the maximum.
  EXPECT_EQ(parse_whole_number("123456789012345678901234567890", Overflow::saturate),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parse_whole_number("-123456789012345678901234567890", Overflow::saturate),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parse_int("2147483647"), 2147483647);
  EXPECT_EQ(parse_int("2147483648"), std::nullopt);
}

TEST(TextUtils, GroupsThousands) {
  EXPECT_EQ(group_thousands(0), "0");
  EXPECT_EQ(group_thousands(999), "999");
  EXPECT_EQ(group_thousands(1000), "1,000");
  EXPECT_EQ(group_thousands(15000000), "15,000,000");
  EXPECT_EQ(group_thousands(-9999), "-9,999");
  // The sign is not a digit: counting it would yield a comma right after the minus.
  EXPECT_EQ(group_thousands(-100), "-100");
  EXPECT_EQ(group_thousands(std::numeric_limits<std::int64_t>::min()),
            "-9,223,372,036,854,775,808");
}

TEST(TextUtils, ExcerptsCutWholeCodePoints) {
  EXPECT_EQ(excerpt("", 3), "");
  EXPECT_EQ(excerpt("七星彩", 3), "七星彩");
  EXPECT_EQ(excerpt("七星彩数据", 3), "七星彩…");
  // Without a limit, 32 code points are kept; the ellipsis comes on top of the limit and only when
  // something was cut.
  EXPECT_EQ(excerpt(std::string(100, 'x')), std::string(32, 'x') + "…");
}

TEST(TextUtils, MessagesShowControlCharactersAndGoOnPastThem) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the string, and splitting the literal there stops the
  // following zeros from joining the octal escape.
  const std::pair<std::string, std::string> cases[] = {
      {"2019\0"s + "001", "2019\\0001"},
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {"\x1B[31m\x7F", "\\x1B[31m\\x7F"},
      {"\xC2\x85七星彩", "\\u0085七星彩"},  // NEL, a control character beyond ASCII
      {"\xFF期", "\xEF\xBF\xBD期"}};
  for (const auto& [raw, shown] : cases) EXPECT_EQ(visible(raw), shown) << shown;
  // The limit counts the raw code points NUL, 1 and 2, not the two characters that NUL is shown
  // as.
  EXPECT_EQ(excerpt("\0"s + "1234", 3), "\\012…");
}

TEST(TextUtils, PadsInCodePoints) {
  // Three code points plus 12 spaces make 15, though the text takes nine bytes; text already over
  // the width comes back uncut.
  EXPECT_EQ(pad_right("绝对值", 15), "绝对值" + std::string(12, ' '));
  EXPECT_EQ(pad_right("出现次数", 10), "出现次数" + std::string(6, ' '));
  EXPECT_EQ(pad_right("12345678901", 10), "12345678901");
  EXPECT_EQ(pad_right("", 3), "   ");
}

TEST(TextUtils, Utf8Handling) {
  EXPECT_EQ(find_invalid_utf8("七星彩 ok"), std::nullopt);
  // The result is the byte offset where the bad sequence starts, not where decoding stopped.
  EXPECT_EQ(find_invalid_utf8("ab\xFF"), 2u);
  EXPECT_EQ(find_invalid_utf8("\xC0\xAF"), 0u);       // overlong
  EXPECT_EQ(find_invalid_utf8("a\xED\xA0\x80"), 1u);  // surrogate
  EXPECT_EQ(find_invalid_utf8("\xE4\xB8"), 0u);       // truncated
  // The literal is split because b is a hex digit and would otherwise become part of the \xFF
  // escape.
  EXPECT_EQ(sanitize_utf8("a\xFF"
                          "b"),
            "a\uFFFD"
            "b");
  // E4 announces three bytes, but x cannot continue the sequence, so it is kept as a character of
  // its own.
  EXPECT_EQ(sanitize_utf8("\xE4\xB8"
                          "x"),
            "\uFFFD"
            "x");  // one U+FFFD for the broken sequence
  EXPECT_EQ(code_point_count("七星彩abc"), 6u);
  EXPECT_EQ(to_utf8(to_u32("全角\u3000１２")), "全角\u3000１２");
}

}  // namespace
}  // namespace tarvelio::text
