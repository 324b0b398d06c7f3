// SPDX-License-Identifier: GPL-3.0-or-later
// The 号码走势 page of the charts window: the 走势图 (trend chart) of every position with its 遗漏,
// the 冷热 counts and the ratios of the chosen period, and the 和值 of its draws, each beside what
// independent, uniform draws would give. It starts from the main window's 分析期数 where that is
// one of its periods and keeps the user's own choice once made.
#pragma once

#include "analysis/trend_table.h"
#include "charts/chart_page.h"
#include "history/draw_record.h"

#include <cstdint>
#include <memory>
#include <optional>

class QChartView;
class QComboBox;
class QLabel;
class QTableWidget;

namespace tarvelio {

class TrendChart;

// The 和值 chart draws at most this many of the period's newest draws.
inline constexpr std::int64_t kSumChartDraws = 1000;

struct TrendFigures {
  DrawList draws;  // the draws the trend's rows are, newest first
  TrendTable trend;
  std::optional<std::int64_t> period;  // the main window's 分析期数
};

class TrendPage : public ChartPageOf<TrendFigures> {
  Q_OBJECT

 public:
  explicit TrendPage(QWidget* parent);

  // The window of draws shown (its 期数 choice; all draws at first).
  TrendPeriod trend_period() const;
  void set_trend_period(TrendPeriod period);

 protected:
  std::function<TrendFigures(const ChartSource&, std::stop_token)> compute() const override;
  void show(const std::shared_ptr<const TrendFigures>& figures, bool new_figures) override;

 private:
  // What the page shows of its window besides the grid: texts, 冷热, ratios, sums.
  void show_window();

  std::shared_ptr<const TrendFigures> figures_;  // null before the first
  TrendChart* trend_chart_ = nullptr;
  QComboBox* trend_period_ = nullptr;
  bool trend_period_chosen_ = false;  // by the user, on the page
  QLabel* trend_legend_ = nullptr;
  QTableWidget* count_table_ = nullptr;
  QTableWidget* shape_table_ = nullptr;
  QChartView* sum_view_ = nullptr;
};

}  // namespace tarvelio
