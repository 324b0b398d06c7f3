// SPDX-License-Identifier: GPL-3.0-or-later
// The charts window: a shell of tabs, one for each page of charts/chart_pages.h, each showing
// loaded draws beside what independent, uniformly random draws or tickets would give. It reads
// the draws and the main window's fields, runs every page's computation on a worker and shows
// the figures page by page, the one in front first; the pages draw them in colours chosen against
// the palette in use. It remembers its tab and size within the run; Escape closes it.
#pragma once

#include "analysis/trend_table.h"
#include "charts/charts_settings.h"
#include "history/draw_record.h"
#include "workflow/workflow_tasks.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;

namespace tarvelio {

class ChartPage;
class TrendPage;
class Worker;
struct ChartSource;

inline constexpr QSize kChartsWindowSize{1100, 760};

// What the charts are drawn from: the draws and the parameter fields of the main window, read
// on the UI thread at one moment.
struct ChartInputs {
  DrawList draws;
  AnalysisParameters parameters;
};

class ChartsWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the window, shows it, reads the inputs and starts computing; returns at once. The
  // window belongs to `parent` and deletes itself when it is closed. `read_inputs` is called on
  // the UI thread, at opening and on each refresh.
  ChartsWindow(QWidget* parent, std::function<ChartInputs()> read_inputs,
               ChartsSettings settings = {});
  ~ChartsWindow() override;

  // Reads the inputs again and recomputes every page on a worker; nothing while busy.
  void refresh();
  // Computing, or still showing what was computed.
  bool busy() const;
  // The page of chart_pages() with this object name; null when there is none.
  ChartPage* page(const char* object_name) const;
  // Asks for a file name and saves the page's picture as a PNG file.
  void save_picture(const ChartPage* page);
  // The window of draws the trend page shows (its 期数 choice; all draws at first).
  TrendPeriod trend_period() const;
  void set_trend_period(TrendPeriod period);

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs the jobs of `indices` (into pages_) on the worker, over a new reading of the inputs
  // when `source` is null, otherwise over it.
  void compute(std::vector<std::size_t> indices, std::shared_ptr<const ChartSource> source);
  // Shows the pages of `indices`, the one in front at once and each other one in an event of its
  // own after it, so that the window keeps reacting while it fills; busy() until the last is
  // shown. A page whose figures are new is filled, the others are only drawn again (in a new
  // palette).
  void show_pages(std::vector<std::size_t> indices);
  void show_next_page();
  void show_status();

  std::function<ChartInputs()> read_inputs_;
  std::shared_ptr<Dialogs> dialogs_;
  std::function<void()> before_compute_;
  std::shared_ptr<ChartsMemory> memory_;
  std::unique_ptr<Worker> worker_;
  std::shared_ptr<const ChartSource> source_;         // of the figures shown; null before the first
  std::vector<ChartPage*> pages_;                     // in the order of chart_pages()
  std::vector<std::shared_ptr<const void>> figures_;  // each page's; null before its first
  std::vector<bool> new_figures_;                     // whose figures the page has not shown yet
  bool palette_pending_ = false;                      // the pages are to be drawn in a new palette
  std::vector<std::size_t> pending_pages_;            // still to be shown, in this order

  QTabWidget* tabs_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* refresh_btn_ = nullptr;
};

}  // namespace tarvelio
