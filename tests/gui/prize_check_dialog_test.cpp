// SPDX-License-Identifier: GPL-3.0-or-later
#include "prize/qxc_prize_check.h"

#include "core/file_path.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"

#include "support/captured_stdout.h"
#include "support/loopback_http_server.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::CapturedStdout;
using test::LoopbackHttpServer;
using test::RecordingDialogs;
using test::ScriptedResponse;
using Shown = RecordingDialogs::Shown;

// Built from pointer and length, so the text needs no terminating null.
const QString kExample = QString::fromUtf8(kExampleText.data(), kExampleText.size());
const QString kFetchCaption = QStringLiteral("🌐 联网更新");

class PrizeCheck : public test::WindowTest {
 protected:
  // The window fetches from `url`; its screen is 1920 by 1080.
  void open_window(const std::string& url = "http://127.0.0.1:1/7xc_asc.txt") {
    open(WindowOptions{.data_fetcher = std::make_shared<const QXCDataFetcher>(url, std::cout),
                       .screen_size = QSize(1920, 1080)});
  }

  QXCPrizeCheckDialog* open_dialog() {
    QTest::mouseClick(child<QPushButton>("btn_check"), Qt::LeftButton);
    // The dialog is modal but does not block its caller: the click returns with the dialog open as
    // a child of the window.
    auto* dialog = window->findChild<QXCPrizeCheckDialog*>();
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  template <typename T>
  T* in_dialog(QXCPrizeCheckDialog* dialog, const char* name) {
    T* found = dialog->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void click(QXCPrizeCheckDialog* dialog, const char* name) {
    QTest::mouseClick(in_dialog<QPushButton>(dialog, name), Qt::LeftButton);
  }
  QLineEdit* entry(QXCPrizeCheckDialog* d) { return in_dialog<QLineEdit>(d, "latest_entry"); }
  QPlainTextEdit* predictions(QXCPrizeCheckDialog* d) {
    return in_dialog<QPlainTextEdit>(d, "pred_text");
  }
  QPlainTextEdit* results(QXCPrizeCheckDialog* d) {
    return in_dialog<QPlainTextEdit>(d, "result_text");
  }
  // Until the fetch button is ready again, which is the last step of a fetch.
  // The first download of a run loads the TLS backend, which takes seconds under Wine on a busy
  // machine; the wait ends as soon as the button is back.
  bool fetch_ended(QXCPrizeCheckDialog* d) {
    return QTest::qWaitFor([&] { return in_dialog<QPushButton>(d, "fetch_btn")->isEnabled(); },
                           30000);
  }
};

// Oldest first, so the draw to take is on the last line; the line before it catches a fetch that
// takes the first one.
const ScriptedResponse kDrawSource =
    ScriptedResponse::ok("2025150 2025-12-30 1 2 3 4 5 6 7\n2026001 2026-01-02 7 6 2 9 1 3 11\n");
const Shown kFetchedBox{"information", "成功",
                        "已获取最新一期开奖号码\n期号：2026001\n号码：762913+11"};

TEST_F(PrizeCheck, OpensModalAndCentredWithItsWidgetsAndTheExample) {
  open_window();
  ASSERT_TRUE(window->qxc_data()->empty());
  QPointer<QXCPrizeCheckDialog> dialog = open_dialog();
  ASSERT_TRUE(dialog);

  EXPECT_EQ(dialog->parentWidget(), window.get());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("七星彩预测结果比对 - 中奖情况统计"));
  EXPECT_EQ(dialog->size(), QSize(950, 750));
  EXPECT_EQ(dialog->pos(), QPoint(485, 165));
  ASSERT_NE(dialog->qxc_data(), nullptr);
  EXPECT_TRUE(dialog->qxc_data()->empty());

  const auto* heading = in_dialog<QLabel>(dialog, "heading");
  EXPECT_EQ(heading->text(), QStringLiteral("🎯 七星彩预测结果比对"));
  EXPECT_EQ(heading->font().family(), QStringLiteral("Microsoft YaHei UI"));
  EXPECT_EQ(heading->font().pointSize(), 14);
  EXPECT_TRUE(heading->font().bold());
  const auto* rules = in_dialog<QLabel>(dialog, "rules");
  EXPECT_EQ(rules->text(), QStringLiteral("七星彩规则：前6位按位匹配 + 后区匹配，位置必须对应"));
  EXPECT_EQ(rules->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(rules->font().pointSize(), 9);

  QStringList frames;
  for (const QGroupBox* box : dialog->findChildren<QGroupBox*>()) frames << box->title();
  EXPECT_EQ(frames, (QStringList{"最新一期开奖号码", "预测的号码（每行一注）", "比对结果"}));
  QStringList buttons;
  for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
    buttons << button->text();
  }
  EXPECT_EQ(buttons,
            (QStringList{"🌐 联网更新", "🧹 自动清理格式", "📋 粘贴并识别", "复式写法",
                         "开始比对", "清空", "历史比对", "复制结果", "保存结果...", "关闭"}));
  // Without loaded draws there is nothing to pick from.
  EXPECT_EQ(dialog->findChild<QComboBox*>(), nullptr);
  // Widths in characters, heights in lines.
  const int digit = dialog->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  EXPECT_GE(entry(dialog)->width(), 30 * digit);
  EXPECT_LT(entry(dialog)->width(), 34 * digit);
  for (const char* name : {"clean_btn", "paste_btn"}) {
    EXPECT_GE(in_dialog<QPushButton>(dialog, name)->width(), 15 * digit) << name;
  }
  const int line = dialog->fontMetrics().lineSpacing();
  EXPECT_GE(predictions(dialog)->sizeHint().height(), 12 * line);
  EXPECT_LT(predictions(dialog)->sizeHint().height(), 13 * line);

  EXPECT_EQ(entry(dialog)->text(), QString());
  EXPECT_EQ(predictions(dialog)->toPlainText(), kExample);
  EXPECT_EQ(results(dialog)->toPlainText(), QString());

  // The main window no longer reacts to the mouse: no second dialog opens.
  QPushButton* btn_check = child<QPushButton>("btn_check");
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    btn_check->mapTo(window.get(), btn_check->rect().center()));
  EXPECT_EQ(window->findChildren<QXCPrizeCheckDialog*>().size(), 1);
  // Enter neither fetches nor closes.
  QTest::keyClick(entry(dialog), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialogs->shown.empty());

  click(dialog, "close_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  // Once the dialog is gone, the window reacts again.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    btn_check->mapTo(window.get(), btn_check->rect().center()));
  dialog = window->findChild<QXCPrizeCheckDialog*>();
  ASSERT_TRUE(dialog);
  dialog->close();  // as from the title bar
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  // Escape closes it too, from wherever the keyboard is.
  for (const char* name : {"pred_text", "latest_entry", "check_btn"}) {
    dialog = open_dialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(in_dialog<QWidget>(dialog, name), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); })) << name;
  }
}

// Tab moves on from either text area, as it does everywhere else in the dialog; Ctrl+Tab types
// a tab.
TEST_F(PrizeCheck, TabLeavesTheTextAreasAndCtrlTabTypesATab) {
  open_window();
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  for (QPlainTextEdit* area : {predictions(dialog), results(dialog)}) {
    SCOPED_TRACE(area->objectName().toStdString());
    area->setPlainText(QStringLiteral("ab"));
    area->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->hasFocus(); }));
    QTest::keyClick(area, Qt::Key_End);
    QTest::keyClick(area, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("ab\t"));
    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("ab\t"));
    EXPECT_FALSE(area->hasFocus());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), dialog);
    // Shift+Tab comes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(area->hasFocus());
  }
}

// At its size of 950 by 750 the result area shows at least 15 lines of a report, also in a
// larger font; the ticket area gives way, and both areas grow with the dialog.
TEST_F(PrizeCheck, TheResultAreaShowsFifteenLinesOfAReportAndGrowsWithTheDialog) {
  // Whole lines from the top, as the user sees them: a line of Chinese is taller than one of
  // digits and "=". Each line's bottom is where the next one's cursor starts.
  const auto lines_shown = [](const QPlainTextEdit* area) {
    int shown = 0;
    QTextCursor line(area->document());
    while (line.movePosition(QTextCursor::Down)) {
      if (area->cursorRect(line).top() > area->viewport()->height()) break;
      ++shown;
    }
    return shown;
  };
  const QFont original = QApplication::font();
  for (const int enlarged : {0, 2}) {
    SCOPED_TRACE(enlarged);
    QFont font = original;
    font.setPointSize(original.pointSize() + enlarged);
    QApplication::setFont(font);
    open_window();
    QXCPrizeCheckDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->size(), QSize(950, 750));
    entry(dialog)->setText(QStringLiteral("860115+7"));
    {
      const CapturedStdout quiet;
      click(dialog, "check_btn");
    }
    ASSERT_GT(results(dialog)->blockCount(), 25);
    results(dialog)->moveCursor(QTextCursor::Start);
    QTest::qWait(0);  // the layout settles
    EXPECT_GE(lines_shown(results(dialog)), 15);
    EXPECT_GE(lines_shown(predictions(dialog)), 3);
    // A rule wider than the area wraps rather than scrolling sideways.
    EXPECT_EQ(results(dialog)->horizontalScrollBar()->maximum(), 0);

    const int result_height = results(dialog)->height();
    const int tickets_height = predictions(dialog)->height();
    dialog->resize(950, 950);
    QTest::qWait(0);
    EXPECT_GT(results(dialog)->height(), result_height);
    EXPECT_GT(predictions(dialog)->height(), tickets_height);
    window.reset();
  }
  QApplication::setFont(original);
}

// On a screen smaller than the dialog it is fitted into the screen instead of hanging off it.
TEST_F(PrizeCheck, FitsIntoASmallScreen) {
  open(WindowOptions{.screen_size = QSize(800, 600)});
  QPointer<QXCPrizeCheckDialog> dialog = open_dialog();
  ASSERT_TRUE(dialog);
  const QRect placed(dialog->pos(), dialog->size());
  // The usual 950 by 750 exceeds this screen in both directions, so width and height must both
  // shrink for the rectangle to fit.
  EXPECT_TRUE(QRect(0, 0, 800, 600).contains(placed))
      << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
  dialog->close();
}

TEST_F(PrizeCheck, KeepsTheDrawListOfTheMomentItWasOpenedAndGoesWithItsWindow) {
  std::vector<DrawRecord> draws{{"2026001", Date{2026, 1, 2}, {7, 6, 2, 9, 1, 3}, 11}};
  std::ostringstream console;
  // Saved before the window opens, because the history file is read at start-up.
  ASSERT_TRUE(QXCDataFetcher("http://127.0.0.1:1/", console).save_to_file(draws));
  open_window();
  const DrawList loaded = window->qxc_data();
  ASSERT_EQ(loaded->size(), 1u);
  QPointer<QXCPrizeCheckDialog> dialog = open_dialog();
  ASSERT_TRUE(dialog);
  // Compares the handles: the dialog shares the window's list instead of copying it.
  EXPECT_EQ(dialog->qxc_data(), loaded);

  window.reset();
  // No waiting here: the window is the dialog's parent, and destroying a parent deletes its
  // children at once.
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(PrizeCheck, ComparesCleansAndClears) {
  open_window();
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);

  // With the entry empty, the comparison stops at the draw.
  click(dialog, "check_btn");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("error"));
  EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("错误"));
  EXPECT_TRUE(
      dialogs->shown[0].text.startsWith(QStringLiteral("无法识别开奖号码\n\n输入内容：''")));
  EXPECT_EQ(results(dialog)->toPlainText(), QString());

  QTest::keyClicks(entry(dialog), QStringLiteral(" 860115+7 "));
  {
    // Limited to this block, so standard output is back before the next steps run.
    const CapturedStdout console;
    click(dialog, "check_btn");
    // The typed spaces are trimmed before the comparison: 860115+7 has 8 characters. The entry
    // itself keeps them, as the check after clearing shows.
    EXPECT_EQ(console.text(), "调试：开奖号码输入 = '860115+7'\n调试：输入长度 = 8\n");
  }
  // Still the one error box from before: a comparison that succeeds reports in the result area and
  // opens no box.
  ASSERT_EQ(dialogs->shown.size(), 1u);
  std::ostringstream ignored;
  // The same comparison run without the dialog; `ignored` takes its debug lines.
  const ComparisonOutcome expected = compare_tickets("860115+7", kExampleText, ignored);
  const QString report = results(dialog)->toPlainText();
  EXPECT_EQ(report, QString::fromStdString(expected.report));
  // The example holds 7 tickets, so 4 winners give 4 / 7 = 57.14%.
  EXPECT_TRUE(report.contains(QStringLiteral("\n中奖号码数：4注\n中奖率：57.14%\n")));

  click(dialog, "clean_btn");
  // One ticket per line with no line end after the last. Repeated tickets stay: 762913+11 and
  // 123456+7 each appear twice.
  EXPECT_EQ(predictions(dialog)->toPlainText(),
            QStringLiteral("762913+11\n123456+7\n860115+2\n664388+2\n801343+7\n762913+11\n"
                           "123456+7"));
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"information", "清理完成", "已识别 7 注号码\n跳过 0 行无效数据"}));

  // A result area that holds an old report is not touched when a comparison stops.
  predictions(dialog)->setPlainText(QStringLiteral("支持多种格式：\n\n标准格式："));
  click(dialog, "check_btn");
  EXPECT_EQ(dialogs->shown.back(), (Shown{"warning", "警告", "未在文本中找到有效的七星彩号码"}));
  EXPECT_EQ(results(dialog)->toPlainText(), report);

  click(dialog, "clear_btn");
  EXPECT_EQ(predictions(dialog)->toPlainText(), QString());
  EXPECT_EQ(results(dialog)->toPlainText(), QString());
  // Clearing leaves the draw alone, so the next comparison gets past it and stops at the missing
  // predictions. An empty field also has a different warning from a text without any ticket.
  EXPECT_EQ(entry(dialog)->text(), QStringLiteral(" 860115+7 "));
  click(dialog, "check_btn");
  EXPECT_EQ(dialogs->shown.back(), (Shown{"warning", "警告", "请输入预测号码"}));
  // Clearing can be taken back.
  predictions(dialog)->undo();
  EXPECT_EQ(predictions(dialog)->toPlainText(), QStringLiteral("支持多种格式：\n\n标准格式："));
}

TEST_F(PrizeCheck, PasteAppendsTheClipboardAndCleansEverything) {
  open_window();
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);

  QGuiApplication::clipboard()->clear();
  click(dialog, "paste_btn");
  EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{"warning", "警告", "剪贴板为空"}}));
  EXPECT_EQ(predictions(dialog)->toPlainText(), kExample);

  // The example's tickets stay ahead of the pasted ones and are counted with them.
  QGuiApplication::clipboard()->setText(
      QStringLiteral("(01) 123456 + 0 (序列号:1,851,841)\r\n(05) 1234\n备注\u00a0123\n"));
  click(dialog, "paste_btn");
  // The sequence number's digits never join the ticket; a no-break space is kept as it is.
  EXPECT_EQ(plain_text_of(predictions(dialog)),
            QStringLiteral("762913+11\n123456+7\n860115+2\n664388+2\n801343+7\n762913+11\n"
                           "123456+7\n123456+0\n备注\u00a0123"));
  EXPECT_EQ(dialogs->shown.back(), (Shown{"information", "清理完成",
                                          "已识别 8 注号码\n跳过 1 行无效数据\n\n"
                                          "未能识别的号码行（共1行）：\n第16行：(05) 1234"}));

  click(dialog, "clear_btn");
  QGuiApplication::clipboard()->setText(QStringLiteral("7 6 2 9 1 3 + 11"));
  click(dialog, "paste_btn");
  EXPECT_EQ(predictions(dialog)->toPlainText(), QStringLiteral("762913+11"));
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"information", "清理完成", "已识别 1 注号码\n跳过 0 行无效数据"}));
}

TEST_F(PrizeCheck, ShowsTheCompoundNotationAndGradesACompoundPaste) {
  open_window();
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  click(dialog, "notation_btn");
  EXPECT_EQ(dialogs->shown,
            (std::vector<Shown>{
                {"information", "复式写法",
                 QString::fromUtf8(kCompoundNotationHelp.data(), kCompoundNotationHelp.size())}}));

  click(dialog, "clear_btn");
  QGuiApplication::clipboard()->setText(QStringLiteral("41/4/2/6/9/5 + 7、5\n762913+15\n"));
  click(dialog, "paste_btn");
  EXPECT_EQ(predictions(dialog)->toPlainText(), QStringLiteral("14|4|2|6|9|5+5,7"));
  EXPECT_EQ(dialogs->shown.back(), (Shown{"information", "清理完成",
                                          "已识别 4 注号码\n跳过 1 行无效数据\n\n"
                                          "未能识别的号码行（共1行）：\n第3行：762913+15"}));

  QTest::keyClicks(entry(dialog), QStringLiteral("142695+5"));
  {
    const CapturedStdout console;
    click(dialog, "check_btn");
  }
  const QString report = results(dialog)->toPlainText();
  EXPECT_TRUE(report.contains(QStringLiteral("\n提取号码总数：4注\n中奖号码数：4注\n")));
  EXPECT_TRUE(report.contains(QStringLiteral(
      "\n第1行 14|4|2|6|9|5+5,7：4注，8元，中奖：一等奖1注、二等奖1注、三等奖1注、四等奖1注\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("\n预估总奖金：3500元（另有浮动奖2注，未计入）\n")));
  EXPECT_TRUE(report.contains(
      QStringLiteral("\n(04) 442695+7 → 四等奖 (5+0) - 固定500元\n     原文：14|4|2|6|9|5+5,7\n")));
}

// With the real draws loaded, the entry starts with the newest draw and names it in the report;
// any other is picked from the list or found by typing part of its line, and the frame's caption
// then names it too; a typed draw that is no loaded one is compared unnamed.
TEST_F(PrizeCheck, TheDrawEntryStartsWithTheNewestDrawAndAnyLoadedOneCanBePicked) {
  std::ostringstream console;
  ASSERT_TRUE(
      QXCDataFetcher("http://127.0.0.1:1/", console).save_to_file(test::real_draws_2019_2021()));
  open_window();
  ASSERT_EQ(window->qxc_data()->size(), test::kRealDraws);
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  auto* choice = in_dialog<QComboBox>(dialog, "draw_choice");
  EXPECT_EQ(entry(dialog)->text(), QStringLiteral("613661+13"));
  ASSERT_EQ(choice->count(), static_cast<int>(test::kRealDraws));
  EXPECT_EQ(choice->itemText(0), QStringLiteral("第21151期  2021-12-31  613661+13"));
  EXPECT_EQ(choice->itemText(434), QStringLiteral("第19001期  2019-01-01  659662+9"));

  const CapturedStdout quiet;
  const auto report_line = [&] {
    click(dialog, "check_btn");
    const QString report = results(dialog)->toPlainText();
    return report.section(QLatin1Char('\n'), 5, 5);
  };
  const auto caption = [&] { return in_dialog<QGroupBox>(dialog, "draw_box")->title(); };
  const QString newest = QStringLiteral("最新一期开奖号码");
  EXPECT_EQ(caption(), newest);
  EXPECT_EQ(report_line(), QStringLiteral("实际开奖号码：613661+13（第21151期，2021-12-31）"));

  // Typing part of a line finds it; picking it from the search's list puts it in the entry.
  choice->lineEdit()->clear();
  QTest::keyClicks(choice->lineEdit(), QStringLiteral("2021-12-28"));
  QAbstractItemView* popup = choice->completer()->popup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
  ASSERT_EQ(choice->completer()->completionCount(), 1);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(entry(dialog)->text(), QStringLiteral("884638+5"));
  EXPECT_EQ(caption(), QStringLiteral("第21150期开奖号码"));
  EXPECT_EQ(report_line(), QStringLiteral("实际开奖号码：884638+5（第21150期，2021-12-28）"));

  // Picked from the drop-down itself.
  choice->showPopup();
  QTest::keyClick(choice->view(), Qt::Key_End);
  QTest::keyClick(choice->view(), Qt::Key_Return);
  EXPECT_EQ(entry(dialog)->text(), QStringLiteral("659662+9"));
  EXPECT_EQ(caption(), QStringLiteral("第19001期开奖号码"));
  EXPECT_EQ(report_line(), QStringLiteral("实际开奖号码：659662+9（第19001期，2019-01-01）"));

  // Typed: a draw that is no loaded one, then the newest again, then an older one.
  entry(dialog)->setText(QStringLiteral("123456+7"));
  EXPECT_EQ(caption(), newest);
  EXPECT_EQ(report_line(), QStringLiteral("实际开奖号码：123456+7"));
  entry(dialog)->clear();
  QTest::keyClicks(entry(dialog), QStringLiteral("6 1 3 6 6 1 + 13"));
  EXPECT_EQ(caption(), newest);
  entry(dialog)->setText(QStringLiteral("第21150期 884638+5"));
  EXPECT_EQ(caption(), QStringLiteral("第21150期开奖号码"));
  entry(dialog)->setText(QStringLiteral("88463"));
  EXPECT_EQ(caption(), newest);
}

// 复制结果 and 保存结果... take the whole result area; the saved file is a text file for the
// user's editor, in the system's line ends. Without a result there is nothing to take.
TEST_F(PrizeCheck, CopyAndSaveTakeTheWholeResult) {
  open(WindowOptions{.screen_size = QSize(1920, 1080),
                     .clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(15, 30, 45)); }});
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  auto* copy = in_dialog<QPushButton>(dialog, "copy_btn");
  auto* save = in_dialog<QPushButton>(dialog, "save_btn");
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_FALSE(save->isEnabled());

  entry(dialog)->setText(QStringLiteral("860115+7"));
  {
    const CapturedStdout quiet;
    click(dialog, "check_btn");
  }
  std::ostringstream ignored;
  const QString report =
      QString::fromStdString(compare_tickets("860115+7", kExampleText, ignored).report);
  ASSERT_TRUE(copy->isEnabled());
  ASSERT_TRUE(save->isEnabled());
  QGuiApplication::clipboard()->clear();
  click(dialog, "copy_btn");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report);

  const test::TempDir out;
  dialogs->save_path = QString::fromStdString(out.file("比对.txt"));
  click(dialog, "save_btn");
  ASSERT_TRUE(dialogs->last_save_request);
  const SaveFileRequest& request = *dialogs->last_save_request;
  EXPECT_EQ(request.title, QStringLiteral("保存结果"));
  EXPECT_EQ(request.file_name, QStringLiteral("七星彩比对结果_20260102_153045.txt"));
  EXPECT_EQ(request.directory, QCoreApplication::applicationDirPath());
  EXPECT_EQ(request.default_suffix, QStringLiteral("txt"));
  EXPECT_EQ(request.filters, (QStringList{"文本文件 (*.txt)", "所有文件 (*.*)"}));
  EXPECT_EQ(test::read_bytes(out.file("比对.txt")), with_native_line_ends(report.toStdString()));
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"information", "成功", "已保存到:\n" + *dialogs->save_path}));

  // An edited result is taken as it stands, its last line ended.
  results(dialog)->setPlainText(QStringLiteral("甲\u00a0\n乙"));
  click(dialog, "copy_btn");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("甲\u00a0\n乙"));
  click(dialog, "save_btn");
  EXPECT_EQ(test::read_bytes(out.file("比对.txt")), with_native_line_ends("甲\u00a0\n乙\n"));

  // Cancelled: nothing written, nothing shown.
  const std::size_t shown = dialogs->shown.size();
  dialogs->save_path.reset();
  click(dialog, "save_btn");
  EXPECT_EQ(dialogs->shown.size(), shown + 1);  // only the save dialog
  EXPECT_EQ(test::read_bytes(out.file("比对.txt")), with_native_line_ends("甲\u00a0\n乙\n"));

  click(dialog, "clear_btn");
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_FALSE(save->isEnabled());
}

// 历史比对 runs on the worker and shows every current-rule draw's wins; the draw under the
// earlier rules is left out and said so.
TEST_F(PrizeCheck, HistoryCheckGradesThePasteAgainstEveryCurrentRuleDraw) {
  const std::vector<DrawRecord> draws{
      {"21003", Date{2021, 1, 5}, {1, 2, 3, 4, 5, 6}, 7},
      {"21002", Date{2021, 1, 3}, {1, 2, 3, 4, 5, 0}, 7},
      {"21001", Date{2021, 1, 1}, {9, 9, 9, 9, 9, 9}, 0},
      {"20099", Date{2020, 10, 11}, {1, 2, 3, 4, 5, 6}, 7},
  };
  std::ostringstream console;
  ASSERT_TRUE(QXCDataFetcher("http://127.0.0.1:1/", console).save_to_file(draws));
  open_window();
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  predictions(dialog)->setPlainText(QStringLiteral("1|2|3|4|5|6+7,0\n"));
  auto* history_btn = in_dialog<QPushButton>(dialog, "history_btn");
  click(dialog, "history_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return history_btn->isEnabled(); }));
  EXPECT_EQ(history_btn->text(), QStringLiteral("历史比对"));
  EXPECT_TRUE(dialogs->shown.empty());
  const QString report = results(dialog)->toPlainText();
  for (const char* line :
       {"\n比对范围：2020-10-13（第20100期）起的现行规则下的开奖，共3期（第21001期 2021-01-01 至 "
        "第21003期 2021-01-05）\n未计入旧规则下的开奖：1期\n",
        "\n提取号码总数：2注（含复式1行，已展开）\n比对次数：6次（2注 × 3期）\n",
        "\n一等奖：1次 / ", "\n二等奖：1次 / ", "\n三等奖：1次 / ", "\n四等奖：1次 / ",
        "\n六等奖：1次 / ",
        "\n第21003期 2021-01-05 开奖123456+7：(02) 123456+7 → 一等奖 (6+1全中)\n"
        "     原文：1|2|3|4|5|6+7,0\n第21003期 2021-01-05 开奖123456+7：(01) 123456+0 → 二等奖",
        "\n固定奖金：3,505元，返奖率29208.33%\n"}) {
    EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << "\n" << report.toStdString();
  }

  // Nothing pasted: the comparison's own warning.
  click(dialog, "clear_btn");
  click(dialog, "history_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return history_btn->isEnabled(); }));
  EXPECT_EQ(dialogs->shown.back(), (Shown{"warning", "警告", "请输入预测号码"}));
}

// The heading and the grey notes keep their colours where these read, and are made readable
// where they do not, in the light and a dark palette, also when the theme changes while the
// dialog is open.
TEST_F(PrizeCheck, ItsColouredTextsReadInALightAndADarkPalette) {
  open_window();
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette original = QApplication::palette();
  for (const QPalette& palette : {fusion->standardPalette(), dark_fusion_palette()}) {
    QApplication::setPalette(palette);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return dialog->palette().color(QPalette::Window) == palette.color(QPalette::Window);
    }));
    for (const char* name : {"heading", "rules"}) {
      auto* label = in_dialog<QLabel>(dialog, name);
      label->ensurePolished();
      const QColor text = label->palette().color(QPalette::WindowText);
      EXPECT_GE(contrast_ratio(text, dialog->palette().color(QPalette::Window)), kMinimumContrast)
          << name << " " << text.name().toStdString() << (is_dark(palette) ? " dark" : " light");
    }
  }
  QApplication::setPalette(original);
}

// One fetch and its expected outcome. The source is a loopback server when `answer` is set, else
// `url` when that is given, else a port that refuses connections. `shown` is compared only while
// `error_text` is empty.
struct FetchCase {
  const char* name;
  std::optional<ScriptedResponse> answer;  // none: the connection is refused, or `url` used
  QString entry_after;
  std::vector<Shown> shown;
  // When set, the one box is this error box; "{port}" stands for the refusing port.
  QString error_text;
  const char* url = nullptr;  // a source without a server
};

TEST_F(PrizeCheck, FetchTakesTheLastDrawLineAndAlwaysRestoresTheButton) {
  // Text no fetch would produce, so an entry that was wrongly overwritten or emptied stands out.
  const QString typed = QStringLiteral("手输 1");
  // In the first case the last draw-like line has six numbers and no back number, so the complete
  // line above it is taken. A file without any draw line changes nothing and opens no box. The
  // name source.invalid cannot resolve, because that top-level domain is reserved for this
  // purpose.
  const std::vector<FetchCase> cases = {
      {"trailing comments, blank and short lines",
       ScriptedResponse::ok("# 七星彩\n2025150 2025-12-30 1 2 3 4 5 6 7\n"
                            "2026001 2026-01-02 7 6 2 9 1 3 11 第十列\n\n# 完\n"
                            "2026002 2026-01-04 1 2 3 4 5 6\n   \n"),
       QStringLiteral("762913+11"),
       {kFetchedBox},
       {}},
      {"no draw line", ScriptedResponse::ok("# 空\n\n1 2 3\n"), typed, {}, {}},
      // Only the close ended this body, so its unterminated last line may be cut short.
      {"last line of a close-delimited body",
       ScriptedResponse::raw_bytes("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
                                   "2026001 2026-01-02 7 6 2 9 1 3 11\n"
                                   "2026002 2026-01-04 1 2 3 4 5 6 1"),
       QStringLiteral("762913+11"),
       {kFetchedBox},
       {}},
      {"status 500",
       ScriptedResponse::with_status(500, "2026001 2026-01-02 7 6 2 9 1 3 11\n"),
       typed,
       {{"error", "错误", "获取失败，状态码：500"}},
       {}},
      // The network's failures are named in Chinese.
      {"refused connection",
       std::nullopt,
       typed,
       {},
       QStringLiteral("联网更新失败：服务器 127.0.0.1:{port} 拒绝连接")},
      {"host not found",
       std::nullopt,
       typed,
       {},
       QStringLiteral("联网更新失败：无法解析服务器地址 source.invalid"),
       "http://source.invalid/7xc_asc.txt"},
  };
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the branches so that the server or refusing port lasts until the end of the
    // round, after the window has been destroyed.
    std::optional<LoopbackHttpServer> server;
    std::optional<test::RefusingPort> refusing;
    if (c.answer) {
      server.emplace(std::vector{*c.answer});
      open_window(server->url());
    } else if (c.url) {
      open_window(c.url);
    } else {
      refusing.emplace();
      open_window(refusing->url());
    }
    dialogs->shown.clear();
    QXCPrizeCheckDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    entry(dialog)->setText(typed);
    QPushButton* fetch = in_dialog<QPushButton>(dialog, "fetch_btn");
    std::vector<std::pair<bool, QString>> button_while_shown;
    // Notes the button's state at the moment a box appears, which proves that it is restored only
    // after the box, not before.
    dialogs->on_show = [&] { button_while_shown.emplace_back(fetch->isEnabled(), fetch->text()); };

    click(dialog, "fetch_btn");
    ASSERT_TRUE(fetch_ended(dialog));
    // The callback refers to variables of this round and must not outlast them.
    dialogs->on_show = nullptr;

    EXPECT_EQ(entry(dialog)->text(), c.entry_after);
    if (c.error_text.isEmpty()) {
      EXPECT_EQ(dialogs->shown, c.shown);
    } else {
      QString text = c.error_text;
      // The port differs from run to run, so the placeholder is filled in only here.
      if (refusing) text.replace(QStringLiteral("{port}"), QString::number(refusing->port()));
      EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{"error", "错误", text}}));
    }
    // Checks nothing in the case that shows no box.
    for (const auto& [enabled, caption] : button_while_shown) {
      EXPECT_FALSE(enabled);
      EXPECT_EQ(caption, QStringLiteral("更新中..."));
    }
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_EQ(fetch->text(), kFetchCaption);

    if (server) {
      // One request, with the browser's name and nothing else of the program's own.
      const auto requests = server->requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].method, "GET");
      EXPECT_EQ(requests[0].target, "/7xc_asc.txt");
      EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/5.0");
      for (const test::Header& header : requests[0].headers) {
        const QString name = QString::fromStdString(header.name).toLower();
        EXPECT_TRUE(name == "host" || name == "user-agent" ||
                    (name == "accept" && header.value == "*/*"))
            << header.name << ": " << header.value;
      }
    }
    // The next round opens a window of its own, and this one has to go while its server still
    // exists.
    window.reset();
  }
}

TEST_F(PrizeCheck, AFetchWhoseDialogIsDestroyedMeanwhileLeavesItAlone) {
  LoopbackHttpServer server({ScriptedResponse::with_status(404)});
  open_window(server.url());
  QPointer<QXCPrizeCheckDialog> dialog = open_dialog();
  ASSERT_TRUE(dialog);
  // Destroys the dialog from inside its own error box, so whatever the fetch does after the box
  // has to notice that the dialog is gone, the restoring of the button included.
  dialogs->on_show = [&] { delete dialog.data(); };

  dialog->_fetch_latest();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  dialogs->on_show = nullptr;
  EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{"error", "错误", "获取失败，状态码：404"}}));
  // The window is usable again.
  EXPECT_NE(open_dialog(), nullptr);
}

TEST_F(PrizeCheck, WhileAFetchRunsTheDialogKeepsRunningButIgnoresInput) {
  // Works on a copy, so the shared answer stays without a delay for the other tests.
  LoopbackHttpServer server({ScriptedResponse(kDrawSource).delayed(300ms)});
  open_window(server.url());
  QXCPrizeCheckDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  QPushButton* fetch = in_dialog<QPushButton>(dialog, "fetch_btn");

  click(dialog, "fetch_btn");
  // The click has returned while the answer is still on its way.
  EXPECT_FALSE(fetch->isEnabled());
  EXPECT_EQ(fetch->text(), QStringLiteral("更新中..."));
  std::optional<QString> caption_on_timer;
  // A timer fires only when the event loop runs. Seeing the busy caption from it proves that the
  // loop turns while the fetch is under way.
  QTimer::singleShot(0, dialog, [&] { caption_on_timer = fetch->text(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return caption_on_timer.has_value(); }));
  EXPECT_EQ(*caption_on_timer, QStringLiteral("更新中..."));

  // Neither a second fetch nor the other buttons nor typing act in the meantime; only the
  // window's own close would.
  dialog->_fetch_latest();
  // close_btn is among them, so the dialog still being visible below shows that the click was
  // ignored.
  for (const char* name : {"fetch_btn", "clear_btn", "check_btn", "close_btn"}) click(dialog, name);
  QTest::keyClicks(predictions(dialog), QStringLiteral("123"));
  EXPECT_EQ(predictions(dialog)->toPlainText(), kExample);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialogs->shown.empty());

  ASSERT_TRUE(fetch_ended(dialog));
  EXPECT_EQ(entry(dialog)->text(), QStringLiteral("762913+11"));
  EXPECT_EQ(dialogs->shown, std::vector<Shown>{kFetchedBox});
  EXPECT_EQ(fetch->text(), kFetchCaption);
  // A single request over the whole test: neither the direct call nor the click on the busy button
  // started another one.
  EXPECT_EQ(server.request_count(), 1u);
  // Afterwards the buttons act again.
  click(dialog, "clear_btn");
  EXPECT_EQ(predictions(dialog)->toPlainText(), QString());
}

TEST_F(PrizeCheck, ClosingTheDialogOrTheWindowDuringAFetchDropsItsAnswer) {
  const ScriptedResponse slow = ScriptedResponse(kDrawSource).delayed(300ms);
  // The server answers one request at a time, so each quick answer below comes after the slow
  // one before it, which nobody may see.
  LoopbackHttpServer server({slow, slow, kDrawSource, slow, kDrawSource});
  open_window(server.url());
  QPointer<QXCPrizeCheckDialog> dialog = open_dialog();
  ASSERT_TRUE(dialog);
  click(dialog, "fetch_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count() == 1; }));
  dialog->close();  // as from the title bar
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));

  // Escape passes the busy state's filter that holds back every other key.
  dialog = open_dialog();
  ASSERT_TRUE(dialog);
  click(dialog, "fetch_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count() == 2; }));
  QTest::keyClick(predictions(dialog), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));

  dialog = open_dialog();
  ASSERT_TRUE(dialog);
  click(dialog, "fetch_btn");
  ASSERT_TRUE(fetch_ended(dialog));
  EXPECT_EQ(dialogs->shown, std::vector<Shown>{kFetchedBox});

  // The window goes, and the dialog with it, while a fetch waits for its answer.
  click(dialog, "fetch_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count() == 4; }));
  window.reset();
  EXPECT_TRUE(dialog.isNull());

  open_window(server.url());
  dialog = open_dialog();
  ASSERT_TRUE(dialog);
  click(dialog, "fetch_btn");
  ASSERT_TRUE(fetch_ended(dialog));
  EXPECT_EQ(dialogs->shown, (std::vector<Shown>{kFetchedBox, kFetchedBox}));
}

}  // namespace
}  // namespace tarvelio
