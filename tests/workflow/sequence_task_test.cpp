// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/qxc_core_algorithm.h"
#include "recording_sink.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using test::RecordingSink;

// Runs sequence_task over hand-made draws and checks the three things it leaves behind: the
// entries given to the sink, the report text it logs and the rejection lines the converter writes
// to the console. The fixture's run() wraps the draws in a shared const list and passes the call
// through run_task, whose TaskEnd the tests compare. The sink and the console outlive a single
// run, so a test that runs more than once has to clear the events in between.
DrawRecord draw(std::string issue, std::array<std::int64_t, 6> front, std::int64_t back) {
  return DrawRecord{std::move(issue), Date{2026, 1, 3}, front, back};
}

class SequenceTask : public ::testing::Test {
 protected:
  std::ostringstream console;
  // Only the converter is set; the completed runs below show that sequence_task needs no other
  // engine. console is declared first because members are built in declaration order and the
  // converter is handed it here.
  EngineSet engines{std::make_shared<QXCSequenceNumberConverter>(console), nullptr, nullptr,
                    nullptr};
  RecordingSink sink;

  TaskEnd run(std::vector<DrawRecord> draws, const EngineSet& with) {
    auto list = std::make_shared<const std::vector<DrawRecord>>(std::move(draws));
    return run_task(sink, [&] { return sequence_task(list, with, sink); });
  }
};

TEST_F(SequenceTask, ReportSkipsUnnumberedDrawsAndKeepsEachRowItsOwnDraw) {
  const auto end =
      run({draw("2026005", {1, 2, 3, 4, 5, 6}, 7), draw("2026004", {0, 0, 0, 0, 0, 0}, 0),
           draw("2026003", {9, 9, 9, 9, 9, 9}, 15),  // cannot be numbered
           draw("2026002", {0, 0, 0, 0, 0, 1}, 14), draw("20260001234", {9, 9, 9, 9, 9, 9}, 14)},
          engines);
  EXPECT_EQ(end, TaskEnd::completed);
  // Two events for five draws: a rejected draw reaches the console, not the sink's log.
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0], "store_sequences");
  ASSERT_EQ(sink.sequences->size(), 4u);
  // Index 2 is the fourth draw, since the rejected one leaves no gap. Its number is front * 15 +
  // back + 1 = 1 * 15 + 14 + 1 = 30.
  EXPECT_EQ((*sink.sequences)[2], (SequenceEntry{"2026002", Date{2026, 1, 3}, 30}));
  EXPECT_EQ(console.str(), "编码失败：后区 15 超出范围 [0, 14]\n");

  // 1 and 30 share group 1, 1,851,848 is in group 186 and 15,000,000 in group 1,500, so 3 of 1,500
  // groups appear and 1,497 are missing.
  const std::string expected =
      "\n"
      "============================================================\n"
      "七星彩序列号化完成\n"
      "============================================================\n"
      "共转换4期数据\n"
      "\n"
      "万位队伍统计:\n"
      "理论总数：1,500个\n"
      "已出现：3个\n"
      "空缺：1497个\n"
      "\n"
      "最近10期:\n"
      "期号         前区         后区   序列号         \n"
      "----------------------------------------\n"
      "2026005    123456     7    1,851,848   \n"
      "2026004    000000     0    1           \n"
      "2026002    000001     14   30          \n"
      "20260001234 999999     14   15,000,000  \n";
  EXPECT_EQ(sink.logs().at(0), expected);
}

TEST_F(SequenceTask, TenRowsAtMostAndGroupTotalsUpToTheHighestGroup) {
  std::vector<DrawRecord> draws;
  // Sequence numbers in group 3 only: 20,001 .. 30,000 are fronts 001333..001999.
  for (int i = 0; i < 12; ++i)
    draws.push_back(draw(std::to_string(100 + i), {0, 0, 1, 5, 0, i % 10}, 0));
  // The numbers run from 1500 * 15 + 1 = 22,501 to 1509 * 15 + 1 = 22,636. The theoretical total
  // is thus the highest group seen, 3, not a fixed 1,500.
  ASSERT_EQ(run(draws, engines), TaskEnd::completed);
  const std::string report = sink.logs().at(0);
  EXPECT_NE(report.find("理论总数：3个\n已出现：1个\n空缺：2个\n"), std::string::npos);
  EXPECT_NE(report.find("\n100 "), std::string::npos);
  EXPECT_NE(report.find("\n109 "), std::string::npos);
  EXPECT_EQ(report.find("\n110 "), std::string::npos);
}

TEST_F(SequenceTask, AValueBeyondIntRejectsOnlyItsOwnDraw) {
  // 4,294,967,296 is 2^32 and would turn into a valid 0 if cut to 32 bits, so the range check has
  // to come before any narrowing.
  const auto end =
      run({draw("3", {1, 2, 3, 4, 5, 6}, 7), draw("2", {9'999'999'999, 0, 0, 0, 0, 0}, 0),
           draw("1", {0, 0, 0, 0, 0, 0}, 4'294'967'296)},
          engines);
  EXPECT_EQ(end, TaskEnd::completed);
  ASSERT_EQ(sink.sequences->size(), 1u);
  EXPECT_EQ(console.str(),
            "编码失败：前区第1位 9999999999 超出范围 [0, 9]\n"
            "编码失败：后区 4294967296 超出范围 [0, 14]\n");
}

TEST_F(SequenceTask, NoticesAndFailures) {
  EXPECT_EQ(run({}, engines), TaskEnd::notice);
  EXPECT_EQ(sink.events, std::vector<std::string>{"log:请先更新数据"});

  sink.events.clear();
  EXPECT_EQ(run({draw("1", {1, 2, 3, 4, 5, 6}, 7)}, EngineSet{}), TaskEnd::failed);
  EXPECT_EQ(sink.events,
            std::vector<std::string>{"log:错误：序列号转换器尚未创建，请先完成第一步：更新数据"});

  sink.events.clear();
  // The digit 10 rejects the only draw. The empty list is still stored before the task fails, so
  // it replaces any earlier sequences.
  EXPECT_EQ(run({draw("1", {1, 2, 3, 4, 5, 10}, 7)}, engines), TaskEnd::failed);
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"store_sequences", "log:错误：没有可以序列号化的开奖数据"}));
  EXPECT_TRUE(sink.sequences->empty());
}

}  // namespace
}  // namespace tarvelio
