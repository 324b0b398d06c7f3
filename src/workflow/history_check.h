// SPDX-License-Identifier: GPL-3.0-or-later
// 历史比对: how the pasted tickets would have done in every draw under today's rules, each
// figure beside what as many uniformly random tickets would give; the dialog's button and
// `tarvelio-cli check --all-draws` show the same report.
#pragma once

#include "history/draw_record.h"
#include "tickets/prize_evaluation.h"

#include <stop_token>
#include <string_view>
#include <vector>

namespace tarvelio {

// Either the report or the message box that stops it: no current-rule draws, no tickets.
// Polls `stop` (throws Stopped).
ComparisonOutcome check_against_history(std::string_view predictions,
                                        const std::vector<DrawRecord>& draws,
                                        std::stop_token stop = {});

}  // namespace tarvelio
