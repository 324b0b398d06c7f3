// SPDX-License-Identifier: GPL-3.0-or-later
// Where the engines' progress and error lines go: constructed without arguments, as the front
// doors prescribe, they print on standard output; given a stream, they print there and nowhere
// else, so that the command line keeps standard output for its reports.
#include "analysis/qxc_analysis_module.h"
#include "analysis/qxc_prediction_module.h"
#include "analysis/qxc_ten_thousand_analyzer.h"
#include "core/qxc_core_algorithm.h"
#include "history/qxc_data_fetcher.h"
#include "recording_sink.h"
#include "support/captured_stdout.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

// Each row builds a fresh engine with no stream argument and gives it input that makes it print:
// sequence number 0, an empty list, a predictor without a converter, or a file that does not
// exist. The captured standard output must then begin with that row's text.
TEST(Console, TheEnginesConstructedWithoutArgumentsPrintOnStandardOutput) {
  const test::TempDir dir;
  // Only the path is made here, never the file, so the fetcher's load ends in its not-found line.
  const std::string missing = dir.file("missing.txt");
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string begins;  // what standard output then begins with
  };
  const std::vector<Row> rows = {
      {"converter", [] { (void)QXCSequenceNumberConverter().decode_from_sequence(0); },
       "解码失败：序列号应在 [1, 15,000,000] 范围内\n"},
      {"absolute values", [] { (void)QXCAbsoluteValueAnalyzer().analyze_absolute_values({}); },
       "数据不足，至少需要2期数据\n"},
      {"prediction", [] { (void)QXCPredictionAnalyzer().predict_next_lottery_numbers(1, {}); },
       "错误：需要提供QXCSequenceNumberConverter实例\n"},
      {"prediction on a converter",
       [] {
         // The converter gets a stream of its own, so what reaches standard output here comes from
         // the predictor, which was given none.
         std::ostringstream elsewhere;
         (void)QXCPredictionAnalyzer(std::make_shared<QXCSequenceNumberConverter>(elsewhere))
             .predict_next_lottery_numbers(1, {});
       },
       "\n使用0个符合条件的绝对值进行预测 (条件：>=3)\n"},
      {"ten-thousand groups",
       [] { (void)QXCTenThousandAnalyzer().analyze_ten_thousand_groups({}); },
       "没有数据可供分析\n"},
      {"fetcher", [&] { (void)QXCDataFetcher().load_from_file(missing); },
       "文件不存在：" + missing + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new capture for each row, so that the text one engine printed cannot satisfy the check on
    // the next.
    const test::CapturedStdout out;
    row.call();
    // Only the beginning is compared; an engine may go on printing after its first line.
    EXPECT_TRUE(out.text().starts_with(row.begins)) << out.text();
  }
}

// Every engine that prints, from loading the history to the exports, as the command line runs
// them.
TEST(Console, EnginesGivenAStreamLeaveStandardOutputAlone) {
  const test::TempDir dir;
  std::ostringstream console;
  // Starts before the fetcher and the engines exist, so that anything printed while they are
  // constructed is caught too.
  const test::CapturedStdout out;
  const QXCDataFetcher fetcher("http://127.0.0.1:1/", console);
  ASSERT_TRUE(fetcher.save_to_file(test::real_draws_2019_2021(), dir.file("h.txt")));
  test::RecordingSink sink;
  // The task leaves the draws and the engines in the sink, and the steps below take them from
  // there. ASSERT stops the test here, since without them those steps would have nothing to work
  // on.
  ASSERT_EQ(load_history_task(fetcher, sink, console, dir.file("h.txt")), TaskEnd::completed);
  const EngineSet& engines = sink.engines;
  ASSERT_TRUE(engines.converter);
  ASSERT_EQ(sequence_task(sink.draws, engines, sink), TaskEnd::completed);
  const SequenceList sequences = sink.sequences;
  AnalysisParameters parameters;
  parameters.min_text = ">=3";  // met by these draws
  EXPECT_EQ(abs_task(sequences, engines, parameters, sink), TaskEnd::completed);
  std::vector<PredictedTicket> tickets;
  // The tickets are collected through the pointer because the export further down needs them.
  EXPECT_EQ(run_prediction_task(
                sink, [&] { return predict_task(sequences, engines, parameters, sink, &tickets); }),
            TaskEnd::completed);
  EXPECT_EQ(ten_thousand_task(sequences, engines, sink), TaskEnd::completed);
  const auto stats =
      engines.analyzer->analyze_absolute_values(*sequences, {}, Rounding::ten_thousand);
  EXPECT_TRUE(engines.analyzer->export_analysis_result(stats, dir.file("abs.txt")));
  // "?" is no condition: the filter warns on its stream and still returns values, and that warning
  // is among the lines looked for at the end.
  EXPECT_FALSE(engines.analyzer->filter_absolute_values_by_condition(stats, "?").empty());
  EXPECT_TRUE(engines.predictor->export_predictions(tickets, dir.file("predictions.txt")));
  EXPECT_TRUE(engines.ten_thousand_analyzer->get_statistics_summary(*sequences));
  EXPECT_TRUE(engines.ten_thousand_analyzer->export_to_excel(*sequences, dir.file("g.xlsx")));

  EXPECT_EQ(out.text(), "");
  // An empty standard output would also result if the engines printed nothing at all; finding
  // these lines in the stream shows that they did print, and where.
  for (const char* line : {"数据已保存到 ", "共分析", "预测到", "警告：无法解析条件",
                           "分析结果已保存到：", "预测结果已保存到：", "Excel文件已保存："}) {
    EXPECT_NE(console.str().find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tarvelio
