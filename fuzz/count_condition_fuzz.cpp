// SPDX-License-Identifier: GPL-3.0-or-later
// The count-condition grammar on arbitrary text.
#include "analysis/count_condition.h"
#include "core/text_utils.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto condition = tarvelio::parse_count_condition(text);
  // Surrounding white space never changes the reading.
  FUZZ_CHECK(tarvelio::parse_count_condition(tarvelio::text::trim(text)) == condition);
  if (condition) {
    FUZZ_CHECK(condition->threshold >= 0);
    const bool at_least =
        condition->matches(condition->threshold, tarvelio::CountOperator::greater_equal);
    (void)at_least;
  }
  return 0;
}
