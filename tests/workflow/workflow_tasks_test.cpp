// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/workflow_tasks.h"
#include "analysis/qxc_prediction_module.h"
#include "core/stop_check.h"
#include "recording_sink.h"
#include "support/loopback_http_server.h"
#include "support/system_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace tarvelio {
namespace {

using test::LoopbackHttpServer;
using test::RecordingSink;
using test::ScriptedResponse;

// Runs the workflow tasks against a RecordingSink and compares the effects in order, the stored
// data and the returned TaskEnd. Update tests download from a loopback server and keep their
// history file in a temporary folder, so no outside service takes part. The analysis and
// prediction tests skip the download and build their sequences here, newest first, with issue
// numbers counting down. Tasks that may throw are called through run_task or run_prediction_task,
// which turn an error into a logged text but let Stopped pass.
SequenceList entries(std::initializer_list<int> numbers) {
  auto list = std::make_shared<std::vector<SequenceEntry>>();
  int issue = 2026100;
  for (int n : numbers)
    list->push_back(SequenceEntry{std::to_string(issue--), Date{2026, 1, 3}, n});
  return list;
}

// GoogleTest builds a new fixture for each test, so console and sink start empty. Tests that loop
// over cases within one fixture have to clear them themselves.
class Tasks : public ::testing::Test {
 protected:
  std::ostringstream console;
  // Members are initialised in the order they are declared, so console must stay above engines,
  // which are built with it. The analyzer's progress lines end up in that stream.
  EngineSet engines = make_engine_set(console);
  RecordingSink sink;
};

// ---- data update ------------------------------------------------------------------------------

TEST_F(Tasks, UpdateStoresSavesBuildsEnginesThenReportsInOrder) {
  LoopbackHttpServer server({ScriptedResponse::ok(
      "2026001 2026-01-03 5 0 8 2 7 4 9\n2026002 2026-01-06 1 2 3 4 5 6 7\n")});
  test::TempDir dir;
  // The callback in the options has an empty body, so it adds no delay of its own to the test.
  const QXCDataFetcher fetcher(
      server.url(), console, DownloadOptions{std::chrono::seconds(5), [](int, std::stop_token) {}});
  EXPECT_EQ(run_task(sink, [&] { return update_task(fetcher, sink, console, dir.file("h.txt")); }),
            TaskEnd::completed);
  // No merge summary appears here because the history file did not exist before the update.
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"store_draws", "store_engines", "log:✓ 成功更新2期数据",
                                      "update_info", "box:成功:✓ 成功更新2期数据"}));
  ASSERT_EQ(sink.draws->size(), 2u);
  // The server sends the oldest draw first, but draws are stored newest first, the order the
  // analyses expect.
  EXPECT_EQ(sink.draws->front().issue, "2026002");
  EXPECT_TRUE(sink.engines.converter && sink.engines.analyzer && sink.engines.predictor &&
              sink.engines.ten_thousand_analyzer);
  // The predictor has to hold the converter of its own set, so that numbers are converted the same
  // way in each step.
  EXPECT_EQ(sink.engines.predictor->converter, sink.engines.converter);
  EXPECT_EQ(fetcher.load_from_file(dir.file("h.txt")), *sink.draws);
}

// An update asked to stop reports nothing and writes nothing: the runner lets Stopped through
// to whoever asked.
TEST_F(Tasks, UpdateAskedToStopReportsAndWritesNothing) {
  LoopbackHttpServer server({ScriptedResponse::ok("2026001 2026-01-03 5 0 8 2 7 4 9\n")});
  test::TempDir dir;
  const QXCDataFetcher fetcher(server.url(), console);
  // The stop is requested before the task starts, which is why not even one request may reach the
  // server.
  sink.stop.request_stop();
  EXPECT_THROW(
      run_task(sink, [&] { return update_task(fetcher, sink, console, dir.file("h.txt")); }),
      Stopped);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("h.txt")));
}

// A download that brings no draws names its cause, adds the caller's hint and changes nothing:
// no draws, engines or sequences are stored and the history file stays as it was.
TEST_F(Tasks, UpdateThatDownloadsNothingNamesTheCauseAndChangesNothing) {
  const std::string hint = "可用 别处 导入";
  const std::string local = "2026001 2026-01-03 5 0 8 2 7 4 9\n";
  // A cause that ends in 已尝试3次 belongs to a failure that is tried again: a 429, an issue that is
  // not a number, a refused connection. The 404 and the body without draws carry no such count.
  const struct {
    const char* name;
    std::vector<ScriptedResponse> script;  // empty: the connection is refused
    std::string cause;                     // "{port}": the refusing port
  } cases[] = {
      {"status 404", {ScriptedResponse::with_status(404)}, "服务器返回 HTTP 状态码 404"},
      {"busy three times",
       {ScriptedResponse::with_status(429)},
       "请求过于频繁，服务器返回 HTTP 状态码 429（已尝试3次）"},
      {"no draw lines", {ScriptedResponse::ok("# 空\n\n")}, "下载的内容中没有开奖记录"},
      {"bad issue, every attempt",
       {ScriptedResponse::ok("2026A01 2026-01-03 5 0 8 2 7 4 9\n")},
       "期号“2026A01”不是整数（已尝试3次）"},
      {"refused", {}, "服务器 127.0.0.1:{port} 拒绝连接（已尝试3次）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly one of the two is filled per case. Both are declared outside the branches so that
    // the server or the refused port lasts until the task has run.
    std::optional<LoopbackHttpServer> server;
    std::optional<test::RefusingPort> refusing;
    std::string cause = c.cause;
    if (c.script.empty()) {
      refusing.emplace();
      // The refusing port is known only at run time, so it replaces the six characters of the
      // placeholder here.
      cause.replace(cause.find("{port}"), 6, std::to_string(refusing->port()));
    } else {
      server.emplace(c.script);
    }
    const QXCDataFetcher fetcher(
        server ? server->url() : refusing->url(), console,
        DownloadOptions{std::chrono::seconds(5), [](int, std::stop_token) {}});
    test::TempDir dir;
    test::write_bytes(dir.file("h.txt"), local);
    RecordingSink recorded;
    EXPECT_EQ(
        run_task(recorded,
                 [&] { return update_task(fetcher, recorded, console, dir.file("h.txt"), hint); }),
        TaskEnd::failed);
    // The whole list is compared, so the single log line also proves that no draws, engines or
    // info update reached the sink.
    EXPECT_EQ(recorded.events,
              std::vector<std::string>{"log:错误：数据为空：" + cause + "\n" + hint});
    // Compared byte for byte, so even rewriting the same draws in another layout would fail.
    EXPECT_EQ(test::read_bytes(dir.file("h.txt")), local);
  }
  // Without a hint the cause stands alone.
  LoopbackHttpServer server({ScriptedResponse::with_status(404)});
  const QXCDataFetcher fetcher(
      server.url(), console, DownloadOptions{std::chrono::seconds(5), [](int, std::stop_token) {}});
  run_task(sink, [&] { return update_task(fetcher, sink, console); });
  EXPECT_EQ(sink.events,
            std::vector<std::string>{"log:错误：数据为空：服务器返回 HTTP 状态码 404"});
}

// Draw lines for the issues first..last, oldest first as the source serves them.
std::string draw_lines(int first, int last) {
  std::string body;
  for (int issue = first; issue <= last; ++issue)
    body += std::to_string(issue) + " 2026-01-03 1 2 3 4 5 6 7\n";
  return body;
}

// The local history holds 2026001-2026010. Whatever the download lacks (a stale copy, a short
// one) stays; where it differs, the download wins and the issue is named, however many differ.
TEST_F(Tasks, UpdateMergesTheDownloadIntoTheHistory) {
  // The counts follow from the issue ranges. With 2026004 to 2026012 downloaded, 2026011 and
  // 2026012 are new and 2026001 to 2026003 are only local, so 10 + 2 = 12 are saved. In the case
  // with two corrections, 2026005 differs in its digits and 2026004 in its date alone, which is
  // enough to count as corrected.
  const struct {
    std::string body;
    std::size_t merged;
    const char* summary;
  } cases[] = {
      {draw_lines(2026001, 2026009), 10, "已与本地历史合并：新增0期，保留本地独有的1期，更正0期"},
      {draw_lines(2026010, 2026010), 10, "已与本地历史合并：新增0期，保留本地独有的9期，更正0期"},
      {draw_lines(2026004, 2026012), 12, "已与本地历史合并：新增2期，保留本地独有的3期，更正0期"},
      {"2026011 2026-01-03 1 2 3 4 5 6 7\n2026005 2026-01-03 9 9 9 9 9 9 9\n"
       "2026004 2026-01-02 1 2 3 4 5 6 7\n",
       11, "已与本地历史合并：新增1期，保留本地独有的8期，更正2期（第2026005期、第2026004期）"},
      // As many corrections as would make an import be refused.
      {"2026003 2026-01-03 9 9 9 9 9 9 9\n2026002 2026-01-03 9 9 9 9 9 9 8\n"
       "2026001 2026-01-03 9 9 9 9 9 9 6\n",
       10,
       "已与本地历史合并：新增0期，保留本地独有的7期，更正3期（第2026003期、第2026002期、第"
       "2026001期）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    test::TempDir dir;
    test::write_bytes(dir.file("h.txt"), draw_lines(2026001, 2026010));
    LoopbackHttpServer server({ScriptedResponse::ok(c.body)});
    const QXCDataFetcher fetcher(
        server.url(), console,
        DownloadOptions{std::chrono::seconds(5), [](int, std::stop_token) {}});
    RecordingSink recorded;
    EXPECT_EQ(run_task(recorded,
                       [&] { return update_task(fetcher, recorded, console, dir.file("h.txt")); }),
              TaskEnd::completed);
    // The success text counts the downloaded draws, not the merged ones: a download of one draw
    // reports 1 although 10 are saved. Counting newlines works because each body here has one draw
    // per line and no other lines.
    const std::size_t downloaded =
        static_cast<std::size_t>(std::count(c.body.begin(), c.body.end(), '\n'));
    const std::string success = "✓ 成功更新" + std::to_string(downloaded) + "期数据";
    // The log gets the success text and the merge summary as two entries, while the box shows both
    // joined by a line break.
    EXPECT_EQ(recorded.events,
              (std::vector<std::string>{"store_draws", "store_engines", "log:" + success,
                                        std::string("log:") + c.summary, "update_info",
                                        "box:成功:" + success + "\n" + c.summary}));
    const auto saved = fetcher.load_from_file(dir.file("h.txt"));
    // The sink must receive the merged history, the same one that was saved, not just the
    // downloaded draws.
    EXPECT_EQ(saved, *recorded.draws);
    EXPECT_EQ(saved.size(), c.merged);
  }
}

TEST_F(Tasks, UpdateWhoseHistoryFileCannotBeWrittenFailsAndChangesNothing) {
  LoopbackHttpServer server({ScriptedResponse::ok(draw_lines(2026001, 2026003))});
  const QXCDataFetcher fetcher(
      server.url(), console, DownloadOptions{std::chrono::seconds(5), [](int, std::stop_token) {}});
  test::TempDir dir;
  // An ordinary file stands where the history path needs a folder, so the path below it cannot be
  // created.
  test::write_bytes(dir.file("plain"), "a file, not a folder");
  EXPECT_EQ(run_task(sink,
                     [&] {
                       return update_task(fetcher, sink, console, dir.file("plain/h.txt"),
                                          "可用 别处 导入");
                     }),
            TaskEnd::failed);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_TRUE(sink.events[0].starts_with("log:错误：保存数据失败：")) << sink.events[0];
  // An import would meet the same file: no hint.
  EXPECT_EQ(sink.events[0].find("可用"), std::string::npos) << sink.events[0];
  // The download itself succeeded, yet no draws reach the sink: a history that cannot be saved
  // must not be shown as updated.
  EXPECT_FALSE(sink.draws);
  // Found before anything is locked or written.
  EXPECT_EQ(sink.events[0], std::string("log:错误：保存数据失败：") + test::kPathThroughAFile);
}

// The saved history is studied without a download: draws that were read come with engines; a
// file without draws brings none.
TEST_F(Tasks, LoadingTheHistoryFileMakesEnginesForItsDraws) {
  test::TempDir dir;
  test::write_bytes(dir.file("h.txt"), draw_lines(2026001, 2026003));
  // The test starts no server for this fetcher, because loading reads only the local file.
  const QXCDataFetcher fetcher("http://127.0.0.1:1/", console);
  EXPECT_EQ(load_history_task(fetcher, sink, console, dir.file("h.txt")), TaskEnd::completed);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"store_draws", "store_engines",
                                                   "log:从本地加载3期数据", "update_info"}));
  EXPECT_TRUE(sink.engines.converter && sink.engines.analyzer && sink.engines.predictor &&
              sink.engines.ten_thousand_analyzer);
  // Shows that what loading stored, draws and engines together, is enough for the next step to
  // complete.
  RecordingSink sequenced;
  EXPECT_EQ(sequence_task(sink.draws, sink.engines, sequenced), TaskEnd::completed);

  test::write_bytes(dir.file("empty.txt"), "# 七星彩历史开奖数据\n");
  RecordingSink empty;
  EXPECT_EQ(load_history_task(fetcher, empty, console, dir.file("empty.txt")), TaskEnd::completed);
  // A file with only a comment still counts as loaded. It stores an empty draw list but no
  // engines.
  EXPECT_EQ(empty.events,
            (std::vector<std::string>{"store_draws", "log:从本地加载0期数据", "update_info"}));
}

// Lines that are neither blank, a comment nor a draw are left out of the load, and it says so:
// the next write keeps the file in a backup rather than dropping them silently.
TEST_F(Tasks, LoadingTheHistoryFileNamesTheLinesItLeavesOut) {
  test::TempDir dir;
  test::write_bytes(dir.file("h.txt"), draw_lines(2026001, 2026002) +
                                           "26003 2026-01-10 1 2 3 4 5 6\n\n# 注释\n"
                                           "26004,2026-01-12,1,2,3,4,5,6,7\n");
  const QXCDataFetcher fetcher("http://127.0.0.1:1/", console);
  EXPECT_EQ(load_history_task(fetcher, sink, console, dir.file("h.txt")), TaskEnd::completed);
  // Fatal on purpose, since the checks below index into the events.
  ASSERT_EQ(sink.events.size(), 5u);
  EXPECT_EQ(sink.events[2], "log:从本地加载2期数据");
  EXPECT_EQ(
      sink.events[3],
      "log:本地历史数据文件中有2行不是开奖数据，已跳过：第3行、第6行（下次写入前会先备份原文件）");
}

// ---- absolute values --------------------------------------------------------------------------

TEST_F(Tasks, AbsoluteValueReportLayout) {
  // Differences 567, 1,000, 1,500, 700 and 1,234,567.
  const auto list =
      entries({1'234'567, 1'234'000, 1'235'000, 1'233'500, 1'234'200, 1'234'201 + 1'234'567});
  AnalysisParameters p;
  p.rounding = Rounding::none;
  EXPECT_EQ(abs_task(list, engines, p, sink), TaskEnd::completed);
  // Each difference occurs once, and rows with equal counts keep the order in which they were met:
  // 700 stays below 1,500. The last row is 2,468,768 − 1,234,200 = 1,234,568.
  EXPECT_EQ(sink.logs().at(0),
            "\n"
            "============================================================\n"
            "绝对值统计分析\n"
            "============================================================\n"
            "\n"
            "共5个不同绝对值\n"
            "\n"
            "绝对值             次数        \n"
            "------------------------------\n"
            "567             1次\n"
            "1,000           1次\n"
            "1,500           1次\n"
            "700             1次\n"
            "1,234,568       1次\n");
}

// The differences are 567, 1,000, 1,500 and 700. Rounded to thousands, 567, 1,000 and 700 become
// 1,000, hence three times; rounded to ten thousands, the four become 0.
TEST_F(Tasks, PeriodTextsAndRounding) {
  const auto list = entries({1'234'567, 1'234'000, 1'235'000, 1'233'500, 1'234'200});
  struct Case {
    const char* period;
    bool thousand, ten_thousand;
    const char* console_line;
    const char* first_row;
  };
  // Five entries give four differences, so 4 stands for the whole history. Empty, non-numeric,
  // fractional, zero, negative and overflowing periods fall back to it, while surrounding spaces
  // and a full-width digit are accepted. Where both rounding flags are set, ten thousand wins.
  const Case cases[] = {
      {"", false, true, "正在分析最近4期的绝对值（四舍五入到万位）...", "0               4次"},
      {"abc", true, false, "正在分析最近4期的绝对值（四舍五入到千位）...", "1,000           3次"},
      {"12.5", true, true, "正在分析最近4期的绝对值（四舍五入到万位）...", "0               4次"},
      {"0", false, false, "正在分析最近4期的绝对值...", "567             1次"},
      {"-3", false, false, "正在分析最近4期的绝对值...", "567             1次"},
      {"  2 ", false, false, "正在分析最近2期的绝对值...", "567             1次"},
      {"\uFF12", false, false, "正在分析最近2期的绝对值...", "567             1次"},
      {"99999999999999999999999", false, false, "正在分析最近4期的绝对值...",
       "567             1次"},
  };
  for (const auto& c : cases) {
    // Without clearing the stream and the events, output of an earlier case could satisfy the
    // searches below.
    console.str("");
    sink.events.clear();
    AnalysisParameters p;
    p.period_text = c.period;
    p.rounding = rounding_of(c.thousand, c.ten_thousand);
    ASSERT_EQ(abs_task(list, engines, p, sink), TaskEnd::completed);
    EXPECT_NE(console.str().find(c.console_line), std::string::npos) << c.period;
    EXPECT_NE(sink.logs().at(0).find("------------------------------\n" + std::string(c.first_row)),
              std::string::npos)
        << c.period;
  }
}

TEST_F(Tasks, AbsoluteValueReportListsFiftyRowsAtMost) {
  auto list = std::make_shared<std::vector<SequenceEntry>>();
  int s = 1;
  // The numbers run 1, 2, 4, 7 and so on, so neighbours differ by 1, 2, 3 up to 73 and no
  // difference repeats.
  for (int i = 0; i < 74; ++i) {
    list->push_back(SequenceEntry{std::to_string(i), Date{}, s});
    s += i + 1;  // 73 distinct differences
  }
  AnalysisParameters p;
  p.rounding = Rounding::none;
  ASSERT_EQ(abs_task(list, engines, p, sink), TaskEnd::completed);
  const std::string report = sink.logs().at(0);
  EXPECT_NE(report.find("共73个不同绝对值"), std::string::npos);
  // Nine lines of heading, from the leading blank line to the dashes, and 50 rows. No line is
  // added for the 23 values left out.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 9 + 50);
}

TEST_F(Tasks, AbsoluteValueNoticesAndShortHistories) {
  EXPECT_EQ(abs_task(entries({}), engines, {}, sink), TaskEnd::notice);
  // A null list has to be treated like an empty one.
  EXPECT_EQ(abs_task(nullptr, engines, {}, sink), TaskEnd::notice);
  EXPECT_EQ(sink.logs(), (std::vector<std::string>{"请先序列号化", "请先序列号化"}));
  sink.events.clear();
  // One entry is enough to count as sequenced, so the task completes with an empty table. The
  // shortage is told on the console and not in the sink.
  EXPECT_EQ(abs_task(entries({5}), engines, {}, sink), TaskEnd::completed);
  EXPECT_TRUE(
      sink.logs().at(0).ends_with("共0个不同绝对值\n\n绝对值             次数        \n"
                                  "------------------------------\n"));
  EXPECT_NE(console.str().find("数据不足，至少需要2期数据"), std::string::npos);
}

// ---- prediction -------------------------------------------------------------------------------

class PredictionTask : public Tasks {
 protected:
  // Newest 5,000,000; differences 1,000 (x3), 2,000 (x2) and 7 (x1), no rounding.
  SequenceList history =
      entries({5'000'000, 4'999'000, 4'998'000, 4'997'000, 4'995'000, 4'993'000, 4'993'007});

  // Clears the events first, so the returned texts belong to this call alone. It goes through
  // run_prediction_task because some tests give texts that make the task fail, and that failure
  // has to come back as a log entry.
  std::vector<std::string> predict(AnalysisParameters p) {
    sink.events.clear();
    run_prediction_task(sink, [&] { return predict_task(history, engines, p, sink); });
    return sink.logs();
  }
  // Leaves the period text at its default, which the transcripts show as 全部.
  static AnalysisParameters plain(const char* min, const char* max = "100") {
    AnalysisParameters p;
    p.min_text = min;
    p.max_text = max;
    p.rounding = Rounding::none;
    return p;
  }
};

TEST_F(PredictionTask, FullTranscript) {
  // The condition keeps 1,000 with three occurrences and 2,000 with two, and drops 7 with one.
  // Each kept difference is added to and then subtracted from the newest number 5,000,000, the
  // most frequent difference first: 5,001,000, 4,999,000, 5,002,000, 4,998,000.
  const auto logs = predict(plain(">=2"));
  const std::vector<std::string> expected = {
      "\n分析期数：全部", "筛选条件：>=2 | 四舍五入：否", "\n找到2个符合条件的绝对值",
      "\n最近一期序列号：5,000,000\n",
      "\n"
      "============================================================\n"
      "七星彩预测号码\n"
      "============================================================\n"
      "共预测4注\n"
      "\n"
      "(01) 333399 + 14 (序列号:5,001,000)\n"
      "(02) 333266 + 9 (序列号:4,999,000)\n"
      "(03) 333466 + 9 (序列号:5,002,000)\n"
      "(04) 333199 + 14 (序列号:4,998,000)\n"
      "\n"
      "============================================================\n"
      "温馨提示：预测仅供参考，请理性购彩\n"};
  EXPECT_EQ(logs, expected);
}

TEST_F(PredictionTask, ConditionTexts) {
  struct Case {
    const char* typed;
    const char* shown;
    int found;
  };
  // The occurrence counts are 3, 2 and 1. A bare number means at least that many, so 2 finds two
  // values. Text that cannot be read, including an operator split by a space or written
  // full-width, is shown as typed but works like >=3 and finds one; read as >=1 it would find
  // three. Spaces around the condition are trimmed, and a full-width digit is accepted.
  const Case cases[] = {
      {"", ">=3", 1},
      {"  ", ">=3", 1},
      {"2", "2", 2},
      {"<3", "<3", 2},
      {"<=2", "<=2", 2},
      {"=1", "=1", 1},
      {"> 2", "> 2", 1},
      {"abc", "abc", 1},
      {"> =1", "> =1", 1},
      {"\uFF1E\uFF1D1", "\uFF1E\uFF1D1", 1},
      {" >=\u3000\uFF11 ", ">=\u3000\uFF11", 3},
  };
  for (const auto& c : cases) {
    const auto logs = predict(plain(c.typed));
    // Guards the indexing below: a run that ended early would have fewer than three texts.
    ASSERT_GE(logs.size(), 3u) << c.typed;
    EXPECT_EQ(logs[1], std::string("筛选条件：") + c.shown + " | 四舍五入：否") << c.typed;
    EXPECT_EQ(logs[2], "\n找到" + std::to_string(c.found) + "个符合条件的绝对值") << c.typed;
  }
  const auto none = predict(plain("=9"));
  // The advice quotes the condition, and it follows the line that reports zero values found.
  EXPECT_EQ(none.back(), "没有符合'=9'条件的绝对值，请调整参数");
  EXPECT_EQ(none[2], "\n找到0个符合条件的绝对值");
}

TEST_F(PredictionTask, PeriodAndMaximumTexts) {
  AnalysisParameters p = plain(">=1", "0");  // 0 means 100
  // Spaces, a plus sign, a leading zero and a full-width digit together still read as 2.
  p.period_text = " +0２ ";
  auto logs = predict(p);
  EXPECT_EQ(logs[0], "\n分析期数：2期");
  // Both of the newest differences are 1,000, a single value, which gives one ticket above and one
  // below the newest number.
  EXPECT_NE(logs.back().find("共预测2注"), std::string::npos);  // the two newest differences

  // The limit cuts the list after ordering, so the one ticket left is the first of the full
  // transcript.
  logs = predict(plain(">=1", "1"));
  EXPECT_NE(logs.back().find("共预测1注\n\n(01) 333399 + 14 (序列号:5,001,000)\n"),
            std::string::npos);

  // A negative limit is a valid integer, so the run does not fail but ends without tickets.
  logs = predict(plain(">=1", "-5"));
  EXPECT_EQ(logs.back(), "未生成预测号码");

  // The maximum is read strictly, unlike the period and the condition, which fall back to
  // defaults.
  for (const char* bad : {"", "abc", "1.5", "10次"}) {
    logs = predict(plain(">=1", bad));
    // The period line is logged before the maximum is read and the condition line after it, so a
    // bad maximum leaves exactly two texts.
    ASSERT_EQ(logs.size(), 2u) << bad;
    EXPECT_EQ(logs[0], "\n分析期数：全部");
    EXPECT_TRUE(logs[1].starts_with("预测失败：最大预测数必须是整数，当前输入：“" +
                                    std::string(bad) + "”\n"))
        << logs[1];
    // The failure text also lists the steps and marks the one at which reading stopped.
    EXPECT_NE(logs[1].find("读取最大预测数  <- 出错位置"), std::string::npos);
    EXPECT_GE(std::count(logs[1].begin(), logs[1].end(), '\n'), 3);
  }
}

TEST_F(PredictionTask, EarlyEnds) {
  sink.events.clear();
  EXPECT_EQ(predict_task(entries({}), engines, {}, sink), TaskEnd::notice);
  // Missing engines end a prediction with a notice that names the first step, whereas the absolute
  // value and group tasks fail with an error.
  EXPECT_EQ(predict_task(history, EngineSet{}, {}, sink), TaskEnd::notice);
  EXPECT_EQ(sink.logs(),
            (std::vector<std::string>{"请先完成第二步：序列号化", "请先完成第一步：更新数据"}));

  // A single entry has no neighbour to differ from, so the statistics are empty and the task stops
  // after the two parameter lines.
  history = entries({5'000'000});
  const auto logs = predict(plain(">=1"));
  EXPECT_EQ(logs, (std::vector<std::string>{"\n分析期数：全部", "筛选条件：>=1 | 四舍五入：否",
                                            "错误：绝对值统计结果为空"}));
}

TEST_F(PredictionTask, MoreThanHundredTicketsAreCountedOut) {
  auto list = std::make_shared<std::vector<SequenceEntry>>();
  int s = 7'000'000;
  for (int i = 0; i < 260; ++i) {
    list->push_back(SequenceEntry{std::to_string(i), Date{}, s});
    s -= 1 + i;  // 259 distinct differences, both directions valid
  }
  history = list;
  // The 259 differences allow 518 tickets, one above and one below the newest number for each, so
  // the limit of 500 is what cuts them. The report prints 100 and counts the other 400.
  const auto logs = predict(plain(">=1", "500"));
  const std::string& report = logs.back();
  EXPECT_NE(report.find("共预测500注"), std::string::npos);
  EXPECT_NE(report.find("\n(99) "), std::string::npos);
  EXPECT_NE(report.find("\n(100) "), std::string::npos);
  EXPECT_EQ(report.find("\n(101) "), std::string::npos);
  EXPECT_NE(report.find(")\n\n... 还有400注\n\n======"), std::string::npos);
}

TEST_F(PredictionTask, TenThousandRoundingKeepsThePrefix) {
  AnalysisParameters p = plain(">=1");
  p.rounding = Rounding::ten_thousand;
  // The differences are 2,000 at most, so each of them rounds to 0 here, and the run must still
  // end in a report with tickets.
  const auto logs = predict(p);
  EXPECT_EQ(logs[1], "筛选条件：>=1 | 四舍五入：万位");
  EXPECT_NE(logs.back().find("共预测"), std::string::npos);
}

// ---- ten-thousand groups ----------------------------------------------------------------------

TEST_F(Tasks, TenThousandReportListsTheLowestThirtyGroups) {
  auto list = std::make_shared<std::vector<SequenceEntry>>();
  // Groups are filled from 45 down to 1, so a report in order of input would start at the wrong
  // end. Group g begins at (g − 1) × 10,000 + 1; the five entries of group 45 are 440,001 to
  // 440,005.
  for (int g = 45; g >= 1; --g) {
    const int copies = g == 45 ? 5 : 1;  // the busiest group is the highest one
    for (int i = 0; i < copies; ++i)
      list->push_back(SequenceEntry{"1", Date{}, (g - 1) * 10'000 + 1 + i});
  }
  // 10,000 is the upper edge of group 1 and still belongs to it, which makes its count 2. Counted
  // by plain division it would land in group 2.
  list->push_back(SequenceEntry{"1", Date{}, 10'000});
  ASSERT_EQ(ten_thousand_task(list, engines, sink), TaskEnd::completed);
  const std::string report = sink.logs().at(0);
  EXPECT_TRUE(
      report.starts_with("\n============================================================\n"
                         "万位队伍分析\n"
                         "============================================================\n"
                         "\n"
                         "共45个万位队伍出现\n"
                         "\n"
                         "第1组 (1-10,000): 2次\n"
                         "第2组 (10,001-20,000): 1次\n"))
      << report;
  // Groups are listed by number and cut after thirty. The heading still counts 45, and the busiest
  // group is left out because of its position.
  EXPECT_TRUE(report.ends_with("第30组 (290,001-300,000): 1次\n"));
  EXPECT_EQ(report.find("第45组"), std::string::npos);

  sink.events.clear();
  EXPECT_EQ(ten_thousand_task(entries({}), engines, sink), TaskEnd::notice);
  EXPECT_EQ(sink.logs(), std::vector<std::string>{"请先序列号化"});
}

TEST_F(Tasks, MissingEnginesFailWithADescription) {
  const auto list = entries({1, 2});
  // The sequences are present, so the task gets past its notice and fails only when it needs an
  // engine. run_task turns that into TaskEnd::failed and a logged description.
  EXPECT_EQ(run_task(sink, [&] { return abs_task(list, EngineSet{}, {}, sink); }), TaskEnd::failed);
  EXPECT_EQ(run_task(sink, [&] { return ten_thousand_task(list, EngineSet{}, sink); }),
            TaskEnd::failed);
  for (const auto& line : sink.logs()) EXPECT_TRUE(line.starts_with("错误：")) << line;
}

}  // namespace
}  // namespace tarvelio
