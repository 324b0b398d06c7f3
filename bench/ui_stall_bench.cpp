// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's UI thread stalls while each workflow command runs on a large history.
// A 1 ms timer ticks on the UI thread; the longest gap between ticks, less the interval, is the
// longest time the window could not redraw or react. Prints one line per command.
// Run: build/dev/bench/ui_stall_bench [draws]     (default 1,000,000; offscreen unless told)
#include "app/qxc_gui.h"
#include "gui/recording_dialogs.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <random>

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int draws = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  QApplication app(argc, argv);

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
