// SPDX-License-Identifier: GPL-3.0-or-later
// 复式 tickets: several digits for a front position, several back numbers, standing for every
// single ticket that picks one of each. Written "14|4|2|6|9|5+5,7" (2 x 2 = 4 注): the positions
// are separated by "|" or "/" (ASCII or full-width), each digit of a front position is one choice,
// and the back numbers, whole numbers 0-14, are separated by "," or "、" so that "14" stays one
// number. The back may also follow a seventh separator instead of "+".
#pragma once

#include "core/ticket.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// Expanding one 复式 line beyond this many 注 is refused.
inline constexpr std::uint64_t kMaxCompoundTickets = 100'000;

// How the notation is written, for the dialog and the command line's help.
inline constexpr std::string_view kCompoundNotationHelp =
    "复式：各位之间用 | 或 / 分隔（全角｜／亦可），一位写几个数字即每个数字各一注；"
    "后区号码写在 + 后，多个用 , 或 、 分隔。例：14|4|2|6|9|5+5,7 为2×2=4注，8元。"
    "每行最多100,000注。";

struct CompoundTicket {
  // Each front position's digits and the back numbers, ascending and each once.
  std::array<std::vector<int>, kFrontDigitCount> front;
  std::vector<int> back;

  friend bool operator==(const CompoundTicket&, const CompoundTicket&) = default;
};

// Whether `c` separates the positions of a 复式 ticket: "|", "/", "｜" or "／".
bool is_position_separator(char32_t c);

// Past a leading "(01)" or "（01）": a report line's index, no part of the ticket.
std::u32string_view without_index(std::u32string_view text);

// Reads a 复式 ticket from text whose sequence-number annotations are already left out. A leading
// index such as "(01)" and words before the first digit are passed over; anything else that is no
// part of the notation, a repeated digit or back number, or a back number above 14 makes it
// unreadable.
std::optional<CompoundTicket> parse_compound(std::u32string_view text);

// How many single tickets it stands for: the product of the positions' sizes.
std::uint64_t ticket_count(const CompoundTicket& compound);

// "14|4|2|6|9|5+5,7": digits ascending, positions joined by "|", back numbers ascending by ",".
std::string normal_form(const CompoundTicket& compound);

// Calls `visit` with each single ticket in ascending order of its normal form: the first
// position changes slowest, the back number fastest.
template <typename Visit>
void for_each_ticket(const CompoundTicket& compound, Visit visit) {
  std::array<std::size_t, kFrontDigitCount> at{};
  for (const auto& position : compound.front) {
    if (position.empty()) return;
  }
  Ticket ticket;
  while (true) {
    for (std::size_t i = 0; i < at.size(); ++i) ticket.front_numbers[i] = compound.front[i][at[i]];
    for (const int back : compound.back) {
      ticket.back_number = back;
      visit(ticket);
    }
    std::size_t i = at.size();
    while (i > 0 && ++at[i - 1] == compound.front[i - 1].size()) at[--i] = 0;
    if (i == 0) return;
  }
}

}  // namespace tarvelio
