// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's UI thread stalls while each workflow command runs on a large history.
// A 1 ms timer ticks on the UI thread; the longest gap between ticks, less the interval, is the
// longest time the window could not redraw or react. Prints one line per command.
// Run: build/dev/bench/ui_stall_bench [draws]     (default 1,000,000; offscreen unless told)
//
// With "trend" first, the same for the charts window's 走势图 instead: opening it on a history,
// scrolling it down and sideways, choosing each fixed period and periods of one's own (a number of
// draws, dates), and switching to the dark palette and back, on 3,380 draws (the history users
// have) and on `draws` (default 100,000), each beside the window left idle on the trend tab (the
// baseline, measured in the same run). Run: build/dev/bench/ui_stall_bench trend [draws]
#include "app/qxc_gui.h"
#include "charts/chart_page.h"
#include "charts/charts_window.h"
#include "charts/trend_page.h"
#include "gui/palette_colours.h"
#include "gui/recording_dialogs.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace tarvelio;

std::string draw_source_body(int draws) {
  std::mt19937 rng(2026);  // the same history on every run, so figures compare
  std::uniform_int_distribution<int> digit(0, 9), back(0, 14);
  std::string body;
  body.reserve(static_cast<std::size_t>(draws) * 36);
  for (int i = 0; i < draws; ++i) {  // oldest first, as the draw source serves it
    body += std::to_string(1'000'000 + i) + " 2026-01-03";
    for (int d = 0; d < 6; ++d) body += " " + std::to_string(digit(rng));
    body += " " + std::to_string(back(rng)) + "\n";
  }
  return body;
}

class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  double stop_ms() {
    timer_.stop();
    return std::max<double>(0.0, static_cast<double>(longest_) / 1e6 - 1.0);
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// `count` draws, newest first, one a day, with the real history's share under the earlier rules
// (the oldest three in four), which gives the trend's back numbers the most to compute.
DrawList trend_history(int count) {
  std::mt19937 rng(2026);
  auto draws = std::make_shared<std::vector<DrawRecord>>(static_cast<std::size_t>(count));
  const int current = static_cast<int>(static_cast<std::int64_t>(count) * 880 / 3380);
  const auto day = [](const QDate& date) { return Date{date.year(), date.month(), date.day()}; };
  for (int i = 0; i < count; ++i) {
    DrawRecord& draw = (*draws)[static_cast<std::size_t>(i)];
    draw.issue = std::to_string(10'000'000 - i);
    draw.date = i < current ? day(QDate(2026, 1, 1).addDays(-i))
                            : day(QDate(2020, 10, 12).addDays(current - i));
    for (auto& digit : draw.front_numbers) digit = static_cast<std::int64_t>(rng() % 10);
    draw.back_number = static_cast<std::int64_t>(rng() % (i < current ? 15 : 10));
  }
  return draws;
}

// Handles events for `ms` milliseconds: the window paints what the last step changed.
void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A full-HD window: as many cells to paint as a large screen shows.
constexpr QSize kBenchWindow{1920, 1080};

// The charts window on the trend tab over `count` draws, step by step. Prints each step's longest
// stall and wall time, and the longest stall of all beside that of the idle window.
void trend_stalls(int count) {
  const DrawList draws = trend_history(count);
  StallMeter meter;
  double worst = 0;
  const auto measure = [&](const char* step, const std::function<void()>& run) {
    QElapsedTimer wall;
    wall.start();
    meter.start();
    run();
    const double stall = meter.stop_ms();
    std::printf("%8d %-34s %9.1f ms %9.0f ms\n", count, step, stall,
                static_cast<double>(wall.elapsed()));
    std::fflush(stdout);
    return stall;
  };
  const auto step = [&](const char* name, const std::function<void()>& run) {
    worst = std::max(worst, measure(name, run));
  };
  // The worker waits until the window is built and shown, so that the two are measured apart.
  std::promise<void> start;
  std::shared_future<void> started = start.get_future().share();
  ChartsSettings settings;
  const auto dialogs = std::make_shared<test::RecordingDialogs>();
  settings.dialogs = dialogs;
  settings.before_compute = [started] { started.wait(); };
  const auto inputs = [&] { return ChartInputs{draws, AnalysisParameters{}}; };
  ChartsWindow* charts = nullptr;
  step("open: build and show the window", [&] {
    charts = new ChartsWindow(nullptr, inputs, settings);
    charts->resize(kBenchWindow);
    charts->findChild<QTabWidget*>("charts_tabs")->setCurrentWidget(charts->page("trend_page"));
    settle(300);
  });
  // The figures come from the worker and are shown with the trend tab in front.
  step("open: compute and show the figures", [&] {
    start.set_value();
    while (charts->busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    settle(300);
  });
  const double idle = measure("idle (baseline)", [] { settle(1000); });
  QScrollBar* down = charts->findChild<QTableView*>("trend_view")->verticalScrollBar();
  QScrollBar* across = charts->findChild<QTableView*>("trend_footer")->horizontalScrollBar();
  const auto scroll_through = [](QScrollBar* bar, int steps) {
    for (int i = 0; i <= steps; ++i) {
      bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * i / steps);
      settle(5);
    }
  };
  step("scroll down, 200 jumps", [&] { scroll_through(down, 200); });
  step("scroll up, 200 pages", [&] {
    for (int i = 0; i < 200; ++i) {
      down->triggerAction(QAbstractSlider::SliderPageStepSub);
      settle(5);
    }
  });
  step("scroll sideways, 100 steps", [&] { scroll_through(across, 100); });
  // Each period's figures come from the page's worker; the step ends once they are shown.
  auto* page = charts->findChild<TrendPage*>();
  const auto choose = [&](const std::vector<TrendPeriod>& periods) {
    for (const TrendPeriod& period : periods) {
      charts->set_trend_period(period);
      while (page->busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      settle(50);
    }
  };
  step("periods 30, 50, 100, all", [&] {
    choose(
        {TrendPeriod::last(30), TrendPeriod::last(50), TrendPeriod::last(100), TrendPeriod::all()});
  });
  const auto date_of = [&](int newest) { return (*draws)[static_cast<std::size_t>(newest)].date; };
  step("periods 500, half, dates, all", [&] {
    choose({TrendPeriod::last(500), TrendPeriod::last(count / 2),
            TrendPeriod::dates(date_of(count * 3 / 4), date_of(count / 4)), TrendPeriod::all()});
  });
  // The whole chart of up to 3,380 draws as a PNG, painted and packed on the page's worker.
  step("save the picture of 3,380 draws", [&] {
    const test::TempDir folder;
    dialogs->save_path = QString::fromStdString((folder.path() / "trend.png").string());
    choose({TrendPeriod::last(3'380)});
    page->save_picture();
    while (page->busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    settle(50);
  });
  step("dark palette and back", [&] {
    const QPalette light = QApplication::palette();
    QApplication::setPalette(dark_fusion_palette());
    settle(100);
    QApplication::setPalette(light);
    settle(100);
  });
  std::printf("%8d %-34s %9.1f ms (idle %.1f ms)\n", count, "longest stall", worst, idle);
  delete charts;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "trend") {
    const int draws = argc > 2 ? std::atoi(argv[2]) : 100'000;
    std::printf("charts window %dx%d\n%8s %-34s %12s %12s\n", kBenchWindow.width(),
                kBenchWindow.height(), "draws", "step", "longest stall", "wall time");
    for (const int count : {3'380, draws}) trend_stalls(count);
    return 0;
  }
  const int draws = argc > 1 ? std::atoi(argv[1]) : 1'000'000;

  test::TempDir dir;
  std::filesystem::current_path(dir.path());
  test::LoopbackHttpServer server({test::ScriptedResponse::ok(draw_source_body(draws))});
  WindowOptions options;
  options.data_fetcher = std::make_shared<const QXCDataFetcher>(server.url(), std::cout);
  options.dialogs = std::make_shared<test::RecordingDialogs>();
  QXCLotteryAnalysisGUI window(options);
  window.show();

  auto* status = window.findChild<QLabel*>("status");
  auto* ent_max = window.findChild<QLineEdit*>("ent_max");
  auto* txt = window.findChild<QPlainTextEdit*>("txt");
  struct Command {
    const char* name;
    const char* button;
    const char* max;
  };
  const Command commands[] = {
      {"第一步：联网更新数据", "btn_update", "100"},    {"第二步：序列号化", "btn_seq", "100"},
      {"第三步：绝对值分析", "btn_abs", "100"},         {"第四步：预测分析", "btn_pred", "100"},
      {"第四步：预测分析（500注）", "btn_pred", "500"}, {"万位队伍分析", "btn_10k", "100"},
  };
  std::printf("%d draws\n%-28s %12s %12s\n", draws, "command", "longest stall", "wall time");
  StallMeter meter;
  double worst = 0;
  // Twice: the second round replaces lists that the first one stored.
  for (int round = 1; round <= 2; ++round)
    for (const Command& c : commands) {
      ent_max->setText(QString::fromLatin1(c.max));
      auto* button = window.findChild<QPushButton*>(QString::fromLatin1(c.button));
      QElapsedTimer wall;
      wall.start();
      meter.start();
      button->click();
      while (!(status->text() == QStringLiteral("就绪") && button->isEnabled())) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      }
      // Let the last posted reports be laid out and painted.
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      const double stall = meter.stop_ms();
      worst = std::max(worst, stall);
      std::printf("%d %-28s %9.1f ms %9.0f ms\n", round, c.name, stall,
                  static_cast<double>(wall.elapsed()));
      std::fflush(stdout);
    }
  std::printf("result pane: %d blocks; longest stall overall %.1f ms\n",
              txt->document()->blockCount(), worst);
  return 0;
}
