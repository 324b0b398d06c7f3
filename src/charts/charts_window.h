// SPDX-License-Identifier: GPL-3.0-or-later
// The charts window: the differences beside their distribution under independent draws, the
// draws per ten-thousand group, the 走势图 (trend chart) of every position with its 遗漏, 冷热 and
// ratios, and the backtest of the prediction, each beside what uniformly random draws or tickets
// would give. The figures come from the analysis engines on a worker; the window only draws them,
// in colours chosen against the palette in use. Escape closes it.
#pragma once

#include "analysis/trend_table.h"
#include "gui/dialogs.h"
#include "history/draw_record.h"
#include "workflow/workflow_tasks.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QChartView;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tarvelio {

class TrendPage;
class Worker;
struct ChartData;

inline constexpr QSize kChartsWindowSize{1100, 760};
inline constexpr std::int64_t kChartBacktestSteps = 100;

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
  // Computing, or still showing what was computed.
  bool busy() const;
  // Asks for a file name and saves the tab's chart as a PNG picture.
  void save_picture(Tab tab);
  // The window of draws the trend tab shows (its 期数 choice; all draws at first).
  TrendPeriod trend_period() const;
  void set_trend_period(TrendPeriod period);

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Shows data_ on the tab in front at once and on each other tab in an event of its own after
  // it, so that the window keeps reacting while it fills; busy() until the last is shown. A tab
  // whose figures are new is filled, the others are only drawn again (in a new palette).
  void show_tabs(bool new_figures);
  void show_next_tab();
  void show_tab(Tab tab);
  void show_differences(const ChartData& data);
  void show_groups(const ChartData& data);
  void show_backtest(const ChartData& data);
  // The colours set by hand, again for the palette in use.
  void apply_palette();
  // What a tab's picture shows: the chart, or the whole page where there is no chart.
  QWidget* picture_of(Tab tab) const;

  std::function<ChartInputs()> read_inputs_;
  std::shared_ptr<Dialogs> dialogs_;
  std::int64_t backtest_steps_;
  std::function<void()> before_compute_;
  std::unique_ptr<Worker> worker_;
  std::shared_ptr<const ChartData> data_;      // what the tabs show; null before the first result
  bool palette_pending_ = false;               // the charts are to be drawn in a new palette
  std::vector<Tab> pending_tabs_;              // still to be shown, in this order
  std::array<bool, tab_count> new_figures_{};  // whose figures it has not shown yet

  QTabWidget* tabs_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* refresh_btn_ = nullptr;
  std::array<QLabel*, tab_count> summaries_{};
  QChartView* differences_view_ = nullptr;
  QChartView* groups_view_ = nullptr;
  QChartView* backtest_view_ = nullptr;
  TrendPage* trend_page_ = nullptr;
  QTableWidget* tier_table_ = nullptr;
};

}  // namespace tarvelio
