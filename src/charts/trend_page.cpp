// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/trend_page.h"

#include "analysis/position_stats.h"
#include "charts/chart_source.h"
#include "charts/trend_chart.h"
#include "core/stop_check.h"
#include "gui/palette_colours.h"
#include "workflow/study_reports.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvelio {

using namespace chart_parts;

namespace {

// Only a count that independent draws would seldom give is marked: above the expected count warm,
// below it cool, the stronger the smaller its chance. A count's distance from the expectation
// alone says little: small periods stray far by chance.
QColor deviation_color(const ValueStats& value, const TrendColours& colours) {
  if (!(value.count_chance < kUnusualChance)) return QColor();
  return colours.mark(
      static_cast<double>(value.count) >= value.expected ? colours.more : colours.fewer,
      value.count_chance);
}

QString period_name(TrendPeriod period) {
  const std::int64_t length = trend_period_length(period);
  return length > 0 ? QStringLiteral("最近%1期").arg(length) : QStringLiteral("全部");
}

// "最近30期", "全部435期": the window as the texts name it.
QString window_name(const TrendWindow& window) {
  return window.period == TrendPeriod::all ? QStringLiteral("全部%1期").arg(grouped(window.draws))
                                           : QStringLiteral("最近%1期").arg(window.draws);
}

}  // namespace

TrendPage::TrendPage(QWidget* parent) : ChartPageOf<TrendFigures>(parent) {
  trend_period_ = new QComboBox(picture());
  trend_period_->setObjectName(QStringLiteral("trend_period"));
  for (const TrendPeriod period : kTrendPeriods) trend_period_->addItem(period_name(period));
  trend_period_->setCurrentIndex(static_cast<int>(TrendPeriod::all));
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("走势图期数："), picture()));
  controls->addWidget(trend_period_);
  controls->addStretch(1);
  picture_layout()->addLayout(controls);
  trend_legend_ = summary_label(picture());
  trend_legend_->setObjectName(QStringLiteral("trend_legend"));
  picture_layout()->addWidget(trend_legend_);

  auto* views = new QTabWidget(picture());
  views->setObjectName(QStringLiteral("trend_views"));
  trend_chart_ = new TrendChart(views);
  trend_chart_->setObjectName(QStringLiteral("trend_chart"));
  views->addTab(trend_chart_, QStringLiteral("走势图"));

  auto* heat = new QWidget(views);
  count_table_ = table("count_table", heat);
  shape_table_ = table("shape_table", heat);
  auto* count_caption = summary_label(heat);
  count_caption->setObjectName(QStringLiteral("count_caption"));
  auto* shape_caption = summary_label(heat);
  shape_caption->setObjectName(QStringLiteral("shape_caption"));
  auto* counts = new QVBoxLayout;
  counts->addWidget(count_caption);
  counts->addWidget(count_table_);
  counts->addStretch(1);
  auto* shapes = new QVBoxLayout;
  shapes->addWidget(shape_caption);
  shapes->addWidget(shape_table_, 1);
  auto* heat_layout = new QHBoxLayout(heat);
  heat_layout->addLayout(counts, 3);
  heat_layout->addLayout(shapes, 2);
  views->addTab(heat, QStringLiteral("冷热与形态"));

  auto* sums = new QWidget(views);
  auto* sum_caption = summary_label(sums);
  sum_caption->setObjectName(QStringLiteral("sum_caption"));
  sum_view_ = chart_view("sum_chart", sums);
  auto* sums_layout = new QVBoxLayout(sums);
  sums_layout->addWidget(sum_caption);
  sums_layout->addWidget(sum_view_, 1);
  views->addTab(sums, QStringLiteral("和值走势"));
  picture_layout()->addWidget(views, 1);
  connect(trend_period_, &QComboBox::currentIndexChanged, this, [this](int index) {
    trend_period_chosen_ = true;
    if (index >= 0) set_trend_period(kTrendPeriods[static_cast<std::size_t>(index)]);
  });
}

std::function<TrendFigures(const ChartSource&, std::stop_token)> TrendPage::compute() const {
  return [](const ChartSource& source, std::stop_token stop) {
    TrendFigures figures;
    StopCheck(stop).now();
    figures.draws = source.draws;
    figures.trend = trend_table(*source.draws, stop);
    figures.period = source.period;
    return figures;
  };
}

void TrendPage::show(const std::shared_ptr<const TrendFigures>& figures, bool new_figures) {
  figures_ = figures;
  if (!new_figures) {
    show_window();  // the grid follows the palette by itself
    return;
  }
  const TrendFigures& data = *figures_;
  // Until the user picks a period here, the page follows the main window's 分析期数 where that is
  // one of its choices.
  if (!trend_period_chosen_) {
    for (const TrendPeriod period : kTrendPeriods) {
      const std::int64_t length = trend_period_length(period);
      if ((length == 0 && !data.period) || (data.period && *data.period == length)) {
        const QSignalBlocker quiet(trend_period_);
        trend_period_->setCurrentIndex(static_cast<int>(period));
      }
    }
  }
  trend_chart_->set_data(
      TrendChartData{std::shared_ptr<const TrendTable>(figures_, &figures_->trend), data.draws},
      trend_period());
  show_window();
}

void TrendPage::show_window() {
  const TrendFigures& data = *figures_;
  const TrendWindow& window = data.trend.window(trend_period());
  const PositionStats& s = window.stats;
  const QString span = window_name(window);
  QString text =
      QStringLiteral(
          "走势图：%1，上旧下新。开出的号码加色（前区红、后区蓝），其余格子是该号码到这一期的"
          "遗漏期数，一直往前数到已载入的最早一期。表下是每列的出现次数、最大遗漏（在这%2期内"
          "结束的最长遗漏，开始得更早的也整段计入）、平均遗漏（未开出的期数÷(出现次数+1)）、"
          "当前遗漏与最大连出，各自下一行是独立均匀开奖的期望。和值平均%3（期望%4），跨度平均%5"
          "（期望%6）。")
          .arg(span, grouped(window.draws), fixed(s.mean_sum), fixed(s.expected_sum),
               fixed(s.mean_span), fixed(s.expected_span));
  if (s.earlier_rule_draws > 0) {
    text += text_of(earlier_rules_line(s.earlier_rule_draws)) +
            QStringLiteral("；灰格是旧规则下后区不会开出的10-14。");
  }
  summary()->setText(text);

  // How many marks chance alone gives, for each figure that is marked.
  struct Marked {
    TrendFigure figure;
    const char* name;
  };
  const Marked marked[] = {{TrendFigure::count, "出现次数"},
                           {TrendFigure::longest_gap, "最大遗漏"},
                           {TrendFigure::current_gap, "当前遗漏"},
                           {TrendFigure::longest_run, "最大连出"}};
  QStringList counts;
  for (const Marked& m : marked) {
    const TrendMarks& marks = window.marks[static_cast<std::size_t>(m.figure)];
    counts << QStringLiteral("%1：%2 个格子中，纯随机也会有约 %3 个低于 5%，本表 %4 个")
                  .arg(QString::fromUtf8(m.name))
                  .arg(marks.cells)
                  .arg(fixed(marks.expected))
                  .arg(marks.marked);
  }
  trend_legend_->setText(
      QStringLiteral("表下标色的格子只说明独立开奖时至少这么极端的概率低于5%，不预示下一期："
                     "出现次数偏多标红、偏少标蓝，遗漏偏长标橙，连出偏长标紫。") +
      counts.join(QStringLiteral("；")) + QStringLiteral("。"));

  // 冷热: the counts of the window, each number beside the same expectation.
  const TrendColours colours = TrendColours::of(palette());
  const double front_expected = s.front[0][0].expected;
  const QString back_expected =
      s.earlier_rule_draws > 0
          ? QStringLiteral("0-9每个号码%1次、10-14每个号码%2次")
                .arg(fixed(s.back.front().expected), fixed(s.back.back().expected))
          : QStringLiteral("每个号码%1次").arg(fixed(s.back.front().expected));
  if (auto* caption = findChild<QLabel*>(QStringLiteral("count_caption"))) {
    caption->setText(QStringLiteral("冷热：%1各位号码的出现次数（期望：前区每个数字%2次，后区%3；"
                                    "红色高于期望，蓝色低于期望，只标出独立开奖时偏离至少"
                                    "这么多的概率低于5%的次数）")
                         .arg(span, fixed(front_expected), back_expected));
  }
  QStringList columns;
  for (int value = 0; value < kBackNumberCount; ++value) columns << QString::number(value);
  QStringList positions;
  for (int position = 0; position < kTrendPositions; ++position) {
    positions << trend_group_title(position);
  }
  count_table_->clear();
  count_table_->setRowCount(kTrendPositions);
  count_table_->setColumnCount(kBackNumberCount);
  count_table_->setHorizontalHeaderLabels(columns);
  count_table_->setVerticalHeaderLabels(positions);
  const auto fill = [&](int row, const ValueStats& v) {
    count_table_->setItem(row, v.value,
                          cell(QString::number(v.count), deviation_color(v, colours)));
  };
  for (std::size_t p = 0; p < s.front.size(); ++p) {
    for (const ValueStats& v : s.front[p]) fill(static_cast<int>(p), v);
  }
  for (const ValueStats& v : s.back) fill(kFrontDigitCount, v);
  fit_columns(count_table_);
  fit_height(count_table_);

  // The ratios of the window's draws beside their expected shares.
  if (auto* caption = findChild<QLabel*>(QStringLiteral("shape_caption"))) {
    caption->setText(QStringLiteral("形态：%1中前区六位都在0-9的%2期，奇偶比（奇:偶）、大小比"
                                    "（5-9:0-4）与012路比（除以3余0:余1:余2）各占的期数与占比，"
                                    "旁边是独立均匀开奖的期望占比。")
                         .arg(span, grouped(window.shaped_draws)));
  }
  struct ShapeGroup {
    const char* name;
    const std::vector<ShapeShare>* shares;
  };
  const ShapeGroup groups[] = {
      {"奇偶比", &window.odd_even}, {"大小比", &window.big_small}, {"012路比", &window.remainders}};
  shape_table_->clear();
  shape_table_->setColumnCount(5);
  shape_table_->setHorizontalHeaderLabels({QStringLiteral("形态"), QStringLiteral("比例"),
                                           QStringLiteral("期数"), QStringLiteral("占比"),
                                           QStringLiteral("期望占比")});
  shape_table_->verticalHeader()->setVisible(false);
  int rows = 0;
  for (const ShapeGroup& group : groups) rows += static_cast<int>(group.shares->size());
  shape_table_->setRowCount(rows);
  int row = 0;
  for (const ShapeGroup& group : groups) {
    for (const ShapeShare& share : *group.shares) {
      const double observed = window.shaped_draws > 0 ? static_cast<double>(share.draws) /
                                                            static_cast<double>(window.shaped_draws)
                                                      : 0.0;
      shape_table_->setItem(row, 0, cell(QString::fromUtf8(group.name)));
      shape_table_->setItem(row, 1, cell(text_of(share.ratio)));
      shape_table_->setItem(row, 2, cell(grouped(share.draws)));
      shape_table_->setItem(row, 3, cell(percent(observed)));
      shape_table_->setItem(row, 4, cell(percent(share.expected_share)));
      ++row;
    }
  }
  fit_columns(shape_table_);

  // 和值: the newest draws of the window, oldest on the left, in the band of two deviations.
  const SumBand& band = data.trend.sum_band;
  const double inside = window.shaped_draws > 0 ? static_cast<double>(window.sums_in_band) /
                                                      static_cast<double>(window.shaped_draws)
                                                : 0.0;
  if (auto* caption = findChild<QLabel*>(QStringLiteral("sum_caption"))) {
    caption->setText(
        QStringLiteral("和值（前区六位之和）：%1平均%2，独立均匀开奖的期望%3、标准差%4；"
                       "落在期望±2个标准差（%5–%6）之内的占%7，期望%8。")
            .arg(span, fixed(s.mean_sum), fixed(band.mean), fixed(band.deviation), fixed(band.low),
                 fixed(band.high), percent(inside), percent(band.inside_chance)));
  }
  const std::int64_t shown = std::min(window.draws, kSumChartDraws);
  QChart* chart = fresh_chart(
      sum_view_, QStringLiteral("和值走势：最近%1期（旧→新），期望均值与±2个标准差").arg(shown));
  QLineSeries* sums = line(QStringLiteral("和值"), kObservedColor, Qt::SolidLine, 1.2);
  const std::int64_t first = data.trend.row_count() - shown;
  for (std::int64_t r = first; r < data.trend.row_count(); ++r) {
    if (const std::optional<DrawShape> shape = data.trend.shape(r)) {
      sums->append(static_cast<double>(r - first + 1), shape->sum);
    }
  }
  const double x_end = static_cast<double>(std::max<std::int64_t>(shown, 2));
  QLineSeries* mean =
      line(QStringLiteral("期望均值 %1").arg(fixed(band.mean)), kExpectedColor, Qt::DashLine, 2);
  QLineSeries* low = line(QStringLiteral("±2个标准差 %1–%2").arg(fixed(band.low), fixed(band.high)),
                          kCostColor, Qt::DotLine, 1.5);
  QLineSeries* high = line(QString(), kCostColor, Qt::DotLine, 1.5);
  for (const auto& [series, y] :
       {std::pair{mean, band.mean}, std::pair{low, band.low}, std::pair{high, band.high}}) {
    series->append(1, y);
    series->append(x_end, y);
  }
  QValueAxis* x = value_axis(QStringLiteral("期（旧→新）"), 1, x_end, QStringLiteral("%d"));
  QValueAxis* y = value_axis(QStringLiteral("和值"), 0, 54, QStringLiteral("%d"));
  y->setTickCount(10);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* series : {sums, mean, low, high}) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
  }
  // One legend entry for the band's two lines.
  const QList<QLegendMarker*> markers = chart->legend()->markers(high);
  for (QLegendMarker* marker : markers) marker->setVisible(false);
}

TrendPeriod TrendPage::trend_period() const {
  return kTrendPeriods[static_cast<std::size_t>(std::max(trend_period_->currentIndex(), 0))];
}

void TrendPage::set_trend_period(TrendPeriod period) {
  if (trend_period_->currentIndex() != static_cast<int>(period)) {
    trend_period_->setCurrentIndex(static_cast<int>(period));  // comes back here
    return;
  }
  if (!figures_) return;
  trend_chart_->set_period(period);
  show_window();
}

}  // namespace tarvelio
