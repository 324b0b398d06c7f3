// SPDX-License-Identifier: GPL-3.0-or-later
// Grading of 7-star tickets against a draw by positional matching, and the comparison that
// reads a draw entry and a block of tickets and builds the prize report.
#pragma once

#include "core/prize_tier.h"
#include "history/draw_record.h"
#include "tickets/dialog_message.h"
#include "tickets/ticket_recognition.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

// Where the draw entry may have come from: the loaded history, and the draw the user picked
// from it (or that the entry was filled with). An entry whose numbers are a draw of the history
// is named in the report by that draw's issue and date; the picked one wins where several draws
// have the same numbers, else the newest.
struct DrawContext {
  const std::vector<DrawRecord>* draws = nullptr;  // newest first
  std::string chosen_issue;
};

// The draw of the history that `drawn` is, as described above, or null.
const DrawRecord* named_draw(const Ticket& drawn, const DrawContext& context);

// The tickets of the prediction area, or the warning that stops a comparison: "请输入预测号码"
// for an area of blanks, "未在文本中找到有效的七星彩号码" (with the lines that look like tickets)
// when none reads.
struct PredictionsReading {
  PastedTickets pasted;
  std::optional<DialogMessage> message;
};
PredictionsReading read_predictions(std::string_view predictions);

// Reads the drawn ticket from `draw_entry` and every ticket of `predictions` (复式 tickets
// expanded), grades them and builds the report: each 复式 line's 注, cost and wins before the
// totals, and after it the lines that look like tickets but gave none. Prints the two debug lines
// about the draw entry on `console` first.
ComparisonOutcome compare_tickets(std::string_view draw_entry, std::string_view predictions,
                                  std::ostream& console, const DrawContext& context = {});

}  // namespace tarvelio
