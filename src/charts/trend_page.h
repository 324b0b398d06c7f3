// SPDX-License-Identifier: GPL-3.0-or-later
// The 号码走势 page of the charts window: the 走势图 (trend chart) of every position with its 遗漏,
// the 冷热 counts and the ratios of the chosen period, and the 和值 of its draws, each beside what
// independent, uniform draws would give. The period is the newest 30, 50, 100 or N draws, a range
// of dates, or all; until the user picks one the page follows the main window's 分析期数. The
// table comes with the window's computation; each other period's figures are computed on the
// page's own worker, so that the window keeps reacting on long histories. 保存图片 writes the whole
// chart (every row of the period, every column, the footer), 导出CSV the same table as text.
#pragma once

#include "analysis/trend_table.h"
#include "charts/chart_page.h"
#include "charts/charts_settings.h"
#include "gui/dialogs.h"
#include "history/draw_record.h"

#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tarvelio {

class TrendChart;
class Worker;

// The 和值 chart draws at most this many of the period's newest draws.
inline constexpr std::int64_t kSumChartDraws = 1000;
// 保存图片 draws at most this many rows; a longer period is to be shortened first.
inline constexpr std::int64_t kTrendPictureRows = 5000;

struct TrendFigures {
  DrawList draws;  // the draws the trend's rows are, newest first
  TrendTable trend;
  std::optional<std::int64_t> period;         // the main window's 分析期数
  std::shared_ptr<const TrendWindow> window;  // of the page's period when the job was made
};

class TrendPage : public ChartPageOf<TrendFigures> {
  Q_OBJECT

 public:
  TrendPage(QWidget* parent, const ChartsSettings& settings);
  ~TrendPage() override;

  // The period shown, or being computed to be shown.
  TrendPeriod trend_period() const { return wanted_; }
  // Chooses a period, as the page's controls do.
  void set_trend_period(TrendPeriod period);
  // Still computing a period's figures, a picture or a CSV.
  bool busy() const;

  // Asks for a file name and saves the whole chart of the period as a PNG picture.
  void save_picture();
  // Asks for a file name and saves the table of the period as CSV.
  void export_csv();

  // The size the charts window opens at on a screen with this free area: room for more of the
  // 走势图 on a larger screen, the charts' own size on a small one.
  static QSize window_size(const QRect& available);

 protected:
  std::function<TrendFigures(const ChartSource&, std::stop_token)> compute() const override;
  void show(const std::shared_ptr<const TrendFigures>& figures, bool new_figures) override;

 private:
  // The period the controls name.
  TrendPeriod period_of_controls() const;
  // The controls set to name `period`, without reacting.
  void show_in_controls(const TrendPeriod& period);
  void chosen_in_controls();
  // Starts computing the wanted period's figures unless they are shown or on their way.
  void compute_window();
  void window_done(const std::shared_ptr<const TrendFigures>& figures,
                   const std::shared_ptr<const TrendWindow>& window);
  void show_window(std::shared_ptr<const TrendWindow> window);
  // What the page shows of its window besides the grid: texts, 冷热, ratios, sums.
  void show_texts();
  void show_sums();
  // Where to save the page's file: "七星彩号码走势.png" or ".csv" beside the program at first.
  std::optional<QString> ask_file_name(const QString& title, const QString& suffix,
                                       const QString& filter);

  std::shared_ptr<Dialogs> dialogs_;
  std::unique_ptr<Worker> window_worker_;               // a period's figures
  std::unique_ptr<Worker> export_worker_;               // a picture or a CSV
  std::shared_ptr<const TrendFigures> figures_;         // null before the first
  std::shared_ptr<const TrendWindow> window_;           // shown; null before the first
  std::shared_ptr<const TrendFigures> window_figures_;  // whose table window_ is of
  std::optional<TrendPeriod> chosen_;                   // by the user, on the page
  TrendPeriod wanted_ = TrendPeriod::all();
  bool period_failed_ = false;  // the wanted period's figures could not be computed

  TrendChart* trend_chart_ = nullptr;
  QComboBox* trend_period_ = nullptr;
  QSpinBox* trend_draws_ = nullptr;
  QDateEdit* trend_from_ = nullptr;
  QDateEdit* trend_to_ = nullptr;
  QLabel* dates_between_ = nullptr;
  QLabel* status_ = nullptr;  // computing, or a period without draws
  QCheckBox* footer_shown_ = nullptr;
  QWidget* notes_ = nullptr;
  QLabel* trend_legend_ = nullptr;
  QTableWidget* count_table_ = nullptr;
  QTableWidget* shape_table_ = nullptr;
  QChartView* sum_view_ = nullptr;
};

}  // namespace tarvelio
