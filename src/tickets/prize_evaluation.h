// SPDX-License-Identifier: GPL-3.0-or-later
// Grading of 7-star tickets against a draw by positional matching, and the comparison that
// reads a draw entry and a block of tickets and builds the prize report.
#pragma once

#include "core/prize_tier.h"
#include "tickets/dialog_message.h"
#include "tickets/ticket_recognition.h"

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelio {

// The tier a ticket wins and the combination that won it.
struct PrizeVerdict {
  PrizeTier tier;
  std::string_view condition;  // "6+1全中", "5+0", ...

  friend bool operator==(const PrizeVerdict&, const PrizeVerdict&) = default;
};

// The prize that a ticket wins against the draw, or nothing. Front digits are compared position
// by position; the back number matches when equal.
std::optional<PrizeVerdict> check_qxc_prize(const std::array<int, 6>& front_numbers,
                                            int back_number,
                                            const std::array<int, 6>& drawn_front_numbers,
                                            int drawn_back_number);

// Either the report (when `message` is empty) or the message box that stopped the comparison.
struct ComparisonOutcome {
  std::optional<DialogMessage> message;
  std::string report;  // begins with a line feed; every line ends with one
};

// Reads the drawn ticket from `draw_entry` and every ticket of `predictions` (复式 tickets
// expanded), grades them and builds the report: each 复式 line's 注, cost and wins before the
// totals, and after it the lines that look like tickets but gave none. Prints the two debug lines
// about the draw entry on `console` first.
ComparisonOutcome compare_tickets(std::string_view draw_entry, std::string_view predictions,
                                  std::ostream& console = std::cout);

}  // namespace tarvelio
