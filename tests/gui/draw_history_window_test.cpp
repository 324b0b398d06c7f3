// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/draw_history_window.h"

#include "analysis/draw_listing.h"
#include "support/real_draws.h"
#include "window_fixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

// Every helper from part() down reaches the window through `history`, so a test must first set it,
// either with open_from_menu() or by looking the window up itself.
class DrawHistoryWindowTest : public test::WindowTest {
 protected:
  // Opens the main window on the real draws and the history from its 工具 menu.
  DrawHistoryWindow* open_from_menu(const std::vector<DrawRecord>& saved) {
    // The draws are saved before the main window opens, so that they are there when the history
    // asks for them. The stream takes the fetcher's console output.
    std::ostringstream console;
    EXPECT_TRUE(QXCDataFetcher("http://127.0.0.1:1/", console).save_to_file(saved));
    open();
    QStringList entries;
    for (QAction* menu : window->menuBar()->actions()) {
      if (menu->text() != QStringLiteral("工具")) continue;
      for (QAction* item : menu->menu()->actions()) {
        entries << item->text();
        // Triggered while the captions are still being collected; the loop carries on, so the
        // check below sees the complete menu in its order.
        if (item->text() == QStringLiteral("开奖历史")) item->trigger();
      }
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("开奖比对中奖"), QStringLiteral("统计图表"),
                                    QStringLiteral("开奖历史")}));
    // Null if the entry opened nothing. The expectation does not stop the test, so callers wrap
    // this function in ASSERT_NE.
    history = window->findChild<DrawHistoryWindow*>();
    EXPECT_NE(history, nullptr);
    return history;
  }

  template <typename T>
  T* part(const char* name) {
    // Looks up by type and object name together. EXPECT is used because GoogleTest's ASSERT macros
    // cannot return from a function that yields a value; the name in the message tells which part
    // was missing.
    T* found = history->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString count() { return part<QLabel>("count_lbl")->text(); }
  QTableView* table() { return part<QTableView>("history_table"); }
  // Counts the rows left by the filter, not all the draws saved.
  int rows() { return table()->model()->rowCount(); }
  QString cell(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  // Replaces the field's text with one key press per character, so the filter also meets each
  // half-typed value on the way, just as it does with a user.
  void type(const char* field, const QString& text) {
    QLineEdit* edit = part<QLineEdit>(field);
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  const std::vector<DrawRecord> draws = test::real_draws_2019_2021();
  // Turns null by itself when the window is destroyed, which the Escape test waits for.
  QPointer<DrawHistoryWindow> history;
};

TEST_F(DrawHistoryWindowTest, ListsEveryDrawNewestFirstAndFiltersAsTheUserTypes) {
  ASSERT_NE(open_from_menu(draws), nullptr);
  EXPECT_EQ(history->windowTitle(), QStringLiteral("开奖历史"));
  EXPECT_EQ(count(), QStringLiteral("共435期，显示435期"));
  ASSERT_EQ(rows(), 435);
  ASSERT_EQ(table()->model()->columnCount(), 5);
  EXPECT_EQ(table()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("序列号"));
  // The top row must equal the first of draw_rows() cell by cell; the last of the 435 rows, index
  // 434, is the oldest draw.
  const auto first = row_cells(draw_rows(draws).front());
  for (int column = 0; column < 5; ++column) {
    EXPECT_EQ(cell(0, column).toStdString(), first[static_cast<std::size_t>(column)]);
  }
  EXPECT_EQ(cell(434, 0), QStringLiteral("19001"));
  EXPECT_EQ(cell(434, 2), QStringLiteral("659662+9"));

  // Issues across the rule change, the upper bound written with seven digits.
  type("issue_from", QStringLiteral("20100"));
  type("issue_to", QStringLiteral("2020110"));
  // Both bounds are included: 20100 to 20110 makes 11 draws, with 20110 in row 0 and 20100 in row
  // 10.
  EXPECT_EQ(count(), QStringLiteral("共435期，显示11期"));
  EXPECT_EQ(cell(0, 0), QStringLiteral("20110"));
  EXPECT_EQ(cell(10, 0), QStringLiteral("20100"));

  // Typed key by key, "+1" keeps the one draw with back number 1 (20106); "+15" does not read
  // and leaves that list as it was, saying why.
  type("pattern", QStringLiteral("+15"));
  EXPECT_EQ(count(), QStringLiteral("共435期，显示1期；号码模式的后区号码应为0-14，或用 ? "
                                    "表示不限，当前输入：“+15”"));
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(cell(0, 0), QStringLiteral("20106"));
  // The issue bounds still apply, so the pattern picks 3 of those 11 draws. All three numbers
  // begin with 3, and the newest, 20108, comes first.
  type("pattern", QStringLiteral("3"));  // 20101 369543+12, 20106 318908+1, 20108 332051+6
  EXPECT_EQ(count(), QStringLiteral("共435期，显示3期"));
  EXPECT_EQ(cell(0, 0), QStringLiteral("20108"));

  // One click lifts the issue bounds and the pattern together, so the date filter below starts
  // from all 435 draws.
  QTest::mouseClick(part<QPushButton>("clear_btn"), Qt::LeftButton);
  EXPECT_EQ(count(), QStringLiteral("共435期，显示435期"));
  type("date_from", QStringLiteral("2021-12-24"));
  // The bound itself counts: 2021-12-24 is the date of issue 21148, and 21148 to 21151 makes four.
  EXPECT_EQ(count(), QStringLiteral("共435期，显示4期"));

  // Choosing the entry again brings the same window forward, its filter kept.
  for (QAction* menu : window->menuBar()->actions()) {
    if (menu->text() != QStringLiteral("工具")) continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == QStringLiteral("开奖历史")) item->trigger();
    }
  }
  // A second window would show up here as a second child, and a rebuilt one would have lost the
  // date filter checked next.
  EXPECT_EQ(window->findChildren<DrawHistoryWindow*>().size(), 1);
  EXPECT_EQ(count(), QStringLiteral("共435期，显示4期"));
}

TEST_F(DrawHistoryWindowTest, CopiesTheSelectedRowsAndExportsTheRowsShownAsCsv) {
  ASSERT_NE(open_from_menu(draws), nullptr);
  type("issue_from", QStringLiteral("21148"));
  ASSERT_EQ(rows(), 4);
  QPushButton* copy = part<QPushButton>("copy_btn");
  // Nothing is selected yet, so there is nothing to copy.
  EXPECT_FALSE(copy->isEnabled());

  // Rows 2 and 0, picked in that order, are copied in the list's order.
  QItemSelectionModel* selection = table()->selectionModel();
  // Rows widens a single cell's index to its whole row. Without a Clear flag the second select()
  // adds to the first.
  const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
  selection->select(table()->model()->index(2, 0), flags);
  selection->select(table()->model()->index(0, 0), flags);
  EXPECT_TRUE(copy->isEnabled());
  const std::vector<DrawRow> all = draw_rows(draws);
  // These positions fit both lists: the four rows shown are the newest draws and so also the first
  // four of draw_rows(). Index 0 is 21151 and index 2 is 21149.
  const std::vector<std::size_t> picked = {0, 2};
  const QString expected = QString::fromStdString(tab_separated_rows(all, picked));
  EXPECT_TRUE(expected.startsWith(QStringLiteral("21151\t2021-12-31\t613661+13\t")));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  // Emptied again so that the button's check cannot pass on the text Ctrl+C left behind.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

  // The export writes the four rows shown, whatever is selected, and says where.
  const test::TempDir folder;
  const std::string path = folder.file("历史.csv");
  // The path the recording dialogs answer with, set before the click because the export asks for
  // it at once.
  dialogs->save_path = QString::fromStdString(path);
  QTest::mouseClick(part<QPushButton>("export_btn"), Qt::LeftButton);
  ASSERT_TRUE(dialogs->last_save_request.has_value());
  EXPECT_EQ(dialogs->last_save_request->file_name, QStringLiteral("七星彩开奖历史.csv"));
  EXPECT_EQ(dialogs->shown.back(),
            (test::RecordingDialogs::Shown{
                QStringLiteral("information"), QStringLiteral("成功"),
                QStringLiteral("开奖历史已导出到:\n") + QString::fromStdString(path)}));
  const std::string csv = test::read_bytes(path);
  std::vector<std::string> lines;
  std::istringstream read(csv);
  for (std::string line; std::getline(read, line);) lines.push_back(line);
  // The header and four draws, although only two rows are selected.
  ASSERT_EQ(lines.size(), 5u) << csv;
  // The file opens with the UTF-8 byte order mark. getline() splits at the line feed, so the
  // carriage return left on each line shows CRLF endings.
  EXPECT_EQ(lines[0], "\xEF\xBB\xBF期号,开奖日期,开奖号码,序列号,万位队伍\r");
  EXPECT_EQ(lines[1], "21151,2021-12-31,613661+13,9204929,921\r");
  EXPECT_TRUE(lines[4].starts_with("21148,2021-12-24,")) << lines[4];
}

// A hand-edited history can hold issues that a spreadsheet would run as formulas; the rows the
// window copies open them with an apostrophe, as its CSV export does, and leave the rest alone.
TEST_F(DrawHistoryWindowTest, CopiedRowsGuardCellsASpreadsheetWouldTakeForFormulas) {
  // The fourth draw keeps its real issue, as the control that must be copied without an
  // apostrophe.
  std::vector<DrawRecord> saved(draws.begin(), draws.begin() + 4);
  saved[0].issue = "=HYPERLINK(\"http://example.invalid\",\"x\")";
  saved[1].issue = "+1+1";
  saved[2].issue = "@SUM(1)";
  ASSERT_NE(open_from_menu(saved), nullptr);
  ASSERT_EQ(rows(), 4);
  table()->selectAll();
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(part<QPushButton>("copy_btn"), Qt::LeftButton);
  const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
  // Four rows give five pieces, because the text ends with a line break and split() keeps the
  // empty rest after it.
  ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
  QStringList issues;
  // The first tab-separated field of each line is the issue. What counts is how a cell begins: a
  // draw number such as 613661+13 has its plus sign inside and stays bare.
  for (int row = 0; row < 4; ++row) issues << lines[row].section(QLatin1Char('\t'), 0, 0);
  EXPECT_EQ(issues, (QStringList{QStringLiteral("'=HYPERLINK(\"http://example.invalid\",\"x\")"),
                                 QStringLiteral("'+1+1"), QStringLiteral("'@SUM(1)"),
                                 QString::fromStdString(draws[3].issue)}));
  // The other cells stand as the table shows them.
  EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 1),
            QStringList({cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4)}).join(QLatin1Char('\t')));
}

TEST_F(DrawHistoryWindowTest, EscapeClosesTheWindow) {
  ASSERT_NE(open_from_menu(draws), nullptr);
  history->activateWindow();
  // Activation may arrive late from the window system, so the test waits for it before sending the
  // key.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == history; }));
  // Sent to a text field, not to the window, to show that Escape closes the window even while the
  // user is typing in a filter.
  QTest::keyClick(part<QLineEdit>("pattern"), Qt::Key_Escape);
  // Waits for the window to be destroyed, not merely hidden; the main window must stay open.
  EXPECT_TRUE(QTest::qWaitFor([&] { return history.isNull(); }));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DrawHistoryWindowTest, WithoutDrawsAsksForAnUpdate) {
  open();
  // Opened directly with a source that returns no draws, so `history` has to be looked up here.
  // The label then asks for an update where it would otherwise give the counts.
  DrawHistoryWindow::show_for(window.get(), [] { return DrawList(); }, {dialogs});
  history = window->findChild<DrawHistoryWindow*>();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(count(), QStringLiteral("请先更新数据"));
  EXPECT_EQ(rows(), 0);
}

}  // namespace
}  // namespace tarvelio
