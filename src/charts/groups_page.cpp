// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/groups_page.h"

#include "charts/chart_source.h"
#include "core/stop_check.h"
#include "core/ticket.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvelio {

using namespace chart_parts;

// Shows the spread of the draws over the groups in two ways: a line of each group's count against
// the mean, and bars of how many groups hold each count against the number expected. compute()
// supplies one set of figures, from which show() writes the summary and fills both views. The
// counts chart shares ownership of the figures because its tips read them later, while the bars
// copy what they need at once.
GroupsPage::GroupsPage(QWidget* parent) : ChartPageOf<GroupSpread>(parent) {
  counts_view_ = chart_view("groups_chart", picture());
  holding_view_ = chart_view("holding_chart", picture());
  auto* charts = new QHBoxLayout;
  charts->addWidget(counts_view_, 3);
  charts->addWidget(holding_view_, 2);
  picture_layout()->addLayout(charts, 1);
}

std::function<GroupSpread(const ChartSource&, std::stop_token)> GroupsPage::compute() const {
  return [](const ChartSource& source, std::stop_token stop) {
    // group_spread() is given no stop token, so a request to stop is looked at only here, before
    // the counting begins.
    StopCheck(stop).now();
    return group_spread(source.entries);
  };
}

void GroupsPage::show(const std::shared_ptr<const GroupSpread>& figures, bool) {
  const GroupSpread& g = *figures;
  QString text = QStringLiteral("共%1期序列号分布在%2个万位组中，每组期望%3期。")
                     .arg(grouped(g.draws), grouped(kGroupCount), fixed(g.expected_per_group));
  // Only with draws is there a busiest group to name. Groups are numbered from 1 and the counts
  // from 0, so group 37 is read from counts[36].
  if (g.draws > 0) {
    text += QStringLiteral("最多的是第%1组（%2期）；空组%3个，独立均匀开奖的期望%4个。")
                .arg(g.busiest_group)
                .arg(grouped(g.counts[static_cast<std::size_t>(g.busiest_group - 1)]),
                     grouped(g.empty_groups), fixed(g.expected_empty_groups, 1));
  }
  summary()->setText(text);
  show_counts(figures);
  show_holding(g);
}

void GroupsPage::show_counts(const std::shared_ptr<const GroupSpread>& figures) {
  const GroupSpread& g = *figures;
  QChart* chart = fresh_chart(counts_view_, QStringLiteral("万位分布：每组期数与期望均值"));
  QLineSeries* counts = line(QStringLiteral("每组期数"), kObservedColor, Qt::SolidLine, 0.8);
  // Starting at 1 keeps some height in the chart without any draws: with counts and mean at zero
  // the y axis runs from 0 to 2.
  std::int64_t top = 1;
  for (std::size_t i = 0; i < g.counts.size(); ++i) {
    counts->append(static_cast<double>(i + 1), static_cast<double>(g.counts[i]));
    top = std::max(top, g.counts[i]);
  }
  QLineSeries* mean = line(QStringLiteral("期望均值 %1").arg(fixed(g.expected_per_group)),
                           kCostColor, Qt::DashLine, 2.5);
  // The mean is the same for every group, so two end points make the whole line.
  mean->append(1, g.expected_per_group);
  mean->append(kGroupCount, g.expected_per_group);
  chart->addSeries(counts);
  chart->addSeries(mean);
  QValueAxis* x = value_axis(QStringLiteral("万位组"), 1, kGroupCount, QStringLiteral("%d"));
  // A label every 250 groups: beside the other chart, one every 100 would be cut to "1…".
  x->setTickType(QValueAxis::TicksDynamic);
  // Anchored at 0 and not at the axis start of 1, the labels fall on round numbers: 250, 500 and
  // so on.
  x->setTickAnchor(0);
  x->setTickInterval(250);
  // Whole numbers of draws, one grid line each.
  const double y_top = std::ceil(std::max(static_cast<double>(top), g.expected_per_group)) + 1;
  // The legend names the counts; a rotated title beside the short labels gets cut to "…".
  QValueAxis* y = value_axis(QString(), 0, y_top, QStringLiteral("%.0f"));
  // A highest count of 7, with a lower mean, gives a y_top of 8 and so 9 ticks, 0 to 8. Above 20
  // the lines would crowd, and the tick count is left as it is.
  if (y_top <= 20) y->setTickCount(static_cast<int>(y_top) + 1);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // A series can only be attached to axes of the chart it belongs to, so both were added to the
  // chart first.
  for (QLineSeries* series : {counts, mean}) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  // The tip function outlives this call, so it holds the shared pointer and not the local
  // reference `g`.
  set_chart_tips(counts_view_, [figures](std::int64_t group) {
    // The position asked about may lie outside the groups; this check also guards the index into
    // counts below.
    if (group < 1 || group > kGroupCount) return QString();
    const auto [first, last] = group_range(static_cast<int>(group));
    return QStringLiteral("第%1组（序列号%2–%3）\n期数：%4\n期望：%5期")
        .arg(group)
        .arg(first)
        .arg(last)
        .arg(grouped(figures->counts[static_cast<std::size_t>(group - 1)]),
             fixed(figures->expected_per_group));
  });
}

void GroupsPage::show_holding(const GroupSpread& g) {
  // The counts that neither happened nor would be expected at least half a group's worth are
  // folded into the first bar, so that a long history does not start with a row of empty bars.
  std::size_t first = 0;
  // Stopping one short of the end leaves at least the last entry as a bar, however small its
  // figures.
  while (first + 1 < g.groups_holding.size() && g.groups_holding[first] == 0 &&
         g.expected_groups_holding[first] < 0.5) {
    ++first;
  }
  std::vector<ObservedBar> bars;
  for (std::size_t k = first; k < g.groups_holding.size(); ++k) {
    const bool last = k + 1 == g.groups_holding.size();
    QString category = grouped(static_cast<std::int64_t>(k));
    // A folded bar keeps its ≤ even when it is also the last one, and a lone entry for 0 gets
    // neither sign.
    if (k == first && first > 0) {
      category = QStringLiteral("≤") + category;
    } else if (last && k > 0) {
      category = QStringLiteral("≥") + category;
    }
    ObservedBar bar{category, g.groups_holding[k], g.expected_groups_holding[k]};
    if (k == first) {
      // The folded counts are added to the first bar, so no group is lost: observed 0, 0, 3 with
      // expected 0.1, 0.4, 2.0 become one bar "≤2" of 3 against 2.5, if more entries follow.
      for (std::size_t j = 0; j < first; ++j) {
        bar.observed += g.groups_holding[j];
        bar.expected += g.expected_groups_holding[j];
      }
    }
    bars.push_back(bar);
  }
  observed_beside_expected(
      holding_view_,
      {QStringLiteral("每组期数的分布：实际组数与期望组数"), QStringLiteral("每组期数"), QString(),
       QStringLiteral("实际组数"), QStringLiteral("期望组数（独立均匀开奖）"), 1},
      bars);
}

}  // namespace tarvelio
