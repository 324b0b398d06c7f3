// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of pasted tickets with a typed draw: the first line of the input is the draw
// entry, the rest the pasted tickets.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "tickets/prize_evaluation.h"

#include <cstdint>
#include <sstream>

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
  return 0;
}
