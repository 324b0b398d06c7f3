// SPDX-License-Identifier: GPL-3.0-or-later
// The history file reader on arbitrary bytes; whatever reads must write back and read the same.
#include "fuzz_check.h"
#include "history/qxc_data_fetcher.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto records = tarvelio::parse_history_text(bytes);
  if (!records) {
    FUZZ_CHECK(!records.error().empty());
    return 0;
  }
  const auto saved = tarvelio::format_history_text(*records);
  FUZZ_CHECK(saved.ok());  // whatever was read can be written
  const auto again = tarvelio::parse_history_text(*saved);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *records);
  return 0;
}
