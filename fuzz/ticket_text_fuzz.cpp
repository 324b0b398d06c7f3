// SPDX-License-Identifier: GPL-3.0-or-later
// Ticket recognition (the 复式 reader among it) and format cleaning on arbitrary pasted text.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "tickets/ticket_recognition.h"

#include <algorithm>
#include <cstdint>

namespace {

bool valid(const tarvelio::Ticket& t) {
  for (int d : t.front_numbers) {
    if (d < 0 || d > 9) return false;
  }
  return t.back_number >= 0 && t.back_number <= 14;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pasted text reaches the logic as UTF-8, as the clipboard and the command line hand it over.
  const std::string text =
      tarvelio::text::sanitize_utf8(std::string_view(reinterpret_cast<const char*>(data), size));

  if (const auto ticket = tarvelio::parse_qxc_number(text)) FUZZ_CHECK(valid(*ticket));
  for (const auto& found : tarvelio::extract_all_numbers(text)) {
    FUZZ_CHECK(valid(found.ticket));
    FUZZ_CHECK(tarvelio::parse_qxc_number(tarvelio::normal_form(found.ticket)) == found.ticket);
  }
  // Every line alone, as the dialog's reader takes it: a 复式 ticket reads back from its normal
  // form, stands for two or more tickets and expands to exactly that many valid ones.
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const auto reading =
        tarvelio::read_ticket_line(std::string_view(text).substr(start, end - start));
    for (const auto& ticket : reading.tickets) FUZZ_CHECK(valid(ticket));
    if (reading.compound) {
      FUZZ_CHECK(reading.tickets.empty());
      const std::string normal = tarvelio::normal_form(*reading.compound);
      FUZZ_CHECK(tarvelio::read_ticket_line(normal).compound == reading.compound);
      const std::uint64_t count = tarvelio::ticket_count(*reading.compound);
      FUZZ_CHECK(count >= 2 && count <= 15'000'000);
      if (count <= 10'000) {
        std::uint64_t expanded = 0;
        tarvelio::for_each_ticket(*reading.compound, [&](const tarvelio::Ticket& t) {
          FUZZ_CHECK(valid(t));
          ++expanded;
        });
        FUZZ_CHECK(expanded == count);
      }
    }
    start = end + 1;
  }

  const auto pasted = tarvelio::read_pasted_tickets(text);
  std::size_t in_lines = 0;
  for (const auto& line : pasted.lines) {
    FUZZ_CHECK(line.first == in_lines);
    in_lines += line.count;
  }
  FUZZ_CHECK(in_lines == pasted.tickets.size());

  const auto cleaned = tarvelio::clean_format(text);
  FUZZ_CHECK(cleaned.recognized >= 0 && cleaned.skipped >= 0);
  FUZZ_CHECK(tarvelio::clean_format(cleaned.text).text == cleaned.text);
  return 0;
}
