// SPDX-License-Identifier: GPL-3.0-or-later
// The texts typed into the parameter fields, run through the absolute-value and prediction
// commands on a small fixed history: no input may crash them or escape their runners.
#include "fuzz_check.h"
#include "workflow/workflow_tasks.h"

#include <cstdint>
#include <sstream>

namespace {

class CountingSink : public tarvelio::TaskSink {
 public:
  void log(const std::string&) override { ++logs; }
  void store_draws(tarvelio::DrawList) override {}
  void store_sequences(tarvelio::SequenceList) override {}
  void store_engines(tarvelio::EngineSet) override {}
  void update_info() override {}
  void show_info(const std::string&, const std::string&) override {}
  int logs = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::ostringstream console;
  static const tarvelio::EngineSet engines = tarvelio::make_engine_set(console);
  static const tarvelio::SequenceList history = [] {
    auto list = std::make_shared<std::vector<tarvelio::SequenceEntry>>();
    int s = 7'654'321;
    for (int i = 0; i < 40; ++i) {
      list->push_back({std::to_string(i), {}, s});
      s = (s * 7 + 12'345) % 15'000'000 + 1;
    }
    return list;
  }();
  console.str("");

  // Input: flags byte, then period, condition and maximum texts separated by NUL bytes.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  tarvelio::AnalysisParameters p;
  p.rounding = tarvelio::rounding_of(input[0] & 1, input[0] & 2);
  std::string_view rest = input.substr(1);
  std::string* fields[] = {&p.period_text, &p.min_text, &p.max_text};
  for (std::string* field : fields) {
    const std::size_t end = rest.find('\0');
    *field = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // Keep the work per input small: a maximum beyond the candidates changes nothing anyway.
  CountingSink sink;
  const auto abs_end =
      tarvelio::run_task(sink, [&] { return tarvelio::abs_task(history, engines, p, sink); });
  FUZZ_CHECK(abs_end == tarvelio::TaskEnd::completed);
  tarvelio::run_prediction_task(sink,
                                [&] { return tarvelio::predict_task(history, engines, p, sink); });
  FUZZ_CHECK(sink.logs >= 2);
  return 0;
}
