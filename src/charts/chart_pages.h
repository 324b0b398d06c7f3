// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of the charts window, in the order of its tabs: the one list from which the window
// makes its tabs and the tests find every page. A new page is a row here (see CONTRIBUTING.md,
// "Adding a chart page").
#pragma once

#include "charts/charts_settings.h"

#include <QString>

#include <span>

class QWidget;

namespace tarvelio {

class ChartPage;

// Which draws a page covers, as its tab's tooltip says.
enum class PagePeriod {
  analysis_period,  // the main window's 分析期数
  all_draws,        // every loaded draw
  own_period,       // a choice of the page's own
};

struct ChartPageKind {
  const char* name;         // the tab's text; the picture is saved as "七星彩{name}.png"
  const char* object_name;  // the page's, as its files are named: "differences_page"
  PagePeriod period;
  const char* screenshot;  // README's picture of it: docs/screenshots/{screenshot}.png
  ChartPage* (*make)(QWidget* parent, const ChartsSettings& settings);
};

std::span<const ChartPageKind> chart_pages();

// The tab's tooltip: "差值分布：按主窗口的分析期数".
QString page_tip(const ChartPageKind& page);

}  // namespace tarvelio
