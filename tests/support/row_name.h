// SPDX-License-Identifier: GPL-3.0-or-later
// Test names for table rows keyed by free text: ASCII letters and digits only, so that a name
// can be pasted into `ctest -R`, stays the same from run to run and keeps ctest's lines short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelio::test {

// The row's position keeps names unique even when two texts spell alike; the text makes the
// name readable. Signs get words, every other run of bytes becomes one underscore.
inline std::string row_name(std::size_t index, std::string_view text) {
  constexpr std::size_t kMaxText = 40;
  std::string name = (index < 10 ? "0" : "") + std::to_string(index);
  bool gap = true;
  const auto add = [&](std::string_view part) {
    if (gap) name += '_';
    name += part;
    gap = false;
  };
  const auto sign = [&](std::string_view word) {
    gap = true;
    add(word);
    gap = true;
  };
  for (const char c : text) {
    if (name.size() >= kMaxText) break;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      add(std::string_view(&c, 1));
    } else if (c == '+') {
      sign("plus");
    } else if (c == '-') {
      sign("minus");
    } else if (c == '<') {
      sign("lt");
    } else if (c == '>') {
      sign("gt");
    } else if (c == '=') {
      sign("eq");
    } else {
      gap = true;
    }
  }
  return name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P over rows whose `text` member says what they test.
struct RowNameFromText {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return row_name(info.index, info.param.text);
  }
};

}  // namespace tarvelio::test
