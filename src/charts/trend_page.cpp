// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/trend_page.h"

#include "analysis/position_stats.h"
#include "charts/chart_source.h"
#include "charts/charts_window.h"
#include "charts/trend_chart.h"
#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/stop_check.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"
#include "gui/worker.h"
#include "workflow/study_reports.h"
#include "workflow/trend_report.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace tarvelio {

using namespace chart_parts;

namespace {

// The period combo's choices: the newest 30, 50 and 100, all, a number of one's own, dates.
constexpr int kAllChoice = static_cast<int>(kTrendPresetDraws.size());
// The choices are combo indexes, so they must follow the order in which the constructor adds the
// items. With three presets at 0 to 2, all is 3, a number of one's own 4 and dates 5.
constexpr int kDrawsChoice = kAllChoice + 1;
constexpr int kDatesChoice = kAllChoice + 2;

// Only a count that independent draws would seldom give is marked: above the expected count warm,
// below it cool, the stronger the smaller its chance. A count's distance from the expectation
// alone says little: small periods stray far by chance.
QColor deviation_color(const ValueStats& value, const TrendColours& colours) {
  // Written as a negated less-than so that a NaN chance also ends here. The invalid QColor stands
  // for "no mark".
  if (!(value.count_chance < kUnusualChance)) return QColor();
  // A count exactly on the expectation takes the warm side. The tint gives the direction, and the
  // chance sets how strong it is.
  return colours.mark(
      static_cast<double>(value.count) >= value.expected ? colours.more : colours.fewer,
      value.count_chance);
}

QDate qdate(const Date& date) { return QDate(date.year, date.month, date.day); }

Date date_of(const QDate& date) { return Date{date.year(), date.month(), date.day()}; }

// The main window's 分析期数 as the page's period: its newest N draws, or all.
TrendPeriod following(const std::optional<std::int64_t>& period) {
  // Both a missing period and one of zero or less mean all draws, so TrendPeriod::last is given a
  // positive count here.
  return period && *period > 0 ? TrendPeriod::last(*period) : TrendPeriod::all();
}

QDateEdit* date_edit(const char* name, QWidget* parent) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit->setCalendarPopup(true);
  // Without keyboard tracking the change signal comes once typing is finished. Otherwise each
  // typed part of a date would count as a new period and ask for a new window.
  edit->setKeyboardTracking(false);
  return edit;
}

}  // namespace

// Builds the row of controls, the folded notes and the three tabs. The period controls are set
// from wanted_ before their signals are connected, so that setting up the page does not count as
// the user's choice and the page goes on following the main window.
TrendPage::TrendPage(QWidget* parent, const ChartsSettings& settings)
    : ChartPageOf<TrendFigures>(parent),
      dialogs_(settings.dialogs ? settings.dialogs : std::make_shared<QtDialogs>()),
      window_worker_(std::make_unique<Worker>(this)),
      export_worker_(std::make_unique<Worker>(this)) {
  // One row of controls over the chart: the period, the footer, the notes, the two exports.
  trend_period_ = new QComboBox(picture());
  trend_period_->setObjectName(QStringLiteral("trend_period"));
  // The presets are added first and in array order, because period_of_controls() uses the combo
  // index directly as an index into kTrendPresetDraws.
  for (const std::int64_t draws : kTrendPresetDraws) {
    trend_period_->addItem(QStringLiteral("最近%1期").arg(draws));
  }
  trend_period_->addItem(QStringLiteral("全部"));
  trend_period_->addItem(QStringLiteral("自定义期数"));
  trend_period_->addItem(QStringLiteral("按日期"));
  trend_period_->setCurrentIndex(kAllChoice);
  trend_draws_ = new QSpinBox(picture());
  trend_draws_->setObjectName(QStringLiteral("trend_draws"));
  trend_draws_->setPrefix(QStringLiteral("最近"));
  trend_draws_->setSuffix(QStringLiteral("期"));
  // A wide range for the time before any draws are loaded; show() lowers the maximum to the number
  // of draws there are.
  trend_draws_->setRange(1, std::numeric_limits<int>::max());
  trend_draws_->setValue(200);
  trend_draws_->setKeyboardTracking(false);
  trend_draws_->setAccelerated(true);
  trend_from_ = date_edit("trend_from", picture());
  trend_to_ = date_edit("trend_to", picture());
  dates_between_ = new QLabel(QStringLiteral("至"), picture());
  status_ = new QLabel(picture());
  status_->setObjectName(QStringLiteral("trend_status"));
  keep_text_readable(status_, QColor(Qt::gray));
  footer_shown_ = new QCheckBox(QStringLiteral("显示表下统计"), picture());
  footer_shown_->setObjectName(QStringLiteral("trend_footer_shown"));
  footer_shown_->setChecked(true);
  footer_shown_->setToolTip(
      QStringLiteral("走势图下每列的出现次数、最大遗漏、平均遗漏、当前遗漏与最大连出及其期望"));
  auto* notes_button = new QToolButton(picture());
  notes_button->setObjectName(QStringLiteral("trend_notes_btn"));
  notes_button->setText(QStringLiteral("说明"));
  notes_button->setCheckable(true);
  notes_button->setToolTip(QStringLiteral("显示或收起走势图的说明"));
  // The button must already exist under this object name when the constructor body runs: it is
  // moved into the row of controls and given a new click handler below.
  QPushButton* save = findChild<QPushButton*>(QStringLiteral("save_btn"));
  QPushButton* csv = named_button(QStringLiteral("📄 导出CSV"), QStringLiteral("csv_btn"), this);
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("走势图期数："), picture()));
  controls->addWidget(trend_period_);
  controls->addWidget(trend_draws_);
  controls->addWidget(trend_from_);
  controls->addWidget(dates_between_);
  controls->addWidget(trend_to_);
  controls->addWidget(status_, 1);
  controls->addWidget(footer_shown_);
  controls->addWidget(notes_button);
  controls->addWidget(save);  // from the row under the page, to leave the chart that room
  controls->addWidget(csv);
  // Index 0 puts the controls above whatever the picture's layout already holds. The notes then go
  // in at index 1, directly under them.
  picture_layout()->insertLayout(0, controls);

  // The explanation, folded away until asked for.
  notes_ = new QFrame(picture());
  notes_->setObjectName(QStringLiteral("trend_notes"));
  auto* notes_layout = new QVBoxLayout(notes_);
  notes_layout->setContentsMargins(0, 0, 0, 0);
  // A widget sits in one layout at a time, so the summary leaves the picture's layout before it
  // joins the notes. Joining also makes it a child of notes_, so that folding the frame hides it
  // together with the legend.
  picture_layout()->removeWidget(summary());
  notes_layout->addWidget(summary());
  trend_legend_ = summary_label(notes_);
  trend_legend_->setObjectName(QStringLiteral("trend_legend"));
  notes_layout->addWidget(trend_legend_);
  picture_layout()->insertWidget(1, notes_);
  notes_->hide();
  connect(notes_button, &QToolButton::toggled, notes_, &QWidget::setVisible);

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

  // Comes before the connections below and also decides which of the editors are visible, a state
  // chosen_in_controls() later relies on.
  show_in_controls(wanted_);
  // The period controls share one slot that drops the signal's argument and reads the controls
  // afresh, so it does not matter which of them changed.
  connect(trend_period_, &QComboBox::currentIndexChanged, this, [this] { chosen_in_controls(); });
  connect(trend_draws_, &QSpinBox::valueChanged, this, [this] { chosen_in_controls(); });
  for (QDateEdit* edit : {trend_from_, trend_to_}) {
    connect(edit, &QDateEdit::dateChanged, this, [this] { chosen_in_controls(); });
  }
  connect(footer_shown_, &QCheckBox::toggled, trend_chart_, &TrendChart::set_footer_shown);
  // This page saves its whole chart itself; the window's save of the page's picture would show
  // only what is on screen.
  disconnect(save, nullptr, this, nullptr);
  // Has to come after the disconnect, which removes every connection from the button to this page
  // and would take this one too.
  connect(save, &QPushButton::clicked, this, &TrendPage::save_picture);
  connect(csv, &QPushButton::clicked, this, &TrendPage::export_csv);
}

// The workers, on their way out, ask a running computation to stop and drop its result.
TrendPage::~TrendPage() = default;

// True while a worker runs or while the window shown is not the wanted one. The second part covers
// the moment after a stale result, when the worker may be free but the timer has not yet started
// the next run. A failed period counts as settled, as nothing more will come of it, and so does a
// page without figures.
bool TrendPage::busy() const {
  const bool wanted_shown = !figures_ || period_failed_ ||
                            (window_ && window_figures_ == figures_ && window_->period == wanted_);
  return window_worker_->busy() || export_worker_->busy() || !wanted_shown;
}

QSize TrendPage::window_size(const QRect& available) {
  // Nine tenths of a larger screen, up to as wide as the 走势图's columns need.
  constexpr int kWidest = 1900;
  // A screen 2560 wide gives 2304, cut to 1900. The lower bound is the usual charts window size,
  // which wins over the nine tenths on a small screen.
  return {std::clamp(available.width() * 9 / 10, kChartsWindowSize.width(), kWidest),
          std::max(available.height() * 9 / 10, kChartsWindowSize.height())};
}

// The returned function holds a copy of chosen_ and not the page, so it touches no widget or
// member while it runs. A period picked after this call is therefore not in its result; show()
// makes up for that by calling compute_window().
std::function<TrendFigures(const ChartSource&, std::stop_token)> TrendPage::compute() const {
  return [chosen = chosen_](const ChartSource& source, std::stop_token stop) {
    TrendFigures figures;
    StopCheck(stop).now();
    figures.draws = source.draws;
    figures.trend = trend_table(*source.draws, stop);
    figures.period = source.period;
    // The first window is worked out together with the table, so that the page has something to
    // show at once. The user's own choice goes before the main window's period.
    figures.window = std::make_shared<const TrendWindow>(trend_window(
        figures.trend, *source.draws, chosen ? *chosen : following(source.period), stop));
    return figures;
  };
}

// The reverse of show_in_controls(). The all choice, and an index of -1 when nothing is selected,
// fall through to all draws.
TrendPeriod TrendPage::period_of_controls() const {
  const int choice = trend_period_->currentIndex();
  if (choice >= 0 && choice < kAllChoice) {
    return TrendPeriod::last(kTrendPresetDraws[static_cast<std::size_t>(choice)]);
  }
  if (choice == kDrawsChoice) return TrendPeriod::last(trend_draws_->value());
  if (choice == kDatesChoice) {
    return TrendPeriod::dates(date_of(trend_from_->date()), date_of(trend_to_->date()));
  }
  return TrendPeriod::all();
}

// Sets the controls to a period without being heard: unblocked, each setter would run
// chosen_in_controls(), which calls set_trend_period(), which comes back here. It is also the one
// place that decides which editors are visible.
void TrendPage::show_in_controls(const TrendPeriod& period) {
  const QSignalBlocker quiet_choice(trend_period_);
  const QSignalBlocker quiet_draws(trend_draws_);
  const QSignalBlocker quiet_from(trend_from_);
  const QSignalBlocker quiet_to(trend_to_);
  int choice = kAllChoice;
  if (period.kind == TrendPeriod::Kind::last) {
    choice = kDrawsChoice;
    for (std::size_t i = 0; i < kTrendPresetDraws.size(); ++i) {
      // Finds the preset's index again from the count: with presets of 30, 50 and 100, a period of
      // 50 gives index 1, while 75 matches none and stays with the spin box.
      if (kTrendPresetDraws[i] == period.draws) choice = static_cast<int>(i);
    }
    if (choice == kDrawsChoice) {
      // The count is 64 bits wide, so it is cut to the range of int before the cast. The spin box
      // in turn limits it to its own maximum.
      trend_draws_->setValue(
          static_cast<int>(std::min<std::int64_t>(period.draws, std::numeric_limits<int>::max())));
    }
  } else if (period.kind == TrendPeriod::Kind::dates) {
    choice = kDatesChoice;
    // A period may be open at either end; the editor of an open end keeps the date it has.
    if (period.from) trend_from_->setDate(qdate(*period.from));
    if (period.to) trend_to_->setDate(qdate(*period.to));
  }
  trend_period_->setCurrentIndex(choice);
  trend_draws_->setVisible(choice == kDrawsChoice);
  for (QWidget* part : {static_cast<QWidget*>(trend_from_), static_cast<QWidget*>(dates_between_),
                        static_cast<QWidget*>(trend_to_)}) {
    part->setVisible(choice == kDatesChoice);
  }
}

// Runs on a change of the combo, the spin box or a date. If the choice has just moved to an editor
// that was hidden, that editor is first filled from the window shown; then the controls are read
// as the new period.
void TrendPage::chosen_in_controls() {
  const int choice = trend_period_->currentIndex();
  // A number or dates of one's own start from the window shown.
  if (window_ && window_->draws > 0 && figures_) {
    // Blocked because the setters below would otherwise re-enter this slot, the first time with
    // only one of the two dates changed.
    const QSignalBlocker quiet_draws(trend_draws_);
    const QSignalBlocker quiet_from(trend_from_);
    const QSignalBlocker quiet_to(trend_to_);
    if (choice == kDrawsChoice && !trend_draws_->isVisibleTo(this)) {
      trend_draws_->setValue(static_cast<int>(window_->draws));
    }
    // A hidden editor means that the choice has only now moved to dates. Once visible, it holds
    // what the user entered and must not be overwritten. isVisibleTo() asks about the editor
    // relative to the page, so the answer holds even while the page itself is not on screen.
    if (choice == kDatesChoice && !trend_from_->isVisibleTo(this)) {
      // Table rows run oldest first and the draws newest first, so the index is mirrored: with 100
      // rows, row 99 is draws[0] and row 0 is draws[99].
      const auto date_at = [&](std::int64_t row) {
        return qdate(
            (*figures_->draws)[static_cast<std::size_t>(figures_->trend.row_count() - 1 - row)]
                .date);
      };
      trend_from_->setDate(date_at(window_->first_row));
      // end_row is one past the last row. The check for draws > 0 above ensures that there is a
      // last row to read.
      trend_to_->setDate(date_at(window_->end_row - 1));
    }
  }
  set_trend_period(period_of_controls());
}

// Takes a period as the user's own. From here on chosen_ is set, so new figures no longer replace
// the period with the main window's. Clearing period_failed_ makes busy() wait for the new window
// after an earlier failure.
void TrendPage::set_trend_period(TrendPeriod period) {
  show_in_controls(period);
  chosen_ = period;
  wanted_ = period;
  period_failed_ = false;
  compute_window();
}

// Without new figures only the texts, the tables and the sum chart are filled again, for example
// in the colours of a new palette. With new ones, figures_ has to be replaced before
// show_window(), which compares it with window_figures_ to tell whether the chart needs another
// table.
void TrendPage::show(const std::shared_ptr<const TrendFigures>& figures, bool new_figures) {
  if (!new_figures) {
    if (window_) show_texts();  // the grid follows the palette by itself
    return;
  }
  figures_ = figures;
  const std::vector<DrawRecord>& draws = *figures_->draws;
  {
    const QSignalBlocker quiet_draws(trend_draws_);
    const QSignalBlocker quiet_from(trend_from_);
    const QSignalBlocker quiet_to(trend_to_);
    // At least 1, to agree with the spin box's minimum when there are no draws. Lowering the
    // maximum can change the value, which is why the signals are blocked: that change is not a
    // choice of the user's.
    trend_draws_->setMaximum(std::max(
        1, static_cast<int>(std::min<std::size_t>(draws.size(), std::numeric_limits<int>::max()))));
    if (!draws.empty()) {
      for (QDateEdit* edit : {trend_from_, trend_to_}) {
        // The draws are newest first, so the last one gives the earliest date. Setting the range
        // can move the editors' dates too, hence the blockers.
        edit->setDateRange(qdate(draws.back().date), qdate(draws.front().date));
      }
    }
  }
  // Until the user picks a period here, the page follows the main window's 分析期数.
  if (!chosen_) {
    // Taking over the period of the window that came with the figures makes the compute_window()
    // call below find it already shown and start nothing.
    wanted_ = figures_->window->period;
    show_in_controls(wanted_);
  }
  // The window that came with the figures is shown at once, even if wanted_ has moved on since, so
  // that the chart does not keep rows of the old table.
  show_window(figures_->window);
  compute_window();  // the period the user picked while the table was computed
}

// Brings the window shown into line with wanted_. It can be called at any time on the UI thread:
// it does nothing without figures, tidies the status if the right window is up, leaves a running
// computation alone and otherwise starts one.
void TrendPage::compute_window() {
  if (!figures_) return;
  // The figures are compared by pointer: after a reload the same period still needs a new window,
  // since its rows belong to another table.
  if (window_ && window_figures_ == figures_ && window_->period == wanted_) {
    // Also reached when the user goes back to the period still on screen while another is being
    // computed, and then takes the computing message away.
    status_->setText(window_->draws == 0 ? text_of(trend_empty_window_text(*window_)) : QString());
    return;
  }
  // Picks made during a run only change wanted_. If 30 is running and the user picks 50 and then
  // 100, the run that follows its window takes 100, and 50 is not computed at all.
  if (window_worker_->busy()) return;  // its end starts the next one
  status_->setText(QStringLiteral("正在计算..."));
  // The job holds its own share of the figures and a copy of the period, so replacing figures_ or
  // wanted_ during the run does not disturb it. The page pointer is used only in the completion,
  // which changes widgets and so belongs on the UI thread.
  auto job = [figures = figures_, period = wanted_,
              page = this](std::stop_token stop) -> Worker::Completion {
    std::shared_ptr<const TrendWindow> window;
    try {
      window = std::make_shared<const TrendWindow>(
          trend_window(figures->trend, *figures->draws, period, stop));
    } catch (const Stopped&) {
      throw;                           // nothing to show: the page is going
    } catch (const std::exception&) {  // nothing may escape a worker; the status says so
    }
    // After a failure the window is still null, and window_done() takes that as its sign of
    // failure.
    return [page, figures, window] { page->window_done(figures, window); };
  };
  if (!window_worker_->start(std::move(job))) status_->setText(QStringLiteral("计算失败"));
}

// Receives a finished window. One for replaced figures or for a period no longer wanted is dropped
// without being shown.
void TrendPage::window_done(const std::shared_ptr<const TrendFigures>& figures,
                            const std::shared_ptr<const TrendWindow>& window) {
  if (!window) {
    // Lets busy() report the page as settled although the wanted window is not up.
    // set_trend_period() clears it.
    period_failed_ = true;
    status_->setText(QStringLiteral("计算失败"));
    return;
  }
  if (figures == figures_ && window->period == wanted_) show_window(window);
  // Another period may have been picked meanwhile; the worker is free once this has run.
  QTimer::singleShot(0, this, &TrendPage::compute_window);
}

// Puts a window on screen. The member is assigned first, because the parameter is moved into the
// chart below and must not be read after that.
void TrendPage::show_window(std::shared_ptr<const TrendWindow> window) {
  window_ = window;
  if (window_figures_ != figures_) {
    window_figures_ = figures_;
    // The table's pointer shares ownership with the whole of the figures while pointing at the
    // table inside them. The chart thus keeps the table alive without a copy, even after figures_
    // has moved on to newer ones.
    trend_chart_->set_data(
        TrendChartData{std::shared_ptr<const TrendTable>(figures_, &figures_->trend),
                       figures_->draws},
        std::move(window));
  } else {
    trend_chart_->set_window(std::move(window));
  }
  status_->setText(window_->draws == 0 ? text_of(trend_empty_window_text(*window_)) : QString());
  show_texts();
}

// Fills everything outside the grid and its footer from window_ and figures_, both of which must
// be set. Tables and chart are rebuilt from scratch, so it can run again for the same window.
void TrendPage::show_texts() {
  const TrendWindow& window = *window_;
  const PositionStats& s = window.stats;
  const QString span = text_of(trend_window_name(window));
  // The values go in through a single arg() call, which replaces all the places in one pass; a
  // percent sign inside an inserted text is not taken for another place.
  QString text =
      QStringLiteral(
          "走势图：%1，上旧下新，每行是一期的期号、开奖日期与各位号码。开出的号码加色（前区红、"
          "后区蓝），其余格子是该号码到这一期的遗漏期数，一直往前数到已载入的最早一期。表下是每列"
          "的出现次数、最大遗漏（在这%2期内结束的最长遗漏，开始得更早的也整段计入）、平均遗漏"
          "（未开出的期数÷(出现次数+1)）、当前遗漏与最大连出，各自下一行是独立均匀开奖的期望。"
          "鼠标停在格子上可看到它的期号、日期与独立均匀开奖的期望。和值平均%3（期望%4），跨度平均"
          "%5（期望%6）。")
          .arg(span, grouped(window.draws), fixed(s.mean_sum), fixed(s.expected_sum),
               fixed(s.mean_span), fixed(s.expected_span));
  if (window.period.kind == TrendPeriod::Kind::dates) {
    text += QStringLiteral(
        "按日期选出的期数，当前遗漏是其中最新一期的遗漏，期望也只按到这一期为止"
        "的开奖计算。");
  }
  if (s.earlier_rule_draws > 0) {
    text += text_of(earlier_rules_line(s.earlier_rule_draws)) +
            QStringLiteral("；灰格是旧规则下后区不会开出的10-14。");
  }
  summary()->setText(text);
  trend_legend_->setText(
      QStringLiteral("表下标色的格子只说明独立开奖时至少这么极端的概率低于5%，不预示下一期："
                     "出现次数偏多标红、偏少标蓝，遗漏偏长标橙，连出偏长标紫。") +
      text_of(trend_marks_line(window)) + QStringLiteral("。"));

  // 冷热: the counts of the window, each number beside the same expectation.
  const TrendColours colours = TrendColours::of(palette());
  const double front_expected = s.front[0][0].expected;
  // Draws under the earlier rule could not give 10-14, so those numbers have a smaller expectation
  // and the first and last back numbers are quoted apart. With 100 earlier draws over 0-9 and 150
  // later ones over 0-14, uniform drawing gives 0-9 20 times each and 10-14 10 times each.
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
  // clear() drops the header labels along with the items, so the labels have to be set again on
  // every fill.
  count_table_->clear();
  count_table_->setRowCount(kTrendPositions);
  count_table_->setColumnCount(kBackNumberCount);
  count_table_->setHorizontalHeaderLabels(columns);
  count_table_->setVerticalHeaderLabels(positions);
  const auto fill = [&](int row, const ValueStats& v) {
    // The number itself is the column, so columns must start at 0 and cover the largest back
    // number. Front rows have no cells beyond their own digits.
    count_table_->setItem(row, v.value, cell(grouped(v.count), deviation_color(v, colours)));
  };
  for (std::size_t p = 0; p < s.front.size(); ++p) {
    for (const ValueStats& v : s.front[p]) fill(static_cast<int>(p), v);
  }
  // The front positions take the rows from 0, which makes their count the index of the back row.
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
  // Points into the window's own vectors, which window_ keeps alive for the length of this method.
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
  // The rows must exist before items can be set in them, so the three groups are counted before
  // they are filled.
  for (const ShapeGroup& group : groups) rows += static_cast<int>(group.shares->size());
  shape_table_->setRowCount(rows);
  int row = 0;
  for (const ShapeGroup& group : groups) {
    for (const ShapeShare& ratio : *group.shares) {
      // Shares are taken of the draws that have a shape, not of the whole window. With none of
      // them the share is 0 instead of 0/0.
      const double observed = window.shaped_draws > 0 ? static_cast<double>(ratio.draws) /
                                                            static_cast<double>(window.shaped_draws)
                                                      : 0.0;
      shape_table_->setItem(row, 0, cell(QString::fromUtf8(group.name)));
      shape_table_->setItem(row, 1, cell(text_of(ratio.ratio)));
      shape_table_->setItem(row, 2, cell(grouped(ratio.draws)));
      shape_table_->setItem(row, 3, cell(share(observed)));
      shape_table_->setItem(row, 4, cell(share(ratio.expected_share)));
      ++row;
    }
  }
  fit_columns(shape_table_);
  show_sums();
}

void TrendPage::show_sums() {
  // 和值: the newest draws of the window, oldest on the left, in the band of two deviations.
  const TrendWindow& window = *window_;
  const TrendTable& table = figures_->trend;
  const SumBand& band = table.sum_band;
  const QString span = text_of(trend_window_name(window));
  // Divided by the draws with a shape, since a draw without one has no sum to lie inside or
  // outside the band.
  const double inside = window.shaped_draws > 0 ? static_cast<double>(window.sums_in_band) /
                                                      static_cast<double>(window.shaped_draws)
                                                : 0.0;
  if (auto* caption = findChild<QLabel*>(QStringLiteral("sum_caption"))) {
    caption->setText(
        QStringLiteral("和值（前区六位之和）：%1平均%2，独立均匀开奖的期望%3、标准差%4；"
                       "落在期望±2个标准差（%5–%6）之内的占%7，期望%8。")
            .arg(span, fixed(window.stats.mean_sum), fixed(band.mean), fixed(band.deviation),
                 fixed(band.low), fixed(band.high), share(inside), share(band.inside_chance)));
  }
  // The caption above speaks of the whole window; the line shows at most its newest kSumChartDraws
  // draws, and the chart's title says so when that is fewer.
  const std::int64_t shown = std::min(window.draws, kSumChartDraws);
  QChart* chart = fresh_chart(
      sum_view_,
      QStringLiteral("和值走势：%1（旧→新），期望均值与±2个标准差")
          .arg(shown == window.draws ? span : QStringLiteral("其中最近%1期").arg(grouped(shown))));
  QLineSeries* sums = line(QStringLiteral("和值"), kObservedColor, Qt::SolidLine, 1.2);
  // With end_row 500 and 200 draws shown, first is 300, and rows 300 to 499 stand at x 1 to 200.
  const std::int64_t first = window.end_row - shown;
  for (std::int64_t r = first; r < window.end_row; ++r) {
    // A draw without a shape adds no point but keeps its place on the axis, so later points do not
    // shift and the line runs straight across it.
    if (const std::optional<DrawShape> shape = table.shape(r)) {
      sums->append(static_cast<double>(r - first + 1), shape->sum);
    }
  }
  sums->setPointsVisible(shown <= 100);
  // At least 2, so that with one draw or none the axis still has a width and the level lines have
  // two different ends.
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
  // The axis names issues: about eight of them, evenly spread, the newest last.
  auto* x = new QCategoryAxis;
  x->setTitleText(QStringLiteral("期号（旧→新）"));
  x->setRange(1, x_end);
  // Each label stands at the value it was added with and not in the middle of the stretch before
  // it, so an issue is read right under its point.
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  const auto issue_at = [&](std::int64_t r) {
    return text_of((*figures_->draws)[static_cast<std::size_t>(table.row_count() - 1 - r)].issue);
  };
  if (shown > 0) {
    // An eighth of the draws, rounded up. For 60 draws the step is 8 and the loop tries 1, 9, …
    // 57.
    const std::int64_t step = std::max<std::int64_t>(1, (shown + 7) / 8);
    for (std::int64_t i = 1; i <= shown; i += step) {
      // Leaves out a label that would crowd the newest one. Of 60 draws, 57 is only 3 from the
      // end, less than half a step of 8, so it is dropped.
      if (shown - i >= step / 2 || i == shown) {
        x->append(issue_at(first + i - 1), static_cast<double>(i));
      }
    }
    // Adds the newest issue if the loop did not land on it: 59 % 8 is 3, so 60 is added, while for
    // 50 draws the step is 7 and the loop ends on 50 itself. Adding it twice would break the
    // axis's rule that values must rise.
    if ((shown - 1) % step != 0) x->append(issue_at(first + shown - 1), static_cast<double>(shown));
  }
  // Six digits of at most 9 add up to at most 54. Ten ticks make nine steps of 6, so the labels
  // are whole numbers.
  QValueAxis* y = value_axis(QStringLiteral("和值"), 0, 54, QStringLiteral("%d"));
  y->setTickCount(10);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* series : {sums, mean, low, high}) {
    // A series can be attached only to axes of the chart it belongs to, so the axes and then the
    // series are added first.
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
  }
  // One legend entry for the band's two lines.
  const QList<QLegendMarker*> markers = chart->legend()->markers(high);
  for (QLegendMarker* marker : markers) marker->setVisible(false);
  // Each draw's sum, date and expectation where the pointer rests.
  set_chart_tips(sum_view_, [figures = figures_, first, shown](std::int64_t i) {
    // The pointer can rest outside the drawn points, where there is no row to look up. The figures
    // are captured, so the tips keep reading the table the chart was drawn from.
    if (i < 1 || i > shown) return QString();
    const std::int64_t r = first + i - 1;
    const TrendTable& t = figures->trend;
    return trend_sum_tip(t, (*figures->draws)[static_cast<std::size_t>(t.row_count() - 1 - r)], r);
  });
}

// Asks where to save, starting in the application's directory with a suggested name. An empty
// result makes both exports end without a message.
std::optional<QString> TrendPage::ask_file_name(const QString& title, const QString& suffix,
                                                const QString& filter) {
  SaveFileRequest request;
  request.title = title;
  request.directory = QCoreApplication::applicationDirPath();
  request.file_name = QStringLiteral("七星彩号码走势.") + suffix;
  request.default_suffix = suffix;
  request.filters = {filter, QStringLiteral("所有文件 (*.*)")};
  return dialogs_->save_file_name(this, request);
}

// Saves the whole window and not just the part on screen. Both exports use export_worker_, so a
// click does nothing while either is running. The length is checked before the file dialog, to
// spare the user choosing a name in vain.
void TrendPage::save_picture() {
  if (!window_ || !figures_ || export_worker_->busy()) return;
  if (window_->draws > kTrendPictureRows) {
    dialogs_->warning(this, QStringLiteral("保存图片"),
                      QStringLiteral("图片最多画%1期，当前是%2，请先选择更短的期数")
                          .arg(grouped(kTrendPictureRows), text_of(trend_window_name(*window_))));
    return;
  }
  const std::optional<QString> path = ask_file_name(
      QStringLiteral("保存图片"), QStringLiteral("png"), QStringLiteral("PNG 图片 (*.png)"));
  if (!path) return;
  // The title is built from window_ just before picture_input() copies the chart's state, so the
  // two describe the same window.
  QString title = QStringLiteral("七星彩走势图（%1）").arg(text_of(trend_window_name(*window_)));
  if (window_->draws > 0) {
    title += text_of(trend_window_reach(*figures_->draws, figures_->trend, *window_));
  }
  status_->setText(QStringLiteral("正在生成图片..."));
  // Painted, packed and written on the worker: a long chart's file runs to tens of megabytes.
  auto job = [input = trend_chart_->picture_input(title), path = *path,
              page = this](std::stop_token stop) -> Worker::Completion {
    // Three outcomes: empty if the picture could not be made, otherwise the result of writing it,
    // good or bad. The completion reports the first by itself and leaves the others to
    // report_save().
    std::optional<Result<void>> saved;
    try {
      const std::string png = trend_picture_png(input, stop);
      saved = write_file_atomically(path.toStdString(), png);
    } catch (const Stopped&) {
      // Passed on and not turned into a failure, so no completion is returned and no message
      // appears for a save that was stopped.
      throw;
    } catch (const std::exception&) {  // said below: no picture
    }
    return [page, path, saved = std::move(saved)] {
      page->status_->clear();
      if (!saved) {
        page->dialogs_->error(page, QStringLiteral("错误"),
                              QStringLiteral("保存失败：无法生成图片"));
        return;
      }
      report_save(*page->dialogs_, page, path, *saved, QStringLiteral("图片已保存到:\n"));
    };
  };
  // No completion will run if the worker did not start, so the message set above is taken away
  // here.
  if (!export_worker_->start(std::move(job))) status_->clear();
}

// Writes the window as text on the export worker. Unlike the picture it has no limit on rows, but
// an empty window is refused with the reason.
void TrendPage::export_csv() {
  if (!window_ || !figures_ || export_worker_->busy()) return;
  if (window_->draws == 0) {
    dialogs_->warning(this, QStringLiteral("导出CSV"), text_of(trend_empty_window_text(*window_)));
    return;
  }
  const std::optional<QString> path = ask_file_name(
      QStringLiteral("导出CSV"), QStringLiteral("csv"), QStringLiteral("CSV 文件 (*.csv)"));
  if (!path) return;
  auto job = [figures = figures_, window = window_, path = *path,
              page = this](std::stop_token) -> Worker::Completion {
    // Works on its own shares of the figures and the window, so picking another period meanwhile
    // does not change the file. The stop token is not used: once begun, the export runs to its
    // end.
    const Result<void> saved = write_file_atomically(
        path.toStdString(), trend_csv(*figures->draws, figures->trend, *window));
    return [page, path, saved] {
      report_save(*page->dialogs_, page, path, saved, QStringLiteral("走势图已导出到:\n"));
    };
  };
  if (!export_worker_->start(std::move(job))) return;  // one export at a time
}

}  // namespace tarvelio
