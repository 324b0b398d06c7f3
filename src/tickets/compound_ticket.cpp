// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/compound_ticket.h"

#include "core/rule_era.h"
#include "core/text_utils.h"

#include <algorithm>

namespace tarvelio {

namespace {

bool is_plus(char32_t c) { return c == U'+' || c == U'＋'; }
// Between back numbers.
bool is_list_comma(char32_t c) { return c == U',' || c == U'，' || c == U'、'; }

bool is_structure(char32_t c) { return is_position_separator(c) || is_plus(c) || is_list_comma(c); }

// Distinct and ascending, or nothing when a value repeats.
std::optional<std::vector<int>> distinct(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  if (std::adjacent_find(values.begin(), values.end()) != values.end()) return std::nullopt;
  return values;
}

// A front position: digits, blanks between them allowed, each digit one choice.
std::optional<std::vector<int>> front_position(std::u32string_view text) {
  std::vector<int> digits;
  for (const char32_t c : text) {
    if (const auto digit = text::digit_value(c)) {
      digits.push_back(*digit);
    } else if (!text::is_white_space(c)) {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  return distinct(std::move(digits));
}

// The back: whole numbers separated by list commas. Blanks may stand around a number but not
// inside it, since "5 7" could mean 57 as well as 5 and 7.
std::optional<std::vector<int>> back_numbers(std::u32string_view text) {
  std::vector<int> numbers;
  while (true) {
    const std::size_t end = std::min(text.size(), text.find_first_of(U",，、"));
    const std::u32string_view item = text.substr(0, end);
    int value = 0;
    int digits = 0;
    bool ended = false;  // a blank after the number's digits
    for (const char32_t c : item) {
      if (const auto digit = text::digit_value(c)) {
        if (ended || ++digits > 2) return std::nullopt;
        value = value * 10 + *digit;
      } else if (text::is_white_space(c)) {
        ended = digits > 0;
      } else {
        return std::nullopt;
      }
    }
    if (digits == 0 || !back_number_allowed(RuleEra::current, value)) return std::nullopt;
    numbers.push_back(value);
    if (end == text.size()) break;
    text.remove_prefix(end + 1);
  }
  return distinct(std::move(numbers));
}

}  // namespace

std::u32string_view without_index(std::u32string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text::is_white_space(text[pos])) ++pos;
  if (pos == text.size() || (text[pos] != U'(' && text[pos] != U'（')) return text;
  std::size_t end = pos + 1;
  while (end < text.size() && text::digit_value(text[end])) ++end;
  if (end == pos + 1 || end == text.size() || (text[end] != U')' && text[end] != U'）')) {
    return text;
  }
  return text.substr(end + 1);
}

bool is_position_separator(char32_t c) {
  return c == U'|' || c == U'/' || c == U'｜' || c == U'／';
}

std::optional<CompoundTicket> parse_compound(std::u32string_view text) {
  text = without_index(text);
  // From the first digit to the last: words before or after it ("复式：") are passed over, but
  // no part of the notation may stand there.
  const auto is_digit = [](char32_t c) { return text::digit_value(c).has_value(); };
  const auto first = std::find_if(text.begin(), text.end(), is_digit);
  if (first == text.end()) return std::nullopt;
  const auto last = std::find_if(text.rbegin(), text.rend(), is_digit).base();
  if (std::any_of(text.begin(), first, is_structure) ||
      std::any_of(last, text.end(), is_structure)) {
    return std::nullopt;
  }
  const std::u32string_view body(&*first, static_cast<std::size_t>(last - first));

  // Seven positions, the last of them the back; "+" may stand for the last separator only.
  std::vector<std::u32string_view> positions;
  std::size_t start = 0;
  bool plus_seen = false;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    const bool at_end = i == body.size();
    if (!at_end && !is_position_separator(body[i]) && !is_plus(body[i])) continue;
    if (!at_end && is_plus(body[i])) {
      if (plus_seen || positions.size() != kFrontDigitCount - 1) return std::nullopt;
      plus_seen = true;
    }
    positions.push_back(body.substr(start, i - start));
    start = i + 1;
  }
  if (positions.size() != kFrontDigitCount + 1) return std::nullopt;

  CompoundTicket compound;
  for (std::size_t i = 0; i < compound.front.size(); ++i) {
    auto digits = front_position(positions[i]);
    if (!digits) return std::nullopt;
    compound.front[i] = std::move(*digits);
  }
  auto back = back_numbers(positions.back());
  if (!back) return std::nullopt;
  compound.back = std::move(*back);
  return compound;
}

std::uint64_t ticket_count(const CompoundTicket& compound) {
  std::uint64_t count = compound.back.size();
  for (const auto& position : compound.front) count *= position.size();
  return count;
}

std::string normal_form(const CompoundTicket& compound) {
  std::string text;
  for (std::size_t i = 0; i < compound.front.size(); ++i) {
    if (i > 0) text += '|';
    for (const int digit : compound.front[i]) text += static_cast<char>('0' + digit);
  }
  for (std::size_t i = 0; i < compound.back.size(); ++i) {
    text += i == 0 ? '+' : ',';
    text += std::to_string(compound.back[i]);
  }
  return text;
}

}  // namespace tarvelio
