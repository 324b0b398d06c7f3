// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/charts_window.h"

#include "analysis/backtest.h"
#include "analysis/difference_distribution.h"
#include "analysis/draw_numbering.h"
#include "analysis/group_spread.h"
#include "analysis/odds.h"
#include "analysis/position_stats.h"
#include "charts/trend_chart.h"
#include "core/qxc_core_algorithm.h"
#include "core/rule_era.h"
#include "core/stop_check.h"
#include "core/text_utils.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"
#include "gui/worker.h"
#include "workflow/study_reports.h"
#include "workflow/study_tasks.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

// Everything the tabs show, computed on the worker from one reading of the inputs.
struct ChartData {
  std::int64_t draws = 0;
  std::optional<std::int64_t> period;
  Rounding rounding = Rounding::none;
  DifferenceDistribution differences;
  GroupSpread groups;
  DrawList draw_list;  // the draws the trend's rows are, newest first
  TrendTable trend;
  std::optional<BacktestResult> backtest;
  std::string backtest_problem;  // why there is no backtest
  double return_per_ticket = 0;  // expected fixed prizes of one random ticket, in 元
};

namespace {

const QString kBusyText = QStringLiteral("正在计算统计图表...");
const QStringList kTabNames = {QStringLiteral("差值分布"), QStringLiteral("万位分布"),
                               QStringLiteral("号码走势"), QStringLiteral("策略回测")};
const QColor kObservedColor(0x1a, 0x73, 0xe8);
const QColor kExpectedColor(0xf2, 0x99, 0x00);
const QColor kCostColor(0xd9, 0x30, 0x25);
const QColor kPrizeColor(0x18, 0x80, 0x38);

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

QString fixed(double value, int decimals = 2) { return QString::number(value, 'f', decimals); }

QString grouped(std::int64_t value) { return text_of(text::group_thousands(value)); }

QString percent(double share) { return fixed(share * 100, 1) + QLatin1Char('%'); }

QString rounding_text(Rounding rounding) {
  switch (rounding) {
    case Rounding::ten_thousand:
      return QStringLiteral("四舍五入到万位");
    case Rounding::thousand:
      return QStringLiteral("四舍五入到千位");
    case Rounding::none:
      break;
  }
  return QStringLiteral("不四舍五入");
}

// Worker: numbers the draws and runs every analysis the tabs show; touches nothing of Qt. Throws
// Stopped once `stop` is requested.
ChartData compute_chart_data(const ChartInputs& inputs, std::int64_t backtest_steps,
                             std::stop_token stop) {
  StopCheck check(stop);
  static const std::vector<DrawRecord> kNoDraws;
  const std::vector<DrawRecord>& draws = inputs.draws ? *inputs.draws : kNoDraws;
  const AnalysisParameters& parameters = inputs.parameters;

  ChartData data;
  data.draws = static_cast<std::int64_t>(draws.size());
  data.period = parse_period(parameters.period_text);
  data.rounding = parameters.rounding;

  std::ostream quiet(nullptr);  // draws that cannot be numbered are left out silently
  const std::vector<SequenceEntry> entries =
      sequence_entries(draws, QXCSequenceNumberConverter(quiet));

  check.now();
  data.differences = difference_distribution(entries, data.period, data.rounding,
                                             kDifferenceBinWidth, kTicketCount, stop);
  check.now();
  data.groups = group_spread(entries);
  check.now();
  data.draw_list = inputs.draws;
  data.trend = trend_table(draws, stop);

  data.return_per_ticket = prize_odds().expected_fixed_return_yuan;
  if (auto backtest = backtest_parameters(parameters, backtest_steps)) {
    check.now();
    backtest->stop = stop;
    data.backtest = run_backtest(draws, *backtest);
  } else {
    data.backtest_problem = backtest.error();
  }
  return data;
}

QLabel* summary_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QChartView* chart_view(const char* name, QWidget* parent) {
  auto* view = new QChartView(new QChart, parent);
  view->setObjectName(QString::fromUtf8(name));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(300);
  return view;
}

// Puts a fresh chart into the view; the view gives the old one back, which goes here. Its theme
// follows the palette: dark text on white, or light text on dark.
QChart* fresh_chart(QChartView* view, const QString& title) {
  QChart* old = view->chart();
  auto* chart = new QChart;
  // The window's palette: when it changes, the window hears first and its children after.
  chart->setTheme(is_dark(view->window()->palette()) ? QChart::ChartThemeDark
                                                     : QChart::ChartThemeLight);
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  view->setChart(chart);
  delete old;
  return chart;
}

QValueAxis* value_axis(const QString& title, double low, double high, const QString& format) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(low, high);
  axis->setLabelFormat(format);
  return axis;
}

QLineSeries* line(const QString& name, const QColor& color, Qt::PenStyle style = Qt::SolidLine,
                  qreal width = 2) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(color);
  pen.setWidthF(width);
  pen.setStyle(style);
  series->setPen(pen);
  return series;
}

QTableWidget* table(const char* name, QWidget* parent) {
  auto* made = new QTableWidget(parent);
  made->setObjectName(QString::fromUtf8(name));
  made->setEditTriggers(QAbstractItemView::NoEditTriggers);
  made->setSelectionMode(QAbstractItemView::NoSelection);
  made->setFocusPolicy(Qt::NoFocus);
  return made;
}

QTableWidgetItem* cell(const QString& text, const QColor& background = QColor()) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  if (background.isValid()) item->setBackground(background);
  return item;
}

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

void fit_columns(QTableWidget* table) {
  table->resizeColumnsToContents();
  table->resizeRowsToContents();
}

// As tall as its rows, so that nothing is cut off and no room is left empty below.
void fit_height(QTableWidget* table) {
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                        table->verticalHeader()->length() + 2 * table->frameWidth());
}

}  // namespace

ChartsWindow::ChartsWindow(QWidget* parent, std::function<ChartInputs()> read_inputs,
                           ChartsSettings settings)
    : QWidget(parent, Qt::Window),
      read_inputs_(std::move(read_inputs)),
      dialogs_(settings.dialogs ? std::move(settings.dialogs) : std::make_shared<QtDialogs>()),
      backtest_steps_(settings.backtest_steps),
      before_compute_(std::move(settings.before_compute)),
      worker_(std::make_unique<Worker>(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("charts_window"));
  setWindowTitle(QStringLiteral("统计图表"));
  QSize screen = kChartsWindowSize;
  QRect available(QPoint(0, 0), screen);
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = primary->size();
    available = primary->availableGeometry();
  }
  place_window(this, screen, available, kChartsWindowSize);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status_lbl"));
  keep_text_readable(status_, QColor(Qt::gray));
  refresh_btn_ = named_button(QStringLiteral("🔄 刷新"), QStringLiteral("refresh_btn"), this);
  auto* top = new QHBoxLayout;
  top->addWidget(status_, 1);
  top->addWidget(refresh_btn_);
  layout->addLayout(top);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("charts_tabs"));
  layout->addWidget(tabs_, 1);

  for (int tab = 0; tab < tab_count; ++tab) {
    auto* page = new QWidget(tabs_);
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(5, 5, 5, 5);
    // What the picture shows: everything on the page above the save button.
    auto* picture = new QWidget(page);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAutoFillBackground(true);
    auto* picture_layout = new QVBoxLayout(picture);
    picture_layout->setContentsMargins(0, 0, 0, 0);
    summaries_[static_cast<std::size_t>(tab)] = summary_label(picture);
    summaries_[static_cast<std::size_t>(tab)]->setObjectName(QStringLiteral("summary"));
    picture_layout->addWidget(summaries_[static_cast<std::size_t>(tab)]);
    switch (static_cast<Tab>(tab)) {
      case differences_tab:
        differences_view_ = chart_view("differences_chart", picture);
        picture_layout->addWidget(differences_view_, 1);
        break;
      case groups_tab:
        groups_view_ = chart_view("groups_chart", picture);
        picture_layout->addWidget(groups_view_, 1);
        break;
      case trend_tab: {
        trend_period_ = new QComboBox(picture);
        trend_period_->setObjectName(QStringLiteral("trend_period"));
        for (const TrendPeriod period : kTrendPeriods) trend_period_->addItem(period_name(period));
        trend_period_->setCurrentIndex(static_cast<int>(TrendPeriod::all));
        auto* controls = new QHBoxLayout;
        controls->addWidget(new QLabel(QStringLiteral("走势图期数："), picture));
        controls->addWidget(trend_period_);
        controls->addStretch(1);
        picture_layout->addLayout(controls);
        trend_legend_ = summary_label(picture);
        trend_legend_->setObjectName(QStringLiteral("trend_legend"));
        picture_layout->addWidget(trend_legend_);

        auto* views = new QTabWidget(picture);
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
        picture_layout->addWidget(views, 1);
        connect(trend_period_, &QComboBox::currentIndexChanged, this, [this](int index) {
          trend_period_chosen_ = true;
          if (index >= 0) set_trend_period(kTrendPeriods[static_cast<std::size_t>(index)]);
        });
        break;
      }
      case backtest_tab:
        backtest_view_ = chart_view("backtest_chart", picture);
        tier_table_ = table("tier_table", picture);
        picture_layout->addWidget(backtest_view_, 1);
        picture_layout->addWidget(tier_table_);
        break;
      case tab_count:
        break;
    }
    page_layout->addWidget(picture, 1);
    QPushButton* save =
        named_button(QStringLiteral("💾 保存图片"), QStringLiteral("save_btn"), page);
    connect(save, &QPushButton::clicked, this,
            [this, tab] { save_picture(static_cast<Tab>(tab)); });
    auto* save_row = new QHBoxLayout;
    save_row->addStretch(1);
    save_row->addWidget(save);
    page_layout->addLayout(save_row);
    tabs_->addTab(page, kTabNames[tab]);
  }

  connect(refresh_btn_, &QPushButton::clicked, this, &ChartsWindow::refresh);
  show();
  refresh();
}

// The worker, on its way out, asks a running computation to stop and drops its result.
ChartsWindow::~ChartsWindow() = default;

bool ChartsWindow::busy() const { return worker_->busy() || !pending_tabs_.empty(); }

void ChartsWindow::refresh() {
  if (busy()) return;
  refresh_btn_->setEnabled(false);
  status_->setText(kBusyText);
  auto job = [inputs = read_inputs_(), steps = backtest_steps_, hold = before_compute_,
              window = this](std::stop_token stop) -> Worker::Completion {
    if (hold) hold();
    std::shared_ptr<const ChartData> data;
    QString failure;
    try {
      data = std::make_shared<const ChartData>(compute_chart_data(inputs, steps, stop));
    } catch (const Stopped&) {
      throw;  // nothing to show: the window is going
    } catch (const std::exception& e) {
      failure = QStringLiteral("计算失败：") + text_of(e.what());
    } catch (...) {  // nothing may escape a worker
      failure = QStringLiteral("计算失败：未知错误");
    }
    return [window, data = std::move(data), failure] {
      if (data) {
        window->data_ = data;
        window->show_tabs(true);
      } else {
        window->status_->setText(failure);
      }
      window->refresh_btn_->setEnabled(!window->busy());
    };
  };
  if (const auto started = worker_->start(std::move(job)); !started) {
    refresh_btn_->setEnabled(true);
    status_->setText(QStringLiteral("计算失败：") + text_of(started.error()));
  }
}

void ChartsWindow::show_tabs(bool new_figures) {
  if (new_figures) {
    const ChartData& data = *data_;
    if (data.draws == 0) {
      status_->setText(QStringLiteral("暂无数据，请先联网更新数据"));
    } else {
      const QString period = data.period && *data.period > 0
                                 ? QString::number(*data.period) + QStringLiteral("期")
                                 : QStringLiteral("全部");
      status_->setText(QStringLiteral("共%1期 | 分析期数：%2 | %3")
                           .arg(data.draws)
                           .arg(period, rounding_text(data.rounding)));
    }
    new_figures_.fill(true);
  }
  const auto front = static_cast<Tab>(tabs_->currentIndex());
  pending_tabs_.clear();
  for (int tab = 0; tab < tab_count; ++tab) {
    if (tab != front) pending_tabs_.push_back(static_cast<Tab>(tab));
  }
  show_tab(front);
  QTimer::singleShot(0, this, &ChartsWindow::show_next_tab);
}

void ChartsWindow::show_next_tab() {
  if (pending_tabs_.empty()) return;
  const Tab tab = pending_tabs_.front();
  pending_tabs_.erase(pending_tabs_.begin());
  show_tab(tab);
  if (!pending_tabs_.empty()) {
    QTimer::singleShot(0, this, &ChartsWindow::show_next_tab);
  } else {
    refresh_btn_->setEnabled(!busy());
  }
}

void ChartsWindow::show_tab(Tab tab) {
  const ChartData& data = *data_;
  const bool new_figures = new_figures_[static_cast<std::size_t>(tab)];
  new_figures_[static_cast<std::size_t>(tab)] = false;
  switch (tab) {
    case differences_tab:
      show_differences(data);
      break;
    case groups_tab:
      show_groups(data);
      break;
    case trend_tab:
      if (new_figures) {
        show_trend(data);
      } else {
        show_trend_window(data);  // the grid follows the palette by itself
      }
      break;
    case backtest_tab:
      show_backtest(data);
      break;
    case tab_count:
      break;
  }
}

void ChartsWindow::show_differences(const ChartData& data) {
  const DifferenceDistribution& d = data.differences;
  summaries_[differences_tab]->setText(
      QStringLiteral("相邻两期序列号之差的绝对值（%1），共%2个差值。平均差值：实际%3，"
                     "独立均匀开奖的期望%4。每期开奖相互独立时，差值集中在小数值一侧是正常的。")
          .arg(rounding_text(d.rounding), grouped(d.pairs), grouped(std::llround(d.observed_mean)),
               grouped(std::llround(d.expected_mean))));

  QChart* chart = fresh_chart(differences_view_, QStringLiteral("差值分布：实际次数与期望次数"));
  auto* observed = new QBarSet(QStringLiteral("实际次数"));
  auto* expected = new QBarSet(QStringLiteral("期望次数（独立均匀开奖）"));
  observed->setColor(kObservedColor);
  expected->setColor(kExpectedColor);
  QStringList categories;
  double top = 1;
  for (const DifferenceBin& bin : d.bins) {
    observed->append(static_cast<double>(bin.observed));
    expected->append(bin.expected);
    categories << QString::number(bin.low / 10'000);
    top = std::max({top, static_cast<double>(bin.observed), bin.expected});
  }
  auto* series = new QBarSeries;
  series->append(observed);
  series->append(expected);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  x->setTitleText(QStringLiteral("差值区间起点（万）"));
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  QValueAxis* y = value_axis(QStringLiteral("次数"), 0, top * 1.1, QStringLiteral("%.0f"));
  y->applyNiceNumbers();
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
}

void ChartsWindow::show_groups(const ChartData& data) {
  const GroupSpread& g = data.groups;
  QString text = QStringLiteral("共%1期序列号分布在%2个万位组中，每组期望%3期。")
                     .arg(grouped(g.draws), grouped(kGroupCount), fixed(g.expected_per_group));
  if (g.draws > 0) {
    text += QStringLiteral("最多的是第%1组（%2期）；空组%3个，独立均匀开奖的期望%4个。")
                .arg(g.busiest_group)
                .arg(g.counts[static_cast<std::size_t>(g.busiest_group - 1)])
                .arg(g.empty_groups)
                .arg(fixed(g.expected_empty_groups, 1));
  }
  summaries_[groups_tab]->setText(text);

  QChart* chart = fresh_chart(groups_view_, QStringLiteral("万位分布：每组期数与期望均值"));
  QLineSeries* counts = line(QStringLiteral("每组期数"), kObservedColor, Qt::SolidLine, 0.8);
  std::int64_t top = 1;
  for (std::size_t i = 0; i < g.counts.size(); ++i) {
    counts->append(static_cast<double>(i + 1), static_cast<double>(g.counts[i]));
    top = std::max(top, g.counts[i]);
  }
  QLineSeries* mean = line(QStringLiteral("期望均值 %1").arg(fixed(g.expected_per_group)),
                           kCostColor, Qt::DashLine, 2.5);
  mean->append(1, g.expected_per_group);
  mean->append(kGroupCount, g.expected_per_group);
  chart->addSeries(counts);
  chart->addSeries(mean);
  QValueAxis* x = value_axis(QStringLiteral("万位组"), 1, kGroupCount, QStringLiteral("%d"));
  x->setTickCount(16);
  // Whole numbers of draws, one grid line each.
  const double y_top = std::ceil(std::max(static_cast<double>(top), g.expected_per_group)) + 1;
  // The legend names the counts; a rotated title beside the short labels gets cut to "…".
  QValueAxis* y = value_axis(QString(), 0, y_top, QStringLiteral("%.0f"));
  if (y_top <= 20) y->setTickCount(static_cast<int>(y_top) + 1);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* series : {counts, mean}) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
}

void ChartsWindow::show_trend(const ChartData& data) {
  // Until the user picks a period here, the tab follows the main window's 分析期数 where that is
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
      TrendChartData{std::shared_ptr<const TrendTable>(data_, &data_->trend), data.draw_list},
      trend_period());
  show_trend_window(data);
}

void ChartsWindow::show_trend_window(const ChartData& data) {
  const TrendWindow& window = data.trend.window(trend_period());
  const PositionStats& s = window.stats;
  const QString span = window_name(window);
  QString summary =
      QStringLiteral(
          "走势图：%1，上旧下新。开出的号码加色（前区红、后区蓝），其余格子是该号码到这一期的"
          "遗漏期数，一直往前数到已载入的最早一期。表下是每列的出现次数、最大遗漏（在这%2期内"
          "结束的最长遗漏，开始得更早的也整段计入）、平均遗漏（未开出的期数÷(出现次数+1)）、"
          "当前遗漏与最大连出，各自下一行是独立均匀开奖的期望。和值平均%3（期望%4），跨度平均%5"
          "（期望%6）。")
          .arg(span, grouped(window.draws), fixed(s.mean_sum), fixed(s.expected_sum),
               fixed(s.mean_span), fixed(s.expected_span));
  if (s.earlier_rule_draws > 0) {
    summary += text_of(earlier_rules_line(s.earlier_rule_draws)) +
               QStringLiteral("；灰格是旧规则下后区不会开出的10-14。");
  }
  summaries_[trend_tab]->setText(summary);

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

TrendPeriod ChartsWindow::trend_period() const {
  return kTrendPeriods[static_cast<std::size_t>(std::max(trend_period_->currentIndex(), 0))];
}

void ChartsWindow::set_trend_period(TrendPeriod period) {
  if (trend_period_->currentIndex() != static_cast<int>(period)) {
    trend_period_->setCurrentIndex(static_cast<int>(period));  // comes back here
    return;
  }
  if (!data_) return;
  trend_chart_->set_period(period);
  show_trend_window(*data_);
}

void ChartsWindow::apply_palette() {
  if (data_) show_tabs(false);
}

void ChartsWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // After the window has been painted in the new palette, in an event of its own: the first
  // paint after a change of palette is slow enough without the charts being rebuilt in it.
  if (event->type() == QEvent::PaletteChange && !palette_pending_) {
    palette_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      palette_pending_ = false;
      apply_palette();
    });
  }
}

void ChartsWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChartsWindow::show_backtest(const ChartData& data) {
  QChart* chart = fresh_chart(backtest_view_, QStringLiteral("策略回测：累计投注成本与奖金"));
  tier_table_->clear();
  if (!data.backtest) {
    summaries_[backtest_tab]->setText(text_of(data.backtest_problem));
    tier_table_->setRowCount(0);
    tier_table_->setColumnCount(0);
    return;
  }
  const BacktestResult& b = *data.backtest;
  summaries_[backtest_tab]->setText(
      QStringLiteral("按当前参数回测最近%1期（每期只用更早的开奖预测）：共%2注，成本%3元，"
                     "固定奖金%4元（随机选号期望%5元），回报率%6。中奖注数%7，随机选号的95%范围"
                     "%8–%9：%10。")
          .arg(grouped(b.steps), grouped(b.tickets), grouped(b.cost_yuan),
               grouped(b.fixed_prize_yuan), grouped(std::llround(b.expected_fixed_prize_yuan)),
               percent(b.return_rate), grouped(b.any_prize), grouped(b.any_prize_range.first))
          .arg(grouped(b.any_prize_range.second), text_of(std::string(verdict_text(b.verdict)))));

  QString rules =
      QStringLiteral("只回测%1下的开奖，按现行奖级计奖。").arg(text_of(current_rules_since()));
  if (b.limited_by_rules) rules += text_of(backtest_rules_line(b)) + QStringLiteral("。");
  summaries_[backtest_tab]->setText(summaries_[backtest_tab]->text() + rules);

  if (b.tickets == 0) {
    summaries_[backtest_tab]->setText(
        summaries_[backtest_tab]->text() +
        QStringLiteral("没有符合条件的绝对值，未生成预测号码，请调整参数。"));
  }

  QLineSeries* cost = line(QStringLiteral("累计投注成本"), kCostColor);
  QLineSeries* won = line(QStringLiteral("累计固定奖金"), kPrizeColor);
  QLineSeries* expected =
      line(QStringLiteral("累计期望奖金（随机选号）"), kExpectedColor, Qt::DashLine);
  double cost_sum = 0;
  double won_sum = 0;
  double expected_sum = 0;
  double top = 1;
  std::int64_t step_number = 0;
  for (const BacktestStep& step : b.per_step) {
    ++step_number;
    cost_sum += static_cast<double>(step.tickets * kTicketPriceYuan);
    won_sum += static_cast<double>(step.fixed_prize_yuan);
    expected_sum += static_cast<double>(step.tickets) * data.return_per_ticket;
    const auto x = static_cast<double>(step_number);
    cost->append(x, cost_sum);
    won->append(x, won_sum);
    expected->append(x, expected_sum);
    top = std::max({top, cost_sum, won_sum, expected_sum});
  }
  for (QLineSeries* series : {cost, won, expected}) chart->addSeries(series);
  QValueAxis* x =
      value_axis(QStringLiteral("回测步数（旧→新）"), 1,
                 static_cast<double>(std::max<std::int64_t>(b.steps, 2)), QStringLiteral("%d"));
  QValueAxis* y = value_axis(QStringLiteral("元"), 0, top * 1.1, QStringLiteral("%.0f"));
  y->applyNiceNumbers();
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* series : {cost, won, expected}) {
    series->attachAxis(x);
    series->attachAxis(y);
  }

  tier_table_->setColumnCount(4);
  tier_table_->setHorizontalHeaderLabels({QStringLiteral("奖级"), QStringLiteral("中奖注数"),
                                          QStringLiteral("期望注数（随机选号）"),
                                          QStringLiteral("奖金")});
  tier_table_->setRowCount(static_cast<int>(b.tiers.size()) + 1);
  tier_table_->verticalHeader()->setVisible(false);
  int row = 0;
  for (const BacktestTier& tier : b.tiers) {
    const PrizeTierFacts tier_facts = facts(tier.tier);
    tier_table_->setItem(row, 0, cell(text_of(std::string(tier_facts.name))));
    tier_table_->setItem(row, 1, cell(grouped(tier.won)));
    tier_table_->setItem(row, 2, cell(QString::number(tier.expected, 'g', 4)));
    tier_table_->setItem(row, 3, cell(text_of(std::string(tier_facts.amount))));
    ++row;
  }
  tier_table_->setItem(row, 0, cell(QStringLiteral("任意奖级")));
  tier_table_->setItem(row, 1, cell(grouped(b.any_prize)));
  tier_table_->setItem(row, 2,
                       cell(QStringLiteral("%1（95%范围 %2–%3）")
                                .arg(fixed(b.expected_any_prize), grouped(b.any_prize_range.first),
                                     grouped(b.any_prize_range.second))));
  tier_table_->setItem(row, 3, cell(QString()));
  fit_columns(tier_table_);
  fit_height(tier_table_);
  tier_table_->setMaximumWidth(tier_table_->horizontalHeader()->length() +
                               2 * tier_table_->frameWidth());
}

QWidget* ChartsWindow::picture_of(Tab tab) const {
  return tabs_->widget(tab)->findChild<QWidget*>(QStringLiteral("picture"));
}

void ChartsWindow::save_picture(Tab tab) {
  SaveFileRequest request;
  request.title = QStringLiteral("保存图片");
  request.directory = QCoreApplication::applicationDirPath();
  request.file_name = QStringLiteral("七星彩%1.png").arg(kTabNames[tab]);
  request.default_suffix = QStringLiteral("png");
  request.filters = {QStringLiteral("PNG 图片 (*.png)"), QStringLiteral("所有文件 (*.*)")};
  const std::optional<QString> path = dialogs_->save_file_name(this, request);
  if (!path) return;

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture_of(tab)->grab().save(&buffer, "PNG")) {
    dialogs_->error(this, QStringLiteral("错误"), QStringLiteral("保存失败：无法生成图片"));
    return;
  }
  save_and_report(*dialogs_, this, *path, bytes, QStringLiteral("图片已保存到:\n"));
}

}  // namespace tarvelio
