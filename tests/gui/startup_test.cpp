// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "in_temp_folder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tarvelio {
namespace {

using namespace std::chrono_literals;

EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

// No X server listens on this display, so connecting to it fails at once.
const std::string kNoSuchDisplay = ":4242";

TEST(WindowSystemCheck, HonoursThePlatformAndTheDisplays) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool usable;
  };
  const std::vector<Case> cases{
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kNoSuchDisplay}}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}}, false},
      {{{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", kNoSuchDisplay}}, true},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", kNoSuchDisplay}}, false},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{}, false},
      {{{"DISPLAY", kNoSuchDisplay}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
  };
  for (const Case& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(window_system_usable(environment_of(c.environment)), c.usable) << described;
  }
}

TEST(DependencyCheck, ReportsWhatIsMissingWithHintsAndWaitsForEnter) {
  ASSERT_TRUE(http_client_usable());

  std::istringstream in("\nnot read\n");
  std::ostringstream out;
  EXPECT_TRUE(check_dependencies(in, out, environment_of({{"QT_QPA_PLATFORM", "offscreen"}})));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(in.tellg(), 0);

  EXPECT_FALSE(check_dependencies(in, out, environment_of({{"DISPLAY", kNoSuchDisplay}})));
  EXPECT_EQ(out.str(),
            "缺少以下依赖模块:\n"
            "  - 图形界面（Qt 6 与可连接的 X11 或 Wayland 显示）\n"
            "\n"
            "请安装缺失的模块:\n"
            "  sudo apt-get install libqt6widgets6 qt6-qpa-plugins qt6-wayland libxcb1\n"
            "  并在图形桌面中启动（需要 DISPLAY 或 WAYLAND_DISPLAY）；"
            "没有显示器时可设置 QT_QPA_PLATFORM=offscreen\n"
            "\n"
            "按回车键退出...");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "not read");  // exactly one line was waited for
}

TEST(DependencyCheck, StartupFailureNamesStageAndTypeThenWaits) {
  std::istringstream in("\n");
  std::ostringstream out;
  report_startup_failure(in, out, "启动GUI失败：", "创建主窗口", std::runtime_error("坏了"));
  EXPECT_EQ(out.str(),
            "启动GUI失败：坏了\n"
            "诊断信息：\n"
            "  阶段：创建主窗口\n"
            "  异常类型：std::runtime_error\n"
            "\n"
            "按回车键退出...");
}

struct ProgramRun {
  std::optional<int> exit_status;  // absent when the program was stopped
  std::string output;
};

// Runs the window program with `overrides` added to the environment and `input` on its standard
// input; stops it once its output ends with `stop_after` (if given) or after a generous limit.
ProgramRun run_program(const std::map<std::string, std::string>& overrides,
                       const std::string& input, const std::string& stop_after = {}) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable(*entry);
    if (!overrides.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
  }
  for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int to_child[2];
  int from_child[2];
  EXPECT_EQ(pipe(to_child), 0);
  EXPECT_EQ(pipe(from_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  char* argv[] = {const_cast<char*>(TARVELIO_EXECUTABLE), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TARVELIO_EXECUTABLE, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  EXPECT_EQ(spawned, 0);
  if (!input.empty()) {
    EXPECT_EQ(write(to_child[1], input.data(), input.size()), ssize_t(input.size()));
  }

  ProgramRun run;
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd readable{from_child[0], POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(from_child[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
    if (!stop_after.empty() && run.output.ends_with(stop_after)) break;
  }
  if (!stop_after.empty() || std::chrono::steady_clock::now() >= deadline) {
    kill(pid, SIGKILL);
    stopped = true;
  }
  close(to_child[1]);
  close(from_child[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!stopped && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

const std::string kBanner =
    "================================================================================\n"
    "Tarvelio\n"
    "================================================================================\n"
    "\n"
    "正在启动...\n";

// The program runs in a folder of its own, where it finds no history file.
class Program : public ::testing::Test {
 protected:
  test::InTempFolder in_temp_folder;
};

TEST_F(Program, StartsWithBannerAndTips) {
  const std::string tips =
      "系统启动成功!\n"
      "\n"
      "提示：\n"
      "1. 首次使用请先点击'联网更新数据'按钮\n"
      "2. 然后依次进行序列号化、绝对值分析、预测分析\n"
      "3. 详细使用说明请点击菜单栏的'帮助'->'使用说明'\n";
  const ProgramRun run = run_program({{"QT_QPA_PLATFORM", "offscreen"}}, "", tips);
  EXPECT_EQ(run.output, kBanner + tips);
}

TEST_F(Program, WithoutADisplayReportsItWaitsForEnterAndEndsWithStatusOne) {
  const ProgramRun run = run_program(
      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", kNoSuchDisplay}, {"WAYLAND_DISPLAY", ""}}, "\n");
  ASSERT_EQ(run.exit_status, 1);
  EXPECT_TRUE(run.output.starts_with(kBanner + "缺少以下依赖模块:\n  - 图形界面"));
  EXPECT_TRUE(run.output.ends_with("\n\n按回车键退出..."));
}

}  // namespace
}  // namespace tarvelio
