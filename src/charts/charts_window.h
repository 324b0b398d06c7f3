// SPDX-License-Identifier: GPL-3.0-or-later
// The charts window: the differences beside their distribution under independent draws, the
// draws per ten-thousand group, the per-position trend with frequency and 遗漏, and the backtest
// of the prediction, each beside what uniformly random draws or tickets would give. The figures
// come from the analysis engines on a worker; the window only draws them.
#pragma once

#include "gui/dialogs.h"
#include "history/draw_record.h"
#include "workflow/workflow_tasks.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QChartView;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tarvelio {

class Worker;
struct ChartData;

inline constexpr QSize kChartsWindowSize{1100, 760};
inline constexpr std::int64_t kChartBacktestSteps = 100;
inline constexpr std::size_t kTrendDraws = 50;

// What the charts are drawn from: the draws and the parameter fields of the main window, read
// on the UI thread at one moment.
struct ChartInputs {
  DrawList draws;
  AnalysisParameters parameters;
};

// What the window is opened with besides its parent; the defaults are those of a normal run.
struct ChartsSettings {
  std::shared_ptr<Dialogs> dialogs{};  // null: the real message boxes and file dialogs
  std::int64_t backtest_steps = kChartBacktestSteps;
  // Runs first on each computation's worker; tests hold the worker there.
  std::function<void()> before_compute{};
};

class ChartsWindow : public QWidget {
  Q_OBJECT

 public:
  enum Tab { differences_tab, groups_tab, trend_tab, backtest_tab, tab_count };

  // Builds the window, shows it, reads the inputs and starts computing; returns at once. The
  // window belongs to `parent` and deletes itself when it is closed. `read_inputs` is called on
  // the UI thread, at opening and on each refresh.
  ChartsWindow(QWidget* parent, std::function<ChartInputs()> read_inputs,
               ChartsSettings settings = {});
  ~ChartsWindow() override;

  // Reads the inputs again and recomputes every tab on a worker; nothing while busy.
  void refresh();
  bool busy() const;
  // Asks for a file name and saves the tab's chart as a PNG picture.
  void save_picture(Tab tab);

 private:
  void show_data(const ChartData& data);
  void show_differences(const ChartData& data);
  void show_groups(const ChartData& data);
  void show_trend(const ChartData& data);
  void show_backtest(const ChartData& data);
  // What a tab's picture shows: the chart, or the whole page where there is no chart.
  QWidget* picture_of(Tab tab) const;

  std::function<ChartInputs()> read_inputs_;
  std::shared_ptr<Dialogs> dialogs_;
  std::int64_t backtest_steps_;
  std::function<void()> before_compute_;
  std::unique_ptr<Worker> worker_;

  QTabWidget* tabs_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* refresh_btn_ = nullptr;
  std::array<QLabel*, tab_count> summaries_{};
  QChartView* differences_view_ = nullptr;
  QChartView* groups_view_ = nullptr;
  QChartView* backtest_view_ = nullptr;
  QTableWidget* trend_table_ = nullptr;
  QTableWidget* count_table_ = nullptr;
  QTableWidget* gap_table_ = nullptr;
  QTableWidget* tier_table_ = nullptr;
};

}  // namespace tarvelio
