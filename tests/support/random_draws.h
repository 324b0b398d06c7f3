// SPDX-License-Identifier: GPL-3.0-or-later
// Histories of uniformly random draws for tests that need many draws of no particular shape.
#pragma once

#include "history/draw_record.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tarvelio::test {

// `count` draws under today's rules (the default date would be an earlier-rule draw), newest
// first with issues counting down from `newest_issue`, the same ones for the same seed.
inline std::vector<DrawRecord> uniform_random_draws(std::size_t count, unsigned seed,
                                                    int newest_issue) {
  std::mt19937 random(seed);
  std::vector<DrawRecord> draws(count);
  for (std::size_t i = 0; i < count; ++i) {
    draws[i].issue = std::to_string(newest_issue - static_cast<int>(i));
    draws[i].date = Date{2026, 1, 1};
    for (auto& digit : draws[i].front_numbers) digit = static_cast<std::int64_t>(random() % 10);
    draws[i].back_number = static_cast<std::int64_t>(random() % 15);
  }
  return draws;
}

}  // namespace tarvelio::test
