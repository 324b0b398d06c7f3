// SPDX-License-Identifier: GPL-3.0-or-later
// The 万位分布 page of the charts window: how all the loaded draws spread over the 1,500
// ten-thousand groups, each group's count beside the mean, and how many groups hold each count
// beside how many independent, uniform draws would give.
#pragma once

#include "analysis/group_spread.h"
#include "charts/chart_page.h"

class QChartView;

namespace tarvelio {

class GroupsPage : public ChartPageOf<GroupSpread> {
 public:
  explicit GroupsPage(QWidget* parent);

 protected:
  std::function<GroupSpread(const ChartSource&, std::stop_token)> compute() const override;
  void show(const std::shared_ptr<const GroupSpread>& figures, bool new_figures) override;

 private:
  void show_counts(const std::shared_ptr<const GroupSpread>& figures);
  void show_holding(const GroupSpread& g);

  QChartView* counts_view_ = nullptr;
  QChartView* holding_view_ = nullptr;
};

}  // namespace tarvelio
