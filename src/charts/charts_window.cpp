// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/charts_window.h"

#include "analysis/backtest.h"
#include "analysis/difference_distribution.h"
#include "analysis/draw_numbering.h"
#include "analysis/group_spread.h"
#include "analysis/odds.h"
#include "charts/chart_source.h"
#include "charts/trend_page.h"
#include "core/qxc_core_algorithm.h"
#include "core/rule_era.h"
#include "core/stop_check.h"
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
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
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

using namespace chart_parts;

// Everything the tabs show, computed on the worker from one reading of the inputs.
struct ChartData {
  std::int64_t draws = 0;
  std::optional<std::int64_t> period;
  Rounding rounding = Rounding::none;
  DifferenceDistribution differences;
  GroupSpread groups;
  PageFigures trend;
  std::optional<BacktestResult> backtest;
  std::string backtest_problem;  // why there is no backtest
  double return_per_ticket = 0;  // expected fixed prizes of one random ticket, in 元
};

namespace {

const QString kBusyText = QStringLiteral("正在计算统计图表...");
const QStringList kTabNames = {QStringLiteral("差值分布"), QStringLiteral("万位分布"),
                               QStringLiteral("号码走势"), QStringLiteral("策略回测")};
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
                             const PageJob& trend_job, std::stop_token stop) {
  StopCheck check(stop);
  static const std::vector<DrawRecord> kNoDraws;
  const std::vector<DrawRecord>& draws = inputs.draws ? *inputs.draws : kNoDraws;
  const AnalysisParameters& parameters = inputs.parameters;

  ChartData data;
  data.draws = static_cast<std::int64_t>(draws.size());
  data.period = parse_period(parameters.period_text);
  data.rounding = parameters.rounding;

  std::ostream quiet(nullptr);  // draws that cannot be numbered are left out silently
  ChartSource source{
      inputs.draws ? inputs.draws : std::make_shared<const std::vector<DrawRecord>>(), parameters,
      data.period, data.rounding, sequence_entries(draws, QXCSequenceNumberConverter(quiet))};
  const std::vector<SequenceEntry>& entries = source.entries;

  check.now();
  data.differences = difference_distribution(entries, data.period, data.rounding,
                                             kDifferenceBinWidth, kTicketCount, stop);
  check.now();
  data.groups = group_spread(entries);
  check.now();
  data.trend = trend_job(source, stop);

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
    if (tab == trend_tab) {
      trend_page_ = new TrendPage(tabs_);
      connect(trend_page_, &ChartPage::save_requested, this, [this] { save_picture(trend_tab); });
      tabs_->addTab(trend_page_, kTabNames[tab]);
      continue;
    }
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
      case backtest_tab:
        backtest_view_ = chart_view("backtest_chart", picture);
        tier_table_ = table("tier_table", picture);
        picture_layout->addWidget(backtest_view_, 1);
        picture_layout->addWidget(tier_table_);
        break;
      case trend_tab:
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
  auto job = [inputs = read_inputs_(), steps = backtest_steps_, trend_job = trend_page_->job(),
              hold = before_compute_, window = this](std::stop_token stop) -> Worker::Completion {
    if (hold) hold();
    std::shared_ptr<const ChartData> data;
    QString failure;
    try {
      data = std::make_shared<const ChartData>(compute_chart_data(inputs, steps, trend_job, stop));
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
      trend_page_->show_figures(data.trend, new_figures);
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

TrendPeriod ChartsWindow::trend_period() const { return trend_page_->trend_period(); }

void ChartsWindow::set_trend_period(TrendPeriod period) { trend_page_->set_trend_period(period); }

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
