// SPDX-License-Identifier: GPL-3.0-or-later
// Tickets of the digit games (排列5, 排列3, 福彩3D): their recognition in pasted text, with the
// 组选 kinds and the 复式 forms, their grading by the game's fixed prize table, and the
// comparison report against one draw or every draw of the history.
#pragma once

#include "core/game.h"
#include "history/draw_record.h"
#include "tickets/prize_evaluation.h"
#include "tickets/ticket_recognition.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// A ticket's digits, at most five, kept in place: a text may hold a million tickets.
class TicketDigits {
 public:
  static constexpr std::size_t kMost = 5;
  TicketDigits() = default;
  TicketDigits(std::initializer_list<int> digits) {
    for (const int digit : digits) push_back(digit);
  }
  explicit TicketDigits(const std::vector<int>& digits) {
    for (const int digit : digits) push_back(digit);
  }
  // A sixth digit is no part of any game's ticket and is not kept.
  void push_back(int digit) {
    if (size_ < kMost) digits_[size_++] = static_cast<std::int8_t>(digit);
  }
  const std::int8_t* begin() const { return digits_.data(); }
  const std::int8_t* end() const { return digits_.data() + size_; }
  std::size_t size() const { return size_; }
  // The same digits in the same order as `other`.
  bool equals(const std::vector<int>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

  friend auto operator<=>(const TicketDigits&, const TicketDigits&) = default;

 private:
  std::array<std::int8_t, kMost> digits_{};
  std::uint8_t size_ = 0;
};

// One 注 of a digit game: a 直选 ticket's digits in position order, a 组选 ticket's ascending.
struct DigitTicket {
  PlayType type = PlayType::straight;
  TicketDigits digits;

  friend bool operator==(const DigitTicket&, const DigitTicket&) = default;
};

// "123", "组三 112", "组六 123".
std::string normal_form(const DigitTicket& ticket);

// How one line reads: its tickets (a 复式 line's 注 expanded), and the 复式 line's normal form
// ("12|3|456", "组三 1234", "组六 12345"), empty for a single ticket.
struct DigitLineReading {
  std::vector<DigitTicket> tickets;
  std::string compound;

  bool recognized() const { return !tickets.empty(); }
};

// One line of pasted text for `game`. A "(序列号:…)" annotation, a leading "(01)" index and a
// "第…期" issue are passed over; then the line is a 直选 ticket when it holds exactly the game's
// number of digits, however they are separated; a 组选 ticket or 复式 when its kind ("组三",
// "组3", "组选3", "组六", "组6", "组选6", "组选") comes before the digits; a 直选 复式 when "|" or
// "/" parts the positions. 组选 is read only for the games that have it.
DigitLineReading read_digit_ticket_line(std::string_view line, const Game& game);

// A pasted text's tickets for `game`, as read_pasted_tickets gives 七星彩's: the lines that gave
// tickets and the lines that look like tickets but gave none.
struct DigitPastedTickets {
  std::vector<DigitTicket> tickets;
  struct Line {
    std::size_t line = 0;  // counting from 1
    std::string source;    // the trimmed line
    std::string compound;  // its 复式 form, empty for a single ticket
    std::size_t first = 0;
    std::size_t count = 0;
  };
  std::vector<Line> lines;
  UnreadLines unread;
};
DigitPastedTickets read_digit_tickets(std::string_view text, const Game& game);

// The prize dialog's cleaning for `game`, as clean_format does it for 七星彩: each recognised line
// in normal form, a 复式 line as one line ("12|3|456", "组三 1234"), blank lines and the example's
// headings dropped, unrecognised lines that begin like tickets dropped and counted, every other
// line kept.
FormatCleaning clean_digit_format(std::string_view text, const Game& game);

// The play a ticket wins against the drawn digits, or nothing: 直选 when every digit is at its
// position; a 组选 ticket when the draw holds the same digits in any order (never a 豹子 draw,
// whose three equal digits no 组选 ticket holds).
std::optional<PlayType> digit_prize(const DigitTicket& ticket, const std::vector<int>& drawn);

// "直选1,040元、组选3 346元、组选6 173元": today's prize table of `game`.
std::string prize_table_text(const Game& game);

// The prize a play pays by today's table of `game`.
std::int64_t play_prize_yuan(const Game& game, PlayType type);

// The drawn digits of a history record of `game`.
std::vector<int> drawn_digits(const DrawRecord& draw, const Game& game);

// Reads the draw from `draw_entry` (the game's digits, however separated) and the tickets of
// `predictions`, grades them and builds the report, as compare_tickets does for 七星彩. A draw of
// the history (the chosen one first) is named by its issue and date, and one of an earlier year
// than today's is said to be graded by today's table.
ComparisonOutcome compare_digit_tickets(const Game& game, std::string_view draw_entry,
                                        std::string_view predictions, std::ostream& console,
                                        const DrawContext& context = {});

// 历史比对 for `game`: how the tickets would have done in every draw of the history, each play's
// wins beside what as many random tickets of the same play would win.
ComparisonOutcome check_digit_history(const Game& game, std::string_view predictions,
                                      const std::vector<DrawRecord>& draws);

}  // namespace tarvelio
