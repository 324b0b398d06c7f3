// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/charts_window.h"

#include "app/qxc_gui.h"
#include "gui/worker.h"
#include "support/real_draws.h"
#include "window_fixture.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

  // Waiting runs the event loop, which lets the worker's result be delivered to the window. The
  // ASSERT leaves only this helper: after a timeout the failure is recorded and the calling test
  // goes on.
  static void wait_idle(ChartsWindow* charts) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->busy(); }, kWaitMs));
  }
};

TEST_F(ChartsWindowTest, OpensFromTheMenuWithFourTabsOfTheWindowsDataAndFields) {
  const std::vector<DrawRecord> draws = generated_draws(400, 11);
  ChartsWindow* charts = open_charts_from_menu(draws, [&] {
    child<QLineEdit>("ent_period")->setText(QStringLiteral("120"));
    // With this box checked and the next one cleared, the status line must report rounding to
    // thousands (千位).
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
  // Each of the 120 differences lands in exactly one bin, so the observed counts add up exactly.
  // The expected counts are fractions whose sum may carry rounding error, so they get a tolerance.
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
  // The groups cover all 400 draws, not just the period of 120, so the mean line lies at 400 /
  // 1500, about 0.27.
  EXPECT_DOUBLE_EQ(total, 400);
  EXPECT_DOUBLE_EQ(mean->at(0).y(), 400.0 / 1500);

  // Trend: the 50 newest draws, newest at the bottom; counts over the period of 120.
  auto* trend = charts->findChild<QTableWidget*>("trend_table");
  ASSERT_EQ(trend->rowCount(), 50);
  ASSERT_EQ(trend->columnCount(), 8);
  // Draws come newest first and rows run oldest first, so draw k sits in row 49 - k: draw 0 in row
  // 49, draw 49 in row 0.
  EXPECT_EQ(trend->item(49, 0)->text(), QString::fromStdString(draws[0].issue));
  EXPECT_EQ(trend->item(0, 0)->text(), QString::fromStdString(draws[49].issue));
  EXPECT_EQ(trend->item(49, 7)->text(), QString::number(draws[0].back_number));
  auto* count_table = charts->findChild<QTableWidget*>("count_table");
  ASSERT_EQ(count_table->rowCount(), 7);
  for (int row = 0; row < 7; ++row) {
    int row_total = 0;
    for (int column = 0; column < 15; ++column) {
      // Cells for digits a position cannot have hold no item and must be skipped. Each row counts
      // one position over the period, and every draw adds one digit to it, which makes the row
      // total 120.
      if (const QTableWidgetItem* item = count_table->item(row, column)) {
        row_total += item->text().toInt();
      }
    }
    EXPECT_EQ(row_total, 120) << "row " << row;
  }
  EXPECT_EQ(count_table->item(0, 10), nullptr);  // front positions have digits 0-9 only

  // Backtest: 100 steps of at most 20 tickets, cumulative cost rising to the total.
  auto* backtest = charts->findChild<QChartView*>("backtest_chart");
  auto* cost = series_of<QLineSeries>(backtest, 0);
  ASSERT_NE(cost, nullptr);
  ASSERT_EQ(cost->count(), 100);
  EXPECT_EQ(backtest->chart()->series().size(), 3);
  EXPECT_GT(cost->at(99).y(), 0);
  // The bound is 100 steps times 20 tickets times 2 for each ticket, 4000. It is an upper limit
  // because a step may have fewer than 20 tickets.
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
  // The status label was emptied before the second trigger, so the text checked below can only
  // come from a new computation in the window that was already open.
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
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [&] {
        return ChartInputs{draws, AnalysisParameters{}};
      },
      ChartsSettings{dialogs, 200, {}});
  wait_idle(charts);

  // More than one page has a label named "summary", so the lookup starts from the page of the
  // wanted tab instead of the whole window.
  const QString summary = charts->findChild<QTabWidget*>("charts_tabs")
                              ->widget(ChartsWindow::trend_tab)
                              ->findChild<QLabel*>("summary")
                              ->text();
  EXPECT_TRUE(summary.contains(QStringLiteral("其中250期为旧规则（7位数字均为0-9）")))
      << summary.toStdString();
  const QString caption = charts->findChild<QLabel*>("count_caption")->text();
  // There are 250 + 185 = 435 draws. A front digit is expected 435 / 10 = 43.50 times. Back
  // numbers 0-9 could appear under both rules: 250 / 10 + 185 / 15 = 37.33. Back numbers 10-14
  // exist only under today's rules: 185 / 15 = 12.33.
  EXPECT_TRUE(caption.contains(
      QStringLiteral("期望：前区每个数字43.50次，后区0-9每个号码37.33次、10-14每个号码12.33次")))
      << caption.toStdString();

  // Back number 12 was drawn 7 times: 29 expected for 1/15 of every draw would make it a rare
  // shortfall, but 12.33 over the draws that could have it does not. 1 (25 against 37.33) and
  // 14 (22 against 12.33) stray further than 5 % of draws would, each on its side.
  auto* counts = charts->findChild<QTableWidget*>("count_table");
  // Row 6 is the back number, and the column is the number itself.
  const auto background = [&](int column) { return counts->item(6, column)->background(); };
  EXPECT_EQ(counts->item(6, 12)->text(), QStringLiteral("7"));
  // A cell without a brush is not highlighted, which is how a count within the ordinary spread
  // looks.
  EXPECT_EQ(background(12).style(), Qt::NoBrush);
  EXPECT_EQ(background(0).style(), Qt::NoBrush);
  ASSERT_NE(background(1).style(), Qt::NoBrush);
  // A bluer background marks a count below the expected one, and a redder one, as for 14 below, a
  // count above it.
  EXPECT_GT(background(1).color().blue(), background(1).color().red());
  ASSERT_NE(background(14).style(), Qt::NoBrush);
  EXPECT_GT(background(14).color().red(), background(14).color().blue());

  // 200 steps asked, 185 draws under today's rules to predict.
  const QString backtest = charts->findChild<QTabWidget*>("charts_tabs")
                               ->widget(ChartsWindow::backtest_tab)
                               ->findChild<QLabel*>("summary")
                               ->text();
  EXPECT_TRUE(backtest.contains(QStringLiteral("按当前参数回测最近185期")))
      << backtest.toStdString();
  EXPECT_TRUE(
      backtest.contains(QStringLiteral("只回测2020-10-13（第20100期）起的现行规则下的开奖")))
      << backtest.toStdString();
  EXPECT_TRUE(backtest.contains(QStringLiteral("现行规则下只有185期可作回测目标，已回测185期")))
      << backtest.toStdString();
  // The cost line has one point for each step actually run, so it shows the reduced count of 185
  // and not the 200 asked for.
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
    // Pages use the same object names for their picture and save button, so both are looked up
    // inside the page and not in the window.
    QWidget* picture = page->findChild<QWidget*>("picture");
    ASSERT_NE(picture, nullptr);
    const QString path = QString::fromStdString((folder / ("tab" + std::to_string(tab))).string());
    // This is the answer the recording dialogs give to the next save request. The record is
    // cleared on each round so that the counts below belong to one tab.
    dialogs->save_path = path + ".png";
    dialogs->shown.clear();
    QTest::mouseClick(page->findChild<QPushButton*>("save_btn"), Qt::LeftButton);

    // A successful save shows two dialogs in order: the request for a file name, then the
    // information box. The ASSERT protects the indexed accesses that follow.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("保存图片"));
    // The suggested name is built from the tab's title, for example 七星彩差值分布.png for the first tab.
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("七星彩%1.png").arg(tabs->tabText(tab)));
    EXPECT_EQ(dialogs->last_save_request->default_suffix, QStringLiteral("png"));
    EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("information"));
    const QImage image(*dialogs->save_path);
    ASSERT_FALSE(image.isNull()) << "tab " << tab;
    // Widget sizes are in logical pixels and the image is in device pixels: at a ratio of 2, a
    // picture 600 wide is saved 1200 wide.
    EXPECT_EQ(image.size(), picture->size() * picture->devicePixelRatio()) << "tab " << tab;
    EXPECT_GT(picture->width(), 500);
  }

  // Cancelled: nothing is written and nothing is said.
  dialogs->save_path.reset();
  dialogs->shown.clear();
  charts->save_picture(ChartsWindow::differences_tab);
  // The one entry is the request for a file name itself. An information or error box after it
  // would make two.
  EXPECT_EQ(dialogs->shown.size(), 1u);

  // A folder that does not exist: the failure is shown.
  dialogs->save_path = QString::fromStdString((folder / "missing" / "x.png").string());
  dialogs->shown.clear();
  charts->save_picture(ChartsWindow::groups_tab);
  ASSERT_EQ(dialogs->shown.size(), 2u);
  // The request comes first again, so the error is the second entry. Only the start of its text is
  // compared, leaving the reason after it free.
  EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("error"));
  EXPECT_TRUE(dialogs->shown[1].text.startsWith(QStringLiteral("保存失败：")));
}

}  // namespace
}  // namespace tarvelio
