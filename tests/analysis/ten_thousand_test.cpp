// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/qxc_ten_thousand_analyzer.h"

#include "core/local_time.h"
#include "support/system_texts.h"
#include "support/temp_dir.h"
#include "support/xlsx_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvelio {
namespace {

using test::TempDir;
using test::XlsxCellType;
using test::XlsxWorkbook;
using ::testing::HasSubstr;

// Makes entries whose sequence numbers are taken as given, including duplicates and values outside
// the ticket range. Issue and date are fillers: the first entry is issue 2026100 on 2026-09-21.
// Days stay within 1 to 28, so every date is valid, but the dates do not run in the order of the
// issues.
std::vector<SequenceEntry> entries_of(const std::vector<int>& sequence_numbers) {
  std::vector<SequenceEntry> entries;
  int issue = 2026100;
  for (const int s : sequence_numbers) {
    entries.push_back({std::to_string(issue), Date{2026, 1 + issue % 12, 1 + issue % 28}, s});
    --issue;  // newest first, as sequencing makes the list
  }
  return entries;
}

// One number in each of three neighbouring groups: 124, 125 and 126.
const std::vector<int> kThree = {1'234'567, 1'245'000, 1'256'000};

// Advances by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (auto pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + 1))
    ++n;
  return n;
}

// Counts the direct entries of the folder, subfolders included, without descending into them. The
// empty braces are the end iterator.
std::size_t files_in(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// ---- The group rule.

struct GroupCase {
  int sequence;
  int group;
  // The bounds need 64 bits: the group of INT_MAX ends at 2,147,490,000, which no longer fits in a
  // 32-bit int.
  std::int64_t first;
  std::int64_t last;
};

TEST(TenThousandGroups, GroupOfASequenceNumberAndItsRange) {
  std::ostringstream console;
  const QXCTenThousandAnalyzer analyzer(console);
  // Group g runs from (g - 1)·10,000 + 1 to g·10,000, so a multiple of 10,000 closes its group and
  // the next number opens a new one. For -5, one less is -6, which divides down to -1, and adding
  // 1 gives group 0.
  const GroupCase cases[] = {
      {1, 1, 1, 10'000},
      {10'000, 1, 1, 10'000},
      {10'001, 2, 10'001, 20'000},
      {15'000'000, 1'500, 14'990'001, 15'000'000},
      // Division rounds down, also below 1.
      {0, 0, -9'999, 0},
      {-5, 0, -9'999, 0},
      {-9'999, 0, -9'999, 0},
      {-10'000, -1, -19'999, -10'000},
      // The extremes of int neither overflow nor lose their group.
      {INT_MAX, 214'749, 2'147'480'001, 2'147'490'000},
      {INT_MIN, -214'748, -2'147'489'999, -2'147'480'000},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.sequence);
    EXPECT_EQ(analyzer.find_group_for_sequence(c.sequence), c.group);
    const auto [first, last] = analyzer.get_group_range(c.group);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    // Ties the two methods together: the range returned for a number's group must contain that
    // number.
    EXPECT_LE(first, c.sequence);
    EXPECT_GE(last, c.sequence);
  }
  // Any int is accepted as a group, even one that no sequence number can reach. The product must
  // be formed in 64 bits, as it is in the expected value here.
  EXPECT_EQ(analyzer.get_group_range(INT_MIN),
            std::make_pair(std::int64_t{INT_MIN} * 10'000 - 9'999, std::int64_t{INT_MIN} * 10'000));
  // Looking up groups and ranges prints nothing.
  EXPECT_EQ(console.str(), "");
}

// ---- Counting and its console lines.

TEST(TenThousandGroups, ThreeEntriesPrintTheirGroupsInOrder) {
  std::ostringstream console;
  const QXCTenThousandAnalyzer analyzer(console);
  // Given out of order: the lines still come by ascending group.
  const GroupCounts counts =
      analyzer.analyze_ten_thousand_groups(entries_of({1'256'000, 1'234'567, 1'245'000}));
  EXPECT_EQ(counts, (GroupCounts{{124, 1}, {125, 1}, {126, 1}}));
  // The whole output is compared, blank lines included. The shares are rounded one by one and not
  // adjusted, so here they add up to 99.99.
  EXPECT_EQ(console.str(),
            "\n万位队伍分析结果:\n"
            "总共分析了3个序列号\n"
            "涉及3个不同的万位队伍\n"
            "\n各万位队伍出现次数:\n"
            "  第124组 (1,230,001-1,240,000): 1次 (33.33%)\n"
            "  第125组 (1,240,001-1,250,000): 1次 (33.33%)\n"
            "  第126组 (1,250,001-1,260,000): 1次 (33.33%)\n");
}

TEST(TenThousandGroups, PercentagesRoundAsTwoDecimalFormattingDoes) {
  // 32 entries: 1 in group 1, 5 in group 2, 26 in group 3. 1/32 and 5/32 are exact binary
  // ties (3.125, 15.625) and go to the even digit.
  std::vector<int> numbers = {5};
  // Five copies of 15,000 fall in group 2; the 26 copies of 25,000 added next fall in group 3,
  // which makes 32 entries with the single 5.
  numbers.insert(numbers.end(), 5, 15'000);
  numbers.insert(numbers.end(), 26, 25'000);
  struct Case {
    std::vector<int> numbers;
    // Pieces that must appear in the output, not the complete output.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{42}, {"涉及1个不同的万位队伍", "  第1组 (1-10,000): 1次 (100.00%)\n"}},
      {{10'001, 20'000}, {"涉及1个不同的万位队伍", "  第2组 (10,001-20,000): 2次 (100.00%)\n"}},
      {numbers, {"总共分析了32个序列号", "1次 (3.12%)\n", "5次 (15.62%)\n", "26次 (81.25%)\n"}},
      {{0, -5}, {"  第0组 (-9,999-0): 2次 (100.00%)\n"}},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    // A fresh console for every case, so a line printed by an earlier case cannot satisfy a later
    // one.
    QXCTenThousandAnalyzer(console).analyze_ten_thousand_groups(entries_of(c.numbers));
    for (const std::string& line : c.lines) EXPECT_THAT(console.str(), HasSubstr(line));
  }
}

TEST(TenThousandGroups, CountsAddUpOverManyGroupsInAndOutOfRange) {
  std::vector<int> numbers;
  // Steps of 997 are far shorter than a group, so no group between the two ends is skipped and
  // each boundary is approached at a different offset.
  for (int s = -50'000; s <= 15'100'000; s += 997) numbers.push_back(s);
  std::ostringstream console;
  const QXCTenThousandAnalyzer analyzer(console);
  const GroupCounts counts = analyzer.analyze_ten_thousand_groups(entries_of(numbers));
  std::map<int, std::size_t> expected;
  // Counted again with the single-number lookup, whose results the group rule test pins down by
  // itself. The map also brings the groups into ascending order.
  for (const int s : numbers) ++expected[analyzer.find_group_for_sequence(s)];
  EXPECT_EQ(counts, (GroupCounts(expected.begin(), expected.end())));
  // -50,000 is the upper end of group -5. The last step lands on 15,099,415, in group 1,510.
  EXPECT_EQ(counts.begin()->first, -5);
  EXPECT_EQ(counts.rbegin()->first, 1'510);
  // This piece of text stands in the line of a group but not in the headings, so its count is the
  // number of group lines.
  EXPECT_EQ(occurrences(console.str(), "组 ("), counts.size());
}

// ---- Details and summary.

TEST(TenThousandGroups, DetailsKeepTheInputOrderInsideEachGroup) {
  std::ostringstream console;
  const QXCTenThousandAnalyzer analyzer(console);
  // Groups 2 and 1 alternate in the input (2, 1, 2, 1, 2), so collecting them has to pick entries
  // apart without reordering them.
  const auto entries = entries_of({15'000, 9'000, 11'000, 1, 20'000});
  const auto details = analyzer.get_detailed_group_info(entries);
  ASSERT_EQ(details.size(), 2u);
  const GroupDetail& first = details.at(1);
  EXPECT_EQ(first.count, 2u);
  // 9,000 stays before 1: input order, not numeric order.
  EXPECT_EQ(first.sequences, (std::vector<int>{9'000, 1}));
  // Issues, dates and sequences are parallel lists; the same index in each belongs to the same
  // entry.
  EXPECT_EQ(first.issues, (std::vector<std::string>{entries[1].issue, entries[3].issue}));
  EXPECT_EQ(first.dates, (std::vector<Date>{entries[1].date, entries[3].date}));
  const GroupDetail& second = details.at(2);
  EXPECT_EQ(second.count, 3u);
  EXPECT_EQ(second.sequences, (std::vector<int>{15'000, 11'000, 20'000}));
  EXPECT_EQ(second.issues,
            (std::vector<std::string>{entries[0].issue, entries[2].issue, entries[4].issue}));
  // Unlike the counting, the details are gathered without any report.
  EXPECT_EQ(console.str(), "");
}

TEST(TenThousandGroups, SummaryOfUnevenGroups) {
  std::ostringstream console;
  // Groups 5, 7, 9 with counts 2, 1, 1.
  const auto summary = QXCTenThousandAnalyzer(console).get_statistics_summary(
      entries_of({90'000, 40'001, 60'001, 50'000}));
  // Ends the test here if there is no summary, since the lines below dereference it.
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->total_sequences, 4u);
  EXPECT_EQ(summary->total_groups, 3u);
  EXPECT_EQ(summary->max_count, 2u);
  EXPECT_EQ(summary->min_count, 1u);
  // Four entries over the three groups that occur; the empty groups 6 and 8 lying between them do
  // not lower the average.
  EXPECT_DOUBLE_EQ(summary->average_count, 4.0 / 3.0);
  // 40,001 and 50,000 are the first and last numbers of group 5, which gives it its count of 2.
  EXPECT_EQ(summary->most_frequent_groups, (std::vector<int>{5}));
  EXPECT_EQ(summary->least_frequent_groups, (std::vector<int>{7, 9}));
  // The summary runs the counting along the way, so its report is printed, and printed once.
  EXPECT_EQ(occurrences(console.str(), "万位队伍分析结果:"), 1u);
}

TEST(TenThousandGroups, SummaryOfEvenGroupsListsEveryGroupTwice) {
  std::ostringstream console;
  const auto summary = QXCTenThousandAnalyzer(console).get_statistics_summary(entries_of(kThree));
  ASSERT_TRUE(summary.has_value());
  // With every count equal, the highest count is also the lowest, so both lists name all three
  // groups.
  EXPECT_EQ(summary->most_frequent_groups, (std::vector<int>{124, 125, 126}));
  EXPECT_EQ(summary->least_frequent_groups, (std::vector<int>{124, 125, 126}));
  EXPECT_DOUBLE_EQ(summary->average_count, 1.0);
}

TEST(TenThousandGroups, EmptyListGivesEmptyResults) {
  TempDir dir;
  // A stream for each call, so that the message of one cannot be taken for that of another.
  std::ostringstream counting, details, summary, exporting;
  EXPECT_TRUE(QXCTenThousandAnalyzer(counting).analyze_ten_thousand_groups({}).empty());
  EXPECT_EQ(counting.str(), "没有数据可供分析\n");
  EXPECT_TRUE(QXCTenThousandAnalyzer(details).get_detailed_group_info({}).empty());
  EXPECT_EQ(details.str(), "");
  // No summary at all, rather than one filled with zeros, which also avoids an average over no
  // groups.
  EXPECT_FALSE(QXCTenThousandAnalyzer(summary).get_statistics_summary({}).has_value());
  EXPECT_EQ(summary.str(), "没有数据可供分析\n");
  EXPECT_FALSE(QXCTenThousandAnalyzer(exporting).export_to_excel({}, dir.file("empty.xlsx")));
  // The export prints the message twice, just as it prints the report twice when there are
  // entries.
  EXPECT_EQ(exporting.str(), "没有数据可供分析\n没有数据可供分析\n");
  // A refused export must not leave an empty workbook behind.
  EXPECT_EQ(files_in(dir.path()), 0u);
}

// ---- The workbook.

// Scratch files go to TMPDIR; point it at a folder of the test's own to see them cleaned up.
class WorkbookExport : public ::testing::Test {
 protected:
  // Runs after every test of the fixture, failed exports included, while the scratch folder still
  // exists; members are destroyed later.
  void TearDown() override {
    EXPECT_EQ(files_in(scratch_.path()), 0u) << "scratch files left behind";
  }

  // Holds the export targets, apart from the scratch folder, so the tests can count the files in
  // each on its own.
  TempDir dir_;
  std::ostringstream console_;
  // Must stay below console_: members are initialized in the order of declaration, and the
  // analyzer is given that stream.
  QXCTenThousandAnalyzer analyzer_{console_};

 private:
  test::PrivateTmpdir scratch_;
};

TEST_F(WorkbookExport, ThreeEntriesReadBackFromDisk) {
  const std::string path = dir_.file("groups.xlsx");
  // The old content is not a workbook, so reading the file back succeeds only if it was replaced
  // as a whole.
  test::write_bytes(path, "an older file that the export replaces");
  // The export stamps its own time; reading the clock on both sides of it gives the values to
  // compare the stamp with.
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(analyzer_.export_to_excel(entries_of(kThree), path));
  const std::time_t after = std::time(nullptr);

  const std::string console = console_.str();
  EXPECT_EQ(occurrences(console, "  第124组 (1,230,001-1,240,000): 1次 (33.33%)\n"), 2u);
  EXPECT_THAT(console, ::testing::EndsWith("Excel文件已保存：" + path + "\n"));
  // The older file was replaced and no temporary file remains beside it.
  EXPECT_EQ(files_in(dir_.path()), 1u);

  const XlsxWorkbook workbook = XlsxWorkbook::read(path);
  ASSERT_EQ(workbook.sheets.size(), 1u);
  const test::XlsxSheet& sheet = workbook.sheets[0];
  EXPECT_EQ(sheet.name, "万位队伍统计");
  EXPECT_THAT(sheet.merged_ranges, ::testing::UnorderedElementsAre("A1:E1", "A2:E2", "A4:E4"));

  // What one cell should hold. The type decides which of text and number is compared; the two
  // helpers below fill the other with an empty value.
  struct Expected {
    const char* ref;
    XlsxCellType type;
    std::string text;
    double number;
  };
  const auto text = [](const char* ref, std::string s) {
    return Expected{ref, XlsxCellType::text, std::move(s), 0};
  };
  const auto number = [](const char* ref, double n) {
    return Expected{ref, XlsxCellType::number, "", n};
  };
  // One sheet row a line.
  // clang-format off
  const std::vector<Expected> expected = {
      text("A1", "七星彩万位队伍分析"),
      text("A4", "统计摘要"),
      text("A5", "总序列号数:"), number("B5", 3),
      text("A6", "万位队伍总数:"), number("B6", 3),
      text("A7", "最多出现次数:"), number("B7", 1),
      text("A8", "最少出现次数:"), number("B8", 1),
      text("A10", "万位队伍"), text("B10", "起始序列号"), text("C10", "结束序列号"),
          text("D10", "出现次数"), text("E10", "百分比"),
      text("A11", "第124组"), number("B11", 1'230'001), number("C11", 1'240'000),
          number("D11", 1), text("E11", "33.33%"),
      text("A12", "第125组"), number("B12", 1'240'001), number("C12", 1'250'000),
          number("D12", 1), text("E12", "33.33%"),
      text("A13", "第126组"), number("B13", 1'250'001), number("C13", 1'260'000),
          number("D13", 1), text("E13", "33.33%"),
  };
  // clang-format on
  std::set<std::string> with_content = {"A2"};
  // Collects each reference while checking it, so the sweep further down can tell expected cells
  // from stray ones. A2 is entered beforehand because its text depends on the clock.
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.ref);
    with_content.insert(e.ref);
    const test::XlsxCell* cell = sheet.cell(e.ref);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->type, e.type);
    if (e.type == XlsxCellType::text) {
      EXPECT_EQ(cell->text, e.text);
    } else {
      // Exact comparison is fine here: the expected values are whole numbers that a double holds
      // exactly.
      EXPECT_EQ(cell->number, e.number);
    }
  }
  // The time line: the export's own local time, to the second.
  const test::XlsxCell* time_line = sheet.cell("A2");
  ASSERT_NE(time_line, nullptr);
  // The second may change during the export, so the time before and the time after are both
  // accepted.
  EXPECT_TRUE(time_line->text == "分析时间：" + format_local_time(before) ||
              time_line->text == "分析时间：" + format_local_time(after))
      << time_line->text;
  // Everything else is at most the blank remainder of a merged title.
  const std::set<std::string> merged_blanks = {"B1", "C1", "D1", "E1", "B2", "C2",
                                               "D2", "E2", "B4", "C4", "D4", "E4"};
  // Goes through the cells actually present, which catches extra ones that the checks by reference
  // would never look at. Blank cells under a merged title may exist but need not.
  for (const auto& [ref, cell] : sheet.cells) {
    if (with_content.count(ref) != 0) continue;
    EXPECT_TRUE(merged_blanks.count(ref) != 0 && cell.type == XlsxCellType::blank)
        << "unexpected cell " << ref;
  }

  // Dereferences the cell without a check. The references used from here on were all found to
  // exist above, so a new one needs its own check first.
  const auto font_of = [&](const char* ref) { return sheet.cell(ref)->font; };
  EXPECT_TRUE(font_of("A1").bold);
  EXPECT_EQ(font_of("A1").size, 16);
  EXPECT_FALSE(font_of("A2").bold);
  EXPECT_EQ(font_of("A2").size, 11);
  EXPECT_TRUE(font_of("A4").bold);
  EXPECT_EQ(font_of("A4").size, 14);
  for (const char* ref : {"A10", "B10", "C10", "D10", "E10"}) {
    SCOPED_TRACE(ref);
    const test::XlsxCell& cell = *sheet.cell(ref);
    EXPECT_TRUE(cell.font.bold);
    // Colours are written with the alpha byte first: opaque white text on an opaque blue fill.
    EXPECT_EQ(cell.font.color, "FFFFFFFF");
    EXPECT_EQ(cell.fill.pattern, "solid");
    EXPECT_EQ(cell.fill.fg_color, "FF4472C4");
  }
  // A label, a figure and the corners of the data rows: the heading style must not spread to them.
  for (const char* ref : {"A5", "B5", "A11", "E13"}) {
    SCOPED_TRACE(ref);
    const test::XlsxCell& cell = *sheet.cell(ref);
    EXPECT_FALSE(cell.font.bold);
    EXPECT_EQ(cell.fill.pattern, "none");
  }
}

// The failure names the file and the system's description of the cause; export_to_excel says
// the same on the console and returns false.
TEST_F(WorkbookExport, UnwritableTargetFailsWithTheSystemsDescription) {
  // Used as if it were a folder in the second case, which makes the system report a different
  // error from that for a missing folder.
  test::write_bytes(dir_.file("plain"), "a regular file, not a folder");
  const std::pair<std::string, std::string> cases[] = {
      {dir_.file("missing/groups.xlsx"), "No such file or directory"},
      {dir_.file("plain/groups.xlsx"), test::kPathThroughAFile},
  };
  for (const auto& [path, description] : cases) {
    SCOPED_TRACE(path);
    // Called directly to see the bare error; export_to_excel below puts its own prefix before the
    // same text.
    const Result<bool> written = analyzer_.write_workbook(entries_of(kThree), path);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), path + ": " + description);
    // Also works for the path that leads through a regular file: the library reports it as not
    // found instead of throwing.
    EXPECT_FALSE(std::filesystem::exists(path));

    // A console of its own keeps these reports out of console_, whose lines are counted after the
    // loop.
    std::ostringstream console;
    EXPECT_FALSE(QXCTenThousandAnalyzer(console).export_to_excel(entries_of(kThree), path));
    EXPECT_THAT(console.str(),
                ::testing::EndsWith("导出结果失败：" + path + ": " + description + "\n"));
  }
  // Each attempt still printed its report twice before the failure.
  EXPECT_EQ(occurrences(console_.str(), "  第124组 (1,230,001-1,240,000): 1次 (33.33%)\n"), 4u);
  EXPECT_THAT(console_.str(), ::testing::Not(HasSubstr("Excel文件已保存")));
  EXPECT_EQ(files_in(dir_.path()), 1u);
  // The file standing in the way must come through unchanged.
  EXPECT_EQ(test::read_bytes(dir_.file("plain")), "a regular file, not a folder");
}

// A save that fails part-way (here: the file size limit, POSIX's RLIMIT_FSIZE, in a forked
// child) leaves the existing workbook whole.
TEST_F(WorkbookExport, FailedSaveKeepsTheExistingFile) {
#ifdef _WIN32
  GTEST_SKIP() << "the file size limit is a POSIX resource limit (setrlimit), set after fork";
#else
  const std::string path = dir_.file("groups.xlsx");
  test::write_bytes(path, "previous workbook");
  // The limit and the signal setting are made in the child, so they do not affect the test process
  // or the tests after it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when the limit is exceeded. Ignored, it lets the
    // write fail with an error that write_workbook can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 1,024 bytes as both soft and hard limit; the test relies on the workbook being larger than
    // that.
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream console;
    const Result<bool> written =
        QXCTenThousandAnalyzer(console).write_workbook(entries_of(kThree), path);
    // _exit skips destructors and exit handlers. A normal exit from the test body would let the
    // child's copy of the fixture remove folders the parent still uses. Status 1 means that the
    // save succeeded, 2 that it failed with another error, 0 the expected failure.
    if (written) _exit(1);
    _exit(written.error().find("File too large") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit status has a meaning only if the child ended normally and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::read_bytes(path), "previous workbook");
  // Nothing half-written may remain next to the workbook; TearDown checks the same for the scratch
  // folder.
  EXPECT_EQ(files_in(dir_.path()), 1u);
#endif
}

}  // namespace
}  // namespace tarvelio
