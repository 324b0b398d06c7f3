// SPDX-License-Identifier: GPL-3.0-or-later
// The 差值分布 page of the charts window: the differences between consecutive draws' sequence
// numbers over the main window's 分析期数, observed beside what independent, uniform draws give.
#pragma once

#include "analysis/difference_distribution.h"
#include "charts/chart_page.h"

class QChartView;

namespace tarvelio {

class DifferencesPage : public ChartPageOf<DifferenceDistribution> {
 public:
  explicit DifferencesPage(QWidget* parent);

 protected:
  std::function<DifferenceDistribution(const ChartSource&, std::stop_token)> compute()
      const override;
  void show(const std::shared_ptr<const DifferenceDistribution>& figures,
            bool new_figures) override;

 private:
  QChartView* view_ = nullptr;
};

}  // namespace tarvelio
