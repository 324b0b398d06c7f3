// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the files players have: history lines, CSV and TSV exports, text copied from a results
// page and .xlsx workbooks all give the draws their history lines give; what does not read, or
// breaks the rules of its draw's era, is left out and reported by line.
#include "history/draw_file_import.h"
#include "core/stop_check.h"
#include "core/text_utils.h"
#include "history/draw_download.h"
#include "history/xlsx_sheet.h"
#include "support/temp_dir.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stop_token>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::zip_of;

// Both rule eras: the back number 12 is allowed only from 2020-10-13 on.
const std::string kHistoryLines =
    "19001 2019-01-01 6 5 9 6 6 2 9\n"
    "20099 2020-10-11 2 3 8 1 1 5 0\n"
    "20101 2020-10-16 3 6 9 5 4 3 12\n"
    "26096 2026-08-21 1 4 2 6 9 5 5\n";

// Gives the reference draws the imports are compared with. The lines stand oldest first, but
// parse_download_body returns the draws newest first, so a test that needs file order has to
// reverse them.
std::vector<DrawRecord> history_draws(const std::string& lines = kHistoryLines) {
  auto draws = parse_download_body(lines);
  EXPECT_TRUE(draws);
  return std::move(*draws);
}

// The separator follows each front number and the back number closes the text, so there is none at
// the end: with "," the draw 26096 gives "1,4,2,6,9,5,5".
std::string numbers(const DrawRecord& d, const std::string& separator) {
  std::string text;
  for (const auto n : d.front_numbers) text += std::to_string(n) + separator;
  return text + std::to_string(d.back_number);
}

// ASCII digits made full-width, as some pages show them.
std::string full_width(const std::string& ascii) {
  std::string text;
  for (const char c : ascii) {
    if (c >= '0' && c <= '9') {
      // U+FF10 to U+FF19 are the bytes EF BC 90 to EF BC 99 in UTF-8, so only the last byte
      // depends on the digit: '7' becomes EF BC 97.
      text += "\xEF\xBC";
      text += static_cast<char>('\x90' + (c - '0'));
    } else {
      text += c;
    }
  }
  return text;
}

// Month and day are padded to two digits by hand because to_string does not pad: 2026-08-21
// becomes 2026年08月21日.
std::string chinese_date(const Date& d) {
  return std::to_string(d.year) + "年" + (d.month < 10 ? "0" : "") + std::to_string(d.month) +
         "月" + (d.day < 10 ? "0" : "") + std::to_string(d.day) + "日";
}

// For input that has to be readable. The message, and with it error(), is evaluated only when the
// check fails. An empty result is then returned, so the calling test goes on and reports its own
// mismatches too instead of using a result that is not there.
ImportedDraws read(const std::string& bytes) {
  auto imported = read_draw_file(bytes);
  EXPECT_TRUE(imported) << imported.error();
  return imported ? std::move(*imported) : ImportedDraws{};
}

// Renders the same four draws in each shape and expects the reference draws back with nothing
// skipped. To cover another layout, add an entry with its head, line end, order and row function;
// the loop below stays as it is.
TEST(DrawFileImport, EveryShapeGivesTheDrawsOfItsHistoryLines) {
  const struct {
    const char* name;
    const char* head;  // lines before the draws
    const char* line_end;
    // The order in which the file lists its draws. Both orders occur among the shapes, and the
    // result has to come out newest first either way.
    bool newest_first;
    // Writes one draw without its final line end, which the loop adds. A row may itself span
    // several lines, as one of the page shapes does.
    std::function<std::string(const DrawRecord&)> row;
  } shapes[] = {
      {"history_lines", "# 七星彩\n", "\n", false,
       [](const DrawRecord& d) { return format_history_line(d); }},
      {"csv_bom_crlf_header_columns",
       "\xEF\xBB\xBF期号,开奖日期,号码1,号码2,号码3,号码4,号码5,号码6,号码7\r\n", "\r\n", true,
       [](const DrawRecord& d) {
         // Issue, date and the seven numbers each in a cell of their own, below a header that
         // starts with a byte order mark.
         return d.issue + "," + d.date.to_string() + "," + numbers(d, ",");
       }},
      {"csv_quoted_list_date_time", "", "\n", false,
       [](const DrawRecord& d) {
         // The numbers stand in the row twice, as "1,4,2,6,9,5,5" and as "['1', '4', '2', '6',
         // '9', '5', '5']", and still have to give a single draw. The time 21:25:00 must not be
         // taken for numbers of the draw.
         return d.issue + "," + d.date.to_string() + " 21:25:00,\"" + numbers(d, ",") + "\",\"['" +
                numbers(d, "', '") + "']\"";
       }},
      {"tsv_date_time_columns", "期号\t开奖时间\t号码\n", "\n", true,
       [](const DrawRecord& d) {
         // The numbers are separated by the same tab as the columns, so a row has nine cells below
         // a header that names three.
         return d.issue + "\t" + d.date.to_string() + " 21:25\t" + numbers(d, "\t");
       }},
      {"semicolons_date_first", "开奖日期;期号;开奖号码\r\n", "\r\n", false,
       [](const DrawRecord& d) {
         // Year, month and day go out unpadded and ahead of the issue:
         // 2026/8/21;"26096";1|4|2|6|9|5|5.
         return std::to_string(d.date.year) + "/" + std::to_string(d.date.month) + "/" +
                std::to_string(d.date.day) + ";\"" + d.issue + "\";" + numbers(d, "|");
       }},
      {"page_one_line", "七星彩开奖结果\n", "\n", true,
       [](const DrawRecord& d) {
         // The sales figure brings more digits after the seventh number; they must neither join
         // the draw nor make the line unreadable.
         return "第" + d.issue + "期 " + chinese_date(d.date) + " " + numbers(d, " ") +
                "\t销售额：" + "12,345,678元";
       }},
      {"page_numbers_on_the_next_line", "", "\r\n", true,
       [](const DrawRecord& d) {
         std::string n = numbers(d, " ");
         // Puts a plus sign before the back number by inserting ahead of the last space: "1 4 2 6
         // 9 5 5" becomes "1 4 2 6 9 5 + 5".
         n.insert(n.rfind(' '), " +");
         // One draw over three lines. The prize line at the end holds zeros that belong to no draw
         // and must not be reported as a bad line either.
         return "七星彩 第" + d.issue + "期 开奖日期：" + d.date.to_string() +
                "（星期五）\r\n开奖号码：" + n + "\r\n一等奖 0注 0元";
       }},
      {"page_full_width_digits", "", "\n", false,
       [](const DrawRecord& d) {
         // Date and numbers are full-width and the issue stays ASCII; ideographic spaces and
         // full-width commas do the separating.
         return "第" + d.issue + "期　" + full_width(chinese_date(d.date)) + "　" +
                full_width(numbers(d, "，"));
       }},
  };
  const std::vector<DrawRecord> expected = history_draws();
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<DrawRecord> order = expected;
    // The reference is newest first, so only the shapes that list the oldest draw first need
    // turning round.
    if (!shape.newest_first) std::reverse(order.begin(), order.end());
    std::string file = shape.head;
    for (const DrawRecord& d : order) file += shape.row(d) + shape.line_end;
    const ImportedDraws imported = read(file);
    EXPECT_EQ(imported.draws, expected);
    EXPECT_EQ(imported.unreadable.count, 0u);
    EXPECT_EQ(imported.against_rules.count, 0u);
  }
}

// The issue keeps its full-width digits and its leading zero; only its spelling is checked here,
// and it is not turned into a number or into ASCII.
TEST(DrawFileImport, IssuesAreKeptAsWritten) {
  const ImportedDraws imported = read("第０２６０９６期 2026-08-21 1 4 2 6 9 5 5\n");
  ASSERT_EQ(imported.draws.size(), 1u);
  EXPECT_EQ(imported.draws[0].issue, "０２６０９６");
}

// Two kinds of fault are kept apart. A line whose date, issue or numbers cannot be read counts as
// unreadable; one that reads well but has a number outside the range of its date's era counts as
// against the rules. Headers, comments, empty rows and titles count as neither.
TEST(DrawFileImport, BadLinesAreReportedByNumber) {
  const struct {
    const char* name;
    const char* file;
    std::vector<std::string> issues;  // newest first
    std::vector<std::size_t> unreadable;
    // Ranges depend on the date: 12 is refused on 2019-01-04 and 14 accepted on 2020-10-18, while
    // 15 is still too high on 2020-10-20.
    std::vector<std::size_t> against_rules;
  } cases[] = {
      {"history_lines",
       "# 七星彩历史开奖数据\n"
       "19001 2019-01-01 6 5 9 6 6 2 9\n"
       "19002 2019-01-04 1 1 6 4 4 7 12\n"  // back number 12 before 2020-10-13
       "20100 2020-10-13 5 6 0 0 2 1 7\n"
       "20101 2020-02-30 3 6 9 5 4 3 12\n"  // no such day
       "20102 2020-10-18 3 6 9 5 4 3\n"     // a number missing
       "20103 2020-10-20 10 6 9 5 4 3 1\n"  // front 10
       "期号 日期 前1 前2 前3 前4 前5 前6 后区\n"
       "20104A 2020-10-22 1 2 3 4 5 6 7\n",  // an issue that is not a number
       {"20100", "19001"},
       {5, 6, 9},
       {3, 7}},
      {"csv",
       "期号,开奖日期,开奖号码\n"
       "19001,2019-01-01,\"6,5,9,6,6,2,9\"\n"
       "19002,2019-01-04,\"1,1,6,4,4,7,12\"\n"
       ",,\n"
       "20100,2020-10-13,\"5,6,0,0,2,1\"\n"
       "20101,2020-13-01,\"3,6,9,5,4,3,12\"\n"
       "20102,2020-10-18,\"3,6,9,5,4,3,14\",\"备注\n(引号内换行)\"\n"
       "20103,2020-10-20,\"3,6,9,5,4,3,15\"\n"
       "数据来源：开奖公告\n",
       {"20102", "19001"},
       {5, 6},
       {3, 9}},
      {"page_text",
       "第19001期 2019-01-01 6 5 9 6 6 2 9\n"
       "第19002期 2019-01-04\n"
       "1 1 6 4 4 7\n"  // six numbers, then the next draw begins
       "第19003期 2019-01-06 9 9 5 0 5 4 4\n"
       "第19004期开奖公告\n"  // an issue alone is a title, not a fault
       "第19005期 2019-01-10 待开奖\n",
       {"19003", "19001"},
       {2, 6},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportedDraws imported = read(c.file);
    std::vector<std::string> issues;
    for (const DrawRecord& d : imported.draws) issues.push_back(d.issue);
    EXPECT_EQ(issues, c.issues);
    EXPECT_EQ(imported.unreadable.first, c.unreadable);
    // The list of lines is capped at five and the count is not. No case here has more than three
    // faults of a kind, so the two have to agree; a case with six would need its own expected
    // count.
    EXPECT_EQ(imported.unreadable.count, c.unreadable.size());
    EXPECT_EQ(imported.against_rules.first, c.against_rules);
    EXPECT_EQ(imported.against_rules.count, c.against_rules.size());
  }
}

// A 走势图 exported as CSV: each draw's row goes on with its cells, and under the rows come the
// figures of each column, each row under its title; those rows are no draw and no fault.
TEST(DrawFileImport, FiguresUnderATitleAreNoDraw) {
  const ImportedDraws imported = read(
      "期号,开奖日期,开奖号码,第1位号码0,第1位号码1\r\n"
      "21150,2021-12-28,884638+5,4,3\r\n"
      "21151,2021-12-31,613661+13,5,4\r\n"
      "出现次数,,,0,1\r\n"
      "期望,,,0.2,0.2\r\n"
      "最大遗漏,,,5,4\r\n");
  ASSERT_EQ(imported.draws.size(), 2u);
  EXPECT_EQ(imported.draws[0].issue, "21151");
  EXPECT_EQ(imported.draws[0].back_number, 13);
  EXPECT_EQ(imported.unreadable.count, 0u);
}

TEST(DrawFileImport, TheReportListsTheFirstFiveLinesAndCountsThemAll) {
  std::string file = "20100 2020-10-13 5 6 0 0 2 1 7\n";
  for (int i = 0; i < 7; ++i) file += "2020100 2020-10-13 5 6 0 0 2 1 x\n";
  file += "20101 2020-10-16 3 6 9 5 4 3 12\n20102 2019-10-16 3 6 9 5 4 3 12\n";
  const ImportedDraws imported = read(file);
  EXPECT_EQ(imported.draws.size(), 2u);
  EXPECT_EQ(skipped_lines_report(imported),
            (std::vector<std::string>{"跳过7行无法识别的数据：第2行、第3行、第4行、第5行、第6行等",
                                      "跳过1行号码不符合当时规则的数据：第10行"}));
  // A kind of fault with no lines adds nothing to the report, so a file without faults gives an
  // empty list.
  EXPECT_TRUE(skipped_lines_report(read(kHistoryLines)).empty());
}

// Only draws that can be real come in: an issue as draws are numbered (YYNNN or YYYYNNN), a date
// that has come. One issue with two different draws stops the whole import.
TEST(DrawFileImport, ImplausibleDrawsAreLeftOutAndConflictsImportNothing) {
  // A fixed last day instead of today keeps the result the same whenever the test runs. The day
  // itself is still allowed: 26150 on 2026-12-17 comes in and 26151, one day later, does not.
  const Date latest{2026, 12, 17};
  const std::string file =
      "26096 2026-08-23 1 1 2 3 4 5 6\n"
      "99999999999999999999999 2026-08-23 1 1 2 3 4 5 6\n"
      "2026097 2026-08-25 1 1 2 3 4 5 6\n"
      "9999 2026-08-23 1 1 2 3 4 5 6\n"
      "26150 2026-12-17 1 1 2 3 4 5 6\n"
      "26151 2026-12-18 1 1 2 3 4 5 6\n"
      "26096 2026-08-23 1 1 2 3 4 5 6\n"
      "-26098 2026-08-27 1 1 2 3 4 5 6\n";
  const auto imported = read_draw_file(file, latest);
  ASSERT_TRUE(imported) << imported.error();
  std::vector<std::string> issues;
  for (const DrawRecord& d : imported->draws) issues.push_back(d.issue);
  // The repeated 26096 is the same draw: kept once.
  EXPECT_EQ(issues, (std::vector<std::string>{"26150", "2026097", "26096"}));
  // The repeated 26096 agrees in date and numbers, so it is no conflict.
  EXPECT_FALSE(imported->conflict);
  EXPECT_EQ(skipped_lines_report(*imported),
            (std::vector<std::string>{"跳过3行期号不是5至7位数字的数据：第2行、第4行、第8行",
                                      "跳过1行日期晚于今天的数据：第6行"}));

  // 2026096 and 26096 name the same draw.
  const auto conflicting = read_draw_file(
      "26096 2026-08-23 1 1 2 3 4 5 6\n26095 2026-08-21 1 1 2 3 4 5 6\n"
      "2026096 2026-08-23 9 1 2 3 4 5 6\n26095 2026-08-20 1 1 2 3 4 5 6\n"
      "26095 2026-08-19 1 1 2 3 4 5 6\n",
      latest);
  // A conflict is not a read error: the call succeeds, and the caller has to look at the conflict
  // text before taking the empty list for a file without draws.
  ASSERT_TRUE(conflicting) << conflicting.error();
  EXPECT_TRUE(conflicting->draws.empty());
  EXPECT_EQ(conflicting->conflict,
            "文件中有2个期号对应两种不同的开奖号码：第26096期（第1行、第3行）、第26095期（第2行、"
            "第4行）");
}

// Faults of the file as a whole, in contrast to bad lines: the read returns an error and no draws,
// even where, as in the first case, a draw stands before the invalid bytes.
TEST(DrawFileImport, FilesThatAreNotDrawTextFail) {
  const struct {
    const char* name;
    // A std::string because the old workbook's bytes include zeros, at which a C string would end.
    std::string bytes;
    const char* error;
  } cases[] = {
      {"not_utf8", "# 七星彩\n2026011 2026-01-06 1 2 3 4 5 6 7 \xB5\xDA\n",
       "第2行含有无效的UTF-8字节"},
      {"old_workbook", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'),
       "不支持旧式的.xls工作簿，请先另存为.xlsx或CSV文件"},
      {"zip_signature_only", "PK\x03\x04 and nothing of a zip",
       "无法读取工作簿：不是有效的zip文件"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto imported = read_draw_file(c.bytes);
    // Fatal, because error() below may be read only when the import failed.
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), c.error);
  }
  // No draw at all is for the caller to refuse.
  const ImportedDraws nothing = read("期号,日期\n\n");
  EXPECT_TRUE(nothing.draws.empty());
  EXPECT_EQ(nothing.unreadable.count + nothing.against_rules.count, 0u);
}

// ---- Workbooks, written with libxlsxwriter and read back.

class XlsxImport : public ::testing::Test {
 protected:
  // A workbook whose first sheet `fill` writes; `constant_memory` stores strings inline.
  std::string workbook(const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill,
                       bool constant_memory = false) {
    // The counter gives each workbook of a test its own file, draws1.xlsx, draws2.xlsx and so on.
    const std::string path = dir.file("draws" + std::to_string(++written) + ".xlsx");
    lxw_workbook_options options{};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = nullptr;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "开奖");
    // The first sheet already exists when fill runs, so sheets that fill adds come after it.
    fill(book, sheet);
    // libxlsxwriter puts the file together on closing and frees the book with its sheets, so the
    // bytes can be read only after this, and fill must not keep its pointers.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return read_bytes(path);
  }

  static lxw_datetime datetime_of(const Date& d, int hour = 0) {
    // The minutes are fixed at 25, so even with hour 0 the stored serial has a fraction, which the
    // reader has to drop to get the day.
    return lxw_datetime{d.year, d.month, d.day, hour, 25, 0.0};
  }

  TempDir dir;
  int written = 0;
  const std::vector<DrawRecord> expected = history_draws();
};

TEST_F(XlsxImport, WorkbookShapesGiveTheDrawsOfTheirHistoryLines) {
  const struct {
    const char* name;
    bool constant_memory;
    std::function<void(lxw_workbook*, lxw_worksheet*, lxw_row_t, const DrawRecord&)> row;
  } shapes[] = {
      {"numbers_and_custom_date_format", false,
       [](lxw_workbook* book, lxw_worksheet* sheet, lxw_row_t r, const DrawRecord& d) {
         lxw_format* date = workbook_add_format(book);
         format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
         // The issue is a numeric cell here and has to come back as "19001", without a decimal
         // part.
         worksheet_write_number(sheet, r, 0, std::stod(d.issue), nullptr);
         lxw_datetime when = datetime_of(d.date);
         worksheet_write_datetime(sheet, r, 1, &when, date);
         // Issue and date take columns 0 and 1, the front numbers columns 2 to 7 and the back
         // number column 8.
         for (lxw_col_t c = 0; c < 6; ++c)
           worksheet_write_number(sheet, r, c + 2, static_cast<double>(d.front_numbers[c]),
                                  nullptr);
         worksheet_write_number(sheet, r, 8, static_cast<double>(d.back_number), nullptr);
       }},
      {"built_in_date_time_format_and_a_list_cell", false,
       [](lxw_workbook* book, lxw_worksheet* sheet, lxw_row_t r, const DrawRecord& d) {
         lxw_format* date = workbook_add_format(book);
         format_set_num_format_index(date, 22);  // m/d/yy h:mm
         // Columns 0 and 3 stay empty and the cells do not stand below their headers: the issue is
         // under the date's heading. The reader therefore has to know the cells by what they hold.
         worksheet_write_string(sheet, r, 1, d.issue.c_str(), nullptr);
         lxw_datetime when = datetime_of(d.date, 21);
         worksheet_write_datetime(sheet, r, 2, &when, date);
         worksheet_write_string(sheet, r, 4, numbers(d, ",").c_str(), nullptr);
       }},
      {"inline_strings", true,
       [](lxw_workbook*, lxw_worksheet* sheet, lxw_row_t r, const DrawRecord& d) {
         // Text cells only: the issue is wrapped in 第 and 期, and the date is a string with a time,
         // not a serial.
         worksheet_write_string(sheet, r, 0, ("第" + d.issue + "期").c_str(), nullptr);
         worksheet_write_string(sheet, r, 1, (d.date.to_string() + " 21:25:00").c_str(), nullptr);
         worksheet_write_string(sheet, r, 2, numbers(d, " ").c_str(), nullptr);
       }},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const ImportedDraws imported = read(workbook(
        [&](lxw_workbook* book, lxw_worksheet* sheet) {
          worksheet_write_string(sheet, 0, 0, "期号", nullptr);
          worksheet_write_string(sheet, 0, 1, "开奖日期", nullptr);
          // Oldest first, from the third row on.
          lxw_row_t r = 2;
          // Rows are written downwards. With constant_memory libxlsxwriter lets go of a row once a
          // later one is begun, so a row function must not go back to an earlier row.
          for (auto d = expected.rbegin(); d != expected.rend(); ++d)
            shape.row(book, sheet, r++, *d);
        },
        shape.constant_memory));
    EXPECT_EQ(imported.draws, expected);
    EXPECT_EQ(imported.unreadable.count + imported.against_rules.count, 0u);
  }
}

// Rows 1, 4 and 7 are filled and the gaps count, so 19002 with its back number 12 in 2019 is row
// 4, and 19003, which has no numbers, is row 7.
TEST_F(XlsxImport, OnlyTheFirstSheetIsReadAndBadRowsAreReportedByRowNumber) {
  const ImportedDraws imported = read(workbook([](lxw_workbook* book, lxw_worksheet* sheet) {
    worksheet_write_string(sheet, 0, 0, "19001", nullptr);
    worksheet_write_string(sheet, 0, 1, "2019-01-01", nullptr);
    worksheet_write_string(sheet, 0, 2, "6 5 9 6 6 2 9", nullptr);
    worksheet_write_string(sheet, 3, 0, "19002", nullptr);
    worksheet_write_string(sheet, 3, 1, "2019-01-04", nullptr);
    worksheet_write_string(sheet, 3, 2, "1 1 6 4 4 7 12", nullptr);
    worksheet_write_string(sheet, 6, 0, "19003", nullptr);
    worksheet_write_string(sheet, 6, 1, "2019-01-06", nullptr);
    lxw_worksheet* second = workbook_add_worksheet(book, "其他");
    // This text would read as a draw on the first sheet, so its absence from the result shows that
    // the second sheet was not read.
    worksheet_write_string(second, 0, 0, "19004 2019-01-08 1 2 3 4 5 6 7", nullptr);
  }));
  ASSERT_EQ(imported.draws.size(), 1u);
  EXPECT_EQ(imported.draws[0].issue, "19001");
  EXPECT_EQ(imported.against_rules.first, std::vector<std::size_t>{4});
  EXPECT_EQ(imported.unreadable.first, std::vector<std::size_t>{7});
}

TEST_F(XlsxImport, APartThatUnpacksTooLargeIsRefusedBeforeItIsRead) {
  // The workbook part names its sheet only by the id rId1; this part turns the id into a path,
  // relative to xl/.
  const std::string rels =
      "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>";
  const std::string workbook_part =
      "<workbook><sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // 40 MB of blanks pack into a few kilobytes.
  const std::string bomb = zip_of(dir, {{"xl/workbook.xml", workbook_part},
                                        {"xl/_rels/workbook.xml.rels", rels},
                                        {"xl/worksheets/sheet1.xml", std::string(40 << 20, ' ')}});
  // The packed file is under 1 MB although the sheet unpacks to 40 × 1,048,576 = 41,943,040 bytes.
  // The refusal below must thus come from the unpacked size, which is over 32 MB, and not from the
  // size of the file.
  ASSERT_LT(bomb.size(), 1u << 20);
  const auto imported = read_draw_file(bomb);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error(), "无法读取工作簿：xl/worksheets/sheet1.xml解压后过大（超过32 MB）");

  // Under the limits the same package reads, and the parts read count against one budget.
  const std::string sheet =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>19001 2019-01-01 6 5 "
      "9 6 6 2 9</t></is></c></row></sheetData></worksheet>";
  const std::string small = zip_of(dir, {{"xl/workbook.xml", workbook_part},
                                         {"xl/_rels/workbook.xml.rels", rels},
                                         {"xl/worksheets/sheet1.xml", sheet}});
  std::vector<std::string> rows;
  const auto visit = [&](std::size_t, std::span<const std::string> cells) {
    rows.push_back(cells[0]);
  };
  ASSERT_TRUE(read_first_sheet(small, visit));
  EXPECT_EQ(rows, std::vector<std::string>{"19001 2019-01-01 6 5 9 6 6 2 9"});
  const std::size_t all_parts = workbook_part.size() + rels.size() + sheet.size();
  // The total is one byte short of what the three parts need together, while each alone is far
  // below the part limit. The workbook part and the relationships fit, and the sheet is the part
  // that goes over.
  const auto over_budget = read_first_sheet(
      small, visit, SheetLimits{.part_bytes = 1 << 20, .total_bytes = all_parts - 1});
  ASSERT_FALSE(over_budget);
  EXPECT_NE(over_budget.error().find("xl/worksheets/sheet1.xml解压后过大"), std::string::npos);
}

// Every row that names one long shared string used to get a copy of all of it, so that the
// work grew with rows x string length: a cell's text is now cut just past the longest that any
// reader needs, however it is stored, and what reads as a draw is untouched.
TEST_F(XlsxImport, ACellIsCutJustPastItsBoundHoweverItIsStored) {
  const std::string long_text(200'000, '7');
  std::string rows;
  for (int r = 1; r <= 50; ++r) {
    rows += "<row r=\"" + std::to_string(r) +
            "\"><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>" + long_text +
            "</t></is></c><c t=\"str\"><v>" + long_text + "</v></c></row>";
  }
  rows +=
      "<row r=\"51\"><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
      "<c t=\"inlineStr\"><is><r><t>6 5 9 6 6</t></r><r><t> 2 9</t></r></is></c></row>";
  const std::string package = test::workbook_of(
      dir, "<si><t>" + long_text + "</t></si><si><t>19001</t></si><si><t>2019-01-01</t></si>",
      rows);
  std::size_t longest = 0;
  std::vector<std::string> last_row;
  ASSERT_TRUE(read_first_sheet(package, [&](std::size_t, std::span<const std::string> cells) {
    for (const std::string& cell : cells) longest = std::max(longest, cell.size());
    last_row.assign(cells.begin(), cells.begin() + 3);
  }));
  EXPECT_EQ(longest, SheetLimits{}.cell_bytes + 1);
  EXPECT_EQ(last_row, (std::vector<std::string>{"19001", "2019-01-01", "6 5 9 6 6 2 9"}));

  // As an import: the long cells are no draws and no faults, the draw row imports.
  const ImportedDraws imported = read(package);
  ASSERT_EQ(imported.draws.size(), 1u);
  EXPECT_EQ(imported.draws[0], expected.back());  // 19001
  EXPECT_EQ(imported.unreadable.count, 0u);
}

TEST_F(XlsxImport, DateSerialsCountFromTheWorkbooksEpoch) {
  // Builds a minimal package around one date cell. The cells carry no references, so their order
  // gives the columns, and s="1" picks the second cell format, number format 14, which makes the
  // serial a date. The styles part is found through its relationship, whose target is absolute.
  const auto package = [&](const char* workbook_pr, const char* serial) {
    return zip_of(
        dir,
        {{"xl/workbook.xml", std::string("<workbook>") + workbook_pr +
                                 "<sheets><sheet r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/s.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"x/styles\" Target=\"/xl/st.xml\"/>"
          "</Relationships>"},
         {"xl/st.xml",
          "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
          "</cellXfs></styleSheet>"},
         {"xl/worksheets/s.xml",
          std::string("<worksheet><sheetData><row><c><v>26096</v></c><c s=\"1\"><v>") + serial +
              "</v></c><c t=\"inlineStr\"><is><t>1 4 2 6 9 5 5</t></is></c>"
              "</row></sheetData></worksheet>"}});
  };
  // Both serials mean 2026-08-21. The 1904 epoch lies 1462 days after the 1900 one, and 46255 -
  // 1462 = 44793. The fraction .8854 is a time of day, about 21:15, and must not move the date.
  const struct {
    const char* name;
    const char* workbook_pr;
    const char* serial;
  } cases[] = {
      {"1900", "", "46255.8854"},
      {"1904", "<workbookPr date1904=\"1\"/>", "44793"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportedDraws imported = read(package(c.workbook_pr, c.serial));
    ASSERT_EQ(imported.draws.size(), 1u);
    EXPECT_EQ(imported.draws[0].date, (Date{2026, 8, 21}));
  }
}

// UTF-16 as it is stored: a byte order mark, then each code unit in the order it names.
std::string utf16(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  const auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (const char32_t c : text::to_u32(utf8)) {
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// XML may be stored in UTF-16, in either byte order; its text reads as the same text in UTF-8.
TEST_F(XlsxImport, PartsStoredInUtf16ReadAsTheirText) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
  const std::string package = zip_of(
      dir, test::workbook_parts(
               utf16(declaration + "<sst><si><t>第19001期</t></si><si><t>2019-01-01</t></si>"
                                   "<si><t>开奖 🎯</t></si></sst>",
                     true),
               utf16(declaration +
                         "<worksheet><sheetData><row r=\"3\"><c t=\"s\"><v>0</v></c>"
                         "<c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>6 5 9 6 6 2 9</t>"
                         "</is></c><c r=\"F3\" t=\"s\"><v>2</v></c></row></sheetData></worksheet>",
                     false)));
  std::vector<std::pair<std::size_t, std::vector<std::string>>> rows;
  ASSERT_TRUE(
      read_first_sheet(package, [&](std::size_t number, std::span<const std::string> cells) {
        rows.emplace_back(number, std::vector<std::string>(cells.begin(), cells.begin() + 6));
      }));
  const std::vector<std::string> cells{"第19001期", "2019-01-01", "6 5 9 6 6 2 9",
                                       "",          "",           "开奖 🎯"};
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, 3u);
  EXPECT_EQ(rows[0].second, cells);
  const ImportedDraws imported = read(package);
  EXPECT_EQ(imported.draws, std::vector<DrawRecord>{expected.back()});  // 19001
}

// What a part must not make the reader do: expand entities that it declares (to gigabytes, or
// from files on the player's machine), open elements without end, hold a token of any length,
// guess at an encoding. The part is refused by name, before any row is handed over.
TEST_F(XlsxImport, PartsThatWouldMisleadTheReaderAreRefusedByName) {
  // Each entity is ten of the one before: the last, once expanded, is ten gigabytes.
  std::string laughs = "<!DOCTYPE sst [<!ENTITY e0 \"0123456789\">";
  for (int level = 1; level <= 9; ++level) {
    laughs += "<!ENTITY e" + std::to_string(level) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&e" + std::to_string(level - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  const std::string cell = "<row><c t=\"s\"><v>0</v></c></row>";
  const auto sheet = [](const std::string& before_rows, const std::string& rows) {
    return before_rows + "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
  };
  std::string deep;
  for (int k = 0; k < 300; ++k) deep = "<x>" + deep + "</x>";
  const struct {
    const char* name;
    std::string strings;
    std::string sheet;
    const char* error;
  } cases[] = {
      {"entities_expanding_to_gigabytes", laughs + "<sst><si><t>&e9;</t></si></sst>",
       sheet("", cell), "无法读取工作簿：xl/ss.xml含有文档类型定义（DTD）"},
      {"an_entity_naming_a_file", "<sst><si><t>x</t></si></sst>",
       sheet("<!DOCTYPE worksheet [<!ENTITY f SYSTEM \"file:///etc/passwd\">]>",
             "<row><c t=\"inlineStr\"><is><t>&f;</t></is></c></row>"),
       "无法读取工作簿：xl/worksheets/s.xml含有文档类型定义（DTD）"},
      {"elements_nested_past_any_sheet", "<sst/>", sheet("", "<row>" + deep + "</row>"),
       "无法读取工作簿：xl/worksheets/s.xml的元素嵌套过深（超过256层）"},
      {"a_tag_of_ten_megabytes", "<sst/>",
       sheet("", "<row><c t=\"" + std::string(10 << 20, 's') + "\"/></row>"),
       "无法读取工作簿：xl/worksheets/s.xml中有过长的XML标记"},
      {"an_encoding_it_cannot_read", "<sst/>",
       sheet("<?xml version=\"1.0\" encoding=\"GB2312\"?>", cell),
       "无法读取工作簿：xl/worksheets/s.xml的文字编码无法识别"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t rows = 0;
    const auto read = read_first_sheet(zip_of(dir, test::workbook_parts(c.strings, c.sheet)),
                                       [&](std::size_t, std::span<const std::string>) { ++rows; });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
    EXPECT_EQ(rows, 0u);
  }
}

// The published draws across the rule change, as a results site exports them and as a page
// shows them: the same draws as the history lines, nothing skipped.
TEST(DrawFileImport, RealDrawsReadAlikeInEveryShape) {
  std::ifstream in(TARVELIO_REAL_DRAWS_FILE, std::ios::binary);
  const std::string lines{std::istreambuf_iterator<char>(in), {}};
  const std::vector<DrawRecord> expected = history_draws(lines);
  // A file that did not open gives empty text, and empty lists would compare equal further down;
  // the exact count stops the test before that.
  ASSERT_EQ(expected.size(), 435u);
  std::string csv = "期号,开奖时间,开奖号码\r\n", page;
  for (const DrawRecord& d : expected) {
    csv += d.issue + "," + d.date.to_string() + " 20:30:00,\"" + numbers(d, ",") + "\"\r\n";
    // Unlike the one-line page shape above, the numbers go on the line after the issue and date.
    page += "第" + d.issue + "期 " + chinese_date(d.date) + "\n" + numbers(d, " ") + "\n";
  }
  for (const std::string& file : {csv, page}) {
    const ImportedDraws imported = read(file);
    EXPECT_EQ(imported.draws, expected);
    EXPECT_EQ(imported.unreadable.count + imported.against_rules.count, 0u);
  }
}

// An import the window runs can be stopped: whatever the file, a requested stop ends the
// reading before it hands back any draw.
TEST_F(XlsxImport, AStopRequestedEndsTheReadingOfEveryKindOfFile) {
  std::stop_source stop;
  stop.request_stop();
  const std::string csv = "期号,开奖日期,开奖号码\n19001,2019-01-01,\"6,5,9,6,6,2,9\"\n";
  const std::string workbook_file = test::workbook_of(
      dir, "<si><t>19001 2019-01-01 6 5 9 6 6 2 9</t></si>", "<row><c t=\"s\"><v>0</v></c></row>");
  for (const std::string& file : {kHistoryLines, csv, workbook_file}) {
    EXPECT_THROW((void)read_draw_file(file, latest_draw_date(), stop.get_token()), Stopped);
  }
  EXPECT_TRUE(read_draw_file(kHistoryLines, latest_draw_date(), std::stop_token()));

  // A stop requested while a sheet's rows are read ends the reading within a few hundred rows.
  std::string rows;
  for (int r = 1; r <= 1000; ++r) rows += "<row><c t=\"s\"><v>0</v></c></row>";
  std::stop_source later;
  std::size_t visited = 0;
  EXPECT_THROW((void)read_first_sheet(
                   test::workbook_of(dir, "<si><t>19001</t></si>", rows),
                   [&](std::size_t, std::span<const std::string>) {
                     ++visited;
                     later.request_stop();
                   },
                   {}, later.get_token()),
               Stopped);
  EXPECT_GE(visited, 1u);
  EXPECT_LT(visited, 1000u);
}

// Draws are kept as they are read, each issue once, and put newest first in place: in any order
// the file holds them, the import gives the order the history has.
TEST(DrawFileImport, AnyOrderOfTheFileGivesTheHistorysOrder) {
  std::ifstream in(TARVELIO_REAL_DRAWS_FILE, std::ios::binary);
  const std::string lines{std::istreambuf_iterator<char>(in), {}};
  const std::vector<DrawRecord> expected = history_draws(lines);
  std::vector<DrawRecord> shuffled = expected;
  std::mt19937 random(7);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  const struct {
    const char* name;
    std::vector<DrawRecord> order;
  } orders[] = {{"newest_first", expected},
                {"oldest_first", {expected.rbegin(), expected.rend()}},
                {"shuffled", shuffled}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    std::string csv = "期号,开奖日期,开奖号码\r\n";
    for (const DrawRecord& d : order.order) {
      // Each draw twice, under its five- and its seven-digit issue: one draw.
      csv += d.issue + "," + d.date.to_string() + ",\"" + numbers(d, ",") + "\"\r\n";
      csv += "20" + d.issue + "," + d.date.to_string() + ",\"" + numbers(d, ",") + "\"\r\n";
    }
    const ImportedDraws imported = read(csv);
    EXPECT_EQ(imported.draws, expected);
    EXPECT_FALSE(imported.conflict);
  }
}

}  // namespace
}  // namespace tarvelio
