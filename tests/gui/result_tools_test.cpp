#include "support/temp_dir.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace tarvelio {
namespace {

using test::RecordingDialogs;

class ResultTools : public test::WindowTest {
 protected:
  void SetUp() override {
    // Half past three and 45 seconds on 2 January 2026.
    open(WindowOptions{.clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(15, 30, 45)); }});
  }

  void click(const char* caption) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(caption)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption;
  }

  void select(int anchor, int position) {
    QTextCursor cursor = txt()->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    txt()->setTextCursor(cursor);
  }

  QString clipboard() { return QGuiApplication::clipboard()->text(); }

  std::vector<QWidget*> help_windows() {
    std::vector<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowTitle() == QStringLiteral("使用说明") && widget->isVisible()) {
        found.push_back(widget);
      }
    }
    return found;
  }
};

TEST_F(ResultTools, CopyTakesTheSelectionOrTheWholePaneWithOneMoreLineEnd) {
  click("📋 复制");
  EXPECT_EQ(clipboard(), QStringLiteral("\n"));

  window->_log(QStringLiteral("甲\n乙"));
  window->_log(QStringLiteral("丙"));
  click("📋 复制");
  EXPECT_EQ(clipboard(), QStringLiteral("甲\n乙\n丙\n\n"));

  select(0, 3);
  click("📋 复制");
  EXPECT_EQ(clipboard(), QStringLiteral("甲\n乙"));
}

TEST_F(ResultTools, PasteGoesInAtTheCursorAndTheSelectionKeepsItsText) {
  window->_log(QStringLiteral("abcdef"));
  QGuiApplication::clipboard()->setText(QStringLiteral("X\nY"));

  select(1, 3);  // "bc", cursor after it
  click("📄 粘贴");
  EXPECT_EQ(pane(), QStringLiteral("abcX\nYdef\n"));
  EXPECT_EQ(txt()->textCursor().selection().toPlainText(), QStringLiteral("bc"));

  select(4, 0);  // "abcX", cursor before it
  click("📄 粘贴");
  EXPECT_EQ(pane(), QStringLiteral("X\nYabcX\nYdef\n"));
  EXPECT_EQ(txt()->textCursor().selection().toPlainText(), QStringLiteral("abcX"));

  select(1, 1);  // no selection: the cursor moves past the pasted text
  click("📄 粘贴");
  EXPECT_EQ(pane(), QStringLiteral("XX\nY\nYabcX\nYdef\n"));
  EXPECT_EQ(txt()->textCursor().position(), 4);
  EXPECT_FALSE(txt()->textCursor().hasSelection());
  EXPECT_TRUE(dialogs->shown.empty());

  QGuiApplication::clipboard()->clear();
  click("📄 粘贴");
  EXPECT_EQ(pane(), QStringLiteral("XX\nY\nYabcX\nYdef\n"));
  EXPECT_EQ(dialogs->shown,
            (std::vector<RecordingDialogs::Shown>{{"warning", "警告", "剪贴板为空"}}));
}

TEST_F(ResultTools, ClearEmptiesThePaneOnlyAfterYes) {
  window->_log(QStringLiteral("报告"));
  dialogs->answer_yes = false;
  click("🗑️ 清空");
  EXPECT_EQ(pane(), QStringLiteral("报告\n"));
  dialogs->answer_yes = true;
  click("🗑️ 清空");
  EXPECT_EQ(pane(), QString());
  EXPECT_EQ(dialogs->shown,
            (std::vector<RecordingDialogs::Shown>{{"question", "确认", "确定清空？"},
                                                  {"question", "确认", "确定清空？"}}));
}

TEST_F(ResultTools, SaveProposesAStampedNameAndWritesThePaneWithOneMoreLineEnd) {
  window->_log(QStringLiteral("报告 ①\n第二行"));
  const test::TempDir out;
  dialogs->save_path = QString::fromStdString(out.file("结果.txt"));

  click("💾 保存");
  ASSERT_TRUE(dialogs->last_save_request);
  const SaveFileRequest& request = *dialogs->last_save_request;
  EXPECT_EQ(request.file_name, QStringLiteral("七星彩分析结果_20260102_1530.txt"));
  EXPECT_EQ(request.title, QString());
  EXPECT_EQ(request.directory, QCoreApplication::applicationDirPath());
  EXPECT_EQ(request.default_suffix, QStringLiteral("txt"));
  EXPECT_EQ(request.filters, (QStringList{"文本文件 (*.txt)", "所有文件 (*.*)"}));
  EXPECT_EQ(test::read_bytes(out.file("结果.txt")), "报告 ①\n第二行\n\n");
  EXPECT_EQ(dialogs->shown.back(),
            (RecordingDialogs::Shown{"information", "成功", "已保存到:\n" + *dialogs->save_path}));

  click("📁 另存为");
  EXPECT_EQ(dialogs->last_save_request->file_name,
            QStringLiteral("七星彩分析结果_20260102_153045.txt"));
  EXPECT_EQ(dialogs->last_save_request->title, QStringLiteral("另存为"));

  dialogs->shown.clear();
  dialogs->save_path.reset();  // cancelled: nothing more is shown
  click("💾 保存");
  EXPECT_EQ(dialogs->shown.size(), 1u);

  dialogs->shown.clear();
  dialogs->save_path = QString::fromStdString(out.file("no-such-folder/结果.txt"));
  click("📁 另存为");
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("error"));
  EXPECT_EQ(dialogs->shown[1].title, QStringLiteral("错误"));
  EXPECT_TRUE(dialogs->shown[1].text.startsWith(QStringLiteral("保存失败：")));
}

TEST_F(ResultTools, MenusKeysHelpAndAbout) {
  QStringList entries;
  for (const QAction* menu : window->menuBar()->actions()) {
    entries << menu->text();
    for (const QAction* entry : menu->menu()->actions()) {
      entries << (entry->isSeparator() ? QStringLiteral("-") : "  " + entry->text());
    }
  }
  EXPECT_EQ(entries, (QStringList{"文件", "  导出结果 (Ctrl+S)", "-", "  退出", "工具", "帮助",
                                  "  使用说明 (F1)", "-", "  关于"}));

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  txt()->setFocus();
  QTest::keyClick(txt(), Qt::Key_F1);
  QTest::keyClick(txt(), Qt::Key_F1);
  const auto helps = help_windows();
  ASSERT_EQ(helps.size(), 2u);
  for (QWidget* help : helps) {
    EXPECT_EQ(help->size(), QSize(700, 600));
    auto* text = help->findChild<QPlainTextEdit*>(QStringLiteral("help_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral(
        "Tarvelio - 使用说明\n\n【使用步骤】\n1. 点击“联网更新数据”获取最新开奖\n")));
    EXPECT_TRUE(text->toPlainText().contains(
        QStringLiteral("\n二等奖：6+0（前6位全中）          浮动奖\n")));
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("- 最大预测：100注\n\n") +
                                             QString::fromUtf8(kCreditLines)));
    help->close();
  }

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(txt(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(txt(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  window->findChild<QMenuBar*>()->actions()[2]->menu()->actions()[2]->trigger();  // 关于
  ASSERT_EQ(dialogs->shown.size(), 3u);
  EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("save"));
  EXPECT_EQ(dialogs->shown[1].kind, QStringLiteral("save"));
  EXPECT_EQ(dialogs->shown[1].text, QStringLiteral("七星彩分析结果_20260102_1530.txt"));
  EXPECT_EQ(dialogs->shown[2],
            (RecordingDialogs::Shown{"information", "关于",
                                     "Tarvelio v1.0\n\n" + QString::fromUtf8(kCreditLines)}));
}

}  // namespace
}  // namespace tarvelio
