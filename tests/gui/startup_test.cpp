// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "history/history_file.h"
#include "support/fake_environment.h"
#include "support/scoped_variable.h"
#include "window_fixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::environment_of;

// No X server listens on this display, so connecting to it fails at once.
const std::string kNoSuchDisplay = ":4242";

#ifdef _WIN32
// Why a case is Linux's only.
constexpr const char* kLinuxDisplays =
    "X11 and Wayland displays, and the packages named for them, are Linux's";
// The skip reason for the failure report case, whose Enter wait is fed from a string stream.
constexpr const char* kMessageBox =
    "on Windows the report waits in a message box, which a test cannot close";
constexpr const char* kLinuxDataFolders =
    "the data folder under XDG_DATA_HOME and the history left in HOME are Linux's; Windows' Local "
    "AppData cannot be pointed at a scratch folder";
#endif

// Table-driven: each row is a complete environment and the answer expected for it. The map goes
// through environment_of rather than into the process environment, so the desktop the tests run on
// cannot change a result.
TEST(WindowSystemCheck, HonoursThePlatformAndTheDisplays) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxDisplays;
#endif
  struct Case {
    std::map<std::string, std::string> environment;
    bool usable;
  };
  // A platform list is usable if one of its entries is: "xcb;offscreen" passes on its second entry
  // although nothing listens on the display. A named platform also needs its own display, so
  // "wayland" with only DISPLAY set fails. An empty QT_QPA_PLATFORM gives the same answer as an
  // unset one, leaving WAYLAND_DISPLAY to decide.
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
    // Names the failing row in the message; the row with no variables gives an empty text.
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(window_system_usable(environment_of(c.environment)), c.usable) << described;
  }
}

TEST(DependencyCheck, ReportsWhatIsMissingWithHintsAndWaitsForEnter) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxDisplays;
#endif
  // The expected report below lists the display alone, so a missing HTTP client has to end the
  // test here instead of confusing that comparison.
  ASSERT_TRUE(http_client_usable());

  // The first, blank line stands for the Enter key; the second is a marker that shows how far the
  // input was read.
  std::istringstream in("\nnot read\n");
  std::ostringstream out;
  EXPECT_TRUE(check_dependencies(in, out, environment_of({{"QT_QPA_PLATFORM", "offscreen"}})));
  EXPECT_EQ(out.str(), "");
  // Success must neither print nor read, which also leaves both streams fresh for the failing call
  // below.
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
#ifdef _WIN32
  GTEST_SKIP() << kMessageBox;
#endif
  std::istringstream in("\n");
  std::ostringstream out;
  // The single newline in the input ends the wait. The exception's type is expected in its
  // readable C++ spelling.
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
                       const std::string& input, const std::string& stop_after = {},
                       const std::vector<std::string>& arguments = {}) {
  // Starting from the system environment keeps whatever else the program needs to run. An override
  // replaces a variable of the same name, and an empty value sets it to empty rather than removing
  // it.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : overrides) {
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  QStringList argument_list;
  for (const std::string& argument : arguments) argument_list << QString::fromStdString(argument);
  QProcess program;
  program.setProcessEnvironment(environment);
  // Standard error goes to the test's own, so toolkit warnings stay visible without getting into
  // the output that is compared exactly.
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(TARVELIO_EXECUTABLE), argument_list);
  // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
  // one.
  EXPECT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
  // The write channel is left open, so a program that reads more than it was given waits instead
  // of seeing the end of input.
  if (!input.empty()) {
    EXPECT_EQ(program.write(input.data(), static_cast<qint64>(input.size())),
              static_cast<qint64>(input.size()));
  }

  ProgramRun run;
  const QDeadlineTimer deadline(60s);
  // Output may arrive in pieces, so it is collected and the whole of it is tested each time.
  // Reading comes before the check for an ended program, so its last words are not lost.
  while (!deadline.hasExpired()) {
    const bool more = program.waitForReadyRead(100);
    run.output += program.readAllStandardOutput().toStdString();
    // The match is at the very end: `stop_after` must be the last thing printed, or the loop runs
    // on until the program ends or the time is up.
    if (!stop_after.empty() && run.output.ends_with(stop_after)) break;
    if (!more && program.state() == QProcess::NotRunning) break;
  }
  // A run given `stop_after` counts as stopped even if the program ended by itself, so such a run
  // has no exit status.
  const bool stopped = !stop_after.empty() || deadline.hasExpired();
  if (stopped) program.kill();
  program.waitForFinished();
  // A crash leaves the status absent too, so comparing it with 1 also rules out a crash.
  if (!stopped && program.exitStatus() == QProcess::NormalExit) {
    run.exit_status = program.exitCode();
  }
#ifdef _WIN32
  // Console lines end with CR LF there; the words are what is compared.
  for (std::size_t at; (at = run.output.find("\r\n")) != std::string::npos;)
    run.output.erase(at, 1);
#endif
  return run;
}

const std::string kTips =
    "系统启动成功!\n"
    "\n"
    "提示：\n"
    "1. 首次使用请先点击'联网更新数据'按钮\n"
    "2. 然后依次进行序列号化、绝对值分析、预测分析\n"
    "3. 详细使用说明请点击菜单栏的'帮助'->'使用说明'\n";

const std::string kBanner =
    "================================================================================\n"
    "Tarvelio\n"
    "================================================================================\n"
    "\n"
    "正在启动...\n";

// The program runs in a folder of its own, where it finds no history file, with a home and a
// data home of its own.
class Program : public ::testing::Test {
 protected:
  // Only the home is made. The data home stays absent, so a test can tell whether the program
  // created it.
  void SetUp() override { std::filesystem::create_directory(home); }

  test::InTempFolder in_temp_folder;
  // Members are initialised in the order declared, and the two paths and the environment are built
  // from this folder, so it has to come before them.
  test::TempDir scratch;
  std::filesystem::path home = scratch.path() / "home";
  std::filesystem::path data_home = scratch.path() / "data";
  std::map<std::string, std::string> environment{{"QT_QPA_PLATFORM", "offscreen"},
                                                 {"HOME", home.string()},
                                                 {"XDG_DATA_HOME", data_home.string()}};
};

// Two draws, newest first, after a heading line that is not counted as a draw.
const std::string kHomeHistory =
    "# 七星彩历史开奖数据\n"
    "2026003 2026-01-10 0 0 0 0 0 0 0\n"
    "2026002 2026-01-08 3 3 3 1 9 9 14\n";

TEST_F(Program, StartsWithBannerAndTips) {
  // Started in a terminal: the working directory is kept and no data folder is made.
  test::write_bytes((home / kHistoryFileName).string(), kHomeHistory);
  const ProgramRun run = run_program(environment, "", kTips);
  EXPECT_EQ(run.output, kBanner + kTips);
  EXPECT_FALSE(std::filesystem::exists(data_home));
}

TEST_F(Program, WithUserDataStartsInAPrivateDataFolderWithTheHomeHistory) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxDataFolders;
#endif
  test::write_bytes((home / kHistoryFileName).string(), kHomeHistory);
  // The program is killed once the tips appear, so the folder and the copy must be finished before
  // they are printed.
  const ProgramRun run = run_program(environment, "", kTips, {"--user-data"});
  EXPECT_EQ(run.output, kBanner + kTips);
  // Exactly owner read, write and execute (0700): any group or other permission fails the
  // comparison.
  EXPECT_EQ(std::filesystem::status(data_home / "tarvelio").permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_EQ(test::read_bytes((data_home / "tarvelio" / kHistoryFileName).string()), kHomeHistory);
  // The old file is copied, not moved.
  EXPECT_EQ(test::read_bytes((home / kHistoryFileName).string()), kHomeHistory);
}

TEST_F(Program, WithUserDataAFolderThatCannotBeMadeIsAStartupFailure) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxDataFolders;
#endif
  // A plain file where the data home should be makes creating a folder beneath it impossible,
  // whatever the user's rights.
  test::write_bytes(data_home.string(), "");
  // No `stop_after` here: the newline answers the wait, and the program must end by itself to give
  // a status.
  const ProgramRun run = run_program(environment, "\n", {}, {"--user-data"});
  ASSERT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, kBanner + "启动GUI失败：无法创建用户数据目录 " +
                            (data_home / "tarvelio").string() + "：" + data_home.string() +
                            " 不是文件夹\n"
                            "诊断信息：\n"
                            "  阶段：准备用户数据目录\n"
                            "  异常类型：std::runtime_error\n"
                            "\n按回车键退出...");
}

// What the window shows after a start from the menu: the copied history loaded, then the note.
class UserDataWindow : public test::WindowTest {};

TEST_F(UserDataWindow, LoadsTheCopiedHistoryAndSaysWhereItCameFrom) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxDataFolders;
#endif
  const test::TempDir scratch;
  const auto home = scratch.path() / "home";
  const auto folder = scratch.path() / "data" / "tarvelio";
  std::filesystem::create_directory(home);
  test::write_bytes((home / kHistoryFileName).string(), kHomeHistory);
  // Both variables have to be set before enter_user_data_folder, which takes its paths from them.
  const test::ScopedVariable home_variable("HOME", home.string());
  const test::ScopedVariable data_home("XDG_DATA_HOME", (scratch.path() / "data").string());
  // This changes the working directory of the test process itself, so it must precede open(),
  // which then loads the copied history from there.
  const auto prepared = enter_user_data_folder(kHistoryFileName);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  ASSERT_TRUE(prepared->note);
  EXPECT_EQ(std::filesystem::current_path(), folder);

  open();
  window->_log(QString::fromStdString(*prepared->note));
  EXPECT_EQ(pane(), QString::fromStdString("从本地加载2期数据\n已将主目录中的旧数据文件 " +
                                           (home / kHistoryFileName).string() + " 复制到 " +
                                           folder.string() + "\n"));
  // The newest draw is all zeros, shown as six front digits, a plus sign and the back number.
  EXPECT_EQ(info(), QStringLiteral("共2期 | 最新：2026003期 (2026-01-10) 000000+0"));
}

TEST_F(Program, WithoutADisplayReportsItWaitsForEnterAndEndsWithStatusOne) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxDisplays;
#endif
  // The displays are overridden explicitly because the run inherits the system environment, where
  // a real desktop would otherwise be found.
  const ProgramRun run = run_program(
      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", kNoSuchDisplay}, {"WAYLAND_DISPLAY", ""}}, "\n");
  ASSERT_EQ(run.exit_status, 1);
  // Only the two ends are checked; the full wording is compared in the DependencyCheck case.
  EXPECT_TRUE(run.output.starts_with(kBanner + "缺少以下依赖模块:\n  - 图形界面"));
  EXPECT_TRUE(run.output.ends_with("\n\n按回车键退出..."));
}

}  // namespace
}  // namespace tarvelio
