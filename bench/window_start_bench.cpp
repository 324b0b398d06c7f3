// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's start-up time goes, from the program being started to its first paint on
// the screen, with a history file of 3,000 draws (or as many as given). Each run is a fresh process
// that takes the steps of the program's main() in order and times them; the median of each step is
// printed. Run under a display (e.g. Xvfb :1 and DISPLAY=:1): build/dev/bench/window_start_bench
// [runs] [draws]. A display with no other client resets when the last one leaves, and the next
// start then waits for the reset: keep one client connected, as a desktop does.
#include "app/qxc_gui.h"
#include "app/startup.h"
#include "gui/chinese_ui.h"
#include "history/qxc_data_fetcher.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QWidget>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace tarvelio;
using Clock = std::chrono::steady_clock;

constexpr const char* kSpawnedAt = "TARVELIO_BENCH_SPAWNED_AT";
constexpr std::array<const char*, 8> kSteps = {"程序装载（动态链接库）",
                                               "依赖检查（TLS 后端）",
                                               "QApplication（平台插件）",
                                               "Qt 中文翻译",
                                               "中文字体",
                                               "主窗口构造（含读取历史）",
                                               "显示到首次绘制",
                                               "合计"};

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Marks the first paint of the window: the moment its contents reach the screen's buffer.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_at == 0) painted_at = now_ns();
    return false;
  }
  long long painted_at = 0;
};

// One run, in the child: the steps of main() with a time after each.
int child(long long spawned_at) {
  std::vector<long long> marks{spawned_at, now_ns()};
  std::ostringstream quiet;
  std::istringstream no_input;
  if (!check_dependencies(no_input, quiet)) return 1;
  marks.push_back(now_ns());
  int argc = 1;
  char name[] = "tarvelio";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  marks.push_back(now_ns());
  install_toolkit_translations(app);
  marks.push_back(now_ns());
  prefer_chinese_fonts();
  marks.push_back(now_ns());
  QXCLotteryAnalysisGUI window;
  marks.push_back(now_ns());
  FirstPaint paint;
  window.installEventFilter(&paint);
  window.show();
  while (paint.painted_at == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();  // the painted buffer goes to the screen
  marks.push_back(now_ns());
  for (std::size_t i = 1; i < marks.size(); ++i) std::printf("%lld ", marks[i] - marks[i - 1]);
  std::printf("%lld\n", marks.back() - marks.front());
  std::fflush(stdout);
  _exit(0);
}

void write_history(const std::string& path, std::size_t count) {
  std::mt19937 rng(2026);  // the same history on every run
  std::uniform_int_distribution<int> digit(0, 9), back(0, 14);
  std::vector<DrawRecord> draws(count);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    draws[i].issue = std::to_string(3'000'000 - i);
    draws[i].date = {2026, 1, 3};
    for (auto& f : draws[i].front_numbers) f = digit(rng);
    draws[i].back_number = back(rng);
  }
  std::ostringstream quiet;
  QXCDataFetcher(quiet).save_to_file(draws, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* spawned = std::getenv(kSpawnedAt)) return child(std::atoll(spawned));

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::size_t draws =
      argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 3000;
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  test::TempDir dir;
  write_history(dir.file("qxc_history_data.txt"), draws);
  std::filesystem::current_path(dir.path());

  std::vector<std::vector<double>> steps(kSteps.size());
  for (int run = 0; run < runs; ++run) {
    int out[2];
    if (pipe(out) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string mark = std::string(kSpawnedAt) + "=" + std::to_string(now_ns());
    std::vector<char*> env{const_cast<char*>(mark.c_str())};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    char* child_argv[] = {const_cast<char*>(self.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, child_argv, env.data()) != 0) return 1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream numbers(line);
    for (auto& step : steps) {
      long long ns = 0;
      if (!(numbers >> ns)) {
        std::fprintf(stderr, "run %d gave no times: %s\n", run, line.c_str());
        return 1;
      }
      step.push_back(static_cast<double>(ns) / 1e6);
    }
  }
  std::printf("窗口启动（%d 次的中位数，%zu 期历史）\n", runs, draws);
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    auto& times = steps[i];
    std::sort(times.begin(), times.end());
    std::printf("  %-28s %7.1f ms\n", kSteps[i], times[times.size() / 2]);
  }
  return 0;
}
