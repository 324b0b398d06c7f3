// SPDX-License-Identifier: GPL-3.0-or-later
// The digit games' tickets: every written form with the 注 it stands for, and grading by play,
// 豹子 draws included.
#include "tickets/digit_tickets.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

// Takes written digit-game tickets through three stages: one line read into tickets, a pasted text
// read line by line, and a whole comparison report. Reading a line gives its expanded tickets and,
// for a compound, its normal form. The grading tests hand those tickets to the grader with a draw,
// so they rest on the reading that the earlier tests pin down. No state passes between the tests,
// so they can run in any order.
struct LineCase {
  const Game* game;
  const char* line;
  std::size_t tickets;   // 0: not a ticket
  const char* first;     // the first ticket's normal form
  const char* compound;  // the 复式 form, "" for a single ticket
};

TEST(DigitTickets, EveryFormReadsWithItsCount) {
  // The counts follow from the form. Positions multiply, so 12|3|456 gives 2 × 1 × 3 = 6. 组三 picks
  // a digit to repeat and a different single one, 4 × 3 = 12 for 1234, while 组六 picks three
  // different digits, 10 ways out of 12345.
  const LineCase cases[] = {
      {&kPl3Game, "123", 1, "123", ""},
      {&kPl3Game, "1 2 3", 1, "123", ""},
      {&kPl3Game, "1,2,3", 1, "123", ""},
      {&kPl3Game, "1-2-3", 1, "123", ""},
      {&kPl3Game, "(01) 4 5 6 (序列号:457)", 1, "456", ""},
      {&kPl3Game, "第2021001期 7 8 9", 1, "789", ""},
      {&kPl5Game, "(12) 1 2 3 4 5", 1, "12345", ""},
      {&kPl3Game, "组三 112", 1, "组三 112", ""},
      {&kPl3Game, "组3 211", 1, "组三 112", ""},
      {&kPl3Game, "组六 321", 1, "组六 123", ""},
      {&kFc3dGame, "组6 1 2 3", 1, "组六 123", ""},
      {&kPl3Game, "组选 121", 1, "组三 112", ""},
      {&kPl3Game, "组选 312", 1, "组六 123", ""},
      {&kPl3Game, "组选3 112", 1, "组三 112", ""},
      {&kPl3Game, "组选6：1 2 3 4", 4, "组六 123", "组六 1234"},
      {&kPl3Game, "12|3|456", 6, "134", "12|3|456"},
      {&kPl5Game, "1/2/3/4/56", 2, "12345", "1|2|3|4|56"},
      {&kPl3Game, "1|2|3", 1, "123", ""},
      {&kPl3Game, "组三 1234", 12, "组三 112", "组三 1234"},
      {&kPl3Game, "组三 12", 2, "组三 112", "组三 12"},
      {&kPl3Game, "组六 12345", 10, "组六 123", "组六 12345"},
      {&kFc3dGame, "组六 0123456789", 120, "组六 012", "组六 0123456789"},
      // Not tickets of the game.
      {&kPl3Game, "1234", 0, "", ""},
      {&kPl3Game, "12", 0, "", ""},
      {&kPl3Game, "组选 111", 0, "", ""},
      {&kPl3Game, "组三 123 4", 12, "组三 112", "组三 1234"},
      {&kPl3Game, "组六 112", 0, "", ""},
      {&kPl3Game, "组三 111", 0, "", ""},
      {&kPl3Game, "1 组三 12", 0, "", ""},
      {&kPl3Game, "12|3", 0, "", ""},
      {&kPl3Game, "11|3|4", 0, "", ""},
      {&kPl5Game, "组六 123", 0, "", ""},
      {&kPl3Game, "762913+11", 0, "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.game->code) + ": " + c.line);
    const DigitLineReading reading = read_digit_ticket_line(c.line, *c.game);
    // Must come before front(), which is undefined on an empty list. As an ASSERT it ends the
    // whole test, so the rows after a failing one do not run.
    ASSERT_EQ(reading.tickets.size(), c.tickets);
    if (c.tickets == 0) continue;
    EXPECT_EQ(normal_form(reading.tickets.front()), c.first);
    EXPECT_EQ(reading.compound, c.compound);
  }
}

TEST(DigitTickets, CompoundsExpandToEveryTicketOnce) {
  const DigitLineReading three = read_digit_ticket_line("组三 123", kPl3Game);
  std::vector<std::string> forms;
  for (const DigitTicket& t : three.tickets) forms.push_back(normal_form(t));
  // The order is checked too. Each pair of digits gives two tickets, 1 and 2 giving 112 and 122,
  // so three pairs make six.
  EXPECT_EQ(forms, (std::vector<std::string>{"组三 112", "组三 113", "组三 122", "组三 133",
                                             "组三 223", "组三 233"}));
  const DigitLineReading straight = read_digit_ticket_line("12|3|456", kPl3Game);
  forms.clear();
  for (const DigitTicket& t : straight.tickets) forms.push_back(normal_form(t));
  // The last position varies fastest.
  EXPECT_EQ(forms, (std::vector<std::string>{"134", "135", "136", "234", "235", "236"}));
}

TEST(DigitTickets, TextListsLinesThatLookLikeTicketsAsUnread) {
  const DigitPastedTickets pasted =
      read_digit_tickets("共预测2注\n123\n\n12345 6\n组六 112\n组三 1234\n", kPl3Game);
  EXPECT_EQ(pasted.tickets.size(), 13u);
  ASSERT_EQ(pasted.lines.size(), 2u);
  // Line numbers start at 1 and count the blank line, whereas `first` is a zero-based index into
  // the tickets.
  EXPECT_EQ(pasted.lines[1].line, 6u);
  EXPECT_EQ(pasted.lines[1].first, 1u);
  EXPECT_EQ(pasted.lines[1].count, 12u);
  ASSERT_EQ(pasted.unread.count, 2u);
  EXPECT_EQ(pasted.unread.first[0].line, 4u);
  EXPECT_EQ(pasted.unread.first[1].line, 5u);
}

// 排列5 复式 lines of 100,000 注 each: the text takes ten, and names the eleventh as too large.
TEST(DigitTickets, TextStopsAtItsLimitOfTickets) {
  std::string text;
  for (int i = 0; i < 11; ++i) text += "0123456789|0123456789|0123456789|0123456789|0123456789\n";
  const DigitPastedTickets pasted = read_digit_tickets(text, kPl5Game);
  // Holds because ten lines of 100,000 fill the limit exactly; another limit would need another
  // text.
  EXPECT_EQ(pasted.tickets.size(), kMaxPastedTickets);
  ASSERT_EQ(pasted.unread.count, 1u);
  EXPECT_EQ(pasted.unread.first[0].line, 11u);
  EXPECT_EQ(pasted.unread.first[0].reason, UnreadLine::Reason::text_too_large);
  EXPECT_EQ(pasted.unread.first[0].count, 100'000u);
}

// The other test file has a different struct of this name; the unnamed namespaces keep the two
// apart. `won` is empty when the ticket wins nothing.
struct GradeCase {
  const char* ticket;
  std::vector<int> drawn;
  std::optional<PlayType> won;
};

TEST(DigitTickets, GradesByPlay) {
  // The 组 plays ignore order but not how often a digit occurs: 组三 112 wins on 2 1 1 and loses on 1
  // 2 2.
  const GradeCase cases[] = {
      {"123", {1, 2, 3}, PlayType::straight},
      {"123", {3, 2, 1}, std::nullopt},
      {"组六 123", {3, 1, 2}, PlayType::group_six},
      {"组六 123", {1, 2, 4}, std::nullopt},
      {"组三 112", {2, 1, 1}, PlayType::group_three},
      {"组三 112", {1, 2, 2}, std::nullopt},
      {"组三 112", {1, 1, 1}, std::nullopt},
      // A 豹子 draw pays only 直选.
      {"111", {1, 1, 1}, PlayType::straight},
      {"组选 113", {1, 1, 1}, std::nullopt},
  };
  for (const GradeCase& c : cases) {
    SCOPED_TRACE(c.ticket);
    const DigitLineReading reading = read_digit_ticket_line(c.ticket, kPl3Game);
    ASSERT_EQ(reading.tickets.size(), 1u);
    EXPECT_EQ(digit_prize(reading.tickets.front(), c.drawn), c.won);
  }
  // No 组选 ticket of any kind wins on a 豹子 draw: every one of the 组六 and 组三 tickets.
  for (const char* line : {"组三 0123456789", "组六 0123456789"}) {
    // Naming the member directly keeps a returned temporary reading alive for the whole loop.
    for (const DigitTicket& t : read_digit_ticket_line(line, kPl3Game).tickets) {
      EXPECT_FALSE(digit_prize(t, {5, 5, 5}).has_value()) << normal_form(t);
    }
  }
}

TEST(DigitTickets, ReportNamesTheDrawPlaysAndPrizes) {
  std::ostringstream console;
  const ComparisonOutcome outcome =
      compare_digit_tickets(kFc3dGame, "5 5 2", "552\n组三 1235\n组选 255\n第3行 9 9 9\n", console);
  ASSERT_FALSE(outcome.message);
  const std::string& r = outcome.report;
  EXPECT_NE(r.find("福彩3D预测结果比对报告"), std::string::npos);
  EXPECT_NE(r.find("实际开奖号码：552\n"), std::string::npos);
  // 1 + 12 + 1 tickets. The winners are 552, the 255 inside 组三 1235, and 组选 255.
  EXPECT_NE(r.find("提取号码总数：14注\n中奖号码数：3注\n"), std::string::npos) << r;
  EXPECT_NE(r.find("第2行 组三 1235：12注，24元，中奖：组选3 1注\n"), std::string::npos) << r;
  // 1,040 + 2 × 346 = 1,732.
  EXPECT_NE(r.find("单选：1注\n组选3：2注\n\n预估总奖金：1,732元\n"), std::string::npos) << r;
  EXPECT_NE(r.find("(01) 552 → 单选 - 1,040元\n"), std::string::npos) << r;
  // The source is quoted because 组选 255 differs from its normal form 组三 255.
  EXPECT_NE(r.find("(14) 组三 255 → 组选3 - 346元\n     原文：组选 255\n"), std::string::npos);
  EXPECT_TRUE(r.ends_with("未能识别的号码行（共1行）：\n第4行：第3行 9 9 9\n")) << r;
  EXPECT_EQ(r.find("注意："), std::string::npos);

  const ComparisonOutcome wrong = compare_digit_tickets(kFc3dGame, "5 5", "552", console);
  ASSERT_TRUE(wrong.message);
  EXPECT_EQ(wrong.message->text,
            "无法识别开奖号码\n\n输入内容：'5 5'\n\n请确保包含3个数字(0-9)，如 123");
  // Here the draw is good and the text fails: 5555 has too many digits for a ticket, but is still
  // named as unread.
  const ComparisonOutcome none = compare_digit_tickets(kFc3dGame, "552", "5555", console);
  ASSERT_TRUE(none.message);
  EXPECT_EQ(none.message->text,
            "未在文本中找到有效的福彩3D号码\n\n未能识别的号码行（共1行）：\n第1行：5555");
}

}  // namespace
}  // namespace tarvelio
