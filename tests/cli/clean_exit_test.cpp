// SPDX-License-Identifier: GPL-3.0-or-later
// The command line ends every run with a word and a status of its own: usage errors in Chinese
// with readable limits (status 2), one JSON object for --json whatever went wrong, and messages
// that show a control character in outside text instead of stopping at it.
#include "cli/cli_runner.h"
#include "cli/study_commands.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

using nlohmann::json;
using test::TempDir;
using test::write_bytes;

const std::string kHistory =
    "26002 2026-01-06 1 2 3 4 5 6 7\n"
    "26001 2026-01-03 5 0 8 2 7 4 9\n";

class CliCleanExit : public ::testing::Test {
 protected:
  test::CliRun run(const std::vector<std::string>& args) {
    return test::run_cli_in(dir.path(), args);
  }
  std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

  TempDir dir;
};

TEST_F(CliCleanExit, UsageErrorsSpeakChineseWithReadableLimits) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string help;
  };
  const Case cases[] = {
      {{"backtest", "--seed", "18446744073709551616"},
       "选项 --seed 的值须为 0 到 18446744073709551615 之间的整数，不能是“18446744073709551616”",
       "backtest"},
      {{"backtest", "--steps", "-1"},
       "选项 --steps 的值须为 0 到 9223372036854775807 之间的整数，不能是“-1”",
       "backtest"},
      {{"backtest", "--steps", "99999999999999999999"},
       "选项 --steps 的值须为 0 到 9223372036854775807 之间的整数，不能是“99999999999999999999”",
       "backtest"},
      {{"backtest", "--steps"}, "选项 --steps 需要一个值", "backtest"},
      {{"bogus"}, "无法识别的子命令：bogus", ""},
      {{}, "缺少子命令", ""},
      {{"check"}, "须给出 --draw、--issue 或 --all-draws 之一", "check"},
      {{"check", "--draw", "1", "--all-draws"}, "选项 --draw 不能与 --all-draws 一起使用", "check"},
      {{"export", "abs"}, "缺少必填参数 FILE", "export abs"},
      {{"sequence", "extra"}, "无法识别的参数：extra", "sequence"},
      {{"abs", "--round", "half"},
       "选项 --round 的值须为 {none,thousand,ten-thousand} 之一，不能是“half”",
       "abs"},
  };
  for (const Case& c : cases) {
    const test::CliRun r = run(c.args);
    const std::string command = c.help.empty() ? "" : " " + c.help;
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, "错误：" + c.message + "\n可用 tarvelio-cli" + command + " --help 查看用法\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliCleanExit, SeedsTakeTheirWholeRange) {
  write_bytes(dir.file("qxc_history_data.txt"), kHistory);
  const test::CliRun r = run({"backtest", "--steps", "1", "--seed", "18446744073709551615"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("随机种子：18446744073709551615"), std::string::npos) << r.out;
}

// Without usable draws, or with a failure of their own, the JSON commands still print one object.
TEST_F(CliCleanExit, JsonCommandsAnswerInJsonOnEveryError) {
  const std::filesystem::path history = dir.file("qxc_history_data.txt");
  const struct {
    const char* name;
    void (*make)(const std::filesystem::path&);
  } histories[] = {
      {"no history", [](const std::filesystem::path&) {}},
      {"empty", [](const std::filesystem::path& p) { write_bytes(p, ""); }},
      {"unreadable", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"broken", [](const std::filesystem::path& p) { write_bytes(p, "26001 2026-01-03 \xFF\n"); }},
  };
  for (const auto& h : histories) {
    std::filesystem::remove_all(history);
    h.make(history);
    for (const StudyCommand& command : study_commands()) {
      if (!command.needs_history || !command.json) continue;
      const test::CliRun r = run({std::string(command.name), "--json"});
      EXPECT_EQ(r.status, 1) << h.name << ' ' << command.name;
      EXPECT_EQ(r.out, "{\"game\":\"qxc\",\"error\":\"请先更新数据\"}\n")
          << h.name << ' ' << command.name;
    }
  }

  std::filesystem::remove_all(history);
  write_bytes(history, kHistory);
  test::CliRun r = run({"backtest", "--json", "--max", "many"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(json::parse(r.out),
            json({{"game", "qxc"}, {"error", "最大预测数必须是整数，当前输入：“many”"}}));

  // A usage error too: the reader gets the object, the person the usual two lines.
  r = run({"backtest", "--json", "--steps", "-1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(json::parse(r.out).at("error"),
            "选项 --steps 的值须为 0 到 9223372036854775807 之间的整数，不能是“-1”");
  EXPECT_TRUE(r.err.starts_with("错误：选项 --steps")) << r.err;
}

// A downloaded issue with a NUL in it: the refusal quotes it whole, the NUL shown as \0.
TEST_F(CliCleanExit, MessagesGoOnPastAControlCharacter) {
  using namespace std::string_literals;
  test::LoopbackHttpServer server(
      {test::ScriptedResponse::ok("2026\0"s + "01 2026-01-03 5 0 8 2 7 4 9\n")});
  const test::CliRun r = run({"--history", "h.txt", "--source", server.url(), "update"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(first_line(r.out), "错误：数据为空：期号“2026\\001”不是整数（已尝试3次）") << r.out;
}

}  // namespace
}  // namespace tarvelio
