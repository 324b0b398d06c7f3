// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/ticket_recognition.h"

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// What a line reads as: its tickets' normal forms joined by blanks, a 复式 ticket's normal form,
// or "" when it is not recognised.
std::string reading_text(const LineReading& reading) {
  if (reading.compound) return normal_form(*reading.compound);
  std::string text;
  for (const Ticket& ticket : reading.tickets) {
    if (!text.empty()) text += ' ';
    text += normal_form(ticket);
  }
  return text;
}

class LineReader : public ::testing::TestWithParam<ParseCase> {};

// The line reader, and the line parser of the draw entry, which takes a line only when it holds
// exactly one single ticket.
TEST_P(LineReader, ReadsTicketsOrNothing) {
  const std::string expected = GetParam().expected;
  EXPECT_EQ(reading_text(read_ticket_line(GetParam().text)), expected) << GetParam().text;
  const bool one_ticket = expected.find_first_of(" |") == std::string::npos;
  const auto ticket = parse_qxc_number(GetParam().text);
  EXPECT_EQ(ticket ? normal_form(*ticket) : "", one_ticket ? expected : "") << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReader,
    ::testing::Values(
        // Plus form: the last six front digits, a two-digit back number only when it is 0-14.
        ParseCase{"762913+11", "762913+11"}, ParseCase{"7 6 2 9 1 3 + 11", "762913+11"},
        ParseCase{"7,6,2,9,1,3+11", "762913+11"}, ParseCase{"7 6 2 9 1 3 + 1 1", "762913+11"},
        ParseCase{"762913+05", "762913+5"}, ParseCase{"(01) 762913+11", "762913+11"},
        ParseCase{"12345+11", "123451+1"},
        // A back number above 14 is no ticket, never cut to one digit.
        ParseCase{"762913+15", ""}, ParseCase{"142695+15", ""}, ParseCase{"762913+ 99", ""},
        ParseCase{"762913+1 5", ""}, ParseCase{"762913+115", ""},
        ParseCase{"14 4 2 6 9 5 + 5 7", ""}, ParseCase{"762913+1 (第5注)", ""},
        // Count form: the first six digits, then the last two, which must be 00-14.
        ParseCase{"762913 11", "762913+11"}, ParseCase{"76291311", "762913+11"},
        ParseCase{"7629131", "762913+1"}, ParseCase{"76291305", "762913+5"},
        ParseCase{"9999991 4", "999999+14"}, ParseCase{"76291399", ""}, ParseCase{"14269515", ""},
        ParseCase{"1 4 2 6 9 5 5 7", ""}, ParseCase{"(01) 762913 11", "017629+11"},
        ParseCase{"762913+11+3", "762913+13"},
        ParseCase{"2026001 2026-01-02 7 6 2 9 1 3 11", "202600+11"},
        // Several tickets in plus form: each of them, or none when the digits do not divide.
        ParseCase{"762913+11 123456+7", "762913+11 123456+7"},
        ParseCase{"762913+1 123456+14 000000+0", "762913+1 123456+14 000000+0"},
        ParseCase{"7 6 2 9 1 3 + 1 1 1 2 3 4 5 6 + 7", "762913+11 123456+7"},
        ParseCase{"762913+11 123456+15", ""}, ParseCase{"762913+11 12345+7", ""},
        ParseCase{"762913+11123456+7", ""},
        // 复式: positions separated by | or /, back numbers after + separated by , or 、.
        ParseCase{"14|4|2|6|9|5+5,7", "14|4|2|6|9|5+5,7"},
        ParseCase{"41/4/2/6/9/5+7、5", "14|4|2|6|9|5+5,7"},
        ParseCase{" 1 4 | 4 | 2 | 6 | 9 | 5 + 5 , 7 ", "14|4|2|6|9|5+5,7"},
        ParseCase{"\uFF11\uFF14\uFF5C\uFF14\uFF0F\uFF12\uFF5C\uFF16\uFF5C\uFF19\uFF5C\uFF15"
                  "\uFF0B\uFF15\uFF0C\uFF17",
                  "14|4|2|6|9|5+5,7"},
        ParseCase{"14|4|2|6|9|5|5,7", "14|4|2|6|9|5+5,7"},
        ParseCase{"1|2|3|4|5|6+10,14", "1|2|3|4|5|6+10,14"},
        ParseCase{"(01) 14|4|2|6|9|5+5,7 (序列号:1,234)", "14|4|2|6|9|5+5,7"},
        ParseCase{"复式：14|4|2|6|9|5+5,7", "14|4|2|6|9|5+5,7"},
        ParseCase{"1|2|3|4|5|6|14", "123456+14"},  // one 注: a single ticket
        ParseCase{"0123456789|0|0|0|0|0+0", "0123456789|0|0|0|0|0+0"},
        ParseCase{"14|4|2|6|9|5+57", ""}, ParseCase{"14|4|2|6|9|5+5 7", ""},
        ParseCase{"14|4|2|6|9|5+5,,7", ""}, ParseCase{"14|4|2|6|9|5+5,5", ""},
        ParseCase{"11|4|2|6|9|5+5", ""}, ParseCase{"14|4|2|6|9+5", ""},
        ParseCase{"1|2|3|4|5|6|7|8", ""}, ParseCase{"1|2|3|4|5+6|7", ""},
        ParseCase{"1|2|3|4|5|6+", ""}, ParseCase{"|1|2|3|4|5|6+7", ""},
        ParseCase{"14|4|2|6|9|5+5,7 共4注", ""}, ParseCase{"1|2|3|4|5|6+7+8", ""},
        // A slash makes the line 复式 notation; a date so written is no ticket.
        ParseCase{"2026001 2026/01/02 7 6 2 9 1 3 11", ""},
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

TEST(CompoundTicket, CountsAndExpandsEveryCombinationInOrder) {
  const auto compound = read_ticket_line("14|4|2|6|9|5+5,7").compound;
  ASSERT_TRUE(compound);
  EXPECT_EQ(ticket_count(*compound), 4u);
  std::vector<std::string> tickets;
  for_each_ticket(*compound, [&](const Ticket& t) { tickets.push_back(normal_form(t)); });
  EXPECT_EQ(tickets, (std::vector<std::string>{"142695+5", "142695+7", "442695+5", "442695+7"}));

  const auto all = read_ticket_line(
                       "0123456789|0123456789|0123456789|0123456789|0123456789|"
                       "0123456789+0,1,2,3,4,5,6,7,8,9,10,11,12,13,14")
                       .compound;
  ASSERT_TRUE(all);
  EXPECT_EQ(ticket_count(*all), 15'000'000u);
  const auto mixed = read_ticket_line("90|1|2|3|4|5+14、0").compound;
  ASSERT_TRUE(mixed);
  EXPECT_EQ(normal_form(*mixed), "09|1|2|3|4|5+0,14");
  tickets.clear();
  for_each_ticket(*mixed, [&](const Ticket& t) { tickets.push_back(normal_form(t)); });
  EXPECT_EQ(tickets, (std::vector<std::string>{"012345+0", "012345+14", "912345+0", "912345+14"}));
}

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
  EXPECT_EQ(cleaned.text, "备注 123\n\uFF08note\n762913+11\nend");
  EXPECT_EQ(cleaned.recognized, 1);
  EXPECT_EQ(cleaned.skipped, 4);
  // Lines of four digits or more that gave no ticket are named; fewer make a note.
  EXPECT_EQ(cleaned.unread.first, (std::vector<UnreadLine>{{2, "(05) 1234"}, {9, "12 34"}}));
  EXPECT_EQ(clean_format(""), (FormatCleaning{"", 0, 0}));
  EXPECT_EQ(clean_format(" \n\r\n\u3000"), (FormatCleaning{"", 0, 0}));
}

TEST(Cleaning, WritesEachTicketOfALineAndCompoundTicketsInNormalForm) {
  const std::string too_large = "0123456789|0123456789|0123456789|0123456789|0123456789|0+0,1";
  const FormatCleaning cleaned = clean_format(
      "762913+11 123456+7\n"
      "41/4/2/6/9/5 + 7、5\n"
      "762913+15\n" +
      too_large + "\n1|2|3|4|5|6|7");
  EXPECT_EQ(cleaned.text, "762913+11\n123456+7\n14|4|2|6|9|5+5,7\n" + too_large + "\n123456+7");
  EXPECT_EQ(cleaned.recognized, 2 + 4 + 1);  // tickets (注), not lines
  EXPECT_EQ(cleaned.skipped, 1);
  EXPECT_EQ(
      cleaned.unread.first,
      (std::vector<UnreadLine>{{3, "762913+15"},
                               {4, too_large, UnreadLine::Reason::compound_too_large, 200'000}}));
}

TEST(UnreadLines, NamesTheFirstFiveThenCountsTheRest) {
  UnreadLines unread;
  EXPECT_EQ(unread_lines_text(unread), "");
  unread.add({1, "762913+15"});
  unread.add({2, std::string(45, '7')});
  unread.add({3, "1|2|3", UnreadLine::Reason::compound_too_large, 150'000});
  unread.add({4, "1|2|3", UnreadLine::Reason::text_too_large, 90'000});
  for (std::size_t line = 5; line <= 7; ++line) unread.add({line, "762913+15"});
  EXPECT_EQ(unread.first.size(), 5u);
  EXPECT_EQ(unread_lines_text(unread),
            "未能识别的号码行（共7行）：\n"
            "第1行：762913+15\n"
            "第2行：" +
                std::string(40, '7') +
                "…\n"
                "第3行：1|2|3（复式共150,000注，超过每行100,000注的上限）\n"
                "第4行：1|2|3（复式共90,000注，合计超过1,000,000注的上限）\n"
                "第5行：762913+15\n"
                "……另有2行未列出\n");
}

TEST(Pasting, ExpandsCompoundTicketsWithinTheLimitsAndNamesWhatItCannotRead) {
  const std::string big = "0123456789|0123456789|0123456789|0123456789|0123456789|0+0";  // 100000
  std::string text = "762913+11\n\n14|4|2|6|9|5+5,7\n762913+15\n备注\n";
  for (int i = 0; i < 10; ++i) text += big + "\n";  // the tenth would make 1,000,004 注
  text += big + ",1\n";                             // 200,000 注 in one line
  const PastedTickets pasted = read_pasted_tickets(text);
  ASSERT_EQ(pasted.lines.size(), 11u);
  EXPECT_EQ(pasted.lines[0].line, 1u);
  EXPECT_FALSE(pasted.lines[0].compound);
  EXPECT_EQ(pasted.lines[1].line, 3u);
  EXPECT_EQ(pasted.lines[1].source, "14|4|2|6|9|5+5,7");
  EXPECT_EQ(pasted.lines[1].first, 1u);
  EXPECT_EQ(pasted.lines[1].count, 4u);
  EXPECT_EQ(pasted.tickets.size(), 1u + 4u + 9u * 100'000u);
  EXPECT_EQ(pasted.tickets[4], (Ticket{{4, 4, 2, 6, 9, 5}, 7}));
  EXPECT_EQ(
      pasted.unread.first,
      (std::vector<UnreadLine>{{4, "762913+15"},
                               {15, big, UnreadLine::Reason::text_too_large, 100'000},
                               {16, big + ",1", UnreadLine::Reason::compound_too_large, 200'000}}));
  // The flat list gives every ticket its line.
  const auto tickets = extract_all_numbers("762913+11 123456+7\n14|4|2|6|9|5+5,7");
  ASSERT_EQ(tickets.size(), 6u);
  EXPECT_EQ(tickets[1], (RecognizedTicket{Ticket{{1, 2, 3, 4, 5, 6}, 7}, "762913+11 123456+7"}));
  EXPECT_EQ(tickets[5].source_text, "14|4|2|6|9|5+5,7");
}

TEST(Cleaning, IsIdempotent) {
  for (std::string_view input :
       {kExampleText, std::string_view("x\n(1) 2\n76291311\n  y  \n"),
        std::string_view("762913+11 123456+7\n41/4/2/6/9/5 + 7、5\n762913+15\n1|2|3|4|5|6|7")}) {
    const FormatCleaning once = clean_format(input);
    const FormatCleaning twice = clean_format(once.text);
    EXPECT_EQ(twice.text, once.text);
    EXPECT_EQ(twice.recognized, once.recognized);
    EXPECT_EQ(twice.skipped, 0);
  }
}

}  // namespace
}  // namespace tarvelio
