// The history file reader on arbitrary bytes; whatever reads must write back and read the same.
#include "fuzz_check.h"
#include "history/qxc_data_fetcher.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto records = tarvelio::parse_history_text(bytes, error);
  if (!records) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const auto saved = tarvelio::format_history_text(*records, error);
  FUZZ_CHECK(saved.has_value());  // whatever was read can be written
  const auto again = tarvelio::parse_history_text(*saved, error);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *records);
  return 0;
}
