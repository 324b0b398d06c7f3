// SPDX-License-Identifier: GPL-3.0-or-later
// Ticket recognition and format cleaning on arbitrary pasted text.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "tickets/ticket_recognition.h"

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
  const auto cleaned = tarvelio::clean_format(text);
  FUZZ_CHECK(cleaned.recognized >= 0 && cleaned.skipped >= 0);
  FUZZ_CHECK(tarvelio::clean_format(cleaned.text).text == cleaned.text);
  return 0;
}
