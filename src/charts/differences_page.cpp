// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/differences_page.h"

#include "charts/chart_source.h"
#include "core/ticket.h"

#include <QChartView>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace tarvelio {

using namespace chart_parts;

// Sets the distances between consecutive draws' sequence numbers beside what independent, uniform
// draws would give. compute() returns the calculation as a function of the source, and show()
// turns its result into the summary line and the bars of the one view made here.
DifferencesPage::DifferencesPage(QWidget* parent) : ChartPageOf<DifferenceDistribution>(parent) {
  view_ = chart_view("differences_chart", picture());
  picture_layout()->addWidget(view_, 1);
}

std::function<DifferenceDistribution(const ChartSource&, std::stop_token)>
DifferencesPage::compute() const {
  // The lambda captures nothing of the page, so it can run on the worker without touching a
  // widget.
  return [](const ChartSource& source, std::stop_token stop) {
    return difference_distribution(source.entries, source.period, source.rounding,
                                   kDifferenceBinWidth, kTicketCount, std::move(stop));
  };
}

void DifferencesPage::show(const std::shared_ptr<const DifferenceDistribution>& figures, bool) {
  const DifferenceDistribution& d = *figures;
  summary()->setText(
      QStringLiteral("相邻两期序列号之差的绝对值（%1），共%2个差值。平均差值：实际%3，"
                     "独立均匀开奖的期望%4。每期开奖相互独立时，差值集中在小数值一侧是正常的。")
          .arg(rounding_text(d.rounding), grouped(d.pairs), grouped(std::llround(d.observed_mean)),
               grouped(std::llround(d.expected_mean))));
  std::vector<ObservedBar> bars;
  for (const DifferenceBin& bin : d.bins) {
    // The label is the bin's lower edge in units of 10,000, as the axis title says: a bin from
    // 200,000 is labelled 20.
    bars.push_back({grouped(bin.low / 10'000), bin.observed, bin.expected});
  }
  observed_beside_expected(view_,
                           {QStringLiteral("差值分布：实际次数与期望次数"),
                            QStringLiteral("差值区间起点（万）"), QStringLiteral("次数"),
                            QStringLiteral("实际次数"), QStringLiteral("期望次数（独立均匀开奖）")},
                           bars);
}

}  // namespace tarvelio
