// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/ticket_recognition.h"

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvelio {
namespace {

struct ParseCase {
  const char* text;
  const char* expected;  // normal form, or "" for nothing

  // Shows a row by its text, in ASCII, wherever GoogleTest prints it.
  friend void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '\'';
    for (const char* p = c.text; *p; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte >= 0x20 && byte < 0x7F) {
        *os << *p;
      } else {
        constexpr char kHex[] = "0123456789ABCDEF";
        *os << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
      }
    }
    *os << '\'';
  }
};

class LineParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LineParser, ReadsOneTicket) {
  const auto ticket = parse_qxc_number(GetParam().text);
  EXPECT_EQ(ticket ? normal_form(*ticket) : "", GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineParser,
    ::testing::Values(
        // Plus form: the last six front digits, a two-digit back number only when it is 0-14.
        ParseCase{"762913+11", "762913+11"}, ParseCase{"7 6 2 9 1 3 + 11", "762913+11"},
        ParseCase{"7,6,2,9,1,3+11", "762913+11"}, ParseCase{"762913+15", "762913+1"},
        ParseCase{"762913+05", "762913+5"}, ParseCase{"(01) 762913+11", "762913+11"},
        ParseCase{"12345+11", "123451+1"},
        // Count form: the first six digits, then the last two when 00-14, else the last one.
        ParseCase{"762913 11", "762913+11"}, ParseCase{"76291311", "762913+11"},
        ParseCase{"7629131", "762913+1"}, ParseCase{"76291305", "762913+5"},
        ParseCase{"76291399", "762913+9"}, ParseCase{"(01) 762913 11", "017629+11"},
        ParseCase{"762913+11 123456+7", "762913+7"}, ParseCase{"762913+11+3", "762913+13"},
        ParseCase{"2026001 2026-01-02 7 6 2 9 1 3 11", "202600+11"},
        // Unicode: full-width plus is no plus; full-width digits and white space count.
        ParseCase{"762913\uFF0B11", "762913+11"},
        ParseCase{"\uFF17\uFF16\uFF12\uFF19\uFF11\uFF13+\uFF11\uFF11", "762913+11"},
        ParseCase{"\u3000762913\u00A0+\u00A011\u3000", "762913+11"},
        ParseCase{"762913\xFF+11", "762913+11"},
        // Prediction-report lines: the sequence-number annotation never joins the back number.
        ParseCase{"(01) 860115 + 2 (序列号:12,901,728)", "860115+2"},
        ParseCase{"(03) 801343 + 7 (序列号:12,020,153)", "801343+7"},
        ParseCase{"(01) 123456 + 1 (序列号:1,851,842)", "123456+1"},
        ParseCase{"(01) 123456 + 0 (序列号:1,851,841)", "123456+0"},
        ParseCase{"（01） 123456 + 1 （序列号：1,851,842）", "123456+1"},
        ParseCase{"(01) 123456 + 1 (序列号:1,851,842", "123456+1"},
        ParseCase{"(序列号:1) 123456 + 1 (序列号:2)", "123456+1"},
        ParseCase{"(序列号:1,851,842)", ""}, ParseCase{"(序列号 ： 1,851,842)", ""},
        // A bare label with its number is no ticket either, wherever it stands.
        ParseCase{"最近一期序列号：2,091,836", ""}, ParseCase{"当前序列号: 12,901,728", ""},
        ParseCase{"序列号：12,901,728 860115+2", "860115+2"},
        ParseCase{"860115 + 2 序列号:12,901,728", "860115+2"},
        ParseCase{"序列号:1,851,842 76291311", "762913+11"},
        // The annotation needs its colon; other parentheses keep their digits.
        ParseCase{"(序列号 1,851,842)", "185184+2"}, ParseCase{"序列号 2,091,836", "209183+6"},
        // Nothing: fewer than seven digits.
        ParseCase{"762913", ""}, ParseCase{"no digits here", ""}, ParseCase{" \u3000 ", ""},
        ParseCase{"", ""}, ParseCase{"+", ""}),
    test::RowNameFromText{});

TEST(NormalForm, KeepsLeadingZerosOfTheFrontOnly) {
  EXPECT_EQ(normal_form(Ticket{{0, 1, 7, 6, 2, 9}, 0}), "017629+0");
  EXPECT_EQ(normal_form(Ticket{{1, 2, 3, 4, 5, 6}, 14}), "123456+14");
}

TEST(Extraction, ExampleTextYieldsItsSevenTickets) {
  EXPECT_EQ(std::count(kExampleText.begin(), kExampleText.end(), '\n'), 13);  // fourteen lines
  EXPECT_FALSE(kExampleText.ends_with('\n'));
  const auto tickets = extract_all_numbers(kExampleText);
  std::vector<std::string> numbers;
  for (const auto& t : tickets) numbers.push_back(normal_form(t.ticket));
  EXPECT_EQ(numbers, (std::vector<std::string>{"762913+11", "123456+7", "860115+2", "664388+2",
                                               "801343+7", "762913+11", "123456+7"}));
  ASSERT_EQ(tickets.size(), 7u);
  EXPECT_EQ(tickets[0].source_text, "762913+11");
  EXPECT_EQ(tickets[2].source_text, "(01) 860115 + 2 (序列号:12,901,728)");
  EXPECT_EQ(tickets[5].source_text, "7 6 2 9 1 3 + 11");
}

TEST(Extraction, AWholePastedPredictionReportYieldsOnlyItsTickets) {
  const std::string report =
      "\n最近一期序列号：2,091,836\n\n"
      "============================================================\n"
      "七星彩预测号码\n"
      "============================================================\n"
      "共预测2注\n\n"
      "(01) 139455 + 10 (序列号:2,091,836)\n"
      "(02) 139469 + 3 (序列号:2,092,039)\n";
  std::vector<std::string> numbers;
  for (const auto& t : extract_all_numbers(report)) numbers.push_back(normal_form(t.ticket));
  EXPECT_EQ(numbers, (std::vector<std::string>{"139455+10", "139469+3"}));
}

TEST(Extraction, TrimsLinesAndKeepsDuplicatesInOrder) {
  const auto tickets = extract_all_numbers("\r\n  762913+11 \r\nnote 12\n\u3000762913+11");
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[0], (RecognizedTicket{Ticket{{7, 6, 2, 9, 1, 3}, 11}, "762913+11"}));
  EXPECT_EQ(tickets[1], tickets[0]);
  EXPECT_TRUE(extract_all_numbers("").empty());
  EXPECT_TRUE(extract_all_numbers("支持多种格式\n\n标准格式：").empty());
}

TEST(Cleaning, ExampleTextBecomesItsTicketsInNormalForm) {
  const FormatCleaning cleaned = clean_format(kExampleText);
  EXPECT_EQ(cleaned, (FormatCleaning{"762913+11\n123456+7\n860115+2\n664388+2\n801343+7\n"
                                     "762913+11\n123456+7",
                                     7, 0}));
}

TEST(Cleaning, DropsHeadingsAndTicketLikeLinesAndKeepsTheRest) {
  const FormatCleaning cleaned = clean_format(
      "  备注 123  \r\n"
      "(05) 1234\n"       // looks like a ticket but is none: skipped
      "预测 762913+11\n"  // a heading, even though it holds a ticket: dropped uncounted
      "\u00B2 12\n"       // superscript two: a digit in the wider sense
      "\u2460\u2461\n"    // circled digits
      "\uFF08note\n"      // only the ASCII parenthesis counts
      "\n"
      "7 6 2 9 1 3 + 11\n"
      "12 34\n"
      "end");
  EXPECT_EQ(cleaned, (FormatCleaning{"备注 123\n\uFF08note\n762913+11\nend", 1, 4}));
  EXPECT_EQ(clean_format(""), (FormatCleaning{"", 0, 0}));
  EXPECT_EQ(clean_format(" \n\r\n\u3000"), (FormatCleaning{"", 0, 0}));
}

TEST(Cleaning, IsIdempotent) {
  for (std::string_view input : {kExampleText, std::string_view("x\n(1) 2\n76291311\n  y  \n")}) {
    const FormatCleaning once = clean_format(input);
    const FormatCleaning twice = clean_format(once.text);
    EXPECT_EQ(twice.text, once.text);
    EXPECT_EQ(twice.recognized, once.recognized);
    EXPECT_EQ(twice.skipped, 0);
  }
}

}  // namespace
}  // namespace tarvelio
