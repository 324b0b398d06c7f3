// SPDX-License-Identifier: GPL-3.0-or-later
// How often each digit fell at each front position and each back number was drawn over recent
// draws, how long each has been missing (遗漏), and the sum (和值) and span (跨度) of the front
// digits, each beside what independent, uniform draws would give. A back number's chances follow
// the rules of each draw's era (core/rule_era.h); front digits are 0-9 in every era. Counts, sums
// and spans are the period's; a 遗漏 is counted back through every draw given, as results sites
// count it, so that a period never cuts one short.
#pragma once

#include "core/ticket.h"
#include "history/draw_record.h"

#include <array>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio {

// A figure is marked unusual only when independent draws would give one at least as far out with
// a chance below this, never for its distance from the expectation alone.
inline constexpr double kUnusualChance = 0.05;

struct ValueStats {
  int value;           // the digit 0-9, or the back number 0-14
  std::int64_t count;  // draws of the period that hold it there
  // The sum of its chance over the period's draws: draws / 10 for a front digit; for a back
  // number 1/15 in a current-rule draw, 1/10 (0-9) or 0 (10-14) in an earlier-rule one.
  double expected;
  // Draws since it last appeared in the whole history, the newest draw being 0, also where that
  // lies before the period; all the draws given if it never appeared.
  std::int64_t gap;
  double gap_chance;  // chance of a gap at least that long: the product over the gap's draws of
                      // the chance of missing it there (0.9 for a digit; 14/15, 0.9 or 1 at back)
  // Chance under independent draws of a count at least as far from `expected` as `count`, on
  // the side it lies (twice the smaller tail, at most 1): small only for an unusual count.
  double count_chance;
  // The chances that independent draws would mark it: that its count_chance (over the period),
  // or its gap_chance (over the whole history), falls below kUnusualChance. Summed over the values
  // they say how many marks chance alone gives. Both are at most kUnusualChance, less where few
  // counts or gaps are possible.
  double count_mark_chance;
  double gap_mark_chance;
};

struct SumSpan {
  std::string issue;
  int sum;   // of the six front digits
  int span;  // largest front digit minus smallest
};

struct PositionStats {
  // The game's digit positions (the first of `front`; the others stay empty) and whether its
  // draws have a back number (七星彩).
  int positions = kFrontDigitCount;
  bool back_number = true;
  std::int64_t draws = 0;               // in the period
  std::int64_t earlier_rule_draws = 0;  // of them, drawn under RuleEra::seven_digits
  std::array<std::array<ValueStats, 10>, kFrontDigitCount> front{};
  std::array<ValueStats, kBackNumberCount> back{};
  std::vector<SumSpan> latest;  // the newest draws of the period, newest first
  double mean_sum = 0;          // over the period's draws
  double mean_span = 0;
  double expected_sum = 0;   // 27 for independent uniform digits
  double expected_span = 0;  // E[max - min] of six independent uniform digits
};

inline constexpr std::size_t kLatestSumSpanCount = 10;

// Over the newest `period` draws of `draws` (newest first; all of them when `period` is 0 or
// larger), the gaps over all of `draws`. A value out of range at a position (possible only in a
// hand-edited file) counts for no digit there, and such a draw has no sum or span. Once `stop` is
// requested, it throws Stopped.
// The positions, back number and eras are those of `game`.
PositionStats position_stats(std::span<const DrawRecord> draws, std::int64_t period,
                             std::size_t latest_count = kLatestSumSpanCount,
                             std::stop_token stop = {}, const Game& game = kQxcGame);

}  // namespace tarvelio
