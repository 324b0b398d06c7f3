// SPDX-License-Identifier: GPL-3.0-or-later
// Runs tarvelio-cli's prize-check commands in a temporary folder: in-process,
// and once through the built program with its standard input redirected from a file.
#include "cli/cli_runner.h"
#include "history/draw_record.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"
#include "tickets/prize_evaluation.h"
#include "tickets/ticket_recognition.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using test::TempDir;
using test::write_bytes;
using Output = test::CliRun;

// Runs `clean` and `check` on small ticket files and compares exit status, standard output and
// standard error. A test writes its files with write(), then names them without a folder in the
// arguments to cli(), which runs the command against the same folder. The folder is made anew for
// each test, so no ticket file or history carries over. Expected text comes partly from calling
// clean_format and compare_tickets directly and partly from literals with figures worked out by
// hand.
class PrizeCli : public ::testing::Test {
 protected:
  TempDir dir;

  Output cli(const std::vector<std::string>& args, const std::string& input = {}) {
    return test::run_cli_in(dir.path(), args, input);
  }

  void write(const std::string& name, std::string_view bytes) {
    write_bytes(dir.file(name), std::string(bytes));
  }
};

// The cleaned text goes to standard output and the counts to standard error, so the output can be
// redirected to a file without the counts in it.
TEST_F(PrizeCli, CleanPrintsTheCleanedTextAndCountsOnStderr) {
  write("tickets.txt", kExampleText);
  Output r = cli({"clean", "tickets.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, clean_format(kExampleText).text + "\n");
  EXPECT_EQ(r.err, "已识别 7 注号码\n跳过 0 行无效数据\n");

  // Standard input, CR LF line ends, a byte-order mark and a malformed byte.
  const std::string input =
      "\xEF\xBB\xBF(01) 123456 + 0 (序列号:1,851,841)\r\n(05) 1234\r\n备注\xFF\r\n";
  // No file name and `-` both mean standard input. Of the three lines, the first becomes 123456+0,
  // the second has four digits and is counted as skipped, and the third is kept as plain text with
  // its bad byte turned into U+FFFD, without being counted.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clean"}, std::vector<std::string>{"clean", "-"}}) {
    r = cli(args, input);
    ASSERT_EQ(r.status, 0) << args.size() << r.err;
    EXPECT_EQ(r.out, "123456+0\n备注\uFFFD\n") << args.size();
    EXPECT_EQ(r.err,
              "已识别 1 注号码\n跳过 1 行无效数据\n\n未能识别的号码行（共1行）：\n"
              "第2行：(05) 1234\n")
        << args.size();
  }

  // Empty input is not a failure: the status is 0, the output is a lone line end and both counts
  // are 0.
  r = cli({"clean"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n");
  EXPECT_EQ(r.err, "已识别 0 注号码\n跳过 0 行无效数据\n");
}

TEST_F(PrizeCli, CheckPrintsTheReportAndTheDebugLines) {
  write("tickets.txt", kExampleText);
  // The blanks around the draw are trimmed before the debug lines are written: they show
  // '860115+7' and its length, 8, not 10.
  const Output r = cli({"check", "--draw", " 860115+7 ", "tickets.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Takes the debug lines of the direct call, so that just the report is compared. Its rate of
  // 57.14% is 4 winning tickets out of 7.
  std::ostringstream quiet;
  EXPECT_EQ(r.out, compare_tickets("860115+7", kExampleText, quiet).report);
  EXPECT_NE(r.out.find("\n中奖率：57.14%\n"), std::string::npos);
  EXPECT_EQ(r.err, "调试：开奖号码输入 = '860115+7'\n调试：输入长度 = 8\n");

  // The program itself, reading a file redirected to its standard input.
  const Output piped = test::cli_program({"check", "--draw", "860115+7"})
                           .in(dir.path())
                           .with_input_file(dir.path() / "tickets.txt")
                           .run();
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, r.out);
}

TEST_F(PrizeCli, CheckStopsOnTheMessageBoxes) {
  write("tickets.txt", kExampleText);
  // Six digits with no back number are not a draw. The debug lines still come first, and standard
  // output stays empty.
  Output r = cli({"check", "--draw", "762913", "tickets.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("调试：输入长度 = 6\n错误：无法识别开奖号码\n\n输入内容：'762913'\n"),
            std::string::npos);

  // With no file and no input the ticket text is empty, which has its own warning, apart from the
  // one below for text that holds no ticket.
  r = cli({"check", "--draw", "762913+11"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("\n警告：请输入预测号码\n")) << r.err;

  write("headings.txt", "支持多种格式，系统会自动识别：\n\n标准格式：\n");
  r = cli({"check", "--draw", "762913+11", "headings.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("\n警告：未在文本中找到有效的七星彩号码\n")) << r.err;
}

TEST_F(PrizeCli, CompoundTicketsAreCleanedCheckedAndExplainedInTheHelp) {
  // The first line is compound: 2 choices for the first digit times 2 back numbers make 4 tickets,
  // and the two valid single tickets bring the count to 6. Choices come out sorted, so 41 becomes
  // 14 and 7、5 becomes 5,7. The line with back number 15 is out of range and is skipped.
  write("tickets.txt", "41/4/2/6/9/5 + 7、5\n762913+15\n762913+11 123456+7\n");
  Output r = cli({"clean", "tickets.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "14|4|2|6|9|5+5,7\n762913+11\n123456+7\n");
  EXPECT_EQ(r.err,
            "已识别 6 注号码\n跳过 1 行无效数据\n\n未能识别的号码行（共1行）：\n"
            "第2行：762913+15\n");

  // The draw is one of the 4 expanded tickets. The others miss the back number, the first digit,
  // or both, which gives one ticket in each of the first four tiers. The 3500 yuan come from the
  // third and fourth; the first two are floating prizes, counted but not added.
  r = cli({"check", "--draw", "142695+5", "tickets.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n提取号码总数：6注\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n第1行 14|4|2|6|9|5+5,7：4注，8元，中奖：一等奖1注、二等奖1注、三等奖1注、"
                       "四等奖1注\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n预估总奖金：3500元（另有浮动奖2注，未计入）\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\n未能识别的号码行（共1行）：\n第2行：762913+15\n")) << r.out;

  // Beyond 100,000 注 a line is refused, and the report says why.
  write("large.txt", "762913+11\n0123456789|0123456789|0123456789|0123456789|0123456789|01+0\n");
  // Five positions of ten digits and one of two make 100,000 × 2 = 200,000 tickets, over the
  // limit. The refused line does not stop the check: the single ticket before it is still counted.
  r = cli({"check", "--draw", "762913+11", "large.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n提取号码总数：1注\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("（复式共200,000注，超过每行100,000注的上限）\n")) << r.out;

  r = cli({"check", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(std::string(kCompoundNotationHelp)), std::string::npos) << r.out;
}

// The real draws as the history: a draw named by its issue (in either numbering) or every
// current-rule draw at once, with 复式 tickets.
TEST_F(PrizeCli, ChecksAgainstADrawOfTheHistoryOrAllOfIt) {
  std::string history;
  for (const DrawRecord& draw : test::real_draws_2019_2021()) {
    history += format_history_line(draw) + "\n";
  }
  write("qxc_history_data.txt", history);
  // The compound line gives 2 × 2 = 4 tickets and the single one makes 5. Each line holds the
  // winning numbers of one of the two newest draws, 21151 and 21150.
  write("tickets.txt", "6|1|3|6|6|01+13,5\n884638+5\n");

  for (const char* issue : {"21151", "2021151", " 21151 "}) {
    const Output r = cli({"check", "--issue", issue, "tickets.txt"});
    ASSERT_EQ(r.status, 0) << issue << r.err;
    EXPECT_NE(r.out.find("\n实际开奖号码：613661+13（第21151期，2021-12-31）\n提取号码总数：5注\n"),
              std::string::npos)
        << issue << r.out;
    EXPECT_NE(r.out.find("\n预估总奖金：3500元（另有浮动奖2注，未计入）\n"), std::string::npos);
  }
  EXPECT_EQ(cli({"check", "--issue", "21151", "tickets.txt"}).out.find("注意："),
            std::string::npos);
  // A draw under the earlier rules is graded by today's prize table, and the report says so.
  Output earlier = cli({"check", "--issue", "20099", "tickets.txt"});
  ASSERT_EQ(earlier.status, 0) << earlier.err;
  EXPECT_NE(
      earlier.out.find("\n实际开奖号码：238115+0（第20099期，2020-10-11）\n注意：这一期是旧规则"
                       "（7位数字均为0-9）的开奖，以下按2020-10-13（第20100期）起的现行规则的"
                       "奖级比对，与当时的兑奖规则未必相同\n提取号码总数："),
      std::string::npos)
      << earlier.out;
  // --draw reads no history: the same draw, unnamed.
  Output r = cli({"check", "--draw", "613661+13", "tickets.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n实际开奖号码：613661+13\n"), std::string::npos);

  // The issue after the newest in the history: a well-formed number that is not there fails with
  // status 1, as a data error and not a usage error.
  r = cli({"check", "--issue", "21152", "tickets.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("错误：历史数据中没有第21152期\n")) << r.err;

  // The 435 draws split into 250 under the earlier rules, left out, and 185 compared: 5 × 185 =
  // 925 comparisons, costing 1,850 yuan at 2 yuan each. The first prize shows the actual count
  // beside the expected one, 925 / 15,000,000 = 0.000062. Ticket (04) is the last of the compound
  // line's expansion, so the single ticket is (05).
  r = cli({"check", "--all-draws", "tickets.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           "\n比对范围：2020-10-13（第20100期）起的现行规则下的开奖，共185期（第20100期 "
           "2020-10-13 至 第21151期 2021-12-31）\n未计入旧规则下的开奖：250期\n"
           "提取号码总数：5注（含复式1行，已展开）\n比对次数：925次（5注 × 185期）\n",
           "\n一等奖：2次 / 0.000062次\n",
           "\n第21151期 2021-12-31 开奖613661+13：(04) 613661+13 → 一等奖 (6+1全中)\n"
           "     原文：6|1|3|6|6|01+13,5\n"
           "第21150期 2021-12-28 开奖884638+5：(05) 884638+5 → 一等奖 (6+1全中)\n",
           "\n每期都买这些号码的投入：1,850元（925注 × 2元）\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }

  // Without a history there is nothing to compare with.
  r = cli({"--history", "none.txt", "check", "--all-draws", "tickets.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.ends_with("警告：没有2020-10-13（第20100期）起的现行规则下的开奖数据，请先更新数据\n"))
      << r.err;
}

TEST_F(PrizeCli, UnreadableInputAndUsageErrors) {
  Output r = cli({"clean", "missing.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("错误：无法读取文件 missing.txt：")) << r.err;
  // A folder given as the ticket file fails like a missing one, with the name as it was typed.
  r = cli({"check", "--draw", "762913+11", "."});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("错误：无法读取文件 .：")) << r.err;
  // Status 2 marks a wrong command line: `check` without a draw to compare with, or `clean` with
  // two files. None of these files exists here, yet the status is not 1, so the arguments are
  // judged before a file is read.
  EXPECT_EQ(cli({"check", "tickets.txt"}).status, 2);
  EXPECT_EQ(cli({"clean", "a.txt", "b.txt"}).status, 2);
}

}  // namespace
}  // namespace tarvelio
