// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the window's history from a file chosen in the 文件 menu, for when the draw source
// cannot be reached: the engines are built and the whole workflow runs without a download.
#include "support/random_draws.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tarvelio {
namespace {

using Shown = test::RecordingDialogs::Shown;

// Status text that expect_busy looks for while an import runs; an update over the network shows
// the same one.
const QString kBusy = QStringLiteral("正在更新数据...");
// Kind, title and filter are compared as one record, so a change to any of them fails each test
// that expects this dialog.
const Shown kOpenDialog{"open", "导入开奖数据",
                        "开奖数据文件 (*.txt *.csv *.tsv *.xlsx);;所有文件 (*)"};

// `count` draws from issue 2026001 on, oldest first, as a saved copy of the draw source holds.
std::string saved_source(int count) {
  // The heading holds no draw, yet the 40-draw import below reports no skipped line, so a line
  // like this must not count as unreadable.
  std::string text = "# 七星彩开奖数据\n";
  for (int i = 0; i < count; ++i) {
    // Days stop at 28, so the date exists in every month: i = 39 gives month 1 + 39 / 28 = 2 and
    // day 1 + 39 % 28 = 12. Months stay valid up to 336 draws.
    DrawRecord draw{std::to_string(2026001 + i), Date{2026, 1 + i / 28, 1 + i % 28}, {}, i % 15};
    // For i = 39 the sum starts at 273, so the digits are 3 4 5 6 7 8; with the back number 39 %
    // 15 = 9 this is the 345678+9 the summary must show.
    for (int p = 0; p < 6; ++p) draw.front_numbers[static_cast<std::size_t>(p)] = (i * 7 + p) % 10;
    text += format_history_line(draw) + "\n";
  }
  return text;
}

class WindowImport : public test::WindowTest {
 protected:
  // The window loads an existing history file as it opens, so a test that needs one has to write
  // it before this call.
  void open_window() {
    // Nothing listens there: the import must not need the draw source.
    open(WindowOptions{.data_fetcher =
                           std::make_shared<const QXCDataFetcher>("http://127.0.0.1:1/", console)});
  }

  QMenu* file_menu() {
    for (QAction* entry : window->menuBar()->actions()) {
      if (entry->text() == QStringLiteral("文件")) return entry->menu();
    }
    ADD_FAILURE() << "no 文件 menu";
    return nullptr;
  }
  QAction* entry_named(const QString& text) {
    for (QAction* entry : file_menu()->actions()) {
      if (entry->text() == text) return entry;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
  }
  // Found by position, not by caption: the import has to stay the first entry of the menu.
  QAction* import_entry() { return file_menu()->actions().front(); }
  QAction* replace_entry() { return entry_named(QStringLiteral("导入并替换全部数据...")); }

  // Chooses `path` in the open dialog (nothing: cancels it), checks the busy state while the
  // import runs, waits for its end and returns what it appended to the pane.
  QString import_file(std::optional<std::string> path) {
    dialogs->open_path = path ? std::optional(QString::fromStdString(*path)) : std::nullopt;
    // The pane is only appended to during an import, so cutting off this many characters at the
    // end leaves just the import's own text.
    const QString before = pane();
    import_entry()->trigger();
    if (path) {
      // The busy state has to be there as soon as trigger() returns, before the wait below lets
      // the window handle further events.
      expect_busy(kBusy);
      EXPECT_FALSE(import_entry()->isEnabled()) << "a second task could start";
      // Waiting this way keeps the event loop running, which the window needs to take in the end
      // of the import. Callers read the pane, the dialogs and the draws right afterwards, so the
      // ready status has to come last.
      EXPECT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
    }
    expect_idle();
    EXPECT_TRUE(import_entry()->isEnabled());
    return pane().mid(before.size());
  }

  test::TempDir files;
  std::ostringstream console;
};

TEST_F(WindowImport, ACancelledDialogDoesNothing) {
  open_window();
  EXPECT_EQ(import_file(std::nullopt), QString());
  EXPECT_EQ(dialogs->shown, std::vector<Shown>{kOpenDialog});
  // With no history file at the start and nothing chosen, no engine may be built.
  EXPECT_FALSE(window->engines().converter);
  EXPECT_FALSE(std::filesystem::exists(kHistoryFileName));
}

TEST_F(WindowImport, BuildsTheEnginesSoThatTheWholeWorkflowRuns) {
  open_window();
  const std::string path = files.file("7xc.txt");
  test::write_bytes(path, saved_source(40));

  EXPECT_EQ(import_file(path), QStringLiteral("✓ 成功更新40期数据\n"));
  EXPECT_EQ(info(), QStringLiteral("共40期 | 最新：2026040期 (2026-02-12) 345678+9"));
  EXPECT_EQ(dialogs->shown,
            (std::vector<Shown>{kOpenDialog, {"information", "成功", "✓ 成功更新40期数据"}}));
  // Fatal on a wrong size, because front() and back() on an empty list are undefined.
  ASSERT_EQ(window->qxc_data()->size(), 40u);
  // The file runs oldest first, but the window holds the newest draw first.
  EXPECT_EQ(window->qxc_data()->front().issue, "2026040");
  EXPECT_EQ(window->qxc_data()->back().issue, "2026001");
  // A second fetcher reads back the history file, which shows that the import also saved what the
  // window holds.
  EXPECT_EQ(QXCDataFetcher("http://127.0.0.1:1/", console).load_from_file(), *window->qxc_data());
  EXPECT_TRUE(window->engines().converter && window->engines().analyzer &&
              window->engines().predictor && window->engines().ten_thousand_analyzer);

  // Sequencing comes first, since the analyses and the prediction below refuse to work without its
  // result.
  EXPECT_TRUE(run_command("btn_seq", QStringLiteral("正在序列号化...")).contains("共转换40期数据"));
  // Without this rounding the prediction picks no random suffixes.
  child<QCheckBox>("round_10k_var")->setChecked(false);
  EXPECT_TRUE(
      run_command("btn_abs", QStringLiteral("正在绝对值分析...")).contains("绝对值统计分析"));
  child<QLineEdit>("ent_min")->setText(QStringLiteral(">=1"));
  // The upper limit of 5 is what makes the prediction report exactly five tickets.
  child<QLineEdit>("ent_max")->setText(QStringLiteral("5"));
  EXPECT_TRUE(run_command("btn_pred", QStringLiteral("正在预测...")).contains("共预测5注"));
  EXPECT_TRUE(run_command("btn_10k", QStringLiteral("正在万位分析...")).contains("万位队伍分析"));
}

TEST_F(WindowImport, TextCopiedFromAResultsPageImportsAndTheSkippedLinesComeFirst) {
  open_window();
  const std::string path = files.file("page.txt");
  test::write_bytes(path,
                    "七星彩 第2026002期 开奖日期：2026-01-06\n开奖号码：1 2 3 4 5 6 + 7\n"
                    "第2026003期 2026年01月08日 1 2 3 4 5 6\n"
                    "第2026004期 2026年01月10日 9 9 9 9 9 9 + 14\n");

  // 2026003 did not read, and the numbering says it is missing.
  EXPECT_EQ(import_file(path), QStringLiteral("跳过1行无法识别的数据：第3行\n✓ 成功更新2期数据\n"
                                              "期号不连续：2026年缺第3期\n"));
  ASSERT_EQ(window->qxc_data()->size(), 2u);
  EXPECT_EQ(window->qxc_data()->front().issue, "2026004");
  EXPECT_TRUE(window->engines().converter);
}

TEST_F(WindowImport, ABadFileReportsAnErrorAndKeepsTheHistory) {
  const std::string history = saved_source(3);
  test::write_bytes(kHistoryFileName, history);
  open_window();
  const QString loaded = info();
  const EngineSet engines = window->engines();
  const std::string path = files.file("gbk.txt");
  // The line begins with a complete draw, but the invalid bytes after it must fail the whole file
  // instead of having one line skipped.
  test::write_bytes(path, "2026004 2026-01-05 1 2 3 4 5 6 7 \xB5\xDA\xCB\xC4\xC6\xDA\n");

  EXPECT_EQ(import_file(path),
            QString::fromStdString("错误：读取文件失败：" + path + "：第1行含有无效的UTF-8字节\n"));
  EXPECT_EQ(test::read_bytes(kHistoryFileName), history);
  EXPECT_EQ(info(), loaded);
  EXPECT_EQ(window->qxc_data()->size(), 3u);
  // Compares the engine itself, so rebuilding an equal one after the failed import would not pass.
  EXPECT_EQ(window->engines().converter, engines.converter);
  // The error goes to the pane alone; no message box follows the open dialog.
  EXPECT_EQ(dialogs->shown, std::vector<Shown>{kOpenDialog});
}

// The 停止 button stops an import as it stops 第一步: nothing written, the window idle again.
TEST_F(WindowImport, StopEndsAnImportAndKeepsTheHistory) {
  const std::string history = saved_source(3);
  test::write_bytes(kHistoryFileName, history);
  open_window();
  const DrawList held = window->qxc_data();
  // Large enough that reading it outlasts the click that stops it.
  const std::string path = files.file("large.txt");
  std::string large;
  for (const DrawRecord& draw : test::uniform_random_draws(200'000, 7, 1'999'999)) {
    large += format_history_line(draw) + "\n";
  }
  test::write_bytes(path, large);
  // import_file would wait for the import to finish, so the steps are written out here to fit the
  // click in between.
  dialogs->open_path = QString::fromStdString(path);
  const QString before = pane();

  import_entry()->trigger();
  expect_busy(kBusy);
  QPushButton* stop = child<QPushButton>("btn_stop");
  ASSERT_TRUE(stop->isVisible());
  QTest::mouseClick(stop, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status() == test::WindowTest::kReady; }, kWaitMs));
  expect_idle();
  EXPECT_FALSE(stop->isVisible());
  EXPECT_TRUE(import_entry()->isEnabled());
  // The exact match also rules out a success or error line from the stopped import.
  EXPECT_EQ(pane(), before + QStringLiteral("已停止导入\n"));
  EXPECT_TRUE(test::read_bytes(kHistoryFileName) == history) << "the history was written";
  // Checks for the very list held before, not an equal copy; EXPECT_TRUE keeps a failure from
  // printing its contents.
  EXPECT_TRUE(window->qxc_data() == held) << window->qxc_data()->size() << " draws held";
  EXPECT_EQ(dialogs->shown, std::vector<Shown>{kOpenDialog});
}

// An import adds to the history; replacing it is a menu entry of its own that asks first.
TEST_F(WindowImport, ImportsMergeAndReplacingAsksFirst) {
  test::write_bytes(kHistoryFileName, saved_source(3));
  open_window();
  const std::string path = files.file("later.txt");
  test::write_bytes(path, "2026010 2026-01-20 1 2 3 4 5 6 7\n");

  // Issue 2026010 is not among the stored 2026001 to 2026003, so one draw is new, three are kept
  // and none corrected; issues 4 to 9 lie between them.
  EXPECT_EQ(import_file(path),
            QStringLiteral("✓ 成功更新1期数据\n"
                           "已与本地历史合并：新增1期，保留本地独有的3期，更正0期\n"
                           "期号不连续：2026年缺第4、5、6、7、8、9期\n"));
  EXPECT_EQ(window->qxc_data()->size(), 4u);
  // The box repeats the first two lines of the pane but leaves out the gap in the numbering.
  EXPECT_EQ(dialogs->shown.back(),
            (Shown{"information", "成功",
                   "✓ 成功更新1期数据\n已与本地历史合并：新增1期，保留本地独有的3期，更正0期"}));

  ASSERT_EQ(replace_entry()->text(), QStringLiteral("导入并替换全部数据..."));
  const Shown asked{"question", "替换本地数据", "用导入的数据替换全部本地数据？"};
  // Forgets the first import's dialogs, so that the comparison below sees only those of the
  // replacement.
  dialogs->shown.clear();
  dialogs->open_path = QString::fromStdString(path);
  dialogs->answer_yes = false;
  replace_entry()->trigger();
  // The question comes after the file is chosen; answering no starts no task, hence the idle check
  // without a wait.
  EXPECT_EQ(dialogs->shown, (std::vector<Shown>{kOpenDialog, asked}));
  expect_idle();
  EXPECT_EQ(window->qxc_data()->size(), 4u);

  dialogs->answer_yes = true;
  replace_entry()->trigger();
  expect_busy(kBusy);
  EXPECT_FALSE(replace_entry()->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
  // The window already holds 2026010, so merging the file again would leave four draws; a single
  // one proves the replacement.
  EXPECT_EQ(window->qxc_data()->size(), 1u);
  EXPECT_EQ(QXCDataFetcher("http://127.0.0.1:1/", console).load_from_file(), *window->qxc_data());
  EXPECT_TRUE(replace_entry()->isEnabled());
}

}  // namespace
}  // namespace tarvelio
