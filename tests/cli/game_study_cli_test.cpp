// SPDX-License-Identifier: GPL-3.0-or-later
// The studies of every digit game on its real draws: the sequence numbers, the differences, the
// predictions, the groups and the position counts, each confirmed by a plain recount of the
// draws file.
#include "cli/cli_runner.h"
#include "core/number_text.h"
#include "support/temp_dir.h"
#include "support/xlsx_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

using nlohmann::json;
using test::read_bytes;
using test::TempDir;

// One draw as the recount sees it. The digits stay text so that leading zeros survive: "022" has
// sequence 23, and "000" has 1, the lowest number there is.
struct Draw {
  std::string issue;
  std::string digits;  // "322"
  std::int64_t sequence = 0;
};

// The other games' draws lie beside the file named by the build's macro, so only its folder is
// used.
std::string data_file(const std::string& name) {
  return (std::filesystem::path(TARVELIO_REAL_DRAWS_FILE).parent_path() / name).string();
}

// The draws of a file of `issue date d1 ... dn` lines, newest first, numbered as the digits read
// as one number plus 1.
std::vector<Draw> read_draws(const std::string& path, int digits) {
  std::vector<Draw> draws;
  std::istringstream lines(read_bytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Draw draw;
    std::string date;
    // A line without both an issue and a date, such as a blank one, is no draw.
    if (!(fields >> draw.issue >> date)) continue;
    for (int i = 0; i < digits; ++i) {
      int digit = 0;
      fields >> digit;
      draw.digits += static_cast<char>('0' + digit);
      // Builds the number digit by digit: 3, 2, 2 becomes 3, then 32, then 322, and the increment
      // after the loop makes it 323.
      draw.sequence = draw.sequence * 10 + digit;
    }
    ++draw.sequence;
    draws.push_back(draw);
  }
  // The file lists the oldest draw first. It is reversed, not sorted, so its own order decides
  // which draws are neighbours.
  std::reverse(draws.begin(), draws.end());
  return draws;
}

// The whitespace-separated fields of each line of `text` that begins with `start`.
std::vector<std::vector<std::string>> rows_starting(const std::string& text,
                                                    const std::string& start) {
  // An empty `start` takes every line, and a blank line then yields a row without fields, so
  // callers check a row's size before they index it.
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(start)) continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// "26,457" -> 26457.
std::int64_t number_of(std::string text) {
  // std::stoll stops at the first character that is not a digit, so with the commas left in,
  // "26,457" would read as 26.
  std::erase(text, ',');
  return std::stoll(text);
}

// What differs between the games, for tests that are otherwise the same. The expected values are
// worked out from these fields, so a wrong one fails the test rather than the program.
struct GameCase {
  const char* game;
  const char* name;
  const char* draws_file;
  int digits;
  const char* group_name;
  // How many consecutive sequence numbers make one group.
  std::int64_t group_size;
  const char* coarser_step;  // --round's name for it
  std::int64_t coarser_unit;
  // The number of different tickets, 10 to the power of `digits`, and so also the highest sequence
  // number.
  std::int64_t tickets;
};

// In each row `tickets` divided by `group_size` is 100, for example 100,000 / 1,000 for pl5. The
// sequence test relies on that when it expects 100 groups in theory for every game.
const GameCase kGames[] = {
    {"pl5", "排列5", "pl5_draws_2019_2021.txt", 5, "千位队伍", 1'000, "thousand", 1'000, 100'000},
    {"pl3", "排列3", "pl3_draws_2019_2021.txt", 3, "十位队伍", 10, "hundred", 100, 1'000},
    {"fc3d", "福彩3D", "fc3d_draws_2019_2021.txt", 3, "十位队伍", 10, "hundred", 100, 1'000},
};

class GameStudy : public ::testing::TestWithParam<GameCase> {
 protected:
  // Reads the draws twice by separate ways: here with the plain reader for the recount, and
  // through the program's own import, whose history stays in `folder` for the runs of the test
  // body.
  void SetUp() override {
    const GameCase& c = GetParam();
    draws = read_draws(data_file(c.draws_file), c.digits);
    // Guards the fixed sizes further down, such as the 200 draws the position counts index without
    // a check of their own.
    ASSERT_GT(draws.size(), 1000u);
    ASSERT_EQ(run({"update", "--from", data_file(c.draws_file)}).status, 0);
  }

  test::CliRun run(std::vector<std::string> args) const {
    // --game goes in front of the command, so the tests write just the command and its options.
    args.insert(args.begin(), {"--game", GetParam().game});
    return test::run_cli_in(folder.path(), args);
  }

  // Every difference of consecutive draws, rounded half up to `unit`, and how often it occurs.
  std::map<std::int64_t, std::int64_t> differences(std::int64_t unit) const {
    std::map<std::int64_t, std::int64_t> counts;
    // Written as i + 1 < size so that the last draw, which has no older neighbour, is left out and
    // an empty list does not wrap around.
    for (std::size_t i = 0; i + 1 < draws.size(); ++i) {
      const std::int64_t d = std::abs(draws[i].sequence - draws[i + 1].sequence);
      // With unit 100, 149 becomes (149 + 50) / 100 * 100 = 100 and 150 becomes 200. With unit 1
      // the half is 0 in integer division, and the difference stays as it is.
      ++counts[(d + unit / 2) / unit * unit];
    }
    return counts;
  }

  // The newest number plus and minus each difference counted at least `least` times, within the
  // game's numbers, ascending.
  std::vector<std::int64_t> predicted_numbers(const std::map<std::int64_t, std::int64_t>& counts,
                                              std::int64_t least) const {
    std::vector<std::int64_t> numbers;
    for (const auto& [difference, count] : counts) {
      if (count < least) continue;
      for (const std::int64_t n :
           {draws[0].sequence + difference, draws[0].sequence - difference}) {
        // Both ends belong to the game. From number 5, a difference of 5 gives 10 and 0, and the 0
        // is dropped.
        if (n >= 1 && n <= GetParam().tickets) numbers.push_back(n);
      }
    }
    std::sort(numbers.begin(), numbers.end());
    // A difference of 0, from the same digits twice running, gives the newest number twice.
    // std::unique removes only neighbours, hence the sort before it.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
  }

  // Holds the imported history and the exported files. It is made anew for each test and game.
  TempDir folder;
  std::vector<Draw> draws;  // newest first
};

TEST_P(GameStudy, SequenceNumbersAreTheDigitsPlusOne) {
  const GameCase& c = GetParam();
  const test::CliRun r = run({"sequence"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(c.name) + "序列号化完成\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("共转换" + std::to_string(draws.size()) + "期数据\n"), std::string::npos);
  EXPECT_NE(r.out.find(std::string(c.group_name) + "统计:\n理论总数：100个\n"), std::string::npos)
      << r.out;
  // These games have no back number, so the word for it must not appear.
  EXPECT_EQ(r.out.find("后区"), std::string::npos);
  // The issues begin with their year, which tells the table's rows from the headings.
  const auto rows = rows_starting(r.out, "20");
  // The report shows only the ten newest draws, so the rows line up with the start of `draws`.
  ASSERT_EQ(rows.size(), 10u) << r.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], draws[i].issue);
    EXPECT_EQ(rows[i][1], draws[i].digits);
    EXPECT_EQ(number_of(rows[i][2]), draws[i].sequence);
  }
}

// The differences unrounded and rounded to the game's coarser step: how many there are, and the
// count of each listed.
TEST_P(GameStudy, DifferencesCountAsARecountHasThem) {
  const GameCase& c = GetParam();
  for (const auto& [round, unit] :
       {std::pair<std::string, std::int64_t>{"none", 1}, {c.coarser_step, c.coarser_unit}}) {
    // Names the rounding in a failure message, as both rounds run through the same checks.
    SCOPED_TRACE(round);
    const test::CliRun r = run({"abs", "--round", round});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto counts = differences(unit);
    EXPECT_NE(r.out.find("共" + std::to_string(counts.size()) + "个不同绝对值\n"),
              std::string::npos)
        << r.out;
    // Cutting at the first rule of dashes leaves the headings out. What follows is taken whole,
    // and the loop picks the table rows from it.
    const auto rows = rows_starting(r.out.substr(r.out.find("-----")), "");
    std::size_t listed = 0;
    // A bound no count can exceed, as there is one difference fewer than draws. The first row
    // therefore passes the order check.
    std::int64_t previous = draws.size();
    for (const auto& row : rows) {
      if (row.size() != 2 || !row[1].ends_with("次")) continue;
      // The closing 次 takes three bytes in UTF-8, so "12次" is five bytes long and the first two
      // are the number.
      const std::int64_t count = number_of(row[1].substr(0, row[1].size() - 3));
      // A listed value that the recount does not have makes at() throw, which fails the test too.
      EXPECT_EQ(counts.at(number_of(row[0])), count) << row[0];
      // The most frequent differences come first, and equal counts may follow each other in any
      // order.
      EXPECT_LE(count, previous);
      previous = count;
      ++listed;
    }
    // The report stops at 50 rows, while the total checked above it covers them all.
    EXPECT_EQ(listed, std::min<std::size_t>(counts.size(), 50));
  }
  // The step is not one of these games' own, so it must be refused and not quietly rounded to.
  EXPECT_NE(run({"abs", "--round", "ten-thousand"}).status, 0);
}

// Unrounded, the tickets are the newest draw's number plus and minus each difference that occurs
// at least as often as the most frequent one, within the game's numbers, written as its digits.
TEST_P(GameStudy, PredictionsAreTheNewestNumberPlusAndMinusTheFrequentDifferences) {
  const GameCase& c = GetParam();
  const auto counts = differences(1);
  std::int64_t most = 0;
  for (const auto& [difference, count] : counts) most = std::max(most, count);
  // With the highest count as the least one, only the differences tied for most frequent remain,
  // which keeps the expected list short.
  const std::vector<std::int64_t> expected = predicted_numbers(counts, most);

  const test::CliRun r =
      run({"predict", "--round", "none", "--condition", ">=" + std::to_string(most)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(c.name) + "预测号码\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("共预测" + std::to_string(expected.size()) + "注\n"), std::string::npos)
      << r.out;
  std::vector<std::int64_t> predicted;
  // A ticket row reads like "(01) 322 (序列号:323)" and splits into index, digits and sequence
  // number.
  for (const auto& row : rows_starting(r.out, "(")) {
    ASSERT_EQ(row.size(), 3u) << r.out;
    // Both the opening part and the closing bracket are cut by length in bytes, which leaves only
    // the number.
    const std::string number = row[2].substr(std::string("(序列号:").size());
    predicted.push_back(number_of(number.substr(0, number.size() - 1)));
    std::string digits = std::to_string(predicted.back() - 1);
    // Sequence 23 is digits 22, and for a game of three digits one zero in front makes it "022".
    digits.insert(0, static_cast<std::size_t>(c.digits) - digits.size(), '0');
    EXPECT_EQ(row[1], digits);
  }
  // Sorted because the order of the tickets is not what is tested. The expected list is already
  // ascending, and a ticket printed twice would still show as a mismatch.
  std::sort(predicted.begin(), predicted.end());
  EXPECT_EQ(predicted, expected);
}

TEST_P(GameStudy, GroupsAreTheGamesBlocks) {
  const GameCase& c = GetParam();
  std::map<std::int64_t, std::int64_t> groups;
  // Taking 1 off first keeps a block's last number inside it: with blocks of 10, number 10 gives 9
  // / 10 + 1 = 1 and number 11 gives 2.
  for (const Draw& draw : draws) ++groups[(draw.sequence - 1) / c.group_size + 1];
  const test::CliRun r = run({"groups"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(c.group_name) + "分析\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("共" + std::to_string(groups.size()) + "个" + c.group_name + "出现\n"),
            std::string::npos)
      << r.out;
  // "第1组 (1-1,000): 9次": the groups in order, their ranges and counts.
  const auto rows = rows_starting(r.out, "第");
  // At most 30 groups are listed, from the lowest group number up, which is the order in which the
  // map is walked below.
  ASSERT_EQ(rows.size(), std::min<std::size_t>(groups.size(), 30));
  auto group = groups.begin();
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], "第" + std::to_string(group->first) + "组");
    // Drops the opening bracket and the closing "):", three bytes in all, so the ten bytes of the
    // example leave the seven of "1-1,000".
    const std::string range = row[1].substr(1, row[1].size() - 3);  // "(1-1,000):"
    const std::size_t dash = range.find('-');
    EXPECT_EQ(number_of(range.substr(0, dash)), (group->first - 1) * c.group_size + 1);
    // Group 2 with blocks of 1,000 runs from (2 - 1) * 1,000 + 1 = 1,001 to 2 * 1,000 = 2,000,
    // both included.
    EXPECT_EQ(number_of(range.substr(dash + 1)), group->first * c.group_size);
    EXPECT_EQ(row[2], std::to_string(group->second) + "次");
    ++group;
  }
}

// Each position's digits count and 遗漏 as the draws have them, with 1/10 expected; no back
// number.
TEST_P(GameStudy, PositionCountsAndGapsAreTheDraws) {
  const GameCase& c = GetParam();
  const test::CliRun r = run({"stats", "--period", "200", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json read = json::parse(r.out);
  EXPECT_EQ(read["game"], c.game);
  EXPECT_EQ(read["draws"], 200);
  EXPECT_FALSE(read.contains("back"));
  ASSERT_EQ(read["front"].size(), static_cast<std::size_t>(c.digits));
  for (int p = 0; p < c.digits; ++p) {
    for (int digit = 0; digit < 10; ++digit) {
      std::int64_t count = 0;
      // The comparison is made before the addition, so each matching draw adds 1 and the others
      // add 0.
      for (std::size_t i = 0; i < 200; ++i) count += draws[i].digits[p] - '0' == digit;
      std::int64_t gap = 0;
      // The gap is the number of draws since the digit last came up here, 0 if the newest draw has
      // it. It looks through the whole history and not just the 200 draws counted, and the size
      // check ends it for a digit that never came.
      while (gap < static_cast<std::int64_t>(draws.size()) &&
             draws[static_cast<std::size_t>(gap)].digits[p] - '0' != digit) {
        ++gap;
      }
      const json& value = read["front"][p][digit];
      EXPECT_EQ(value["count"], count) << p << " " << digit;
      EXPECT_EQ(value["gap"], gap) << p << " " << digit;
      // 200 draws with a chance of 1/10 each.
      EXPECT_DOUBLE_EQ(value["expected"].get<double>(), 20.0);
    }
  }
  // The digits 0 to 9 average 4.5, so three positions give 13.5 and five give 22.5.
  EXPECT_DOUBLE_EQ(read["sum_span"]["expected_sum"].get<double>(), 4.5 * c.digits);

  const test::CliRun text = run({"stats"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\n第" + std::to_string(c.digits) + "位：\n"), std::string::npos)
      << text.out;
  // The game's last position is there and one beyond it is not, so the report follows the number
  // of digits.
  EXPECT_EQ(text.out.find("第" + std::to_string(c.digits + 1) + "位"), std::string::npos);
  EXPECT_EQ(text.out.find("后区"), std::string::npos);
  EXPECT_EQ(text.out.find("规则"), std::string::npos);
  const test::CliRun help = run({"stats", "--help"});
  EXPECT_NE(help.out.find(std::string("按每期独立、均匀开奖计算：") + c.name + "每位每个数字1/10"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(help.out.find("后区"), std::string::npos);
}

// The three exports of each game: the differences and the predictions as text files, the groups as
// a workbook named by the game's groups, each as a recount of the draws has them.
TEST_P(GameStudy, ExportsWriteTheGamesReports) {
  const GameCase& c = GetParam();
  const auto counts = differences(1);
  ASSERT_EQ(run({"export", "abs", "abs.txt", "--round", "none"}).status, 0);
  const std::string abs = read_bytes(folder.path() / "abs.txt");
  EXPECT_TRUE(abs.starts_with(std::string(60, '=') + "\n" + c.name + "序列号差值绝对值统计\n"))
      << abs;
  EXPECT_NE(abs.find("总共有" + std::to_string(counts.size()) + "个不同的绝对值\n"),
            std::string::npos);
  std::map<std::int64_t, std::int64_t> exported;
  // Values are read only after the rule of exactly 25 dashes. The title's rule is made of equal
  // signs and does not set this.
  bool past_rule = false;
  std::istringstream lines(abs);
  for (std::string line; std::getline(lines, line);) {
    if (line == std::string(25, '-')) {
      past_rule = true;
    } else if (past_rule) {
      std::istringstream fields(line);
      std::int64_t value = 0, count = 0;
      ASSERT_TRUE(fields >> value >> count) << line;
      exported[value] = count;
    }
  }
  // Comparing the whole maps shows that the file has every difference, where the printed report
  // stops at 50.
  EXPECT_EQ(exported, counts);

  std::int64_t most = 0;
  for (const auto& [difference, count] : counts) most = std::max(most, count);
  const std::vector<std::int64_t> expected = predicted_numbers(counts, most);
  ASSERT_EQ(run({"export", "predictions", "p.txt", "--round", "none", "--condition",
                 ">=" + std::to_string(most)})
                .status,
            0);
  const std::string predictions = read_bytes(folder.path() / "p.txt");
  EXPECT_NE(predictions.find(std::string(c.name) + "下期预测号码\n"), std::string::npos)
      << predictions;
  EXPECT_NE(predictions.find("\n序号     号码         序列号          绝对值"), std::string::npos)
      << predictions;
  EXPECT_EQ(predictions.find("后区"), std::string::npos);
  std::vector<std::int64_t> predicted;
  // Starts at the table's rule, so the headings are never taken for tickets.
  std::istringstream rows(predictions.substr(predictions.find(std::string(50, '-'))));
  // The first blank line ends the table, and whatever text follows is not read.
  for (std::string line; std::getline(rows, line) && !line.empty();) {
    std::istringstream fields(line);
    std::string index, digits;
    std::int64_t sequence = 0, difference = 0;
    // The rule itself has a single field and fails here, as would any other line without four.
    if (!(fields >> index >> digits >> sequence >> difference)) continue;
    std::string written = std::to_string(sequence - 1);
    written.insert(0, static_cast<std::size_t>(c.digits) - written.size(), '0');
    EXPECT_EQ(digits, written);
    // The last column is the difference the ticket came from, which is its distance from the
    // newest draw on either side.
    EXPECT_EQ(std::abs(sequence - draws[0].sequence), difference);
    predicted.push_back(sequence);
  }
  std::sort(predicted.begin(), predicted.end());
  EXPECT_EQ(predicted, expected);

  std::map<std::int64_t, std::int64_t> groups;
  for (const Draw& draw : draws) ++groups[(draw.sequence - 1) / c.group_size + 1];
  ASSERT_EQ(run({"export", "groups", "g.xlsx"}).status, 0);
  const auto workbook = test::XlsxWorkbook::read((folder.path() / "g.xlsx").string());
  ASSERT_EQ(workbook.sheets.size(), 1u);
  const test::XlsxSheet& sheet = workbook.sheets[0];
  EXPECT_EQ(sheet.name, std::string(c.group_name) + "统计");
  EXPECT_EQ(sheet.cell("A1")->text, std::string(c.name) + c.group_name + "分析");
  EXPECT_EQ(sheet.cell("A6")->text, std::string(c.group_name) + "总数:");
  EXPECT_EQ(sheet.cell("B6")->number, static_cast<double>(groups.size()));
  EXPECT_EQ(sheet.cell("A10")->text, c.group_name);
  // The first row below the column headings in row 10.
  int row = 11;
  // Unlike the printed report with its 30, the workbook has a row for every group that occurred,
  // in ascending order.
  for (const auto& [group, count] : groups) {
    const std::string at = std::to_string(row++);
    EXPECT_EQ(sheet.cell("A" + at)->text, "第" + std::to_string(group) + "组");
    EXPECT_EQ(sheet.cell("B" + at)->number, static_cast<double>((group - 1) * c.group_size + 1));
    EXPECT_EQ(sheet.cell("C" + at)->number, static_cast<double>(group * c.group_size));
    EXPECT_EQ(sheet.cell("D" + at)->number, static_cast<double>(count));
  }
}

// 排列3's real draws pasted in the shapes a player has them (an indexed report line with its
// annotation, a line with its issue, bare digits) among 组选 and 复式 tickets, a heading, a note
// and a broken line: one ticket a line in normal form, the broken line dropped and named.
TEST(GameCommands, CleanWritesThePastedDrawsOfPl3OnePerLine) {
  // The file's order does not matter here: each draw is pasted and expected in the same turn, and
  // repeated draws stay repeated.
  const std::vector<Draw> draws = read_draws(data_file("pl3_draws_2019_2021.txt"), 3);
  std::string pasted = "预测号码如下\n";
  std::string expected;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const std::string& d = draws[i].digits;
    const std::string spaced = {d[0], ' ', d[1], ' ', d[2]};
    // The three shapes take turns, so each is tried on about a third of the draws. Only the last
    // adds a blank line, which matters for the line number worked out below.
    switch (i % 3) {
      case 0:
        pasted += "(01) " + d + " (序列号:" + std::to_string(draws[i].sequence) + ")\n";
        break;
      case 1:
        pasted += "第" + draws[i].issue + "期 " + spaced + "\n";
        break;
      default:
        pasted += "  " + std::string{d[0], ',', d[1], ',', d[2]} + "\n\n";
    }
    expected += d + "\n";
  }
  // The digits of a 组 ticket come out ascending, and the general 组选 takes the kind its digits
  // give: 321 has three different ones, so it becomes 组六 123.
  pasted += "组3 211\n组选 321\n12|3|456\n组三 1234\n12 34\n备注：明天再买\n";
  expected += "组三 112\n组六 123\n12|3|456\n组三 1234\n备注：明天再买\n";
  // One heading, a line for each draw, a blank line after every third draw, and the fifth of the
  // lines added last. With 4 draws that is 1 + 4 + 1 + 5 = 11. Blank lines count, as the number
  // refers to the text as pasted.
  const std::size_t broken_line = 1 + draws.size() + draws.size() / 3 + 5;

  const TempDir folder;
  const test::CliRun r = test::run_cli_in(folder.path(), {"--game", "pl3", "clean"}, pasted);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // The tickets counted are one for each draw, 2 for the two 组 tickets, 2 * 1 * 3 = 6 for 12|3|456
  // and 4 * 3 = 12 for 组三 1234. The heading and the note are not counted as invalid lines. All
  // this goes to standard error, so standard output holds only the cleaned text.
  EXPECT_EQ(r.err, "已识别 " + std::to_string(draws.size() + 2 + 6 + 12) +
                       " 注号码\n跳过 1 行无效数据\n\n未能识别的号码行（共1行）：\n第" +
                       std::to_string(broken_line) + "行：12 34\n");
}

// 福彩3D's backtest without rounding on its real draws: each step's tickets are the draw before it
// plus and minus every difference of the older draws seen at least 4 times, graded as 单选 by
// today's table, beside as many random 单选 tickets.
TEST(GameCommands, BacktestOfFc3dGradesEachStepAsARecountDoes) {
  const std::vector<Draw> draws = read_draws(data_file("fc3d_draws_2019_2021.txt"), 3);
  constexpr std::size_t kSteps = 300;
  // The oldest step still needs the draw before it and a further one to make a difference.
  ASSERT_GT(draws.size(), kSteps + 2);
  std::int64_t tickets = 0, won = 0;
  std::vector<json> steps;
  // Goes from index 299 down to 0, oldest step first, the order in which the program lists them.
  // The index is compared before it is lowered, so the unsigned value does not wrap inside the
  // loop.
  for (std::size_t target = kSteps; target-- > 0;) {
    std::map<std::int64_t, std::int64_t> counts;
    // Starts one past the target, so the draw being predicted adds nothing to the counts its own
    // tickets come from.
    for (std::size_t i = target + 1; i + 1 < draws.size(); ++i) {
      ++counts[std::abs(draws[i].sequence - draws[i + 1].sequence)];
    }
    std::vector<std::int64_t> numbers;
    for (const auto& [difference, count] : counts) {
      if (count < 4) continue;
      for (const std::int64_t n :
           {draws[target + 1].sequence + difference, draws[target + 1].sequence - difference}) {
        if (n >= 1 && n <= 1'000) numbers.push_back(n);
      }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // The numbers are distinct by now, so this is 0 or 1, and a step wins at most one prize.
    const auto hits = std::count(numbers.begin(), numbers.end(), draws[target].sequence);
    tickets += static_cast<std::int64_t>(numbers.size());
    won += hits;
    steps.push_back({{"issue", draws[target].issue},
                     {"tickets", numbers.size()},
                     {"fixed_prize_yuan", hits * 1'040},
                     {"any_prize", hits}});
  }
  // Without a win the prize checks below would only compare zeros.
  ASSERT_GT(won, 0);

  const TempDir folder;
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--game", "fc3d"});
    return test::run_cli_in(folder.path(), args);
  };
  ASSERT_EQ(run({"update", "--from", data_file("fc3d_draws_2019_2021.txt")}).status, 0);
  // There are only 1,000 different tickets in this game, so this --max never cuts a step's list
  // and the recount needs no limit.
  const std::vector<std::string> backtest = {"backtest",    "--round", "none",  "--steps", "300",
                                             "--condition", ">=4",     "--max", "1000"};
  std::vector<std::string> as_json = backtest;
  as_json.push_back("--json");
  const test::CliRun r = run(as_json);
  ASSERT_EQ(r.status, 0) << r.err;
  const json read = json::parse(r.out);
  EXPECT_EQ(read["game"], "fc3d");
  EXPECT_EQ(read["steps"], kSteps);
  EXPECT_EQ(read["limited_by_rules"], false);
  EXPECT_EQ(read["tickets"], tickets);
  EXPECT_FALSE(read.contains("tiers"));
  ASSERT_EQ(read["plays"].size(), 1u);
  EXPECT_EQ(read["plays"][0]["play"], "单选");
  EXPECT_EQ(read["plays"][0]["prize_yuan"], 1'040);
  EXPECT_EQ(read["plays"][0]["won"], won);
  // Each random ticket matches the draw with a chance of 1 in 1,000, so the expected wins are the
  // tickets divided by 1,000.
  EXPECT_NEAR(read["plays"][0]["expected"].get<double>(), tickets / 1'000.0, 1e-9);
  // A ticket costs 2 yuan.
  EXPECT_EQ(read["cost_yuan"], 2 * tickets);
  EXPECT_EQ(read["fixed_prize_yuan"], 1'040 * won);
  // A prize of 1,040 yuan at 1 in 1,000 is worth 1.04 yuan a ticket.
  EXPECT_NEAR(read["expected_fixed_prize_yuan"].get<double>(), tickets * 1.04, 1e-6);
  EXPECT_EQ(read["any_prize"], won);
  // Compares every step at once, with its issue, tickets, prize and win, so errors that cancel out
  // in the totals still show.
  EXPECT_EQ(read["per_step"], json(steps));

  const test::CliRun text = run(backtest);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("预测总注数：" + count_text(tickets) + "注（均为单选）\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("注意：按现行奖金表计奖（单选1,040元、组选3 346元、组选6 "
                          "173元），与当时的兑奖规则未必相同\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("\n单选      " + std::to_string(won)), std::string::npos) << text.out;
  // The prize tiers and the rules wording of other games must not slip into this report.
  EXPECT_EQ(text.out.find("一等奖"), std::string::npos);
  EXPECT_EQ(text.out.find("现行规则"), std::string::npos);
  // The steps are named by the game's own: 十位 and 百位.
  EXPECT_EQ(run({"backtest", "--round", "ten-thousand"}).status, 2);
  // A short run is enough to show that the game's own step is accepted.
  EXPECT_EQ(run({"backtest", "--round", "hundred", "--steps", "5", "--seed", "1"}).status, 0);
}

// Runs each GameStudy test once for every game. The game's short name ends the test's name, so it
// has to be unique in the table and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Games, GameStudy, ::testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.game); });

}  // namespace
}  // namespace tarvelio
