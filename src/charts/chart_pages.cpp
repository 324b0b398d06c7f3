// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/chart_pages.h"

#include "charts/backtest_page.h"
#include "charts/differences_page.h"
#include "charts/groups_page.h"
#include "charts/trend_page.h"

#include <type_traits>

namespace tarvelio {

namespace {

// Lists the window's pages in one constant table and words their tab tooltips. Each row holds an
// instance of this template as its factory, which passes the settings only to pages whose
// constructor takes them, so pages of both kinds share one function pointer type.
template <typename Page>
ChartPage* make(QWidget* parent, const ChartsSettings& settings) {
  if constexpr (std::is_constructible_v<Page, QWidget*, const ChartsSettings&>) {
    return new Page(parent, settings);
  } else {
    return new Page(parent);
  }
}

// The row order is also an index: ChartsWindow builds its pages in this order and looks up a
// picture's file name by position.
constexpr ChartPageKind kChartPages[] = {
    {"差值分布", "differences_page", PagePeriod::analysis_period, "charts-differences",
     make<DifferencesPage>},
    {"万位分布", "groups_page", PagePeriod::all_draws, "charts-groups", make<GroupsPage>},
    {"号码走势", "trend_page", PagePeriod::own_period, "trend-chart-light", make<TrendPage>},
    {"策略回测", "backtest_page", PagePeriod::own_period, "charts-backtest", make<BacktestPage>},
};

}  // namespace

std::span<const ChartPageKind> chart_pages() { return kChartPages; }

QString page_tip(const ChartPageKind& page) {
  QString covers;
  switch (page.period) {
    case PagePeriod::analysis_period:
      covers = QStringLiteral("按主窗口的分析期数");
      break;
    case PagePeriod::all_draws:
      covers = QStringLiteral("按全部已载入的开奖");
      break;
    case PagePeriod::own_period:
      covers = QStringLiteral("按本页自选的期数");
      break;
  }
  return QString::fromUtf8(page.name) + QStringLiteral("：") + covers;
}

}  // namespace tarvelio
