// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_path.h"
#include "prize/qxc_prize_check.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace tarvelio {
namespace {

using test::RecordingDialogs;
using Shown = RecordingDialogs::Shown;

// Drives the main window's result pane as a user would, through its buttons, menus and keys, and
// checks the pane text, the clipboard, the saved files and the recorded message boxes. SetUp opens
// the window with a clock that reads `now`, so a test moves the time by assigning that member. The
// helpers find buttons and menu entries by their visible text and record a test failure when
// nothing matches. Dialogs are answered at once from `answer_yes` and `save_path`, so a test sets
// these before the click that brings the box up; with no `save_path` a save counts as cancelled.
class ResultTools : public test::WindowTest {
 protected:
  void SetUp() override {
    // The lambda holds `this`, not a copy of the time, so a later change to `now` reaches a window
    // that is already open.
    open(WindowOptions{.clock = [this] { return now; }});
  }

  // Takes the first button whose whole caption matches, emoji included, and sends it a real mouse
  // click, so a disabled button would not react.
  void click(const char* caption) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(caption)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    // Marks the test as failed but lets it run on, so later checks may fail as a consequence.
    ADD_FAILURE() << "no button " << caption;
  }

  // The menu bar as text: menus, their entries indented, separators as "-".
  QStringList menu_entries() {
    QStringList entries;
    for (const QAction* menu : window->menuBar()->actions()) {
      entries << menu->text();
      for (const QAction* entry : menu->menu()->actions()) {
        // The two leading spaces tell an entry from a menu title in the flat list.
        entries << (entry->isSeparator() ? QStringLiteral("-") : "  " + entry->text());
      }
    }
    return entries;
  }
  // Looks in the one named menu and compares the full entry text, including a shortcut written in
  // brackets, as in "导出结果 (Ctrl+S)".
  QAction* menu_entry(const char* menu_title, const char* entry_text) {
    for (const QAction* menu : window->menuBar()->actions()) {
      if (menu->text() != QString::fromUtf8(menu_title)) continue;
      for (QAction* entry : menu->menu()->actions()) {
        if (entry->text() == QString::fromUtf8(entry_text)) return entry;
      }
    }
    ADD_FAILURE() << "no entry " << entry_text;
    return nullptr;
  }

  // Selects from `anchor` to `position` and leaves the cursor at `position`, so select(4, 0) marks
  // the same text as select(0, 4) but with the cursor in front. Equal values give a plain cursor
  // with no selection.
  void select(int anchor, int position) {
    QTextCursor cursor = txt()->textCursor();
    // The first move takes the anchor along; the second keeps it in place and so spans the
    // selection.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the pane changes only once the cursor is handed back.
    txt()->setTextCursor(cursor);
  }

  QString clipboard() { return QGuiApplication::clipboard()->text(); }

  // Waits until the keyboard goes to `top_level` itself (a window counts as active while a
  // window of its own is, so qWaitForWindowActive would not wait).
  static bool activate(QWidget* top_level) {
    top_level->activateWindow();
    // Activation arrives through the event loop. qWaitFor keeps that loop turning and gives false
    // if the window is still not active when the time runs out.
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == top_level; });
  }

  // Finds help windows by title among the visible top-level widgets, so a closed one drops out
  // even before it is deleted. The pointers do not own the windows and must not be used once a
  // window is gone.
  std::vector<QWidget*> help_windows() {
    std::vector<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowTitle() == QStringLiteral("使用说明") && widget->isVisible()) {
        found.push_back(widget);
      }
    }
    return found;
  }

  // Counts requests for a file name, cancelled ones included, because the dialog double records
  // the call before it answers. The cast makes the signed count comparable with 6u.
  std::size_t saves_asked() {
    return static_cast<std::size_t>(
        std::count_if(dialogs->shown.begin(), dialogs->shown.end(),
                      [](const Shown& shown) { return shown.kind == QStringLiteral("save"); }));
  }

  // Half past three and 45 seconds on 2 January 2026.
  QDateTime now{QDate(2026, 1, 2), QTime(15, 30, 45)};
};

TEST_F(ResultTools, CopyTakesTheSelectionOrTheWholePaneWithOneMoreLineEnd) {
  click("📋 复制");
  // Even an empty pane yields the one extra line end.
  EXPECT_EQ(clipboard(), QStringLiteral("\n"));

  // A no-break space is copied as it stands.
  window->_log(QStringLiteral("甲\u00a0\n乙"));
  window->_log(QStringLiteral("丙"));
  click("📋 复制");
  // Each _log call ends its text with a line end, so the pane stops after "丙\n" and copying adds
  // the second one.
  EXPECT_EQ(clipboard(), QStringLiteral("甲\u00a0\n乙\n丙\n\n"));

  // Positions 0 to 4 cover 甲, the no-break space, the line end and 乙. A selection is copied
  // without the extra line end, and its line break must come out as "\n", not as the paragraph
  // separator that QTextCursor::selectedText() uses.
  select(0, 4);
  click("📋 复制");
  EXPECT_EQ(clipboard(), QStringLiteral("甲\u00a0\n乙"));
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ResultTools, PasteGoesInAtTheCursorAndTheSelectionKeepsItsText) {
  window->_log(QStringLiteral("abcdef"));
  QGuiApplication::clipboard()->setText(QStringLiteral("X\nY"));

  select(1, 3);  // "bc", cursor after it
  click("📄 粘贴");
  // The text goes in at position 3, behind "bc", and replaces nothing.
  EXPECT_EQ(pane(), QStringLiteral("abcX\nYdef\n"));
  EXPECT_EQ(txt()->textCursor().selectedText(), QStringLiteral("bc"));

  select(4, 0);  // "abcX", cursor before it
  click("📄 粘贴");
  // Pasting at 0 pushes the selection from 0..4 to 3..7, so it still holds "abcX".
  EXPECT_EQ(pane(), QStringLiteral("X\nYabcX\nYdef\n"));
  EXPECT_EQ(txt()->textCursor().selectedText(), QStringLiteral("abcX"));

  select(1, 1);  // no selection: the cursor moves past the pasted text
  click("📄 粘贴");
  EXPECT_EQ(pane(), QStringLiteral("XX\nY\nYabcX\nYdef\n"));
  // The cursor was at 1 and three characters went in: 1 + 3 = 4.
  EXPECT_EQ(txt()->textCursor().position(), 4);
  EXPECT_FALSE(txt()->textCursor().hasSelection());
  EXPECT_TRUE(dialogs->shown.empty());

  // With nothing to paste, the pane must stay as it was and one warning appear.
  QGuiApplication::clipboard()->clear();
  click("📄 粘贴");
  EXPECT_EQ(pane(), QStringLiteral("XX\nY\nYabcX\nYdef\n"));
  EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{"warning", "警告", "剪贴板为空"}}));
}

TEST_F(ResultTools, ClearEmptiesThePaneOnlyAfterYes) {
  window->_log(QStringLiteral("报告"));
  dialogs->answer_yes = false;
  click("🗑️ 清空");
  EXPECT_EQ(pane(), QStringLiteral("报告\n"));
  dialogs->answer_yes = true;
  click("🗑️ 清空");
  EXPECT_EQ(pane(), QString());
  // The question comes up both times; the answer alone decides whether the pane is emptied.
  EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{"question", "确认", "确定清空？"},
                                                {"question", "确认", "确定清空？"}}));
}

TEST_F(ResultTools, SaveAsksWhereAndWritesThePaneWithOneMoreLineEnd) {
  window->_log(QStringLiteral("报告 ①\u00a0\n第二行"));
  const test::TempDir out;
  dialogs->save_path = QString::fromStdString(out.file("结果.txt"));

  click("💾 保存");
  ASSERT_TRUE(dialogs->last_save_request);
  // Refers into the recorder's stored request, which the next save overwrites, so these checks
  // come before the second click.
  const SaveFileRequest& request = *dialogs->last_save_request;
  EXPECT_EQ(request.title, QString());
  EXPECT_EQ(request.directory, QCoreApplication::applicationDirPath());
  EXPECT_EQ(request.default_suffix, QStringLiteral("txt"));
  EXPECT_EQ(request.filters, (QStringList{"文本文件 (*.txt)", "所有文件 (*.*)"}));
  // A text file for the user's editor: the system's line ends.
  EXPECT_EQ(test::read_bytes(out.file("结果.txt")),
            with_native_line_ends("报告 ①\u00a0\n第二行\n\n"));
  // The last record is the success box; the file request was recorded before it.
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"information", "成功", "已保存到:\n" + *dialogs->save_path}));

  // Save as replaces the file with what the pane holds now.
  window->_log(QStringLiteral("补充"));
  click("📁 另存为");
  EXPECT_EQ(dialogs->last_save_request->title, QStringLiteral("另存为"));
  EXPECT_EQ(test::read_bytes(out.file("结果.txt")),
            with_native_line_ends("报告 ①\u00a0\n第二行\n补充\n\n"));

  dialogs->shown.clear();
  dialogs->save_path.reset();  // cancelled: nothing more is shown
  click("💾 保存");
  click("📁 另存为");
  // The two records are the two file requests themselves, so neither a success nor an error box
  // followed.
  EXPECT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(saves_asked(), 2u);
}

TEST_F(ResultTools, ASaveThatCannotBeWrittenReportsItAndLeavesNothing) {
  window->_log(QStringLiteral("报告"));
  const test::TempDir out;
  // This file serves as a false folder in the first case and must come through unchanged.
  test::write_bytes(out.file("普通文件"), "原样");
  // A regular file where a folder should be: even root cannot write below it.
  for (const char* name : {"普通文件/结果.txt", "no-such-folder/结果.txt"}) {
    SCOPED_TRACE(name);
    dialogs->shown.clear();
    dialogs->save_path = QString::fromStdString(out.file(name));
    click("💾 保存");
    // One record for the file request and one for the error. ASSERT stops the test here, as the
    // checks below index the second record.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs->shown[1].title, QStringLiteral("错误"));
    EXPECT_TRUE(dialogs->shown[1].text.startsWith(QStringLiteral("保存失败：")));
    // Some reason must follow the fixed prefix; its wording is left open because it can differ
    // between systems.
    EXPECT_GT(dialogs->shown[1].text.size(), QStringLiteral("保存失败：").size());
  }
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(out.path())) {
    left.push_back(item.path().filename().string());
  }
  // Neither the missing folder nor a partly written file may be left beside the original.
  EXPECT_EQ(left, std::vector<std::string>{"普通文件"});
  EXPECT_EQ(test::read_bytes(out.file("普通文件")), "原样");
}

// Save names its file to the minute, save as to the second, both zero-padded: 00:05:09 gives 0005
// and 000509.
TEST_F(ResultTools, ProposedNamesCarryTheLocalTimeToTheMinuteOrTheSecond) {
  struct Case {
    QDateTime when;
    const char* save;
    const char* save_as;
  };
  const QDate day(2026, 1, 2);
  for (const Case& c : {
           Case{{day, QTime(15, 30, 45)},
                "七星彩分析结果_20260102_1530.txt",
                "七星彩分析结果_20260102_153045.txt"},
           // Later in the same minute: the same name for save, another for save as.
           Case{{day, QTime(15, 30, 59)},
                "七星彩分析结果_20260102_1530.txt",
                "七星彩分析结果_20260102_153059.txt"},
           Case{{QDate(2026, 12, 31), QTime(0, 5, 9)},
                "七星彩分析结果_20261231_0005.txt",
                "七星彩分析结果_20261231_000509.txt"},
           Case{{day, QTime(23, 59, 0)},
                "七星彩分析结果_20260102_2359.txt",
                "七星彩分析结果_20260102_235900.txt"},
       }) {
    now = c.when;
    // No save path is set, so both requests are cancelled and no file is written, yet the proposed
    // name is still recorded.
    click("💾 保存");
    EXPECT_EQ(dialogs->last_save_request->file_name, QString::fromUtf8(c.save));
    click("📁 另存为");
    EXPECT_EQ(dialogs->last_save_request->file_name, QString::fromUtf8(c.save_as));
  }
}

TEST_F(ResultTools, MenusHoldTheirEntriesAndCannotBeTornOff) {
  // Compares the whole bar in order, so an entry that is added, moved or renamed shows up here.
  EXPECT_EQ(menu_entries(), (QStringList{"文件", "  导入开奖数据...", "  手动录入开奖号码...",
                                         "  导入并替换全部数据...", "  导出结果 (Ctrl+S)", "-",
                                         "  退出", "工具", "  开奖比对中奖", "  统计图表",
                                         "  开奖历史", "帮助", "  使用说明 (F1)", "-", "  关于"}));
  for (const QAction* menu : window->menuBar()->actions()) {
    EXPECT_FALSE(menu->menu()->isTearOffEnabled()) << menu->text().toStdString();
  }

  // The menu entry must act like the save button: a name to the minute and no title.
  menu_entry("文件", "导出结果 (Ctrl+S)")->trigger();
  EXPECT_EQ(dialogs->last_save_request->file_name,
            QStringLiteral("七星彩分析结果_20260102_1530.txt"));
  EXPECT_EQ(dialogs->last_save_request->title, QString());

  menu_entry("帮助", "关于")->trigger();
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"information", "关于", "Tarvelio v1.0\n\n" + QString::fromUtf8(kCreditLines)}));

  // Nothing loaded: the dialog gets an empty list.
  ASSERT_TRUE(window->qxc_data()->empty());
  menu_entry("工具", "开奖比对中奖")->trigger();
  auto* dialog = window->findChild<QXCPrizeCheckDialog*>();
  ASSERT_NE(dialog, nullptr);
  // Tells an empty list from no list at all: the pointer must be set even when there are no draws.
  ASSERT_NE(dialog->qxc_data(), nullptr);
  EXPECT_TRUE(dialog->qxc_data()->empty());
}

TEST_F(ResultTools, EachF1OpensAnotherReadOnlyHelpWindow) {
  // Key shortcuts depend on the active window, so the main window needs the keyboard before F1 is
  // sent.
  ASSERT_TRUE(activate(window.get()));
  txt()->setFocus();
  QTest::keyClick(txt(), Qt::Key_F1);
  menu_entry("帮助", "使用说明 (F1)")->trigger();
  const auto helps = help_windows();
  // One window came from the key and one from the menu; the second request must not reuse the
  // first window.
  ASSERT_EQ(helps.size(), 2u);
  EXPECT_NE(helps[0], helps[1]);

  const QStringList credits = QString::fromUtf8(kCreditLines).split(QLatin1Char('\n'));
  ASSERT_EQ(credits.size(), 3);
  for (QWidget* help : helps) {
    EXPECT_EQ(help->size(), QSize(700, 600));
    EXPECT_FALSE(help->isModal());
    auto* area = help->findChild<QPlainTextEdit*>(QStringLiteral("help_text"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_EQ(area->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(area->font().pointSize(), 10);

    const QString text = area->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // 35 lines of help, numbers 0 to 34, and the three credit lines make 38.
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(lines[0], QStringLiteral("Tarvelio - 使用说明"));
    EXPECT_EQ(lines[3], QStringLiteral("1. 点击“联网更新数据”获取最新开奖"));
    EXPECT_EQ(lines[7], QStringLiteral("5. 点击“开奖比对中奖”比对预测结果"));
    EXPECT_EQ(lines.mid(21, 7), (QStringList{"【七星彩中奖规则】（按位匹配）",
                                             "一等奖：6+1（前6位全中+后区中） 浮动奖，最高500万",
                                             "二等奖：6+0（前6位全中）          浮动奖",
                                             "三等奖：5+1（前5位中+后区中）      固定3000元",
                                             "四等奖：5+0 或 4+1                 固定500元",
                                             "五等奖：4+0 或 3+1                 固定30元",
                                             "六等奖：3+0、2+1、1+1、0+1         固定5元"}));
    EXPECT_EQ(lines[31], QStringLiteral("- 四舍五入：默认勾选“到万位”"));
    EXPECT_EQ(lines[33], QStringLiteral("- 最大预测：100注"));
    EXPECT_EQ(lines[34], QString());
    EXPECT_EQ(lines.mid(35), credits);  // and no line end after the last

    // Typing changes nothing.
    QTest::keyClicks(area, QStringLiteral("x"));
    EXPECT_EQ(area->toPlainText(), text);
  }

  // The window's keys do not reach into the help windows.
  ASSERT_TRUE(activate(helps[0]));
  QTest::keyClick(helps[0]->findChild<QPlainTextEdit*>(), Qt::Key_F1);
  QTest::keyClick(helps[0]->findChild<QPlainTextEdit*>(), Qt::Key_S, Qt::ControlModifier);
  // Still the two windows from before: F1 opened no third one, and Ctrl+S asked for no file.
  EXPECT_EQ(help_windows().size(), 2u);
  EXPECT_EQ(saves_asked(), 0u);

  // Escape closes the help window it is pressed in, and only that one; the main window keeps
  // Escape to itself.
  const QPointer<QWidget> first(helps[0]);
  QTest::keyClick(helps[0]->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
  // The pointer turns null when the window is destroyed, so this checks that Escape frees it and
  // does not just hide it. helps[0] must not be used from here on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
  EXPECT_EQ(help_windows(), std::vector<QWidget*>{helps[1]});
  // Focus has to come back to the main window first, or the next Escape would not test it.
  ASSERT_TRUE(activate(window.get()));
  QTest::keyClick(txt(), Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(help_windows().size(), 1u);
  ASSERT_TRUE(activate(helps[1]));
  QTest::keyClick(helps[1], Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return help_windows().empty(); }));
}

TEST_F(ResultTools, CtrlSSavesInAnyCaseButOnlyInTheMainWindow) {
  ASSERT_TRUE(activate(window.get()));
  // Tries the shortcut from the pane and from an input field, since a focused editor could take
  // the key for itself.
  for (QWidget* focus : {static_cast<QWidget*>(txt()), child<QWidget>("ent_min")}) {
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(focus, 'S', Qt::ControlModifier);  // Caps Lock on
  }
  // Two widgets with three key presses each make six requests.
  ASSERT_EQ(saves_asked(), 6u);
  for (const Shown& shown : dialogs->shown) {
    // With the save cancelled, the file request is the only record of each key press. All six
    // carry the same name because `now` stands still.
    EXPECT_EQ(shown, (Shown{"save", "", "七星彩分析结果_20260102_1530.txt"}));
  }

  // Not while the prize-check dialog has the keyboard.
  click("开奖比对中奖");
  auto* dialog = window->findChild<QXCPrizeCheckDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(activate(dialog));
  auto* entry = dialog->findChild<QWidget*>(QStringLiteral("latest_entry"));
  QTest::keyClick(entry, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(entry, Qt::Key_F1);
  // The count stays at six: the dialog's key presses must not reach the main window's save.
  EXPECT_EQ(saves_asked(), 6u);
  EXPECT_TRUE(help_windows().empty());
}

TEST_F(ResultTools, EverythingStaysUsableWhileATaskRuns) {
  std::promise<void> release;
  // The task waits on its own copy of the shared future, so it stays busy until the promise is
  // set. If an ASSERT leaves the test early, the promise is destroyed, which also ends the wait.
  std::shared_future<void> released = release.get_future().share();
  window->_start_task(QStringLiteral("正在测试..."));
  window->_run_in_thread([released](TaskSink& sink) {
    released.wait();
    sink.log("任务结束");
    return TaskEnd::completed;
  });
  // Shows that the window really is busy; without this the checks below would prove nothing about
  // a running task.
  ASSERT_FALSE(child<QPushButton>("btn_update")->isEnabled());

  // All but the imports and the manual entry, which start a task of their own.
  for (const QAction* menu : window->menuBar()->actions()) {
    for (const QAction* entry : menu->menu()->actions()) {
      const bool starts_a_task = entry->text().startsWith(QStringLiteral("导入")) ||
                                 entry->text().startsWith(QStringLiteral("手动录入"));
      EXPECT_EQ(entry->isEnabled(), !starts_a_task) << entry->text().toStdString();
    }
  }
  window->_log(QStringLiteral("报告"));
  click("📋 复制");
  EXPECT_EQ(clipboard(), QStringLiteral("报告\n\n"));
  select(0, 0);
  click("📄 粘贴");
  // The clipboard's "报告\n\n" goes in ahead of the pane's own "报告\n".
  EXPECT_EQ(pane(), QStringLiteral("报告\n\n报告\n"));
  click("🗑️ 清空");
  EXPECT_EQ(pane(), QString());
  const test::TempDir out;
  dialogs->save_path = QString::fromStdString(out.file("忙时.txt"));
  click("💾 保存");
  // The pane was just cleared, so the file holds nothing but the extra line end.
  EXPECT_EQ(test::read_bytes(out.file("忙时.txt")), with_native_line_ends("\n"));
  menu_entry("帮助", "使用说明 (F1)")->trigger();
  EXPECT_EQ(help_windows().size(), 1u);
  // help_windows() returns its own list, so closing windows during the loop does not disturb it.
  for (QWidget* help : help_windows()) help->close();

  // A QPointer, so the last check can tell whether the dialog outlived the end of the task.
  QPointer<QXCPrizeCheckDialog> dialog;
  click("开奖比对中奖");
  dialog = window->findChild<QXCPrizeCheckDialog*>();
  ASSERT_TRUE(dialog);
  dialog->findChild<QLineEdit*>(QStringLiteral("latest_entry"))->setText("762913+11");
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("check_btn")), Qt::LeftButton);
  EXPECT_FALSE(
      dialog->findChild<QPlainTextEdit*>(QStringLiteral("result_text"))->toPlainText().isEmpty());

  // The task's posts still arrive while the dialog is open.
  release.set_value();
  // The button is enabled again through the event loop, so the test waits for it before reading
  // what the task logged.
  ASSERT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>("btn_update")->isEnabled(); }));
  // The pane was emptied above, so the task's own line is all it holds.
  EXPECT_EQ(pane(), QStringLiteral("任务结束\n"));
  EXPECT_TRUE(dialog);
}

}  // namespace
}  // namespace tarvelio
