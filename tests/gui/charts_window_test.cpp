// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/charts_window.h"

#include "analysis/trend_table.h"
#include "app/qxc_gui.h"
#include "charts/chart_page.h"
#include "charts/chart_pages.h"
#include "charts/trend_chart.h"
#include "charts/trend_page.h"
#include "core/ticket.h"
#include "gui/palette_colours.h"
#include "gui/worker.h"
#include "support/random_draws.h"
#include "support/real_draws.h"
#include "window_fixture.h"
#include "workflow/study_tasks.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <sstream>

namespace tarvelio {
namespace {

// `count` draws under today's rules, newest first, with uniformly random numbers.
std::vector<DrawRecord> generated_draws(int count, unsigned seed) {
  // The output of mt19937 for a given seed is fixed by the C++ standard, and plain remainders are
  // used instead of library distributions, so the same draws come out on every platform.
  std::mt19937 random(seed);
  std::vector<DrawRecord> draws;
  // Counting down puts the highest issue first. For count 400 the first draw is 2000400, dated
  // 2021 + 2, month 1 + 4, day 1 + 8, so 2023-05-09. Days stop at 28 and are therefore valid in
  // every month, but the dates do not run in step with the issues: n = 11 falls in December and n
  // = 12 in January of the same year.
  for (int n = count; n >= 1; --n) {
    DrawRecord draw{
        std::to_string(2000000 + n), Date{2021 + n / 150, 1 + n % 12, 1 + n % 28}, {}, 0};
    for (auto& digit : draw.front_numbers) digit = static_cast<std::int64_t>(random() % 10);
    // The back number has 15 possible values, 0 to 14, while the front digits have ten.
    draw.back_number = static_cast<std::int64_t>(random() % 15);
    draws.push_back(draw);
  }
  return draws;
}

// The 冷热 table's counts summed for each position.
std::vector<int> count_row_totals(const ChartsWindow* charts) {
  auto* counts = charts->findChild<QTableWidget*>("count_table");
  std::vector<int> totals;
  for (int row = 0; row < counts->rowCount(); ++row) {
    int total = 0;
    for (int column = 0; column < counts->columnCount(); ++column) {
      if (const QTableWidgetItem* item = counts->item(row, column)) total += item->text().toInt();
    }
    totals.push_back(total);
  }
  return totals;
}

template <typename Series>
Series* series_of(QChartView* view, int index) {
  // An index past the end yields a null pointer and a series of another type fails the cast, so
  // both come back as nullptr for the caller to assert on.
  return qobject_cast<Series*>(view->chart()->series().value(index));
}

double sum_of(const QBarSet* set) {
  double sum = 0;
  for (int i = 0; i < set->count(); ++i) sum += set->at(i);
  return sum;
}

class ChartsWindowTest : public test::WindowTest {
 protected:
  // Opens the main window on a saved history of `draws` and the charts from its 工具 menu.
  ChartsWindow* open_charts_from_menu(const std::vector<DrawRecord>& draws,
                                      const std::function<void()>& set_fields = {}) {
    std::ostringstream console;
    // The history is saved before the window opens, so that it is on disk when the window starts.
    EXPECT_TRUE(QXCDataFetcher("http://127.0.0.1:1/", console).save_to_file(draws));
    open();
    // The fields can be filled only once the window exists, and must be filled before the menu
    // entry is triggered for the charts to start with them.
    if (set_fields) set_fields();
    QAction* entry = nullptr;
    QAction* before = nullptr;
    for (QAction* menu : window->menuBar()->actions()) {
      if (menu->text() != QStringLiteral("工具")) continue;
      const QList<QAction*> items = menu->menu()->actions();
      for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->text() == QStringLiteral("统计图表")) {
          entry = items[i];
          // The entry's neighbour is remembered to check its place in the menu. If the entry came
          // first there would be no neighbour, and the comparison below would fail on an empty
          // string instead of reading a null pointer.
          before = i > 0 ? items[i - 1] : nullptr;
        }
      }
    }
    EXPECT_NE(entry, nullptr);
    // ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer, hence the plain EXPECT followed by an explicit return.
    if (!entry) return nullptr;
    EXPECT_EQ(before ? before->text() : QString(), QStringLiteral("开奖比对中奖"));
    entry->trigger();
    auto* charts = window->findChild<ChartsWindow*>();
    EXPECT_NE(charts, nullptr);
    return charts;
  }

  // Also once the 走势图 page has computed the period it was given.
  static void wait_idle(ChartsWindow* charts) {
    const auto* trend = static_cast<const TrendPage*>(charts->page("trend_page"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->busy() && !trend->busy(); }, kWaitMs));
  }

  // A charts window over `draws` and the main window's default fields, once it has computed.
  ChartsWindow* computed_charts(DrawList draws, std::int64_t backtest_steps) {
    auto* charts = new ChartsWindow(
        nullptr,
        [draws] {
          return ChartInputs{draws, AnalysisParameters{}};
        },
        ChartsSettings{dialogs, backtest_steps, {}});
    wait_idle(charts);
    return charts;
  }
};

TEST_F(ChartsWindowTest, OpensFromTheMenuWithFourTabsOfTheWindowsDataAndFields) {
  const std::vector<DrawRecord> draws = generated_draws(400, 11);
  ChartsWindow* charts = open_charts_from_menu(draws, [&] {
    child<QLineEdit>("ent_period")->setText(QStringLiteral("120"));
    child<QCheckBox>("round_var")->setChecked(true);
    child<QCheckBox>("round_10k_var")->setChecked(false);
    child<QLineEdit>("ent_min")->setText(QStringLiteral(">=1"));
    child<QLineEdit>("ent_max")->setText(QStringLiteral("20"));
  });
  ASSERT_NE(charts, nullptr);
  EXPECT_FALSE(charts->isModal());
  EXPECT_EQ(charts->windowTitle(), QStringLiteral("统计图表"));
  wait_idle(charts);
  EXPECT_EQ(charts->findChild<QLabel*>("status_lbl")->text(),
            QStringLiteral("共400期 | 分析期数：120期 | 四舍五入到千位"));

  auto* tabs = charts->findChild<QTabWidget*>("charts_tabs");
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("差值分布"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("万位分布"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("号码走势"));
  EXPECT_EQ(tabs->tabText(3), QStringLiteral("策略回测"));

  // Differences: the 120 newest pairs, observed beside expected in the same 15 bins.
  auto* bars = series_of<QBarSeries>(charts->findChild<QChartView*>("differences_chart"), 0);
  ASSERT_NE(bars, nullptr);
  ASSERT_EQ(bars->count(), 2);
  EXPECT_EQ(bars->barSets()[0]->count(), 15);
  EXPECT_DOUBLE_EQ(sum_of(bars->barSets()[0]), 120);
  EXPECT_NEAR(sum_of(bars->barSets()[1]), 120, 1e-6);
  EXPECT_GT(bars->barSets()[1]->at(0), bars->barSets()[1]->at(14));

  // Groups: every numbered draw in one of 1,500 groups, and the mean as a flat line.
  QChartView* groups = charts->findChild<QChartView*>("groups_chart");
  auto* counts = series_of<QLineSeries>(groups, 0);
  auto* mean = series_of<QLineSeries>(groups, 1);
  ASSERT_NE(counts, nullptr);
  ASSERT_NE(mean, nullptr);
  ASSERT_EQ(counts->count(), 1500);
  double total = 0;
  for (const QPointF& point : counts->points()) total += point.y();
  EXPECT_DOUBLE_EQ(total, 400);
  EXPECT_DOUBLE_EQ(mean->at(0).y(), 400.0 / 1500);

  // Trend: the main window's 120 newest draws, newest at the bottom, 75 number columns and 4 of
  // shapes, the counts of the same draws.
  const QAbstractItemModel* trend = charts->findChild<QTableView*>("trend_view")->model();
  ASSERT_EQ(trend->rowCount(), 120);
  ASSERT_EQ(trend->columnCount(), 79);
  EXPECT_EQ(trend->headerData(119, Qt::Vertical).toString(),
            QString::fromStdString(draws[0].issue));
  EXPECT_EQ(trend->headerData(0, Qt::Vertical).toString(),
            QString::fromStdString(draws[119].issue));
  EXPECT_EQ(trend->data(trend->index(119, 60 + static_cast<int>(draws[0].back_number))).toString(),
            QString::number(draws[0].back_number));
  EXPECT_EQ(count_row_totals(charts), std::vector<int>(7, 120));
  EXPECT_EQ(charts->findChild<QTableWidget*>("count_table")->item(0, 10), nullptr);  // 0-9 only

  // Backtest: 100 steps of at most 20 tickets, cumulative cost rising to the total.
  auto* backtest = charts->findChild<QChartView*>("backtest_chart");
  auto* cost = series_of<QLineSeries>(backtest, 0);
  ASSERT_NE(cost, nullptr);
  ASSERT_EQ(cost->count(), 100);
  EXPECT_EQ(backtest->chart()->series().size(), 3);
  EXPECT_GT(cost->at(99).y(), 0);
  EXPECT_LE(cost->at(99).y(), 100 * 20 * 2);
  auto* tiers = charts->findChild<QTableWidget*>("tier_table");
  ASSERT_EQ(tiers->rowCount(), 7);
  EXPECT_EQ(tiers->item(0, 0)->text(), QStringLiteral("一等奖"));
  EXPECT_EQ(tiers->item(6, 0)->text(), QStringLiteral("任意奖级"));

  // Choosing the entry again brings the same window forward rather than a second one.
  charts->findChild<QLabel*>("status_lbl")->setText(QString());
  for (QAction* menu : window->menuBar()->actions()) {
    if (menu->text() != QStringLiteral("工具")) continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == QStringLiteral("统计图表")) item->trigger();
    }
  }
  EXPECT_EQ(window->findChildren<ChartsWindow*>().size(), 1);
  wait_idle(charts);
  EXPECT_TRUE(charts->findChild<QLabel*>("status_lbl")->text().startsWith("共400期"));
}

TEST_F(ChartsWindowTest, WindowKeepsRunningEventsWhileTheWorkerComputes) {
  std::promise<void> release;
  // The worker blocks on this future until the test sets the promise. A shared_future can be
  // copied, so the hook given to the window can carry its own copy.
  std::shared_future<void> released = release.get_future().share();
  int reads = 0;
  auto draws = std::make_shared<const std::vector<DrawRecord>>(generated_draws(200, 5));
  // There is no parent to delete the window, so the test does it at the end. The QPointer turns
  // null if the window is destroyed earlier, and deleting a null pointer does nothing.
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [&] {
        ++reads;
        return ChartInputs{draws, AnalysisParameters{}};
      },
      ChartsSettings{dialogs, 10, [released] { released.wait(); }});
  // The constructor itself reads the inputs and starts the job: by the time it returns there has
  // been one read and the window is busy.
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(charts->busy());
  EXPECT_EQ(charts->findChild<QLabel*>("status_lbl")->text(),
            QStringLiteral("正在计算统计图表..."));
  auto* refresh = charts->findChild<QPushButton*>("refresh_btn");
  EXPECT_FALSE(refresh->isEnabled());

  // The UI thread keeps handling events (timers, tab switches) while the worker is held.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(5);
  auto* tabs = charts->findChild<QTabWidget*>("charts_tabs");
  tabs->setCurrentIndex(2);
  // Three ticks of a 5 ms timer can arrive only if this thread's event loop is running, while the
  // worker is still stuck in its hook.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, kWaitMs));
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_TRUE(charts->busy());
  charts->refresh();  // ignored while busy
  EXPECT_EQ(reads, 1);

  // The worker cannot finish before this, so it has to precede the wait. The checks above are
  // EXPECTs, so a failure among them still gets here and lets the worker go.
  release.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->busy(); }, kWaitMs));
  EXPECT_TRUE(refresh->isEnabled());
  // Default parameters mean all draws as the period (全部) and rounding to ten thousands (万位).
  EXPECT_EQ(charts->findChild<QLabel*>("status_lbl")->text(),
            QStringLiteral("共200期 | 分析期数：全部 | 四舍五入到万位"));

  // A refresh reads the inputs again.
  draws = std::make_shared<const std::vector<DrawRecord>>(generated_draws(150, 6));
  QTest::mouseClick(refresh, Qt::LeftButton);
  // The inputs callback captures the draws variable by reference, so the replacement made above is
  // what it hands over now. The count is already 2 here because the click reads the inputs before
  // it returns.
  EXPECT_EQ(reads, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->busy(); }, kWaitMs));
  EXPECT_TRUE(charts->findChild<QLabel*>("status_lbl")->text().startsWith("共150期"));
  delete charts.data();
}

TEST_F(ChartsWindowTest, TrendAndBacktestFollowTheRulesOfEachDraw) {
  // The real draws of 2019-2021: 250 under the earlier rules, 185 under today's.
  auto draws = std::make_shared<const std::vector<DrawRecord>>(test::real_draws_2019_2021());
  QPointer<ChartsWindow> charts = computed_charts(draws, 200);

  const QString summary = charts->page("trend_page")->findChild<QLabel*>("summary")->text();
  EXPECT_TRUE(summary.contains(QStringLiteral("其中250期为旧规则（7位数字均为0-9）")))
      << summary.toStdString();
  const QString caption = charts->findChild<QLabel*>("count_caption")->text();
  EXPECT_TRUE(caption.contains(
      QStringLiteral("期望：前区每个数字43.50次，后区0-9每个号码37.33次、10-14每个号码12.33次")))
      << caption.toStdString();

  // Back number 12 was drawn 7 times: 29 expected for 1/15 of every draw would make it a rare
  // shortfall, but 12.33 over the draws that could have it does not. 1 (25 against 37.33) and
  // 14 (22 against 12.33) stray further than 5 % of draws would, each on its side.
  auto* counts = charts->findChild<QTableWidget*>("count_table");
  const auto background = [&](int column) { return counts->item(6, column)->background(); };
  EXPECT_EQ(counts->item(6, 12)->text(), QStringLiteral("7"));
  EXPECT_EQ(background(12).style(), Qt::NoBrush);
  EXPECT_EQ(background(0).style(), Qt::NoBrush);
  ASSERT_NE(background(1).style(), Qt::NoBrush);
  EXPECT_GT(background(1).color().blue(), background(1).color().red());
  ASSERT_NE(background(14).style(), Qt::NoBrush);
  EXPECT_GT(background(14).color().red(), background(14).color().blue());

  // 200 steps asked, 185 draws under today's rules to predict.
  const QString backtest = charts->page("backtest_page")->findChild<QLabel*>("summary")->text();
  EXPECT_TRUE(backtest.contains(QStringLiteral("按当前参数回测最近185期")))
      << backtest.toStdString();
  EXPECT_TRUE(
      backtest.contains(QStringLiteral("只回测2020-10-13（第20100期）起的现行规则下的开奖")))
      << backtest.toStdString();
  EXPECT_TRUE(backtest.contains(QStringLiteral("现行规则下只有185期可作回测目标，已回测185期")))
      << backtest.toStdString();
  EXPECT_EQ(series_of<QLineSeries>(charts->findChild<QChartView*>("backtest_chart"), 0)->count(),
            185);
  delete charts.data();
}

TEST_F(ChartsWindowTest, ClosingDuringTheComputationDropsItsResult) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto draws = std::make_shared<const std::vector<DrawRecord>>(generated_draws(100, 3));
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [&] {
        return ChartInputs{draws, AnalysisParameters{}};
      },
      ChartsSettings{dialogs, 10, [released] { released.wait(); }});
  charts->close();
  // The window must be destroyed while the worker is still blocked. If closing waited for the
  // worker, this could not succeed, because the release comes only afterwards.
  ASSERT_TRUE(QTest::qWaitFor([&] { return charts.isNull(); }, kWaitMs));
  // Only now does the computation run, and its result arrives with no window left to receive it.
  release.set_value();
  QTest::qWait(50);  // the worker's post finds no window and is dropped
}

TEST_F(ChartsWindowTest, ClosingStopsALargeComputationWithinASecond) {
  // 200,000 draws, every difference kept, no rounding and no cap on the tickets: the backtest
  // alone would keep a core busy for many seconds after the window is gone.
  auto draws = std::make_shared<const std::vector<DrawRecord>>(generated_draws(200'000, 7));
  AnalysisParameters parameters;
  // The lower limit of 1 and the huge upper limit keep the differences from being filtered out, so
  // the amount of work stays large.
  parameters.min_text = ">=1";
  parameters.max_text = "1000000000";
  parameters.rounding = Rounding::none;
  // The hook sets this flag on the worker's thread while the test polls it here, so it has to be
  // atomic.
  std::atomic<bool> computing{false};
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [&] {
        return ChartInputs{draws, parameters};
      },
      ChartsSettings{dialogs, kChartBacktestSteps, [&] { computing = true; }});
  ASSERT_TRUE(QTest::qWaitFor([&] { return computing.load(); }, kWaitMs));
  QTest::qWait(1500);  // into the backtest
  // This guards the measurement: had the job already finished, the close below would have nothing
  // to stop and the time would prove nothing.
  ASSERT_TRUE(charts->busy());

  // The clock starts before the close, so the second covers both the window's own destruction and
  // the end of the job. The steady clock is not affected by changes to the system time.
  const auto closed = std::chrono::steady_clock::now();
  charts->close();
  // The window goes at once; its worker's thread ends when the job sees the stop.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return charts.isNull() && abandoned_jobs_running() == 0; }, kWaitMs));
  // The wait above tests both conditions together, since a vanished window alone would say nothing
  // about a thread that is still computing.
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
}

TEST_F(ChartsWindowTest, EachTabSavesItsPictureAsPng) {
  ChartsWindow* charts = open_charts_from_menu(generated_draws(300, 8));
  ASSERT_NE(charts, nullptr);
  wait_idle(charts);
  auto* tabs = charts->findChild<QTabWidget*>("charts_tabs");
  const std::filesystem::path folder = std::filesystem::current_path();
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    QWidget* page = tabs->widget(tab);
    QWidget* picture = page->findChild<QWidget*>("picture");
    ASSERT_NE(picture, nullptr);
    const QString path = QString::fromStdString((folder / ("tab" + std::to_string(tab))).string());
    dialogs->save_path = path + ".png";
    dialogs->shown.clear();
    QTest::mouseClick(page->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
    wait_idle(charts);

    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("保存图片"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("七星彩%1.png").arg(tabs->tabText(tab)));
    EXPECT_EQ(dialogs->last_save_request->default_suffix, QStringLiteral("png"));
    EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("information"));
    const QImage image(*dialogs->save_path);
    ASSERT_FALSE(image.isNull()) << "tab " << tab;
    // The 走势图 saves all of its chart, the other pages what they show.
    if (page == charts->page("trend_page")) {
      EXPECT_GT(image.height(), 300 * 10);
    } else {
      EXPECT_EQ(image.size(), picture->size() * picture->devicePixelRatio()) << "tab " << tab;
    }
    EXPECT_GT(picture->width(), 500);
  }

  // Cancelled: nothing is written and nothing is said.
  dialogs->save_path.reset();
  dialogs->shown.clear();
  charts->save_picture(charts->page("differences_page"));
  EXPECT_EQ(dialogs->shown.size(), 1u);

  // A folder that does not exist: the failure is shown.
  dialogs->save_path = QString::fromStdString((folder / "missing" / "x.png").string());
  dialogs->shown.clear();
  charts->save_picture(charts->page("groups_page"));
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("error"));
  EXPECT_TRUE(dialogs->shown[1].text.startsWith(QStringLiteral("保存失败：")));
}

// 35 draws, oldest first: the three oldest under the earlier rules. The first position has 7 in
// the three oldest, 8 in the next two and then 1 and 2 in turns; the back has 3 in the three
// oldest, 12 once after them, then the row's last digit, as every other position has.
std::vector<DrawRecord> worked_history() {
  std::vector<DrawRecord> draws;
  for (int row = 0; row < 35; ++row) {
    DrawRecord draw;
    draw.issue = std::to_string(21001 + row);
    draw.date = row < 3 ? Date{2020, 10, 5 + 2 * row} : Date{2021, 1, 1};
    const std::int64_t other = row % 10;
    const std::int64_t first = row < 3 ? 7 : row < 5 ? 8 : row % 2 == 0 ? 1 : 2;
    draw.front_numbers = {first, other, other, other, other, other};
    draw.back_number = row < 3 ? 3 : row == 3 ? 12 : other;
    draws.push_back(draw);
  }
  std::reverse(draws.begin(), draws.end());
  return draws;
}

QString cell_text(const QAbstractItemModel* model, int row, int column,
                  int role = Qt::DisplayRole) {
  return model->data(model->index(row, column), role).toString();
}

TEST_F(ChartsWindowTest, TrendChartShowsEachDrawsNumbersAndGapsOverTheChosenPeriod) {
  auto draws = std::make_shared<const std::vector<DrawRecord>>(worked_history());
  QPointer<ChartsWindow> charts = computed_charts(draws, 10);
  const TrendTable engine = trend_table(*draws);
  const QAbstractItemModel* grid = charts->findChild<QTableView*>("trend_view")->model();
  const QAbstractItemModel* footer = charts->findChild<QTableView*>("trend_footer")->model();
  auto* period = charts->findChild<QComboBox*>("trend_period");
  ASSERT_EQ(period->count(), 6);
  EXPECT_EQ(period->itemText(0), QStringLiteral("最近30期"));
  EXPECT_EQ(period->itemText(4), QStringLiteral("自定义期数"));
  EXPECT_EQ(period->itemText(5), QStringLiteral("按日期"));
  EXPECT_EQ(period->currentText(), QStringLiteral("全部"));
  EXPECT_EQ(charts->trend_period(), TrendPeriod::all());

  // All draws, oldest at the top: the drawn number, or the draws since it was last drawn there.
  // The issues are the grid's row headers, under a corner that names them.
  EXPECT_NE(charts->findChild<QAbstractButton*>("issue_corner"), nullptr);
  ASSERT_EQ(grid->rowCount(), 35);
  EXPECT_EQ(grid->headerData(0, Qt::Vertical).toString(), QStringLiteral("21001"));
  EXPECT_EQ(grid->headerData(0, Qt::Horizontal, kTrendGroupRole).toString(),
            QStringLiteral("第1位"));
  EXPECT_EQ(grid->headerData(72, Qt::Horizontal).toString(), QStringLiteral("12"));
  EXPECT_EQ(grid->headerData(72, Qt::Horizontal, kTrendGroupRole).toString(),
            QStringLiteral("后区"));
  EXPECT_EQ(grid->headerData(78, Qt::Horizontal).toString(), QStringLiteral("012路"));
  const int seven = 7;
  EXPECT_EQ(cell_text(grid, 2, seven), QStringLiteral("7"));
  EXPECT_TRUE(grid->data(grid->index(2, seven), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(cell_text(grid, 10, seven), QStringLiteral("8"));
  EXPECT_EQ(cell_text(grid, 0, 9), QStringLiteral("1"));
  // Back 12 could not be drawn before 20100: no number there, and the tip says why.
  const int twelve = 72;
  EXPECT_EQ(cell_text(grid, 0, twelve), QString());
  EXPECT_TRUE(cell_text(grid, 0, twelve, Qt::ToolTipRole).contains(QStringLiteral("旧规则")));
  const TrendColours colours = TrendColours::of(charts->palette());
  EXPECT_EQ(grid->data(grid->index(0, twelve), Qt::BackgroundRole).value<QBrush>().color(),
            colours.impossible);
  EXPECT_EQ(cell_text(grid, 3, twelve), QStringLiteral("12"));
  EXPECT_EQ(cell_text(grid, 4, twelve), QStringLiteral("1"));
  // The shapes of row 10: 1 and five 0s.
  EXPECT_EQ(cell_text(grid, 10, 75), QStringLiteral("1"));
  EXPECT_EQ(cell_text(grid, 10, 76), QStringLiteral("1:5"));
  EXPECT_EQ(cell_text(grid, 10, 77), QStringLiteral("0:6"));
  EXPECT_EQ(cell_text(grid, 10, 78), QStringLiteral("5:1:0"));

  // Under it, the figures of first-position 7 beside their expectations.
  ASSERT_EQ(footer->rowCount(), 10);
  EXPECT_EQ(footer->headerData(0, Qt::Vertical).toString(), QStringLiteral("出现次数"));
  EXPECT_EQ(footer->headerData(1, Qt::Vertical).toString(), QStringLiteral("期望"));
  EXPECT_EQ(footer->headerData(8, Qt::Vertical).toString(), QStringLiteral("最大连出"));
  const QStringList all_seven = {QStringLiteral("3"),   QStringLiteral("3.5"),
                                 QStringLiteral("32"),  QString(),
                                 QStringLiteral("8.0"), QString(),
                                 QStringLiteral("32"),  QString(),
                                 QStringLiteral("3"),   QString()};
  const TrendWindow all = trend_window(engine, *draws, TrendPeriod::all());
  for (int row = 0; row < 10; ++row) {
    const QString expected =
        row % 2 == 0
            ? all_seven[row]
            : QString::number(all.columns[7][static_cast<std::size_t>(row / 2)].expected, 'f', 1);
    EXPECT_EQ(cell_text(footer, row, seven), expected) << "row " << row;
  }

  // The grid keeps 20 draws in view and the footer shows what room is left, at most all its rows;
  // dragged down, it shrinks and the draws get the room. Its columns stay under the grid's.
  auto* grid_view = charts->findChild<QTableView*>("trend_view");
  auto* footer_view = charts->findChild<QTableView*>("trend_footer");
  auto* splitter = charts->findChild<QSplitter*>("trend_splitter");
  ASSERT_NE(splitter, nullptr);
  charts->findChild<QTabWidget*>("charts_tabs")->setCurrentWidget(charts->page("trend_page"));
  charts->resize(1100, 760);
  charts->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(charts));
  EXPECT_LE(footer_view->height(), footer_view->maximumHeight());
  EXPECT_GE(grid_view->viewport()->height(),
            kTrendRowsShown * grid_view->verticalHeader()->defaultSectionSize());
  const int grid_height = grid_view->height();
  splitter->setSizes({grid_height + footer_view->height(), 0});
  EXPECT_LE(footer_view->height(), footer_view->minimumHeight());
  EXPECT_GT(grid_view->height(), grid_height);
  EXPECT_EQ(footer_view->viewport()->width(), grid_view->viewport()->width());
  EXPECT_EQ(footer_view->verticalHeader()->width(), grid_view->verticalHeader()->width());

  // The newest 30: their rows and counts, their gaps carried over from the draws before them.
  period->setCurrentIndex(0);
  EXPECT_EQ(charts->trend_period(), TrendPeriod::last(30));
  wait_idle(charts);
  ASSERT_EQ(grid->rowCount(), 30);
  EXPECT_EQ(grid->headerData(0, Qt::Vertical).toString(), QStringLiteral("21006"));
  EXPECT_EQ(cell_text(grid, 0, seven), QStringLiteral("3"));  // 7 was drawn in 21003
  EXPECT_EQ(cell_text(grid, 5, seven), QStringLiteral("8"));
  EXPECT_TRUE(cell_text(grid, 5, seven, Qt::ToolTipRole).contains(QStringLiteral("已遗漏8期")));
  EXPECT_EQ(cell_text(footer, 0, seven), QStringLiteral("0"));
  EXPECT_EQ(cell_text(footer, 2, seven), QStringLiteral("32"));
  EXPECT_EQ(cell_text(footer, 4, seven), QStringLiteral("30.0"));
  EXPECT_EQ(cell_text(footer, 6, seven), QStringLiteral("32"));
  EXPECT_EQ(cell_text(footer, 8, seven), QStringLiteral("0"));
  EXPECT_EQ(count_row_totals(charts), std::vector<int>(7, 30));
  const QString summary = charts->page("trend_page")->findChild<QLabel*>("summary")->text();
  EXPECT_TRUE(summary.contains(QStringLiteral("走势图：最近30期"))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("一直往前数到已载入的最早一期")))
      << summary.toStdString();
  EXPECT_FALSE(summary.contains(QStringLiteral("期为旧规则"))) << summary.toStdString();
  // The legend says how many marks chance alone would give over these 30.
  const TrendWindow last_30 = trend_window(engine, *draws, TrendPeriod::last(30));
  const QString legend = charts->findChild<QLabel*>("trend_legend")->text();
  for (const auto& [figure, name] :
       {std::pair{TrendFigure::count, "出现次数"}, std::pair{TrendFigure::longest_gap, "最大遗漏"},
        std::pair{TrendFigure::current_gap, "当前遗漏"},
        std::pair{TrendFigure::longest_run, "最大连出"}}) {
    const TrendMarks& marks = last_30.marks[static_cast<std::size_t>(figure)];
    EXPECT_TRUE(legend.contains(QStringLiteral("%1：75个格子中，纯随机也会有约%2个低于5%，本表%3个")
                                    .arg(QString::fromUtf8(name))
                                    .arg(marks.expected, 0, 'f', 2)
                                    .arg(marks.marked)))
        << legend.toStdString();
  }

  // A refresh keeps the choice.
  charts->refresh();
  wait_idle(charts);
  EXPECT_EQ(grid->rowCount(), 30);
  EXPECT_EQ(period->currentIndex(), 0);
  charts->set_trend_period(TrendPeriod::last(100));
  EXPECT_EQ(period->currentIndex(), 2);
  wait_idle(charts);
  EXPECT_EQ(grid->rowCount(), 35);
  delete charts.data();
}

// Collects the colour pairs whose contrast is too low, so that a failure lists a few of them.
class ContrastCheck {
 public:
  void check(const QColor& text, const QColor& background, const QString& where) {
    ++pairs_;
    if (contrast_ratio(text, background) >= kMinimumContrast) return;
    if (failures_.size() < 10) {
      failures_.push_back(QStringLiteral("%1: %2 on %3 (%4:1)")
                              .arg(where, text.name(), background.name())
                              .arg(contrast_ratio(text, background), 0, 'f', 2)
                              .toStdString());
    }
    ++failed_;
  }
  // Every cell of a model: its text colour on its background, the view's where it sets none.
  void check_model(const QAbstractItemModel* model, const QPalette& palette, const QString& name) {
    for (int row = 0; row < model->rowCount(); ++row) {
      for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        const QVariant text = model->data(index, Qt::ForegroundRole);
        const QVariant back = model->data(index, Qt::BackgroundRole);
        check(text.isValid() ? text.value<QBrush>().color() : palette.color(QPalette::Text),
              back.isValid() ? back.value<QBrush>().color() : palette.color(QPalette::Base),
              QStringLiteral("%1 %2,%3").arg(name).arg(row).arg(column));
      }
    }
  }
  // A chart's texts on every colour of its background.
  void check_chart(const QChartView* view) {
    const QChart* chart = view->chart();
    std::vector<QColor> backgrounds;
    if (const QGradient* gradient = chart->backgroundBrush().gradient()) {
      for (const auto& stop : gradient->stops()) backgrounds.push_back(stop.second);
    } else {
      backgrounds.push_back(chart->backgroundBrush().color());
    }
    std::vector<QColor> texts = {chart->titleBrush().color(), chart->legend()->labelColor()};
    for (const QAbstractAxis* axis : chart->axes()) {
      texts.push_back(axis->labelsBrush().color());
      texts.push_back(axis->titleBrush().color());
    }
    for (const QColor& background : backgrounds) {
      for (const QColor& text : texts) check(text, background, view->objectName());
    }
  }
  int pairs() const { return pairs_; }
  int failed() const { return failed_; }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  int pairs_ = 0;
  int failed_ = 0;
  std::vector<std::string> failures_;
};

TEST_F(ChartsWindowTest, EveryColourReadsInTheLightAndTheDarkPalette) {
  if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStringLiteral("Fusion"));
  }
  const QPalette original = QApplication::palette();
  const QPalette light = QApplication::style()->standardPalette();
  const QPalette dark = dark_fusion_palette();
  QApplication::setPalette(light);
  // The real draws: front and back numbers drawn, back numbers that could not be, marks of
  // every kind, and a backtest.
  auto draws = std::make_shared<const std::vector<DrawRecord>>(test::real_draws_2019_2021());
  QPointer<ChartsWindow> charts = computed_charts(draws, 30);
  auto* grid = charts->findChild<QTableView*>("trend_view");

  // The window opens in the light palette and is switched to the dark one and back while open.
  for (const QPalette& palette : {light, dark, light}) {
    QApplication::setPalette(palette);
    // The charts are drawn again in the new palette's theme, after the window's first paint in it.
    const QChartView* sums = charts->findChild<QChartView*>("sum_chart");
    const QChart::ChartTheme theme =
        is_dark(palette) ? QChart::ChartThemeDark : QChart::ChartThemeLight;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sums->chart()->theme() == theme; }, kWaitMs));
    SCOPED_TRACE(is_dark(palette) ? "dark" : "light");
    ContrastCheck contrast;
    // Every table and chart of every page, found here rather than listed, so that a new one
    // is checked too.
    for (const ChartPageKind& kind : chart_pages()) {
      const ChartPage* page = charts->page(kind.object_name);
      const QList<QTableView*> tables = page->findChildren<QTableView*>();
      const QList<QChartView*> views = page->findChildren<QChartView*>();
      EXPECT_FALSE(tables.isEmpty() && views.isEmpty()) << kind.object_name;
      for (const QTableView* table : tables) {
        contrast.check_model(table->model(), palette, table->objectName());
      }
      for (const QChartView* view : views) contrast.check_chart(view);
    }
    const QColor window = palette.color(QPalette::Window);
    for (const QLabel* label : charts->findChildren<QLabel*>()) {
      contrast.check(label->palette().color(QPalette::WindowText), window, label->objectName());
    }
    contrast.check(grid->horizontalHeader()->palette().color(QPalette::ButtonText),
                   grid->horizontalHeader()->palette().color(QPalette::Button),
                   QStringLiteral("header"));
    EXPECT_GT(contrast.pairs(), 435 * 79);
    EXPECT_EQ(contrast.failed(), 0) << ::testing::PrintToString(contrast.failures());

    // What was drawn before the change is drawn again in the palette's colours.
    const QColor status =
        charts->findChild<QLabel*>("status_lbl")->palette().color(QPalette::WindowText);
    EXPECT_EQ(status, readable_on_window(QColor(Qt::gray), palette));
    const QModelIndex miss = grid->model()->index(434, 1);  // first position, 1 in the newest draw
    ASSERT_NE(grid->model()->data(miss).toString(), QStringLiteral("1"));
    EXPECT_EQ(grid->model()->data(miss, Qt::BackgroundRole).value<QBrush>().color(),
              palette.color(QPalette::Base));
    EXPECT_EQ(charts->findChild<QChartView*>("differences_chart")->chart()->theme(), theme);
  }
  QApplication::setPalette(original);
  delete charts.data();
}

// The trend tab starts from the main window's 分析期数 where that is one of its periods, and keeps
// the user's own choice once made.
TEST_F(ChartsWindowTest, TheTrendPeriodFollowsTheWindowsPeriodUntilOneIsPicked) {
  auto draws = std::make_shared<const std::vector<DrawRecord>>(test::real_draws_2019_2021());
  AnalysisParameters parameters;
  parameters.period_text = "50";
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [&] {
        return ChartInputs{draws, parameters};
      },
      ChartsSettings{dialogs, 10, {}});
  wait_idle(charts);
  EXPECT_EQ(charts->trend_period(), TrendPeriod::last(50));
  EXPECT_EQ(charts->findChild<QTableView*>("trend_view")->model()->rowCount(), 50);

  parameters.period_text = "100";
  charts->refresh();
  wait_idle(charts);
  EXPECT_EQ(charts->trend_period(), TrendPeriod::last(100));

  charts->findChild<QComboBox*>("trend_period")->setCurrentIndex(0);
  wait_idle(charts);
  parameters.period_text = "";
  charts->refresh();
  wait_idle(charts);
  EXPECT_EQ(charts->trend_period(), TrendPeriod::last(30));
  delete charts.data();
}

TEST_F(ChartsWindowTest, EscapeClosesTheWindow) {
  auto draws = std::make_shared<const std::vector<DrawRecord>>(generated_draws(60, 4));
  QPointer<ChartsWindow> charts = computed_charts(draws, 10);
  // Another key leaves it open; Escape closes it from whichever part of it has the key.
  auto* grid = charts->findChild<QTableView*>("trend_view");
  QTest::keyClick(grid, Qt::Key_A);
  QTest::keyClick(grid, Qt::Key_Escape, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  ASSERT_FALSE(charts.isNull());
  EXPECT_TRUE(charts->isVisible());
  QTest::keyClick(grid, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return charts.isNull(); }, kWaitMs));

  // Also while it computes.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  charts = new ChartsWindow(
      nullptr,
      [&] {
        return ChartInputs{draws, AnalysisParameters{}};
      },
      ChartsSettings{dialogs, 10, [released] { released.wait(); }});
  ASSERT_TRUE(charts->busy());
  QTest::keyClick(charts, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return charts.isNull(); }, kWaitMs));
  release.set_value();
}

// Every page of the table is a tab of its own with what a page needs, has its files named like
// it, and is shown and pictured in README's 统计图表 section; and every page file in the source
// folder is in the table. So a page added without one of these fails here.
TEST_F(ChartsWindowTest, EveryPageOfTheTableIsATabWithItsFilesAndItsPlaceInReadme) {
  const QString root = QStringLiteral(TARVELIO_SOURCE_ROOT);
  QFile readme_file(root + QStringLiteral("/README.md"));
  ASSERT_TRUE(readme_file.open(QIODevice::ReadOnly));
  const QString readme = QString::fromUtf8(readme_file.readAll());
  const qsizetype start = readme.indexOf(QStringLiteral("\n## 统计图表\n"));
  ASSERT_GE(start, 0);
  const QString section =
      readme.mid(start, readme.indexOf(QStringLiteral("\n## "), start + 1) - start);

  auto draws = std::make_shared<const std::vector<DrawRecord>>(generated_draws(60, 9));
  QPointer<ChartsWindow> charts = computed_charts(draws, 10);
  auto* tabs = charts->findChild<QTabWidget*>("charts_tabs");
  ASSERT_EQ(static_cast<std::size_t>(tabs->count()), chart_pages().size());
  QStringList in_table;
  for (int tab = 0; tab < tabs->count(); ++tab) {
    const ChartPageKind& kind = chart_pages()[static_cast<std::size_t>(tab)];
    const QString name = QString::fromUtf8(kind.name);
    const QString object_name = QString::fromUtf8(kind.object_name);
    SCOPED_TRACE(kind.object_name);
    in_table << object_name;
    EXPECT_EQ(tabs->tabText(tab), name);
    EXPECT_EQ(tabs->widget(tab), charts->page(kind.object_name));
    EXPECT_EQ(tabs->widget(tab)->objectName(), object_name);
    EXPECT_TRUE(tabs->tabToolTip(tab).startsWith(name + QStringLiteral("：按")))
        << tabs->tabToolTip(tab).toStdString();
    EXPECT_NE(tabs->widget(tab)->findChild<QWidget*>("picture"), nullptr);
    EXPECT_NE(tabs->widget(tab)->findChild<QPushButton*>("save_btn"), nullptr);
    EXPECT_FALSE(tabs->widget(tab)->findChild<QLabel*>("summary")->text().isEmpty());
    for (const char* suffix : {".h", ".cpp"}) {
      EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/src/charts/") + object_name +
                                    QLatin1String(suffix)));
    }
    EXPECT_TRUE(section.contains(name)) << "README's 统计图表 section does not name " << kind.name;
    const QString picture =
        QStringLiteral("docs/screenshots/%1.png").arg(QString::fromUtf8(kind.screenshot));
    EXPECT_TRUE(section.contains(QStringLiteral("](%1)").arg(picture)))
        << "README shows no " << picture.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + picture)) << picture.toStdString();
  }
  QStringList page_files;
  for (const QString& file :
       QDir(root + QStringLiteral("/src/charts")).entryList({QStringLiteral("*_page.h")})) {
    if (file != QStringLiteral("chart_page.h")) page_files << file.chopped(2);
  }
  in_table.sort();
  EXPECT_EQ(page_files, in_table)
      << "a page in src/charts/ that chart_pages() does not list, or the reverse";
  delete charts.data();
}

// The text after `label` up to the first of `ends`.
QString after(const QString& text, const QString& label, const QString& ends) {
  const qsizetype start = text.indexOf(label);
  if (start < 0) return {};
  qsizetype end = start + label.size();
  while (end < text.size() && !ends.contains(text[end])) ++end;
  return text.mid(start + label.size(), end - start - label.size());
}

// The tooltip shown where the pointer rests over `value` of the view's chart; empty when none.
QString tip_at(QChartView* view, QPointF value) {
  QChart* chart = view->chart();
  const QPointF in_chart = chart->mapToPosition(value, chart->series().front());
  const QPoint pos = view->mapFromScene(chart->mapToScene(in_chart));
  QHelpEvent event(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(view->viewport(), &event);
  return event.isAccepted() ? QToolTip::text() : QString();  // ignored where there is none
}

TEST_F(ChartsWindowTest, EveryPointAndBarNamesItsCategoryItsValueAndItsExpectation) {
  auto draws = std::make_shared<const std::vector<DrawRecord>>(test::real_draws_2019_2021());
  QPointer<ChartsWindow> charts = computed_charts(draws, 20);
  charts->resize(1100, 760);
  charts->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(charts));
  auto* tabs = charts->findChild<QTabWidget*>("charts_tabs");
  const auto on_page = [&](const char* page, const char* chart) {
    tabs->setCurrentWidget(charts->page(page));
    auto* view = charts->findChild<QChartView*>(chart);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->isVisible() && view->chart()->plotArea().width() > 100; }, kWaitMs));
    return view;
  };

  // Differences: bin 3 of 15, from 3,000,000 on: its observed and expected counts.
  QChartView* differences = on_page("differences_page", "differences_chart");
  // The toolkit asks for a tooltip only where it has seen the pointer move and rest.
  EXPECT_TRUE(differences->viewport()->hasMouseTracking());
  auto* bars = series_of<QBarSeries>(differences, 0);
  const QString bin = tip_at(differences, {3, bars->barSets()[0]->at(3) / 2});
  EXPECT_EQ(bin,
            QStringLiteral("差值区间起点（万）：300\n实际次数：%1\n期望次数（独立均匀开奖）：%2")
                .arg(bars->barSets()[0]->at(3))
                .arg(bars->barSets()[1]->at(3), 0, 'f', 2));
  EXPECT_EQ(tip_at(differences, {20, 1}), QString());  // beside the plot

  // Groups: the count of a group beside the mean; how many groups hold k draws, beside chance.
  QChartView* groups = on_page("groups_page", "groups_chart");
  auto* counts = series_of<QLineSeries>(groups, 0);
  // A pixel of the plot spans about three groups: the tip names one of those under the pointer.
  const QString group = tip_at(groups, {700, 0.5});
  const int named = after(group, QStringLiteral("第"), QStringLiteral("组")).toInt();
  EXPECT_LE(std::abs(named - 700), 2) << group.toStdString();
  const auto [low, high] = group_range(named);
  EXPECT_EQ(group, QStringLiteral("第%1组（序列号%2–%3）\n期数：%4\n期望：0.29期")
                       .arg(named)
                       .arg(low)
                       .arg(high)
                       .arg(counts->at(named - 1).y()));
  QChartView* holding = charts->findChild<QChartView*>("holding_chart");
  auto* held = series_of<QBarSeries>(holding, 0);
  ASSERT_NE(held, nullptr);
  EXPECT_DOUBLE_EQ(sum_of(held->barSets()[0]), 1500);
  EXPECT_NEAR(sum_of(held->barSets()[1]), 1500, 1e-6);
  EXPECT_EQ(tip_at(holding, {1, 10}),
            QStringLiteral("每组期数：1\n实际组数：%1\n期望组数（独立均匀开奖）：%2")
                .arg(held->barSets()[0]->at(1))
                .arg(held->barSets()[1]->at(1), 0, 'f', 1));

  // Backtest: the step's draw and the three running sums.
  QChartView* backtest = on_page("backtest_page", "backtest_chart");
  auto* cost = series_of<QLineSeries>(backtest, 0);
  auto* won = series_of<QLineSeries>(backtest, 1);
  ASSERT_EQ(cost->count(), 20);
  const QString step = tip_at(backtest, {5, cost->at(4).y()});
  EXPECT_TRUE(
      step.startsWith(QStringLiteral("第5步：第%1期\n累计投注成本：%2元\n累计固定奖金：%3元\n")
                          .arg(QString::fromStdString((*draws)[15].issue))
                          .arg(cost->at(4).y())
                          .arg(won->at(4).y())))
      << step.toStdString();
  EXPECT_TRUE(step.contains(QStringLiteral("累计期望奖金（随机选号）："))) << step.toStdString();

  // 和值: the draw under the pointer, its date, its sum beside the expectation.
  tabs->setCurrentWidget(charts->page("trend_page"));
  charts->findChild<QTabWidget*>("trend_views")->setCurrentIndex(2);
  auto* sums = charts->findChild<QChartView*>("sum_chart");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return sums->isVisible() && sums->chart()->plotArea().width() > 100; }, kWaitMs));
  // The 200th draw of the 435, in the middle of the plot.
  const DrawRecord& two_hundredth = (*draws)[435 - 200];
  int front_sum = 0;
  for (const std::int64_t digit : two_hundredth.front_numbers) front_sum += static_cast<int>(digit);
  const QString sum = tip_at(sums, {200, 20});
  EXPECT_TRUE(sum.startsWith(QStringLiteral("第%1期（%2）前区和值%3；独立均匀开奖的期望27.00")
                                 .arg(QString::fromStdString(two_hundredth.issue),
                                      QString::fromStdString(two_hundredth.date.to_string()))
                                 .arg(front_sum)))
      << sum.toStdString();
  delete charts.data();
}

// A sink that keeps what a task logs.
class LogSink : public TaskSink {
 public:
  void log(const std::string& text) override { logged += text; }
  void store_draws(DrawList) override {}
  void store_sequences(SequenceList) override {}
  void store_engines(EngineSet) override {}
  void update_info() override {}
  void show_info(const std::string&, const std::string&) override {}
  std::string logged;
};

TEST_F(ChartsWindowTest, TheBacktestTakesItsStepsAndSeedAsTheCommandLineDoes) {
  auto draws =
      std::make_shared<const std::vector<DrawRecord>>(test::uniform_random_draws(300, 12, 2026300));
  AnalysisParameters parameters;
  parameters.rounding = Rounding::thousand;  // random suffixes: the seed matters
  parameters.min_text = ">=1";
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [&] {
        return ChartInputs{draws, parameters};
      },
      ChartsSettings{.dialogs = dialogs});
  wait_idle(charts);
  ChartPage* page = charts->page("backtest_page");
  auto* steps = page->findChild<QSpinBox*>("backtest_steps");
  auto* seed = page->findChild<QLineEdit*>("backtest_seed");
  auto* rerun = page->findChild<QPushButton*>("rerun_btn");
  auto* summary = page->findChild<QLabel*>("summary");
  auto* chart = charts->findChild<QChartView*>("backtest_chart");
  const auto tier_cells = [&] {
    QStringList cells;
    auto* tiers = page->findChildren<QTableWidget*>().front();
    for (int row = 0; row < tiers->rowCount(); ++row) cells << tiers->item(row, 1)->text();
    return cells;
  };

  // As `backtest` without options: 100 steps, and a seed chosen and named.
  EXPECT_EQ(steps->value(), 100);
  EXPECT_EQ(steps->minimum(), 0);
  EXPECT_TRUE(seed->text().isEmpty());
  EXPECT_EQ(series_of<QLineSeries>(chart, 0)->count(), 100);
  const QString chosen =
      after(summary->text(), QStringLiteral("随机种子："), QStringLiteral("（。"));
  ASSERT_FALSE(chosen.isEmpty()) << summary->text().toStdString();
  EXPECT_TRUE(summary->text().contains(
      QStringLiteral("（未填写，本次随机选取；填入此种子可重现本次回测）")));

  // The chosen seed typed in gives the same run again.
  const QString first_summary = summary->text();
  const QStringList first_tiers = tier_cells();
  seed->setText(chosen);
  QTest::mouseClick(rerun, Qt::LeftButton);
  wait_idle(charts);
  EXPECT_EQ(tier_cells(), first_tiers);
  EXPECT_EQ(summary->text(),
            QString(first_summary)
                .replace(QStringLiteral("（未填写，本次随机选取；填入此种子可重现本次回测）"),
                         QString()));

  // 40 steps under seed 7: what `backtest --steps 40 --seed 7` prints, the same digits.
  steps->setValue(40);
  seed->setText(QStringLiteral("7"));
  QTest::keyClick(seed, Qt::Key_Return);
  wait_idle(charts);
  EXPECT_EQ(series_of<QLineSeries>(chart, 0)->count(), 40);
  LogSink sink;
  backtest_task(draws, BacktestRequest{parameters, 40, 7}, ReportForm::text, sink);
  const QString report = QString::fromStdString(sink.logged);
  const QString text = summary->text();
  EXPECT_TRUE(text.contains(QStringLiteral("按当前参数回测最近40期"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("随机种子：7。"))) << text.toStdString();
  EXPECT_EQ(after(text, QStringLiteral("回报率"), QStringLiteral("。")),
            after(report, QStringLiteral("回报率："), QStringLiteral("（")));
  EXPECT_EQ(after(text, QStringLiteral("共"), QStringLiteral("注")) + QStringLiteral("注"),
            after(report, QStringLiteral("预测总注数："), QStringLiteral("\n")));
  EXPECT_EQ(after(text, QStringLiteral("成本"), QStringLiteral("，")),
            after(report, QStringLiteral("投注成本："), QStringLiteral("（")));
  // The other pages keep their figures: only the backtest ran again.
  EXPECT_TRUE(
      charts->findChild<QLabel*>("status_lbl")->text().startsWith(QStringLiteral("共300期")));

  // A seed the command line would refuse is refused in the same words.
  seed->setText(QStringLiteral("18446744073709551616"));
  QTest::mouseClick(rerun, Qt::LeftButton);
  wait_idle(charts);
  EXPECT_EQ(summary->text(),
            QStringLiteral(
                "随机种子须为 0 到 18446744073709551615 之间的整数，不能是“18446744073709551616”"));
  EXPECT_EQ(chart->chart()->series().size(), 0);

  // The steps asked when the window opens are where the page starts.
  delete charts.data();
  charts = computed_charts(draws, 30);
  EXPECT_EQ(charts->page("backtest_page")->findChild<QSpinBox*>("backtest_steps")->value(), 30);
  delete charts.data();
}

TEST_F(ChartsWindowTest, ReopenedInTheSameRunItKeepsItsTabAndSize) {
  ChartsWindow* charts = open_charts_from_menu(generated_draws(120, 13));
  ASSERT_NE(charts, nullptr);
  wait_idle(charts);
  auto* tabs = charts->findChild<QTabWidget*>("charts_tabs");
  EXPECT_EQ(tabs->currentWidget(), charts->page("differences_page"));
  tabs->setCurrentWidget(charts->page("backtest_page"));
  charts->resize(750, 700);
  QPointer<ChartsWindow> closed = charts;
  QTest::keyClick(charts, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, kWaitMs));

  for (QAction* menu : window->menuBar()->actions()) {
    if (menu->text() != QStringLiteral("工具")) continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == QStringLiteral("统计图表")) item->trigger();
    }
  }
  charts = window->findChild<ChartsWindow*>();
  ASSERT_NE(charts, nullptr);
  wait_idle(charts);
  EXPECT_EQ(charts->findChild<QTabWidget*>("charts_tabs")->currentWidget(),
            charts->page("backtest_page"));
  EXPECT_EQ(charts->size(), QSize(750, 700));
}

}  // namespace
}  // namespace tarvelio
