// SPDX-License-Identifier: GPL-3.0-or-later
// The reports of the study commands: a text for people and the
// same figures as one JSON object for other programs. Every observed figure stands beside the
// value that independent, uniform draws would give.
#pragma once

#include "analysis/backtest.h"
#include "analysis/draw_listing.h"
#include "analysis/odds.h"
#include "analysis/position_stats.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tarvelio {

std::string odds_report(const PrizeOdds& odds);
std::string odds_json(const PrizeOdds& odds);
// The same for a fixed-prize game: every play's odds and expected return.
std::string play_odds_report(const Game& game, const std::vector<PlayOdds>& odds);
std::string play_odds_json(const Game& game, const std::vector<PlayOdds>& odds);

// `settings` is the line that says which parameters the backtest ran with.
std::string backtest_report(const BacktestResult& result, const std::string& settings);
std::string backtest_json(const BacktestResult& result);

std::string position_stats_report(const PositionStats& stats);
std::string position_stats_json(const PositionStats& stats);

// The draws of `game` at `shown` (places in `draws`) with the filter as typed: the list of the
// history command, newest first as `draws` are.
std::string draw_history_report(std::span<const DrawRecord> draws,
                                std::span<const std::size_t> shown, const DrawFilterFields& fields,
                                const Game& game = kQxcGame);
std::string draw_history_json(std::span<const DrawRecord> draws, std::span<const std::size_t> shown,
                              const DrawFilterFields& fields, const Game& game = kQxcGame);

// What a command asked for JSON prints when it cannot give its figures: {"error":"…"}, so that
// the reader always gets one object.
std::string error_json(std::string_view message);

// The lines that say which rules the figures are for: the odds' "按2020-10-13（第20100期）起的
// 现行规则计算…", the backtest's when earlier-rule draws left it fewer targets than asked, and
// the statistics' when some of the period's draws follow the earlier rules.
std::string odds_rules_line();
std::string backtest_rules_line(const BacktestResult& result);
std::string earlier_rules_line(std::int64_t earlier_rule_draws);

// "与随机选号无显著差异" and its two other cases.
std::string_view verdict_text(BacktestVerdict verdict);

}  // namespace tarvelio
