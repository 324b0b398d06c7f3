// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/backtest_page.h"

#include "analysis/odds.h"
#include "charts/chart_source.h"
#include "core/prize_tier.h"
#include "core/rule_era.h"
#include "core/stop_check.h"
#include "core/ticket.h"
#include "gui/widget_layout.h"
#include "workflow/study_reports.h"
#include "workflow/study_tasks.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tarvelio {

using namespace chart_parts;

// Builds the widgets once; show() refills the same chart view and table for each result. The chart
// has stretch 1 and takes the spare height, while the table gets none of it.
BacktestPage::BacktestPage(QWidget* parent, const ChartsSettings& settings)
    : ChartPageOf<BacktestFigures>(parent) {
  view_ = chart_view("backtest_chart", picture());
  tier_table_ = table("tier_table", picture());
  picture_layout()->addWidget(view_, 1);
  picture_layout()->addWidget(tier_table_);

  // As `backtest --steps` and `--seed` take them; the spin box stops at its own largest number,
  // far beyond any history.
  steps_ = new QSpinBox(this);
  steps_->setObjectName(QStringLiteral("backtest_steps"));
  steps_->setRange(0, INT_MAX);
  // Clamped while still 64 bits wide, so the cast to int cannot wrap: a negative setting becomes 0
  // and one above INT_MAX becomes INT_MAX.
  steps_->setValue(static_cast<int>(std::clamp<std::int64_t>(settings.backtest_steps, 0, INT_MAX)));
  seed_ = new QLineEdit(this);
  seed_->setObjectName(QStringLiteral("backtest_seed"));
  seed_->setPlaceholderText(QStringLiteral("留空则随机"));
  // Room for 22 digits: the largest 64-bit seed, 18446744073709551615, has 20.
  seed_->setMaximumWidth(seed_->fontMetrics().horizontalAdvance(QString(22, QLatin1Char('0'))));
  QPushButton* run = named_button(QStringLiteral("🔄 重新回测"), QStringLiteral("rerun_btn"), this);
  connect(run, &QPushButton::clicked, this, &ChartPage::recompute_requested);
  connect(seed_, &QLineEdit::returnPressed, this, &ChartPage::recompute_requested);
  // Inserting at 0, 1, 2... puts these widgets in this order ahead of whatever the button row
  // already holds.
  int at = 0;
  for (QWidget* widget : std::initializer_list<QWidget*>{
           new QLabel(QStringLiteral("回测期数："), this), steps_,
           new QLabel(QStringLiteral("随机种子："), this), seed_, run}) {
    button_row()->insertWidget(at++, widget);
  }
}

// Reads the widgets now and returns a function that holds only copies of their values. That
// function touches no widget, so it may run away from the GUI thread, and edits made meanwhile do
// not change its run.
std::function<BacktestFigures(const ChartSource&, std::stop_token)> BacktestPage::compute() const {
  const std::int64_t steps = steps_->value();
  const QString seed_text = seed_->text().trimmed();
  bool seed_read = true;
  std::uint64_t seed = 0;
  if (seed_text.isEmpty()) {
    // Chosen here and shown, so that the run can be repeated; short enough to type again.
    seed = std::random_device()();
  } else {
    // Text that is no number, is negative or exceeds 64 bits sets seed_read to false and gives 0;
    // that 0 is never run with, because problem is then filled in.
    seed = seed_text.toULongLong(&seed_read);
  }
  std::string problem;
  if (!seed_read) {
    problem = QStringLiteral("随机种子须为 0 到 %1 之间的整数，不能是“%2”")
                  .arg(std::numeric_limits<std::uint64_t>::max())
                  .arg(seed_text)
                  .toStdString();
  }
  return [steps, seed, chosen = seed_text.isEmpty(), problem](const ChartSource& source,
                                                              std::stop_token stop) {
    BacktestFigures figures;
    figures.return_per_ticket = prize_odds().expected_fixed_return_yuan;
    figures.seed = seed;
    figures.seed_chosen = chosen;
    // A bad seed ends the computation here with figures.backtest still empty, which is what show()
    // tests to display the problem instead of a chart.
    if (!problem.empty()) {
      figures.problem = problem;
      return figures;
    }
    if (auto backtest = backtest_parameters(source.parameters, steps, seed)) {
      // The check has to come before the move: a moved-from stop_token has no stop state left and
      // would never report a request.
      StopCheck(stop).now();
      backtest->stop = std::move(stop);
      figures.backtest = run_backtest(*source.draws, *backtest);
    } else {
      figures.problem = backtest.error();
    }
    return figures;
  };
}

// Without a backtest the earlier result must not linger: the chart is replaced by an empty one,
// its tooltips are cleared and the table shrinks to nothing, leaving only the problem text. With
// one, the summary, the chart and the tier table are all filled from the same figures.
void BacktestPage::show(const std::shared_ptr<const BacktestFigures>& figures, bool) {
  const BacktestFigures& f = *figures;
  tier_table_->clear();
  if (!f.backtest) {
    fresh_chart(view_, QStringLiteral("策略回测：累计投注成本与奖金"));
    set_chart_tips(view_, {});
    summary()->setText(text_of(f.problem));
    tier_table_->setRowCount(0);
    tier_table_->setColumnCount(0);
    return;
  }
  const BacktestResult& b = *f.backtest;
  // The first arg() call has eight values and fills %1 to %8; the second fills the lowest numbers
  // still open, %9 and %10. A placeholder added to the text shifts this split, so the values must
  // keep the order of the numbers.
  QString text =
      QStringLiteral(
          "按当前参数回测最近%1期（每期只用更早的开奖预测）：共%2注，成本%3，"
          "固定奖金%4（随机选号期望%5），回报率%6。中奖注数%7，随机选号的95%范围"
          "%8–%9：%10。")
          .arg(grouped(b.steps), grouped(b.tickets), yuan(static_cast<double>(b.cost_yuan)),
               yuan(static_cast<double>(b.fixed_prize_yuan)), yuan(b.expected_fixed_prize_yuan),
               chance(b.return_rate), grouped(b.any_prize), grouped(b.any_prize_range.first))
          .arg(grouped(b.any_prize_range.second), text_of(std::string(verdict_text(b.verdict))));
  text += QStringLiteral("只回测%1下的开奖，按现行奖级计奖。").arg(text_of(current_rules_since()));
  if (b.limited_by_rules) text += text_of(backtest_rules_line(b)) + QStringLiteral("。");
  if (b.tickets == 0) {
    text += QStringLiteral("没有符合条件的绝对值，未生成预测号码，请调整参数。");
  }
  text += f.seed_chosen
              ? QStringLiteral("随机种子：%1（未填写，本次随机选取；填入此种子可重现本次回测）。")
                    .arg(f.seed)
              : QStringLiteral("随机种子：%1。").arg(f.seed);
  summary()->setText(text);
  show_chart(f);
  show_tiers(b);
}

// Turns the per-step amounts into running totals. Steps with 5 and then 3 tickets plot a cost of 5
// and then 8 times kTicketPriceYuan, and the expected line grows by the same ticket counts times
// return_per_ticket.
void BacktestPage::show_chart(const BacktestFigures& f) {
  const BacktestResult& b = *f.backtest;
  QChart* chart = fresh_chart(view_, QStringLiteral("策略回测：累计投注成本与奖金"));
  QLineSeries* cost = line(QStringLiteral("累计投注成本"), kCostColor);
  QLineSeries* won = line(QStringLiteral("累计固定奖金"), kPrizeColor);
  QLineSeries* expected =
      line(QStringLiteral("累计期望奖金（随机选号）"), kExpectedColor, Qt::DashLine);
  // Each step's running sums, for the lines and their tooltips.
  struct Sums {
    QString issue;
    double cost = 0;
    double won = 0;
    double expected = 0;
  };
  std::vector<Sums> sums;
  Sums sum;
  // Starts at 1 rather than 0 so that the money axis keeps some height when there are no steps or
  // every sum is 0.
  double top = 1;
  for (const BacktestStep& step : b.per_step) {
    sum.issue = text_of(step.issue);
    sum.cost += static_cast<double>(step.tickets * kTicketPriceYuan);
    sum.won += static_cast<double>(step.fixed_prize_yuan);
    sum.expected += static_cast<double>(step.tickets) * f.return_per_ticket;
    sums.push_back(sum);
    // Taken after the push, so the first step lies at x = 1; the tooltip below relies on this
    // numbering.
    const auto x = static_cast<double>(sums.size());
    cost->append(x, sum.cost);
    won->append(x, sum.won);
    expected->append(x, sum.expected);
    top = std::max({top, sum.cost, sum.won, sum.expected});
  }
  for (QLineSeries* series : {cost, won, expected}) chart->addSeries(series);
  // The upper end is at least 2: with 0 or 1 steps the axis would otherwise run backwards or from
  // 1 to 1.
  QValueAxis* x =
      value_axis(QStringLiteral("回测步数（旧→新）"), 1,
                 static_cast<double>(std::max<std::int64_t>(b.steps, 2)), QStringLiteral("%d"));
  // Leaves a tenth of headroom above the highest line, so a top of 1000 asks for 1100 before
  // applyNiceNumbers() rounds the range.
  QValueAxis* y = value_axis(QStringLiteral("元"), 0, top * 1.1, QStringLiteral("%.0f"));
  y->applyNiceNumbers();
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // A series can be attached to an axis only once both belong to the chart, so this loop has to
  // follow the addSeries and addAxis calls.
  for (QLineSeries* series : {cost, won, expected}) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  // The lambda outlives this function, so it takes the sums with it; nothing below may use them.
  set_chart_tips(view_, [sums = std::move(sums)](std::int64_t step) {
    // Steps count from 1 while the vector counts from 0: with 30 sums, steps 1 to 30 are accepted
    // and step 30 reads index 29. Outside that range the tooltip text is empty.
    if (step < 1 || step > static_cast<std::int64_t>(sums.size())) return QString();
    const Sums& s = sums[static_cast<std::size_t>(step - 1)];
    return QStringLiteral(
               "第%1步：第%2期\n累计投注成本：%3\n累计固定奖金：%4\n"
               "累计期望奖金（随机选号）：%5")
        .arg(grouped(step), s.issue, yuan(s.cost), yuan(s.won), yuan(s.expected));
  });
}

void BacktestPage::show_tiers(const BacktestResult& b) {
  tier_table_->setColumnCount(4);
  tier_table_->setHorizontalHeaderLabels({QStringLiteral("奖级"), QStringLiteral("中奖注数"),
                                          QStringLiteral("期望注数（随机选号）"),
                                          QStringLiteral("奖金")});
  // One row for each tier and a last one for the totals over any tier, which the code after the
  // loop fills at the row where the loop stopped.
  tier_table_->setRowCount(static_cast<int>(b.tiers.size()) + 1);
  tier_table_->verticalHeader()->setVisible(false);
  int row = 0;
  for (const BacktestTier& tier : b.tiers) {
    const PrizeTierFacts tier_facts = facts(tier.tier);
    tier_table_->setItem(row, 0, cell(text_of(std::string(tier_facts.name))));
    tier_table_->setItem(row, 1, cell(grouped(tier.won)));
    tier_table_->setItem(row, 2, cell(fixed(tier.expected, 4)));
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
  // Read after fit_columns, since the header's length is the sum of the current column widths; the
  // frame is counted twice for its left and right edges.
  tier_table_->setMaximumWidth(tier_table_->horizontalHeader()->length() +
                               2 * tier_table_->frameWidth());
}

}  // namespace tarvelio
