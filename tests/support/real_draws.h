// SPDX-License-Identifier: GPL-3.0-or-later
// The real draws of 2019-2021 (tests/data), which span the rule change of issue 20100: up to
// 20099 the back number is 0-9, from 20100 on 0-14.
#pragma once

#include "history/history_file.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelio::test {

inline constexpr std::size_t kRealDraws = 435;
inline constexpr std::size_t kRealEarlierRuleDraws = 250;  // 19001-19151 and 20001-20099

// Newest first, as the program holds a history.
inline std::vector<DrawRecord> real_draws_2019_2021() {
  const auto bytes = read_history_file(TARVELIO_REAL_DRAWS_FILE);
  if (!bytes.ok()) throw std::runtime_error(bytes.error());
  auto draws = parse_history_text(*bytes);
  if (!draws.ok()) throw std::runtime_error(draws.error());
  std::reverse(draws->begin(), draws->end());
  return std::move(*draws);
}

}  // namespace tarvelio::test
