// The download's body reading and ordering on arbitrary bytes.
#include "core/text_utils.h"
#include "fuzz_check.h"
#include "history/qxc_data_fetcher.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto records = tarvelio::parse_download_body(body, error);
  if (!records) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (const auto& record : *records) {
    // Every record came from a draw line of valid UTF-8 text.
    FUZZ_CHECK(!tarvelio::text::find_invalid_utf8(record.issue));
    FUZZ_CHECK(tarvelio::read_history_line(tarvelio::format_history_line(record)).kind ==
               tarvelio::HistoryLineKind::draw);
  }
  return 0;
}
