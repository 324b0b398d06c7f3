// SPDX-License-Identifier: GPL-3.0-or-later
// The texts that the workflow commands write into the result pane. Each report begins with a
// line end and ends each of its lines with one, so that it stands between empty lines once the
// pane adds its own final line end.
#pragma once

#include "analysis/qxc_analysis_module.h"
#include "analysis/qxc_prediction_module.h"
#include "analysis/qxc_ten_thousand_analyzer.h"
#include "core/sequence_entry.h"
#include "history/draw_record.h"

#include <span>
#include <string>
#include <vector>

namespace tarvelio {

// Rows of the latest draws in the sequencing report.
inline constexpr std::size_t kSequencingReportRows = 10;

// `entries` are the numbered draws, newest first; `draws` the draw each of the first entries came
// from (the report shows ten at most, so at least that many of them).
// The groups and the columns are those of `game` (a digit game has no back number).
std::string sequencing_report(const std::vector<SequenceEntry>& entries,
                              const std::vector<const DrawRecord*>& draws,
                              const Game& game = kQxcGame);

// The first 50 differences of the count.
std::string absolute_value_report(std::span<const AbsoluteValueCount> stats);

// The first 100 tickets, then how many more there are; a digit game's without a back number.
std::string prediction_report(std::span<const PredictedTicket> tickets,
                              const Game& game = kQxcGame);

// The 30 lowest-numbered groups that occur, in the groups of `game`.
std::string ten_thousand_report(const GroupCounts& counts, const Game& game = kQxcGame);

}  // namespace tarvelio
