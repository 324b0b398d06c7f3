// SPDX-License-Identifier: GPL-3.0-or-later
// The 号码走势 page: periods of one's own (a number of draws, dates), the whole chart saved as a
// PNG band by band, the table exported as CSV, and room for 20 draws on the screen.
#include "charts/trend_page.h"
#include "charts/charts_window.h"
#include "charts/trend_chart.h"
#include "core/number_text.h"
#include "gui/palette_colours.h"
#include "history/draw_file_import.h"
#include "recording_dialogs.h"
#include "support/random_draws.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"
#include "workflow/trend_report.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace tarvelio {
namespace {

constexpr int kWaitMs = 20000;

class TrendPageTest : public ::testing::Test {
 protected:
  void TearDown() override { delete charts.data(); }

  // The charts window over `draws` with the main window's 分析期数 `period`, computed.
  void open(std::vector<DrawRecord> draws, const std::string& period = {}) {
    list = std::make_shared<const std::vector<DrawRecord>>(std::move(draws));
    AnalysisParameters parameters;
    parameters.period_text = period;
    charts = new ChartsWindow(
        nullptr,
        [this, parameters] {
          return ChartInputs{list, parameters};
        },
        ChartsSettings{dialogs, 10, {}});
    page = charts->findChild<TrendPage*>();
    ASSERT_NE(page, nullptr);
    wait();
  }
  void wait() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->busy() && !page->busy(); }, kWaitMs));
  }
  // On the page: every page has its own 保存图片.
  template <typename T>
  T* find(const char* name) {
    T* found = page->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  const QAbstractItemModel* grid() { return find<QTableView>("trend_view")->model(); }
  QString first_issue() { return grid()->headerData(0, Qt::Vertical).toString(); }
  QString newest_issue() {
    return grid()->headerData(grid()->rowCount() - 1, Qt::Vertical).toString();
  }

  std::shared_ptr<test::RecordingDialogs> dialogs = std::make_shared<test::RecordingDialogs>();
  test::TempDir folder;
  DrawList list;
  QPointer<ChartsWindow> charts;
  TrendPage* page = nullptr;
};

TEST_F(TrendPageTest, PeriodsOfOnesOwnAsANumberOfDrawsOrDates) {
  open(test::real_draws_2019_2021());
  auto* period = find<QComboBox>("trend_period");
  auto* draws = find<QSpinBox>("trend_draws");
  auto* from = find<QDateEdit>("trend_from");
  auto* to = find<QDateEdit>("trend_to");
  EXPECT_TRUE(draws->isHidden());
  EXPECT_TRUE(from->isHidden());

  // A number of one's own starts from the draws shown and takes any number up to all of them.
  period->setCurrentIndex(4);
  EXPECT_FALSE(draws->isHidden());
  EXPECT_EQ(draws->value(), 435);
  EXPECT_EQ(draws->maximum(), 435);
  draws->setValue(7);
  wait();
  EXPECT_EQ(page->trend_period(), TrendPeriod::last(7));
  EXPECT_EQ(grid()->rowCount(), 7);
  EXPECT_EQ(newest_issue(), QStringLiteral("21151"));
  EXPECT_EQ(grid()->headerData(6, Qt::Vertical, kTrendDateRole).toString(),
            QStringLiteral("2021-12-31"));

  // Dates start from those of the draws shown; both days are included.
  period->setCurrentIndex(5);
  EXPECT_TRUE(draws->isHidden());
  EXPECT_FALSE(from->isHidden());
  EXPECT_EQ(from->date(), QDate(2021, 12, 17));
  EXPECT_EQ(to->date(), QDate(2021, 12, 31));
  from->setDate(QDate(2020, 10, 9));
  to->setDate(QDate(2020, 10, 16));
  wait();
  EXPECT_EQ(page->trend_period(), TrendPeriod::dates(Date{2020, 10, 9}, Date{2020, 10, 16}));
  EXPECT_EQ(first_issue(), QStringLiteral("20098"));
  EXPECT_EQ(newest_issue(), QStringLiteral("20101"));
  // The period ends before the newest draw: its current gap is that of its own newest draw.
  const QAbstractItemModel* footer = find<QTableView>("trend_footer")->model();
  const TrendTable table = trend_table(*list);
  const TrendWindow window =
      trend_window(table, *list, TrendPeriod::dates(Date{2020, 10, 9}, Date{2020, 10, 16}));
  const int back_one = trend_column_index(kFrontDigitCount, 1);
  EXPECT_EQ(footer->data(footer->index(6, back_one)).toString(),
            QString::number(table.gap(window.end_row - 1, back_one)));
  EXPECT_TRUE(find<QLabel>("summary")->text().contains(
      QStringLiteral("走势图：2020-10-09至2020-10-16的4期")));

  // Days without a draw: nothing to show, and the page says so.
  from->setDate(QDate(2021, 1, 6));
  to->setDate(QDate(2021, 1, 7));
  wait();
  EXPECT_EQ(grid()->rowCount(), 0);
  EXPECT_EQ(find<QLabel>("trend_status")->text(), QStringLiteral("2021-01-06至2021-01-07没有开奖"));
  QTest::mouseClick(find<QPushButton>("csv_btn"), Qt::LeftButton);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));

  // Chosen periods stay through a refresh; back to a fixed one.
  charts->refresh();
  wait();
  EXPECT_EQ(page->trend_period(), TrendPeriod::dates(Date{2021, 1, 6}, Date{2021, 1, 7}));
  period->setCurrentIndex(3);
  wait();
  EXPECT_EQ(grid()->rowCount(), 435);
}

// Until one is picked, the page shows the main window's 分析期数, any number of draws.
TEST_F(TrendPageTest, FollowsTheMainWindowsPeriodOfAnyLength) {
  open(test::real_draws_2019_2021(), "120");
  EXPECT_EQ(page->trend_period(), TrendPeriod::last(120));
  EXPECT_EQ(find<QComboBox>("trend_period")->currentIndex(), 4);
  EXPECT_EQ(find<QSpinBox>("trend_draws")->value(), 120);
  EXPECT_EQ(grid()->rowCount(), 120);
}

TEST_F(TrendPageTest, EveryCellAndEveryPointOfTheSumsHasATip) {
  open(test::real_draws_2019_2021());
  const QAbstractItemModel* model = grid();
  const int newest = model->rowCount() - 1;  // 21151, 613661+13
  const auto tip = [&](int row, int column) {
    return model->data(model->index(row, column), Qt::ToolTipRole).toString();
  };
  EXPECT_EQ(tip(newest, 6), QStringLiteral("第21151期（2021-12-31）第1位号码6开出；"
                                           "独立均匀开奖时每期开出的概率10.00%"));
  EXPECT_EQ(tip(newest, 73), QStringLiteral("第21151期（2021-12-31）后区号码13开出；"
                                            "独立均匀开奖时每期开出的概率6.667%"));
  // 遗漏 beside the expected gap, which counts back through each draw's rules, and its chance.
  const TrendTable table = trend_table(*list);
  const CellExpectation e = table.expectation(newest, 0);
  EXPECT_EQ(
      tip(newest, 0),
      QStringLiteral("第21151期（2021-12-31）第1位号码0已遗漏5期；独立均匀开奖的期望遗漏%1期，"
                     "遗漏至少这么久的概率%2")
          .arg(QString::fromStdString(fixed_text(e.mean_gap, 1)),
               QString::fromStdString(chance_text(0.59049))));
  EXPECT_TRUE(tip(newest, 75)
                  .startsWith(QStringLiteral("第21151期（2021-12-31）前区和值23；"
                                             "独立均匀开奖的期望27.00")));
  EXPECT_TRUE(tip(newest, 76)
                  .contains(QStringLiteral("前区奇偶3:3；独立均匀开奖时出现这一比例的"
                                           "概率31.25%")));
  for (int column = 0; column < model->columnCount(); ++column) {
    EXPECT_FALSE(tip(0, column).isEmpty()) << column;
    EXPECT_FALSE(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
  }

  // The 和值 chart names issues along its axis (its tips: charts_window_test).
  auto* chart = find<QChartView>("sum_chart")->chart();
  auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(axis, nullptr);
  ASSERT_GE(axis->count(), 5);
  EXPECT_EQ(axis->categoriesLabels().front(), QStringLiteral("19001"));
  EXPECT_EQ(axis->categoriesLabels().back(), QStringLiteral("21151"));
}

// The PNG's rows, read back: as many as the period's draws, the newest one's drawn number in its
// colour.
TEST_F(TrendPageTest, SavesTheWholeChartOfThePeriod) {
  open(test::real_draws_2019_2021());
  const std::string path = (folder.path() / "走势图.png").string();
  dialogs->save_path = QString::fromStdString(path);
  QTest::mouseClick(find<QPushButton>("save_btn"), Qt::LeftButton);
  wait();
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("七星彩号码走势.png"));
  EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("information"));

  auto* chart = find<TrendChart>("trend_chart");
  const TrendPictureInput input = chart->picture_input({});
  const TrendPictureLayout layout = trend_picture_layout(input);
  EXPECT_EQ((layout.footer_top - 4 - layout.rows_top) / layout.row_height, 435);
  // The whole picture, larger than the toolkit lets in by default.
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(0);
  QImageReader reader(QString::fromStdString(path));
  EXPECT_EQ(reader.size(), QSize(layout.width, layout.height));
  const QImage image = reader.read();
  QImageReader::setAllocationLimit(limit);
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  // Every column is in it: the last one (012路) ends inside the picture.
  EXPECT_LE(layout.column_left.back() + input.column_widths.back(), image.width());
  const auto colour_at = [&](int row_top, int column) {
    return image.pixelColor(layout.column_left[static_cast<std::size_t>(column)] + 2, row_top + 2);
  };
  const int newest_top = layout.rows_top + 434 * layout.row_height;
  EXPECT_EQ(colour_at(newest_top, 6), input.colours.front_drawn);  // first position 6
  EXPECT_EQ(colour_at(newest_top, 73), input.colours.back_drawn);  // back 13
  EXPECT_NE(colour_at(newest_top, 5), input.colours.front_drawn);
  EXPECT_EQ(colour_at(layout.rows_top, 72), input.colours.impossible);  // 19001: no back 12
  // The footer's marks too: first position 0's longest gap of 65 is a long one.
  const TrendWindow* window = chart->window();
  const TrendValue& longest =
      window->columns[0][static_cast<std::size_t>(TrendFigure::longest_gap)];
  ASSERT_LT(longest.chance, kUnusualChance);
  EXPECT_EQ(colour_at(layout.footer_top + 2 * layout.row_height, 0),
            input.colours.mark(input.colours.long_gap, longest.chance));
}

TEST_F(TrendPageTest, AsksForAShorterPeriodThanFiveThousandDraws) {
  open(test::uniform_random_draws(static_cast<std::size_t>(kTrendPictureRows) + 1, 5, 9'000'000));
  dialogs->save_path = QString::fromStdString((folder.path() / "x.png").string());
  QTest::mouseClick(find<QPushButton>("save_btn"), Qt::LeftButton);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0],
            (test::RecordingDialogs::Shown{QStringLiteral("warning"), QStringLiteral("保存图片"),
                                           QStringLiteral("图片最多画5,000期，当前是全部5,001期，"
                                                          "请先选择更短的期数")}));
  // 5,000 of them may be saved: the file is asked for (and here not given).
  page->set_trend_period(TrendPeriod::last(kTrendPictureRows));
  wait();
  dialogs->shown.clear();
  dialogs->save_path.reset();
  QTest::mouseClick(find<QPushButton>("save_btn"), Qt::LeftButton);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("save"));
  EXPECT_FALSE(page->busy());
}

TEST_F(TrendPageTest, ExportsTheTableAsACsvThatImportsBack) {
  open(test::real_draws_2019_2021());
  page->set_trend_period(TrendPeriod::last(50));
  wait();
  const std::string path = (folder.path() / "走势图.csv").string();
  dialogs->save_path = QString::fromStdString(path);
  QTest::mouseClick(find<QPushButton>("csv_btn"), Qt::LeftButton);
  wait();
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[0],
            (test::RecordingDialogs::Shown{QStringLiteral("save"), QStringLiteral("导出CSV"),
                                           QStringLiteral("七星彩号码走势.csv")}));
  EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("information"));
  const std::string bytes = test::read_bytes(path);
  const TrendTable table = trend_table(*list);
  EXPECT_EQ(bytes, trend_csv(*list, table, trend_window(table, *list, TrendPeriod::last(50))));
  const auto imported = read_draw_file(bytes);
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_EQ(imported->unreadable.count, 0u);
  EXPECT_EQ(imported->draws, std::vector<DrawRecord>(list->begin(), list->begin() + 50));
}

// On the screen the tests are given (under a window manager too), in both palettes: the window
// fits the free area and the 走势图 shows at least 20 draws; the splitter's handle says what it
// is, and the footer can be hidden.
TEST(TrendPagePlacement, ShowsTwentyDrawsOnTheScreen) {
  const test::TempDir folder;
  auto draws = std::make_shared<const std::vector<DrawRecord>>(test::real_draws_2019_2021());
  QPointer<ChartsWindow> charts = new ChartsWindow(
      nullptr,
      [draws] {
        return ChartInputs{draws, AnalysisParameters{}};
      },
      ChartsSettings{std::make_shared<test::RecordingDialogs>(), 10, {}});
  charts->findChild<QTabWidget*>("charts_tabs")->setCurrentWidget(charts->page("trend_page"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(charts));
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  auto* grid = charts->findChild<QTableView*>("trend_view");
  const auto rows_shown = [&] {
    return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
  };
  const QPalette original = QApplication::palette();
  for (const QPalette& palette : {original, dark_fusion_palette()}) {
    QApplication::setPalette(palette);
    SCOPED_TRACE(is_dark(palette) ? "dark" : "light");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !charts->busy() && available.contains(charts->frameGeometry()) &&
                 grid->model()->rowCount() == 435 && rows_shown() >= kTrendRowsShown;
        },
        kWaitMs))
        << "window " << charts->frameGeometry().width() << "x" << charts->frameGeometry().height()
        << ", " << rows_shown() << " rows";
    // A larger screen gives a larger window.
    if (available.height() * 9 / 10 > kChartsWindowSize.height()) {
      EXPECT_GT(charts->height(), kChartsWindowSize.height());
    }
  }
  QApplication::setPalette(original);
  auto* splitter = charts->findChild<QSplitter*>("trend_splitter");
  const QSplitterHandle* handle = splitter->handle(1);
  EXPECT_EQ(handle->objectName(), QStringLiteral("trend_splitter_handle"));
  EXPECT_FALSE(handle->accessibleName().isEmpty());
  EXPECT_GE(handle->height(), 8);
  auto* footer = charts->findChild<QTableView*>("trend_footer");
  EXPECT_TRUE(footer->isVisible());
  charts->findChild<QCheckBox*>("trend_footer_shown")->setChecked(false);
  EXPECT_FALSE(footer->isVisible());
  // The notes are folded until asked for.
  auto* notes = charts->findChild<QWidget*>("trend_notes");
  EXPECT_FALSE(notes->isVisible());
  charts->findChild<QToolButton*>("trend_notes_btn")->click();
  EXPECT_TRUE(notes->isVisible());
  delete charts.data();
}

}  // namespace
}  // namespace tarvelio
