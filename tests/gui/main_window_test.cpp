// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qxc_gui.h"
#include "charts/charts_window.h"
#include "gui/widget_layout.h"
#include "gui/worker.h"

#include "history/draw_source.h"
#include "support/loopback_http_server.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "window_fixture.h"
#include "workflow/recording_sink.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::RecordingDialogs;
using test::RecordingSink;
using test::ScriptedResponse;

const QString kNoData = QStringLiteral("暂无数据");
// Belongs to the first record of fixture_draws(): the front digits are joined and the back number
// follows the plus. Changing that record means changing this text.
const QString kSummary150 = QStringLiteral("共150期 | 最新：2026001期 (2026-01-02) 762913+11");

// 150 draws, newest first; the newest is issue 2026001 of 2 January 2026, 7 6 2 9 1 3 + 11.
std::vector<DrawRecord> fixture_draws() {
  std::vector<DrawRecord> draws{{"2026001", Date{2026, 1, 2}, {7, 6, 2, 9, 1, 3}, 11}};
  // A fixed seed makes each call return the same draws, so a test may write one list to disk and
  // compare the window with a second one.
  unsigned state = 20260102;
  auto next = [&](unsigned range) {
    // A linear congruential step; unsigned arithmetic wraps on overflow by definition. The result
    // is taken from the upper bits because the low bits of such a generator repeat after short
    // cycles.
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % range);
  };
  // Counts down so that the list stays newest first, with 149 draws after the first one. n = 149
  // gives issue 2025149 on 17 November (148 / 14 = 10, 148 % 14 * 2 = 16), and n = 1 gives 1
  // January. Days are odd and at most 27, so each month has them.
  for (int n = 149; n >= 1; --n) {
    // Dates follow the issues, as they do in a real history.
    DrawRecord draw{
        std::to_string(2025000 + n), Date{2025, 1 + (n - 1) / 14, 1 + (n - 1) % 14 * 2}, {}, 0};
    // Front digits lie in 0 to 9 and back numbers in 0 to 14. Both draw on the same generator
    // state, so an extra call here would change the draws that follow.
    for (auto& digit : draw.front_numbers) digit = next(10);
    draw.back_number = next(15);
    draws.push_back(draw);
  }
  return draws;
}

// What the draw source serves: the same draws, oldest first.
std::string source_text(const std::vector<DrawRecord>& draws) {
  std::string text;
  for (auto it = draws.rbegin(); it != draws.rend(); ++it) text += format_history_line(*it) + "\n";
  return text;
}

// What the pane shows for the texts a task logged: each followed by one line end.
QString pane_text(const std::vector<std::string>& logs) {
  QString text;
  // Line ends inside a log stay as they are; just one more is added after it.
  for (const auto& log : logs) text += QString::fromStdString(log) + QLatin1Char('\n');
  return text;
}

class MainWindow : public test::WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    source_url_.reset();
  }

  // The draw source named by the environment, for the start-up's own fetcher.
  void set_source_url(const std::string& url) { source_url_.emplace(kDrawSourceUrlVariable, url); }

  // The download's console lines stay with the fetcher, which a worker may hold for longer than
  // the test, instead of filling the test's output.
  // By default no pauses between attempts: a failing download ends at once.
  std::shared_ptr<const QXCDataFetcher> fetcher_for(const std::string& url,
                                                    DownloadOptions options = {
                                                        5s, [](int, std::stop_token) {}}) {
    struct QuietFetcher {
      QuietFetcher(const std::string& url, DownloadOptions options)
          : fetcher(url, console, std::move(options)) {}
      std::ostringstream console;
      QXCDataFetcher fetcher;
    };
    const auto quiet = std::make_shared<QuietFetcher>(url, std::move(options));
    return std::shared_ptr<const QXCDataFetcher>(quiet, &quiet->fetcher);
  }

  // Runs 第二步 and checks that the pane and the stored list are what the task makes of the
  // window's draws; returns that list.
  SequenceList sequence_as_the_task_does(const EngineSet& engines) {
    // The task runs outside the window first, on the same draws but with the caller's engines, so
    // agreement shows that the button adds or loses nothing.
    RecordingSink sequenced;
    run_task(sequenced, [&] { return sequence_task(window->qxc_data(), engines, sequenced); });
    EXPECT_EQ(run_command("btn_seq", QStringLiteral("正在序列号化...")),
              pane_text(sequenced.logs()));
    // Compared by content, since the two runs build separate lists.
    EXPECT_TRUE(sequenced.sequences && *window->qxc_sequences() == *sequenced.sequences);
    // Null when the direct run stored no sequences, so callers assert on it before using it.
    return sequenced.sequences;
  }

  void expect_engines() {
    const EngineSet& engines = window->engines();
    EXPECT_TRUE(engines.converter && engines.analyzer && engines.predictor &&
                engines.ten_thousand_analyzer);
  }

  void write_history_file(const std::vector<DrawRecord>& draws) {
    std::ostringstream console;
    // Saving touches only the local file, so the address needs no server behind it.
    ASSERT_TRUE(QXCDataFetcher("http://127.0.0.1:1/", console).save_to_file(draws));
  }

 private:
  std::optional<test::ScopedVariable> source_url_;
};

TEST_F(MainWindow, StartsIdleAndEmptyWithoutHistoryFile) {
  open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvelio - Tarvelio 开发组"));
  EXPECT_EQ(pane(), QString());
  EXPECT_EQ(info(), kNoData);
  // The lists exist from the start and are empty rather than null, so reading through them is
  // allowed before anything is loaded. The engines, in contrast, are missing until there are
  // draws.
  EXPECT_TRUE(window->qxc_data()->empty());
  EXPECT_TRUE(window->qxc_sequences()->empty());
  EXPECT_FALSE(window->engines().converter);
  expect_idle();
  EXPECT_FALSE(std::filesystem::exists(kHistoryFileName));
}

TEST_F(MainWindow, LoadsTheHistoryFileAtStartWithItsEngines) {
  write_history_file(fixture_draws());
  open();
  EXPECT_EQ(pane(), QStringLiteral("从本地加载150期数据\n"));
  EXPECT_EQ(info(), kSummary150);
  // The draws survive the way through the file unchanged and in the same order, newest first.
  EXPECT_EQ(*window->qxc_data(), fixture_draws());
  expect_engines();
}

// A history too large to read before the window appears is read right after, with the same line
// and summary; the workflow waits for it like for any task.
TEST_F(MainWindow, LargeHistoryFileLoadsAfterTheWindowIsShown) {
  std::vector<DrawRecord> draws;
  // Issues run down from 2000000 to 1960001. The date and numbers repeat, because only the amount
  // matters here.
  for (int i = 0; i < 40'000; ++i) {
    draws.push_back({std::to_string(2'000'000 - i), Date{2026, 1, 2}, {7, 6, 2, 9, 1, 3}, 11});
  }
  write_history_file(draws);
  // Makes sure the file is really above the limit; with a raised limit it would be read before the
  // window appears, and the test would miss the later path.
  ASSERT_GT(std::filesystem::file_size(kHistoryFileName), kLoadAfterShowBytes);
  open();
  // Checked before the event loop is run from here, while the load is still pending.
  expect_busy(QStringLiteral("正在加载本地数据..."));
  EXPECT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
  expect_idle();
  EXPECT_EQ(pane(), QStringLiteral("从本地加载40000期数据\n"));
  EXPECT_EQ(info(), QStringLiteral("共40000期 | 最新：2000000期 (2026-01-02) 762913+11"));
  EXPECT_EQ(*window->qxc_data(), draws);
  expect_engines();
}

TEST_F(MainWindow, LoadingTheHistoryFileNamesTheLinesItLeavesOut) {
  test::write_bytes(kHistoryFileName,
                    "# 七星彩历史开奖数据\n2026001 2026-01-03 1 2 3 4 5 6 7\n"
                    "2026002 2026-01-06 1 2 3 4 5 6\n");
  open();
  EXPECT_EQ(pane(),
            QStringLiteral("从本地加载1期数据\n本地历史数据文件中有1行不是开奖数据，已跳过："
                           "第3行（下次写入前会先备份原文件）\n"));
}

TEST_F(MainWindow, HistoryFileWithoutDrawsLoadsNothing) {
  // Month 13 and day 40 make the only draw line invalid. The file exists, so the window still
  // reports a load, of 0 draws, but has nothing to build engines from.
  test::write_bytes(kHistoryFileName, "# 七星彩历史数据\n2026001 2026-13-40 1 2 3 4 5 6 7\n");
  open();
  EXPECT_EQ(pane(), QStringLiteral("从本地加载0期数据\n"));
  EXPECT_EQ(info(), kNoData);
  EXPECT_TRUE(window->qxc_data()->empty());
  EXPECT_FALSE(window->engines().converter);
  EXPECT_FALSE(window->engines().ten_thousand_analyzer);
}

TEST_F(MainWindow, CaptionsAndInitialParameters) {
  open();
  const std::vector<std::pair<const char*, const char*>> buttons{
      {"btn_update", "第一步：联网更新数据"},
      {"btn_seq", "第二步：序列号化"},
      {"btn_abs", "第三步：绝对值分析"},
      {"btn_pred", "第四步：预测分析"},
      {"btn_10k", "万位队伍分析"},
      {"btn_check", "开奖比对中奖"}};
  for (const auto& [name, caption] : buttons) {
    EXPECT_EQ(child<QPushButton>(name)->text(), QString::fromUtf8(caption));
  }
  EXPECT_EQ(child<QLineEdit>("ent_period")->text(), QString());
  EXPECT_EQ(child<QLineEdit>("ent_min")->text(), QStringLiteral(">=8"));
  EXPECT_EQ(child<QLineEdit>("ent_max")->text(), QStringLiteral("100"));
  EXPECT_EQ(child<QCheckBox>("round_var")->text(), QStringLiteral("四舍五入到千位"));
  EXPECT_FALSE(child<QCheckBox>("round_var")->isChecked());
  EXPECT_EQ(child<QCheckBox>("round_10k_var")->text(), QStringLiteral("四舍五入到万位"));
  // Rounding to ten-thousands is on from the start, so a test that wants repeatable predictions
  // has to switch it off first.
  EXPECT_TRUE(child<QCheckBox>("round_10k_var")->isChecked());
}

TEST(WindowPlacement, CentredWithOffsetsRoundedDown) {
  // The window measures 1200 by 800. For a 1023 by 767 screen the halves are -88.5 and -16.5,
  // which must become -89 and -17; plain integer division would cut towards zero and give -88 and
  // -16. The 1201 by 801 screen shows that a positive half goes down to 0.
  const std::vector<std::pair<QSize, QPoint>> cases{{{1024, 768}, {-88, -16}},
                                                    {{1920, 1080}, {360, 140}},
                                                    {{1200, 800}, {0, 0}},
                                                    {{1023, 767}, {-89, -17}},
                                                    {{1201, 801}, {0, 0}}};
  for (const auto& [screen, origin] : cases) {
    EXPECT_EQ(centred_origin(screen, kMainWindowSize), origin)
        << screen.width() << "x" << screen.height();
  }
}

TEST_F(MainWindow, SlogansStartAtOneAndRotateEveryTick) {
  open();
  ASSERT_EQ(window->ads().size(), 5u);
  EXPECT_EQ(window->ad_idx(), 1);
  EXPECT_EQ(child<QLabel>("ad_lbl")->text(), window->ads()[1]);
  EXPECT_EQ(window->slogan_timer().interval(), 5000);
  EXPECT_TRUE(window->slogan_timer().isActive());

  window.reset();
  open(WindowOptions{.slogan_interval = 10ms});
  QStringList seen;
  // Qt calls slots in the order they were connected. The window connected its own when it was
  // built, so the label already shows the new slogan when this one reads it.
  QObject::connect(&window->slogan_timer(), &QTimer::timeout, window.get(),
                   [&] { seen << child<QLabel>("ad_lbl")->text(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 6; }, kWaitMs));
  const auto& ads = window->ads();
  // Starting from index 1, the first tick shows slogan 2, and after index 4 the rotation wraps to
  // 0. More than six ticks may have been collected, so only the first six are compared.
  EXPECT_EQ(seen.mid(0, 6), (QStringList{ads[2], ads[3], ads[4], ads[0], ads[1], ads[2]}));
}

TEST_F(MainWindow, LogAppendsAtTheEndWhateverTheCursorAndScrollsThere) {
  open();
  for (int i = 0; i < 300; ++i) window->_log(QStringLiteral("行%1").arg(i));
  QTextCursor user = txt()->textCursor();
  // Selects the first two characters, 行0, and the view is then scrolled to the top: the state of a
  // user reading old output while a task writes.
  user.setPosition(0);
  user.setPosition(2, QTextCursor::KeepAnchor);
  txt()->setTextCursor(user);
  txt()->verticalScrollBar()->setValue(0);

  window->_log(QStringLiteral("多行\n报告"));
  EXPECT_TRUE(pane().endsWith(QStringLiteral("行299\n多行\n报告\n")));
  // The selection is still there, so appending neither moved the user's cursor nor wrote over the
  // marked text.
  EXPECT_EQ(txt()->textCursor().selectedText(), QStringLiteral("行0"));
  QScrollBar* scroll = txt()->verticalScrollBar();
  // Without this, a pane that needs no scrolling would pass the next check with 0 equal to 0.
  EXPECT_GT(scroll->maximum(), 0);
  EXPECT_EQ(scroll->value(), scroll->maximum());
}

TEST_F(MainWindow, UpdateStoresTheDrawsWritesTheFileAndReportsInOrder) {
  const auto draws = fixture_draws();
  // The delay keeps the update in its busy state for a while, so that state can be observed.
  LoopbackHttpServer server({ScriptedResponse::ok(source_text(draws)).delayed(300ms)});
  open(WindowOptions{.data_fetcher = fetcher_for(server.url())});
  QString info_at_box, pane_at_box, status_at_box;
  // Runs while the message box is being shown and notes what the user would see behind it. The
  // checks below use this to fix the order: pane and summary are updated first, then comes the
  // box, and the status turns ready last.
  dialogs->on_show = [&] {
    info_at_box = info();
    pane_at_box = pane();
    status_at_box = status();
  };

  const QString success = QStringLiteral("✓ 成功更新150期数据");
  EXPECT_EQ(run_command("btn_update", QStringLiteral("正在更新数据...")), success + "\n");
  EXPECT_EQ(info(), kSummary150);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0], (RecordingDialogs::Shown{"information", "成功", success}));
  EXPECT_EQ(pane_at_box, success + "\n");
  EXPECT_EQ(info_at_box, kSummary150);
  EXPECT_EQ(status_at_box, QStringLiteral("正在更新数据..."));  // the completion comes last

  EXPECT_EQ(*window->qxc_data(), draws);
  EXPECT_TRUE(window->engines().converter && window->engines().analyzer &&
              window->engines().predictor && window->engines().ten_thousand_analyzer);
  std::ostringstream console;
  EXPECT_EQ(QXCDataFetcher("http://127.0.0.1:1/", console).load_from_file(), draws);
}

// Without a network the saved history is studied at once: every workflow step after the update
// and the charts work on the draws loaded at start-up.
TEST_F(MainWindow, OfflineStartStudiesTheSavedHistory) {
  write_history_file(fixture_draws());
  const test::RefusingPort no_network;
  set_source_url(no_network.url());
  open();
  EXPECT_EQ(pane(), QStringLiteral("从本地加载150期数据\n"));

  std::ostringstream console;
  const EngineSet engines = make_engine_set(console);
  const SequenceList sequences = sequence_as_the_task_does(engines);
  ASSERT_TRUE(sequences);

  RecordingSink abs;
  run_task(abs, [&] { return abs_task(sequences, engines, AnalysisParameters{}, abs); });
  EXPECT_EQ(run_command("btn_abs", QStringLiteral("正在绝对值分析...")), pane_text(abs.logs()));
  // Rounded to ten-thousands, the tickets take random suffixes: only the outcome is compared.
  child<QLineEdit>("ent_min")->setText(QStringLiteral(">=1"));
  const QString predicted = run_command("btn_pred", QStringLiteral("正在预测..."));
  EXPECT_TRUE(predicted.startsWith(QStringLiteral("\n分析期数：全部\n")))
      << predicted.toStdString();
  EXPECT_TRUE(predicted.contains(QStringLiteral("最近一期序列号："))) << predicted.toStdString();
  EXPECT_FALSE(predicted.contains(QStringLiteral("失败"))) << predicted.toStdString();
  EXPECT_FALSE(predicted.contains(QStringLiteral("未生成"))) << predicted.toStdString();
  RecordingSink groups;
  run_task(groups, [&] { return ten_thousand_task(sequences, engines, groups); });
  EXPECT_EQ(run_command("btn_10k", QStringLiteral("正在万位分析...")), pane_text(groups.logs()));

  window->_show_charts();
  auto* charts = window->findChild<ChartsWindow*>();
  ASSERT_NE(charts, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->busy(); }, kWaitMs));
  EXPECT_TRUE(
      charts->findChild<QLabel*>("status_lbl")->text().startsWith(QStringLiteral("共150期")));
}

// An update that fails after a start-up load keeps everything the window held, names the cause
// and points to the import.
TEST_F(MainWindow, FailedUpdateKeepsWhatTheWindowHeldAndNamesTheCause) {
  const auto draws = fixture_draws();
  write_history_file(draws);
  const test::RefusingPort no_network;
  open(WindowOptions{.data_fetcher = fetcher_for(no_network.url())});
  run_command("btn_seq", QStringLiteral("正在序列号化..."));
  // These handles keep the old lists alive. The checks after the update compare handles, not
  // contents, so even an equal list built anew would fail them.
  const DrawList held_draws = window->qxc_data();
  const SequenceList held_sequences = window->qxc_sequences();
  const EngineSet held_engines = window->engines();
  // Without sequences there would be nothing for the failed update to lose.
  ASSERT_FALSE(held_sequences->empty());

  // The three attempts follow each other without a pause because fetcher_for() replaces the
  // waiting with an empty function.
  EXPECT_EQ(run_command("btn_update", QStringLiteral("正在更新数据...")),
            QStringLiteral("错误：数据为空：服务器 127.0.0.1:%1 拒绝连接（已尝试3次）\n"
                           "可用 文件 → 导入开奖数据... 从本地文件导入\n")
                .arg(no_network.port()));
  EXPECT_EQ(info(), kSummary150);
  EXPECT_EQ(window->qxc_data(), held_draws);
  EXPECT_EQ(window->qxc_sequences(), held_sequences);
  EXPECT_EQ(window->engines().converter, held_engines.converter);
  EXPECT_EQ(window->engines().ten_thousand_analyzer, held_engines.ten_thousand_analyzer);
  // The cause is given in the pane; a failed update opens no message box.
  EXPECT_TRUE(dialogs->shown.empty());
  std::ostringstream console;
  EXPECT_EQ(QXCDataFetcher("http://127.0.0.1:1/", console).load_from_file(), draws);

  // The commands go on working on the draws held.
  EXPECT_FALSE(run_command("btn_seq", QStringLiteral("正在序列号化...")).contains("请先"));
  EXPECT_FALSE(run_command("btn_10k", QStringLiteral("正在万位分析...")).contains("请先"));
}

TEST_F(MainWindow, WorkflowButtonsWriteWhatTheirTasksWrite) {
  LoopbackHttpServer server({ScriptedResponse::ok(source_text(fixture_draws()))});
  open(WindowOptions{.data_fetcher = fetcher_for(server.url())});
  // Before anything is sequenced, each analysis asks for the step before it.
  EXPECT_EQ(run_command("btn_abs", QStringLiteral("正在绝对值分析...")), "请先序列号化\n");
  EXPECT_EQ(run_command("btn_pred", QStringLiteral("正在预测...")), "请先完成第二步：序列号化\n");
  EXPECT_EQ(run_command("btn_10k", QStringLiteral("正在万位分析...")), "请先序列号化\n");

  run_command("btn_update", QStringLiteral("正在更新数据..."));
  ASSERT_EQ(window->qxc_data()->size(), 150u);

  std::ostringstream console;
  const EngineSet engines = make_engine_set(console);
  ASSERT_TRUE(sequence_as_the_task_does(engines));

  // Without rounding the prediction draws no random suffixes, so both runs agree.
  child<QCheckBox>("round_10k_var")->setChecked(false);
  struct Case {
    const char* period;
    const char* min;
    const char* max;
    bool thousand;
  };
  // The fields get spaces around a number, words where a number belongs and limits written in
  // different ways. The test does not say what each input means, only that the window and the task
  // treat it alike.
  for (const Case& c : {Case{"", ">=1", "20", false}, Case{" 30 ", "<3", "5", false},
                        Case{"abc", "1", "不是数字", false}, Case{"12", ">=8", "100", true}}) {
    SCOPED_TRACE(std::string(c.period) + "|" + c.min + "|" + c.max);
    child<QLineEdit>("ent_period")->setText(QString::fromUtf8(c.period));
    child<QLineEdit>("ent_min")->setText(QString::fromUtf8(c.min));
    child<QLineEdit>("ent_max")->setText(QString::fromUtf8(c.max));
    child<QCheckBox>("round_var")->setChecked(c.thousand);
    // The texts are passed on exactly as typed, so trimming and parsing are left to the task. The
    // `false` matches round_10k_var, which was unchecked above.
    const AnalysisParameters parameters{c.period, c.min, c.max, rounding_of(c.thousand, false)};
    const SequenceList sequences = window->qxc_sequences();

    RecordingSink abs;
    run_task(abs, [&] { return abs_task(sequences, engines, parameters, abs); });
    EXPECT_EQ(run_command("btn_abs", QStringLiteral("正在绝对值分析...")), pane_text(abs.logs()));

    if (c.thousand) continue;  // rounded predictions pick random suffixes
    RecordingSink predicted;
    run_prediction_task(predicted,
                        [&] { return predict_task(sequences, engines, parameters, predicted); });
    EXPECT_EQ(run_command("btn_pred", QStringLiteral("正在预测...")), pane_text(predicted.logs()));
  }

  RecordingSink groups;
  run_task(groups, [&] { return ten_thousand_task(window->qxc_sequences(), engines, groups); });
  EXPECT_EQ(run_command("btn_10k", QStringLiteral("正在万位分析...")), pane_text(groups.logs()));
}

// While 第一步 runs, the 停止 button beside the progress bar and Escape end it: no further
// attempt, nothing written, the window idle and usable again.
TEST_F(MainWindow, StopEndsAStalledUpdateAndKeepsTheHistory) {
  const auto draws = fixture_draws();
  write_history_file(draws);
  const std::string history = test::read_bytes(kHistoryFileName);
  LoopbackHttpServer server;
  // The program's own time-outs: without the stop the download would take many seconds.
  open(WindowOptions{.data_fetcher = fetcher_for(server.url(), DownloadOptions{})});
  QPushButton* stop = child<QPushButton>("btn_stop");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->text(), QStringLiteral("停止"));
  EXPECT_FALSE(stop->isVisible());
  const DrawList held = window->qxc_data();
  const auto in_window = [&](const char* name) {
    QWidget* widget = child<QWidget>(name);
    return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
  };
  const QRect idle_status = in_window("status");

  for (const bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "Escape" : "停止");
    server.set_script({ScriptedResponse::ok(source_text(draws)).delayed(60s)});
    const std::size_t requests = server.request_count();
    const QString before = pane();
    QTest::mouseClick(child<QPushButton>("btn_update"), Qt::LeftButton);
    expect_busy(QStringLiteral("正在更新数据..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count() == requests + 1; }, kWaitMs));
    ASSERT_TRUE(stop->isVisible());
    EXPECT_TRUE(stop->isEnabled());
    // Beside the progress bar, before the status.
    const QRect bar = in_window("progress");
    const QRect button = in_window("btn_stop");
    EXPECT_GT(button.left(), bar.right());
    EXPECT_LT(button.right(), in_window("status").left());
    EXPECT_TRUE(button.intersects(QRect(0, bar.top(), window->width(), bar.height())));

    if (by_key) {
      QTest::keyClick(txt(), Qt::Key_Escape);
    } else {
      QTest::mouseClick(stop, Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
    expect_idle();
    EXPECT_FALSE(stop->isVisible());
    // The hidden button takes no room, once the layout has caught up.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return in_window("status").topLeft() == idle_status.topLeft(); }, kWaitMs));
    EXPECT_EQ(pane(), before + QStringLiteral("已停止更新\n"));
    EXPECT_EQ(server.request_count(), requests + 1);  // no further attempt
    EXPECT_EQ(test::read_bytes(kHistoryFileName), history);
    EXPECT_EQ(window->qxc_data(), held);
    EXPECT_TRUE(dialogs->shown.empty());
  }

  // Escape without a task to stop does nothing, and the next update runs as ever.
  QTest::keyClick(txt(), Qt::Key_Escape);
  expect_idle();
  server.set_script({ScriptedResponse::ok(source_text(draws))});
  EXPECT_TRUE(run_command("btn_update", QStringLiteral("正在更新数据..."))
                  .startsWith(QStringLiteral("✓ 成功更新150期数据\n")));
  EXPECT_FALSE(stop->isVisible());
}

TEST_F(MainWindow, ATaskThatThrowsStillEndsIdle) {
  open();
  window->_start_task(QStringLiteral("正在测试..."));
  // The log made before the exception stays in the pane, and the exception's text follows it as an
  // error line. The status must still return to ready, or the buttons would stay locked.
  window->_run_in_thread([](TaskSink& sink) -> TaskEnd {
    sink.log("半途");
    throw std::runtime_error("意外的故障");
  });
  expect_busy(QStringLiteral("正在测试..."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
  expect_idle();
  EXPECT_EQ(pane(), QStringLiteral("半途\n错误：意外的故障\n"));
}

// A task handed over while another runs does not run, and the pane says so; the running task
// keeps the busy state until it ends.
TEST_F(MainWindow, ATaskHandedOverWhileAnotherRunsIsRefusedAloud) {
  open();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  window->_start_task(QStringLiteral("正在测试..."));
  window->_run_in_thread([released](TaskSink& sink) {
    released.wait();
    sink.log("第一个");
    return TaskEnd::completed;
  });
  std::atomic<bool> second_ran{false};
  window->_run_in_thread([&](TaskSink&) {
    second_ran = true;
    return TaskEnd::completed;
  });
  EXPECT_EQ(pane(), QStringLiteral("错误：上一个任务尚未结束\n"));
  expect_busy(QStringLiteral("正在测试..."));

  release.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return status() == kReady; }, kWaitMs));
  EXPECT_EQ(pane(), QStringLiteral("错误：上一个任务尚未结束\n第一个\n"));
  EXPECT_FALSE(second_ran);
}

TEST_F(MainWindow, AWorkerOutlivingItsWindowReachesNothing) {
  // Ten seconds keep the answer outstanding while the window is destroyed. The server is held by
  // pointer so that it can be stopped in the middle of the test.
  auto server = std::make_unique<LoopbackHttpServer>(
      std::vector{ScriptedResponse::ok(source_text(fixture_draws())).delayed(10s)});
  const auto fetcher = fetcher_for(server->url());
  open(WindowOptions{.data_fetcher = fetcher});
  QTest::mouseClick(child<QPushButton>("btn_update"), Qt::LeftButton);
  // Waits until the request has arrived; otherwise the window could go before the worker had begun
  // its download.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->request_count() == 1; }, kWaitMs));

  window.reset();
  server.reset();  // the download breaks off; the worker reports its failure into nothing
  // The worker lets go of the fetcher when it has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetcher.use_count() == 1; }, kWaitMs));
  QTest::qWait(0);  // deliver anything that was posted
}

// The program ends as main does: the window goes, then the jobs it left are waited for. A
// download that stalls, with the program's own limits, ends at once instead of holding the exit
// until its time-outs, and leaves no history file behind.
TEST_F(MainWindow, ClosingDuringAStalledDownloadEndsItAtOnce) {
  LoopbackHttpServer server({ScriptedResponse::ok(source_text(fixture_draws())).delayed(60s)});
  const auto fetcher = fetcher_for(server.url(), DownloadOptions{});
  ASSERT_EQ(fetcher->timeout, 15s);
  open(WindowOptions{.data_fetcher = fetcher});
  QTest::mouseClick(child<QPushButton>("btn_update"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count() == 1; }, kWaitMs));

  window->close();
  window.reset();
  EXPECT_TRUE(finish_abandoned_jobs(5s));  // one wait for data alone would last 15 s
  EXPECT_EQ(fetcher.use_count(), 1);
  EXPECT_EQ(server.request_count(), 1u);  // no further attempt
  EXPECT_FALSE(std::filesystem::exists(kHistoryFileName));
  QTest::qWait(0);
}

}  // namespace
}  // namespace tarvelio
