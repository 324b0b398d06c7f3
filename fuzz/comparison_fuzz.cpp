// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of pasted tickets with a typed draw: the first line of the input is the draw
// entry, the rest the pasted tickets. The same tickets also go through 历史比对 against a small
// history holding the draw, which must read them alike and count every play.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "tickets/prize_evaluation.h"
#include "workflow/history_check.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      tarvelio::text::sanitize_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t cut = text.find('\n');
  const std::string_view draw = std::string_view(text).substr(0, cut);
  const std::string_view tickets =
      cut == std::string::npos ? std::string_view() : std::string_view(text).substr(cut + 1);
  std::ostringstream console;
  const auto outcome = tarvelio::compare_tickets(draw, tickets, console);
  if (outcome.message) {
    FUZZ_CHECK(!outcome.message->title.empty() && !outcome.message->text.empty());
  } else {
    FUZZ_CHECK(outcome.report.starts_with("\n"));
    FUZZ_CHECK(outcome.report.ends_with("\n"));
  }

  const auto drawn = tarvelio::parse_qxc_number(draw);
  if (!drawn) return 0;
  std::vector<tarvelio::DrawRecord> history(2);
  history[0] = {"26002", tarvelio::Date{2026, 1, 3}, {}, drawn->back_number};
  for (int i = 0; i < 6; ++i) history[0].front_numbers[i] = drawn->front_numbers[i];
  history[1] = {"26001", tarvelio::Date{2026, 1, 1}, {9, 9, 9, 9, 9, 9}, 0};
  const auto checked = tarvelio::check_against_history(tickets, history);
  FUZZ_CHECK(checked.message.has_value() == outcome.message.has_value());
  if (checked.message) {
    FUZZ_CHECK(checked.message == outcome.message);
    return 0;
  }
  const auto count_line = [](const std::string& report) {
    const std::size_t at = report.find("\n提取号码总数：");
    return report.substr(at, report.find("注", at) - at);
  };
  FUZZ_CHECK(count_line(checked.report) == count_line(outcome.report));
  FUZZ_CHECK(checked.report.ends_with("\n"));
  return 0;
}
