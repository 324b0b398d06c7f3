// SPDX-License-Identifier: GPL-3.0-or-later
// What the pane says of the history after it changed (its age, its missing issues), and one
// draw typed in by hand: read and checked field by field, then merged as an import is.
#include "workflow/history_notes.h"
#include "recording_sink.h"
#include "support/random_draws.h"
#include "support/temp_dir.h"
#include "workflow/manual_entry.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using test::RecordingSink;
using test::write_bytes;

DrawRecord draw_on(const char* issue, Date date) {
  return DrawRecord{issue, date, {1, 4, 2, 6, 9, 5}, 5};
}

TEST(Staleness, SpeaksOnlyPastAWeekOfTheNewestDate) {
  // Not in order: the newest date counts wherever it stands.
  const std::vector<DrawRecord> draws{draw_on("26090", {2026, 8, 9}),
                                      draw_on("26096", {2026, 8, 21}),
                                      draw_on("26093", {2026, 8, 14})};
  struct Case {
    Date today;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {{2026, 8, 21}, ""},
           {{2026, 8, 28}, ""},  // 7 days
           {{2026, 8, 29}, "最新一期开奖为8天前（2026-08-21），可联网更新或导入"},
           {{2026, 9, 2}, "最新一期开奖为12天前（2026-08-21），可联网更新或导入"},
           {{2030, 1, 7}, "最新一期开奖为1,235天前（2026-08-21），可联网更新或导入"},
           {{2026, 1, 1}, ""},  // a clock set back
       }) {
    EXPECT_EQ(staleness_text(draws, c.today), c.expected) << c.today.to_string();
  }
  EXPECT_EQ(staleness_text({}, {2026, 9, 2}), "");
}

TEST(IssueGapsText, NamesEachYearAndCutsALongListShort) {
  EXPECT_EQ(issue_gaps_text({}), "");
  EXPECT_EQ(issue_gaps_text({{2026, {198, 207, 208}}}), "期号不连续：2026年缺第198、207、208期");
  std::vector<int> many;
  for (int n = 1; n <= 1200; ++n) many.push_back(n);  // more than a year holds; counts still read
  EXPECT_EQ(issue_gaps_text({{2025, {3}}, {2026, many}}),
            "期号不连续：2025年缺第3期；2026年缺第1、2、3、4、5、6、7、8、9、10等1,200期");
  // The JSON holds every number.
  EXPECT_EQ(issue_gaps_json({}), "{\"gaps\":[]}\n");
  EXPECT_EQ(issue_gaps_json({{2025, {3}}, {2026, {198, 207, 208}}}),
            "{\"gaps\":[{\"year\":2025,\"missing\":[3]},"
            "{\"year\":2026,\"missing\":[198,207,208]}]}\n");
}

TEST(DrawEntryReading, ReadsADrawOrNamesTheFieldAtFault) {
  const Date latest{2026, 8, 24};
  struct Case {
    DrawEntry entry;
    std::variant<DrawRecord, EntryProblem> expected;
  };
  const auto bad = [](EntryField field, const char* message) {
    return EntryProblem{field, message};
  };
  for (const Case& c : std::vector<Case>{
           {{" 26097 ", "2026-08-23", "142695+5"}, draw_on("26097", {2026, 8, 23})},
           {{"２０２６０９７", "2026-8-23", "1 4 2 6 9 5 5"}, draw_on("2026097", {2026, 8, 23})},
           {{"26097", "2026-08-24", "142695+14"},
            DrawRecord{"26097", {2026, 8, 24}, {1, 4, 2, 6, 9, 5}, 14}},
           {{"20099", "2020-10-11", "1426955"}, draw_on("20099", {2020, 10, 11})},
           {{"", "2026-08-23", "142695+5"},
            bad(EntryField::issue, "期号：请填写期号，如 26097 或 2026097")},
           {{"260970", "2026-08-23", "142695+5"},
            bad(EntryField::issue, "期号：应为两位或四位年份加三位期数，如 26097 或 2026097")},
           {{"26000", "2026-08-23", "142695+5"},
            bad(EntryField::issue, "期号：应为两位或四位年份加三位期数，如 26097 或 2026097")},
           {{"26097", "2026-02-30", "142695+5"},
            bad(EntryField::date, "开奖日期：应为日期，如 2026-08-23")},
           {{"26097", "2026-08-25", "142695+5"},
            bad(EntryField::date, "开奖日期：不能晚于2026-08-24")},
           {{"26097", "2025-08-23", "142695+5"},
            bad(EntryField::date, "开奖日期：第26097期应在2026年内开奖")},
           {{"26097", "2026-08-23", " "},
            bad(EntryField::numbers, "开奖号码：请填写开奖号码，如 142695+5")},
           {{"26097", "2026-08-23", "14269+5"},
            bad(EntryField::numbers, "开奖号码：应为前区6位数字加后区号码，如 142695+5")},
           {{"26097", "2026-08-23", "142695+15"},
            bad(EntryField::numbers, "开奖号码：应为前区6位数字加后区号码，如 142695+5")},
           // Under the earlier rules the back number was a digit too.
           {{"20099", "2020-10-11", "142695+12"},
            bad(EntryField::numbers,
                "开奖号码：2020-10-13之前为旧规则（7位数字均为0-9），后区不能为12")},
           // Fields are looked at in order: the issue's problem comes first.
           {{"x", "2026-02-30", ""},
            bad(EntryField::issue, "期号：应为两位或四位年份加三位期数，如 26097 或 2026097")},
       }) {
    EXPECT_EQ(read_draw_entry(c.entry, latest), c.expected)
        << c.entry.issue << " " << c.entry.date << " " << c.entry.numbers;
  }
  EXPECT_EQ(entered_draw_text(draw_on("26097", {2026, 8, 23})), "第26097期（2026-08-23）142695+5");
}

class ManualEntryTask : public ::testing::Test {
 protected:
  std::string history() const { return dir.file("h.txt"); }

  test::TempDir dir;
  std::ostringstream console;
  const QXCDataFetcher fetcher{"http://127.0.0.1:1/", console};
};

TEST_F(ManualEntryTask, MergesTheDrawAndTellsWhatTheHistoryLacks) {
  // 2026001-2026096 without 2026050, the newest of 2026-01-01.
  std::vector<DrawRecord> held = test::uniform_random_draws(96, 3, 2026096);
  std::erase_if(held, [](const DrawRecord& d) { return d.issue == "2026050"; });
  ASSERT_TRUE(fetcher.save_to_file(held, history()));

  RecordingSink sink;
  const DrawRecord entered = draw_on("26097", {2026, 8, 23});
  EXPECT_EQ(
      run_task(
          sink,
          [&] {
            return manual_entry_task(entered, fetcher, sink, console, history(), Date{2026, 9, 2});
          }),
      TaskEnd::completed);
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"store_draws", "store_engines",
                                      "log:✓ 已录入第26097期（2026-08-23）142695+5",
                                      "log:已与本地历史合并：新增1期，保留本地独有的95期，更正0期",
                                      "log:最新一期开奖为10天前（2026-08-23），可联网更新或导入",
                                      "log:期号不连续：2026年缺第50期", "update_info"}));
  ASSERT_EQ(sink.draws->size(), 96u);
  EXPECT_EQ(sink.draws->front(), entered);
  EXPECT_EQ(fetcher.load_from_file(history()), *sink.draws);

  // Into an empty history, on the day after its date: nothing else to say.
  RecordingSink first;
  EXPECT_EQ(run_task(first,
                     [&] {
                       return manual_entry_task(entered, fetcher, first, console,
                                                dir.file("new.txt"), Date{2026, 8, 24});
                     }),
            TaskEnd::completed);
  EXPECT_EQ(first.logs(), std::vector<std::string>{"✓ 已录入第26097期（2026-08-23）142695+5"});
}

// A later download keeps the draw typed in, or corrects it and names it when the source has it
// otherwise; the command line's update (no day given) says nothing of age or gaps.
TEST_F(ManualEntryTask, AnUpdateOrImportAfterItKeepsOrCorrectsIt) {
  RecordingSink entry;
  run_task(entry, [&] {
    return manual_entry_task(draw_on("26097", {2026, 8, 23}), fetcher, entry, console, history());
  });
  write_bytes(dir.file("source.txt"),
              "26095 2026-08-19 1 1 1 1 1 1 1\n26097 2026-08-23 1 4 2 6 9 5 6\n");

  RecordingSink import;
  EXPECT_EQ(run_task(import,
                     [&] {
                       return import_task(dir.file("source.txt"), fetcher, import, console,
                                          history(), HistoryWrite::merge, Date{2026, 8, 24});
                     }),
            TaskEnd::completed);
  EXPECT_EQ(import.logs(), (std::vector<std::string>{
                               "✓ 成功更新2期数据",
                               "已与本地历史合并：新增1期，保留本地独有的0期，更正1期（第26097期）",
                               "期号不连续：2026年缺第96期"}));
  EXPECT_EQ(fetcher.load_from_file(history()).front().back_number, 6);

  RecordingSink quiet;
  run_task(quiet,
           [&] { return import_task(dir.file("source.txt"), fetcher, quiet, console, history()); });
  EXPECT_EQ(quiet.logs(),
            (std::vector<std::string>{"✓ 成功更新2期数据",
                                      "已与本地历史合并：新增0期，保留本地独有的0期，更正0期"}));
}

// The start-up's read of a large history, off the window's thread: the age follows the load's
// line; the gaps wait for an update.
using LoadTask = ManualEntryTask;

TEST_F(LoadTask, TellsTheAgeAfterTheLoadLine) {
  std::vector<DrawRecord> held = test::uniform_random_draws(5, 4, 2026005);
  std::erase_if(held, [](const DrawRecord& d) { return d.issue == "2026003"; });
  ASSERT_TRUE(fetcher.save_to_file(held, history()));
  RecordingSink sink;
  load_history_task(fetcher, sink, console, history(), Date{2026, 1, 20});
  EXPECT_EQ(sink.logs(),
            (std::vector<std::string>{"从本地加载4期数据",
                                      "最新一期开奖为19天前（2026-01-01），可联网更新或导入"}));
  RecordingSink fresh;
  load_history_task(fetcher, fresh, console, history(), Date{2026, 1, 8});
  EXPECT_EQ(fresh.logs(), std::vector<std::string>{"从本地加载4期数据"});
}

}  // namespace
}  // namespace tarvelio
