// SPDX-License-Identifier: GPL-3.0-or-later
// The 策略回测 page of the charts window: the prediction run forward over the newest draws under
// the main window's fields, with the page's own 回测期数 and 随机种子 as the command line's
// `backtest --steps` and `--seed` take them, its cost and prizes beside those of random tickets.
#pragma once

#include "analysis/backtest.h"
#include "charts/chart_page.h"
#include "charts/charts_settings.h"

#include <cstdint>
#include <optional>
#include <string>

class QChartView;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace tarvelio {

struct BacktestFigures {
  std::optional<BacktestResult> backtest;
  std::string problem;           // why there is no backtest
  double return_per_ticket = 0;  // expected fixed prizes of one random ticket, in 元
  std::uint64_t seed = 0;
  bool seed_chosen = false;  // none was given, so the page chose one at random
};

class BacktestPage : public ChartPageOf<BacktestFigures> {
 public:
  BacktestPage(QWidget* parent, const ChartsSettings& settings);

 protected:
  std::function<BacktestFigures(const ChartSource&, std::stop_token)> compute() const override;
  void show(const std::shared_ptr<const BacktestFigures>& figures, bool new_figures) override;

 private:
  void show_chart(const BacktestFigures& figures);
  void show_tiers(const BacktestResult& b);

  QSpinBox* steps_ = nullptr;
  QLineEdit* seed_ = nullptr;
  QChartView* view_ = nullptr;
  QTableWidget* tier_table_ = nullptr;
};

}  // namespace tarvelio
