// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of its history (how old, which issues are missing) and a draw typed in
// through 文件 → 手动录入开奖号码..., which a later download keeps, or corrects and names.
#include "app/manual_entry_dialog.h"
#include "support/loopback_http_server.h"
#include "window_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using Shown = test::RecordingDialogs::Shown;
using test::LoopbackHttpServer;
using test::ScriptedResponse;

const QString kEntry = QStringLiteral("手动录入开奖号码...");

// Issues 2026001 to 2026<last>, a draw every other day from 2026-01-01, newest first.
std::vector<DrawRecord> made_history(int last) {
  std::vector<DrawRecord> draws;
  for (int n = last; n >= 1; --n) {
    const QDate day = QDate(2026, 1, 1).addDays(2 * (n - 1));
    draws.push_back({std::to_string(2026000 + n),
                     Date{day.year(), day.month(), day.day()},
                     {n % 10, (n / 10) % 10, 3, 4, 5, 6},
                     n % 15});
  }
  return draws;
}

// What the draw source serves: oldest first.
std::string source_text(const std::vector<DrawRecord>& draws) {
  std::string text;
  for (auto it = draws.rbegin(); it != draws.rend(); ++it) text += format_history_line(*it) + "\n";
  return text;
}

class ManualEntry : public test::WindowTest {
 protected:
  // The window on 2026-07-25 with the history `held` and the loopback server as draw source.
  void open_on_day(const std::vector<DrawRecord>& held) {
    ASSERT_TRUE(QXCDataFetcher(server.url(), console).save_to_file(held));
    open(
        WindowOptions{.data_fetcher = std::make_shared<const QXCDataFetcher>(server.url(), console),
                      .clock = [] { return QDateTime(QDate(2026, 7, 25), QTime(20, 0)); }});
  }

  // Chooses the menu entry and returns the dialog it opened.
  ManualEntryDialog* open_dialog() {
    QAction* entry = nullptr;
    for (QAction* menu : window->menuBar()->actions()) {
      for (QAction* action : menu->menu()->actions()) {
        if (action->text() == kEntry) entry = action;
      }
    }
    EXPECT_NE(entry, nullptr);
    if (entry == nullptr) return nullptr;
    entry->trigger();
    auto* dialog = window->findChild<ManualEntryDialog*>();
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  template <typename T>
  static T* field(ManualEntryDialog* dialog, const char* name) {
    T* found = dialog->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Fills the fields and presses 录入.
  static void enter(ManualEntryDialog* dialog, const char* issue, const char* date,
                    const char* numbers) {
    field<QLineEdit>(dialog, "issue_entry")->setText(QString::fromUtf8(issue));
    field<QLineEdit>(dialog, "date_entry")->setText(QString::fromUtf8(date));
    field<QLineEdit>(dialog, "numbers_entry")->setText(QString::fromUtf8(numbers));
    QTest::mouseClick(field<QPushButton>(dialog, "enter_btn"), Qt::LeftButton);
  }

  // Waits for the task that a command started and returns what it added to the pane.
  QString after_task(const QString& before) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
    expect_idle();
    return pane().mid(before.size());
  }

  std::ostringstream console;
  LoopbackHttpServer server;
};

TEST_F(ManualEntry, ATypedDrawIsMergedKeptByADownloadAndCorrectedWhenTheSourceDiffers) {
  // 2026050 is missing and the newest draw (2026096) is of 2026-07-10, 15 days before "today".
  std::vector<DrawRecord> held = made_history(96);
  std::erase_if(held, [](const DrawRecord& d) { return d.issue == "2026050"; });
  open_on_day(held);
  EXPECT_EQ(pane(), QStringLiteral("从本地加载95期数据\n"
                                   "最新一期开奖为15天前（2026-07-10），可联网更新或导入\n"));

  ManualEntryDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("手动录入开奖号码"));
  EXPECT_TRUE(dialog->isModal());
  // The next issue and today are proposed.
  EXPECT_EQ(field<QLineEdit>(dialog, "issue_entry")->text(), QStringLiteral("2026097"));
  EXPECT_EQ(field<QLineEdit>(dialog, "date_entry")->text(), QStringLiteral("2026-07-25"));

  // A wrong field is named, has the focus, and the dialog stays.
  enter(dialog, "2026097", "2026-07-12", "14269+5");
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"warning", "警告", "开奖号码：应为前区6位数字加后区号码，如 142695+5"}));
  EXPECT_EQ(dialog->focusWidget(), field<QLineEdit>(dialog, "numbers_entry"));
  enter(dialog, "2026097", "2026-07-27", "142695+5");
  EXPECT_EQ(dialogs->shown.back(), (Shown{"warning", "警告", "开奖日期：不能晚于2026-07-26"}));
  EXPECT_EQ(dialog->focusWidget(), field<QLineEdit>(dialog, "date_entry"));
  EXPECT_EQ(QXCDataFetcher(server.url(), console).load_from_file().size(), 95u);

  const QPointer<ManualEntryDialog> gone(dialog);
  QString before = pane();
  // Enter in a field enters the draw, as the button does.
  field<QLineEdit>(dialog, "date_entry")->setText(QStringLiteral("2026-07-12"));
  field<QLineEdit>(dialog, "numbers_entry")->setText(QStringLiteral("142695+5"));
  QTest::keyClick(field<QLineEdit>(dialog, "numbers_entry"), Qt::Key_Return);
  EXPECT_EQ(after_task(before),
            QStringLiteral("✓ 已录入第2026097期（2026-07-12）142695+5\n"
                           "已与本地历史合并：新增1期，保留本地独有的95期，更正0期\n"
                           "最新一期开奖为13天前（2026-07-12），可联网更新或导入\n"
                           "期号不连续：2026年缺第50期\n"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kWaitMs)) << "the dialog stays";
  EXPECT_EQ(info(), QStringLiteral("共96期 | 最新：2026097期 (2026-07-12) 142695+5"));
  const DrawRecord typed{"2026097", Date{2026, 7, 12}, {1, 4, 2, 6, 9, 5}, 5};
  EXPECT_EQ(window->qxc_data()->front(), typed);
  EXPECT_EQ(QXCDataFetcher(server.url(), console).load_from_file().front(), typed);

  // A source that has not published it yet: the download keeps it, and fills the gap.
  server.set_script({ScriptedResponse::ok(source_text(made_history(96)))});
  before = run_command("btn_update", QStringLiteral("正在更新数据..."));
  EXPECT_EQ(before, QStringLiteral("✓ 成功更新96期数据\n"
                                   "已与本地历史合并：新增1期，保留本地独有的1期，更正0期\n"
                                   "最新一期开奖为13天前（2026-07-12），可联网更新或导入\n"));
  EXPECT_EQ(window->qxc_data()->front(), typed);

  // One that has it otherwise wins, and the update names the draw it corrected.
  std::vector<DrawRecord> published = made_history(97);
  published.front().date = Date{2026, 7, 12};
  published.front().back_number = 6;
  server.set_script({ScriptedResponse::ok(source_text(published))});
  EXPECT_EQ(run_command("btn_update", QStringLiteral("正在更新数据...")),
            QStringLiteral("✓ 成功更新97期数据\n"
                           "已与本地历史合并：新增0期，保留本地独有的0期，更正1期（第2026097期）\n"
                           "最新一期开奖为13天前（2026-07-12），可联网更新或导入\n"));
  EXPECT_EQ(window->qxc_data()->front(), published.front());
  EXPECT_EQ(QXCDataFetcher(server.url(), console).load_from_file(), published);
}

TEST_F(ManualEntry, EscapeClosesItAndAHeldIssueIsNotTypedOverUnasked) {
  const std::vector<DrawRecord> held = made_history(3);
  open_on_day(held);
  const std::string file = test::read_bytes(kHistoryFileName);

  ManualEntryDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  QPointer<ManualEntryDialog> open(dialog);
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, kWaitMs)) << "Escape left it open";

  // The same draw again is refused; another one under a held issue asks first.
  dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  // The newest held draw is 2026003 of 2026-01-05, 303456+3; 26003 names it too.
  enter(dialog, "26003", "2026-01-05", "303456+3");
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"warning", "警告",
                   "期号：本地历史中已有第2026003期（2026-01-05）303456+3，无需录入"}));
  EXPECT_EQ(dialog->focusWidget(), field<QLineEdit>(dialog, "issue_entry"));
  dialogs->answer_yes = false;
  enter(dialog, "2026003", "2026-01-05", "303456+4");
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"question", "确认",
                   "本地历史中已有第2026003期（2026-01-05）303456+3，改为第2026003期（2026-01-05）"
                   "303456+4？"}));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(status(), kReady);
  open = dialog;
  QTest::mouseClick(field<QPushButton>(dialog, "cancel_btn"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, kWaitMs));
  EXPECT_EQ(test::read_bytes(kHistoryFileName), file);
  EXPECT_EQ(*window->qxc_data(), held);
}

}  // namespace
}  // namespace tarvelio
