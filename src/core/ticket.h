// SPDX-License-Identifier: GPL-3.0-or-later
// The 7-star ticket and what every part says about it: the lottery's constants, the normal text
// form of a ticket ("762913+11") and the ten-thousand group rule.
#pragma once

#include "core/game.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarvelio {

inline constexpr int kFrontDigitCount = kQxcGame.digits;  // front digits 0-9, by position
inline constexpr int kBackNumberCount = 15;               // back numbers 0-14
inline constexpr int kFrontCombinations = 1'000'000;
inline constexpr int kTicketCount = static_cast<int>(kQxcGame.ticket_count);  // 1-15,000,000
inline constexpr int kGroupSize = static_cast<int>(kQxcGame.group_size);  // per ten-thousand group
inline constexpr int kGroupCount = 1'500;
inline constexpr int kTicketPriceYuan = 2;  // one 注

// Six front digits 0-9 in position order and a back number 0-14.
struct Ticket {
  std::array<int, kFrontDigitCount> front_numbers{};
  int back_number = 0;

  friend bool operator==(const Ticket&, const Ticket&) = default;
};

namespace detail {
inline void append_field(std::string& text, std::string_view field) { text += field; }
template <typename Number>
requires std::is_integral_v<Number>
void append_field(std::string& text, Number value) { text += std::to_string(value); }
}  // namespace detail

// "762913": the front digits written together. Takes whole numbers of any width (draws read from
// text hold 64-bit values, tickets ints) or the fields' own text.
template <typename Front>
std::string front_text(const Front& front_numbers) {
  std::string text;
  for (const auto& value : front_numbers) detail::append_field(text, value);
  return text;
}

// "762913+11": the front digits written together, "+", the back number in decimal.
template <typename Front, typename Back>
std::string ticket_text(const Front& front_numbers, const Back& back_number) {
  std::string text = front_text(front_numbers);
  text += '+';
  detail::append_field(text, back_number);
  return text;
}

// The group of a sequence number in blocks of `size`, as group_of counts blocks of 10,000.
constexpr int group_in(std::int64_t sequence_number, std::int64_t size) {
  const std::int64_t shifted = sequence_number - 1;
  std::int64_t quotient = shifted / size;
  if (shifted % size < 0) --quotient;
  return static_cast<int>(quotient + 1);
}

// The group of a sequence number s: floor((s - 1) / 10,000) + 1, rounding down for negatives too.
constexpr int group_of(std::int64_t sequence_number) {
  return group_in(sequence_number, kGroupSize);
}

// The first and last sequence number of group g in blocks of `size`.
constexpr std::pair<std::int64_t, std::int64_t> group_range_in(int group, std::int64_t size) {
  const std::int64_t last = static_cast<std::int64_t>(group) * size;
  return {last - size + 1, last};
}

// The first and last sequence number of group g: (g - 1) x 10,000 + 1 to g x 10,000.
constexpr std::pair<std::int64_t, std::int64_t> group_range(int group) {
  const std::int64_t last = static_cast<std::int64_t>(group) * kGroupSize;
  return {last - kGroupSize + 1, last};
}

}  // namespace tarvelio
