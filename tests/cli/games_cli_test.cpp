// SPDX-License-Identifier: GPL-3.0-or-later
// The data commands for every game: --game names the game, whose history file, import,
// download and listing follow it; a file of another game never becomes a history.
#include "cli/cli_runner.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

std::string data_file(const std::string& name) {
  return (std::filesystem::path(TARVELIO_REAL_DRAWS_FILE).parent_path() / name).string();
}

// The lines of `text`, line ends dropped.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       begin = end + 1, end = text.find('\n', begin)) {
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

struct GameCase {
  const char* game;  // as --game takes it
  const char* draws_file;
  const char* history_file;
  const char* header;  // the history file's two lines
  std::size_t draws;
  const char* newest;  // the history's first draw line
  const char* oldest;
};

const GameCase kGames[] = {
    {"pl5", "pl5_draws_2019_2021.txt", "pl5_history_data.txt",
     "# 排列5历史开奖数据\n# 格式：期号 日期 第1位 第2位 第3位 第4位 第5位", 1014,
     "2021351 2021-12-31 2 6 4 5 6", "2019001 2019-01-01 3 2 2 3 3"},
    {"排列3", "pl3_draws_2019_2021.txt", "pl3_history_data.txt",
     "# 排列3历史开奖数据\n# 格式：期号 日期 第1位 第2位 第3位", 1014, "2021351 2021-12-31 2 6 4",
     "2019001 2019-01-01 3 2 2"},
    {"fc3d", "fc3d_draws_2019_2021.txt", "fc3d_history_data.txt",
     "# 福彩3D历史开奖数据\n# 格式：期号 日期 第1位 第2位 第3位", 1015, "",
     "2019001 2019-01-01 6 4 4"},
};

// The real draws of each game import from their own lines and again from the CSV the history
// command exports, into the game's own history file, which then reads back the same.
TEST(Games, RealDrawsImportFromTheirLinesAndFromTheExportedCsv) {
  for (const GameCase& c : kGames) {
    SCOPED_TRACE(c.game);
    const TempDir original;
    const test::CliRun filled = test::run_cli_in(
        original.path(), {"--game", c.game, "update", "--from", data_file(c.draws_file)});
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_EQ(filled.out, "✓ 成功更新" + std::to_string(c.draws) + "期数据\n");
    const std::vector<std::string> lines = lines_of(read_bytes(original.file(c.history_file)));
    ASSERT_EQ(lines.size(), c.draws + 2);
    EXPECT_EQ(lines[0] + "\n" + lines[1], c.header);
    if (*c.newest) {
      EXPECT_EQ(lines[2], c.newest);
    }
    EXPECT_EQ(lines.back(), c.oldest);
    EXPECT_FALSE(std::filesystem::exists(original.file("qxc_history_data.txt")));

    const test::CliRun exported =
        test::run_cli_in(original.path(), {"--game", c.game, "history", "--csv"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const TempDir restored;
    write_bytes(restored.file("历史.csv"), exported.out);
    const test::CliRun imported = test::run_cli_in(
        restored.path(), {"--game", c.game, "update", "--from", "历史.csv", "--replace"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out.find("跳过"), std::string::npos) << imported.out;
    EXPECT_EQ(read_bytes(restored.file(c.history_file)), read_bytes(original.file(c.history_file)));
  }
}

// The listing numbers a digit game's draw by its digits plus one and groups it by the game's
// block; its JSON carries the game.
TEST(Games, TheHistoryListsADigitGameByItsOwnNumberingAndGrouping) {
  const TempDir folder;
  ASSERT_EQ(test::run_cli_in(folder.path(), {"--game", "pl3", "update", "--from",
                                             data_file("pl3_draws_2019_2021.txt")})
                .status,
            0);
  const test::CliRun listed =
      test::run_cli_in(folder.path(), {"--game", "pl3", "history", "--to", "2019001"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("排列3开奖历史"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("十位队伍"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("2019001   2019-01-01  322         323           第33组"),
            std::string::npos)
      << listed.out;
  const test::CliRun json = test::run_cli_in(
      folder.path(),
      {"--game", "排列3", "history", "--json", "--from", "2019001", "--to", "2019001"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"game\":\"pl3\",\"draws\":1014,\"shown\":1,\"filter\":{\"issue_from\":\"2019001\","
            "\"issue_to\":\"2019001\",\"date_from\":\"\",\"date_to\":\"\",\"pattern\":\"\"},"
            "\"rows\":[{\"issue\":\"2019001\",\"date\":\"2019-01-01\",\"numbers\":\"322\","
            "\"front\":[3,2,2],\"sequence_number\":323,\"group\":33}]}\n");
  const test::CliRun gaps =
      test::run_cli_in(folder.path(), {"--game", "pl3", "history", "--gaps", "--json"});
  ASSERT_EQ(gaps.status, 0) << gaps.err;
  EXPECT_TRUE(gaps.out.starts_with("{\"game\":\"pl3\",\"gaps\":")) << gaps.out;
}

// A download of each game's source file, in the source's own shape (the issue, the date, the
// digits, then more fields), fills that game's history.
TEST(Games, ADownloadOfTheGamesSourceFileFillsItsHistory) {
  const std::string pl5_source = read_bytes(data_file("pl5_source_sample.txt"));
  const struct {
    const char* game;
    std::string body;
    const char* history_file;
    std::size_t draws;
    const char* newest;
  } cases[] = {
      {"pl5", pl5_source, "pl5_history_data.txt", 60, "2005016 2005-01-16 6 6 5 7 3"},
      {"pl3", "2021350 2021-12-30 5 2 9 5 1040 3260 17\n2021351 2021-12-31 2 6 4 88 1040 120 9\n",
       "pl3_history_data.txt", 2, "2021351 2021-12-31 2 6 4"},
      {"福彩3D", "2021350 2021-12-30 1 9 7 3 0 2 41 1040\n2021351 2021-12-31 0 4 8 5 5 6 7 1040\n",
       "fc3d_history_data.txt", 2, "2021351 2021-12-31 0 4 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    test::LoopbackHttpServer server({test::ScriptedResponse::ok(c.body)});
    const TempDir folder;
    const test::CliRun r =
        test::run_cli_in(folder.path(), {"--game", c.game, "--source", server.url(), "update"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "✓ 成功更新" + std::to_string(c.draws) + "期数据");
    const std::vector<std::string> lines = lines_of(read_bytes(folder.file(c.history_file)));
    ASSERT_EQ(lines.size(), c.draws + 2);
    EXPECT_EQ(lines[2], c.newest);
  }
}

// A 排列5 source file is refused by the 七星彩 history, empty or held, and changes nothing.
TEST(Games, ASourceFileOfAnotherGameNeverBecomesTheHistory) {
  const std::string pl5_source = data_file("pl5_source_sample.txt");
  const TempDir empty;
  const test::CliRun refused = test::run_cli_in(empty.path(), {"update", "--from", pl5_source});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find(
                "错误：文件中的数据像是排列5的开奖数据，不是七星彩的开奖数据，未导入任何数据"),
            std::string::npos)
      << refused.out;
  EXPECT_FALSE(std::filesystem::exists(empty.file("qxc_history_data.txt")));

  const TempDir held;
  ASSERT_EQ(test::run_cli_in(held.path(), {"update", "--from", TARVELIO_REAL_DRAWS_FILE}).status,
            0);
  const std::string before = read_bytes(held.file("qxc_history_data.txt"));
  EXPECT_EQ(test::run_cli_in(held.path(), {"update", "--from", pl5_source}).status, 1);
  EXPECT_EQ(read_bytes(held.file("qxc_history_data.txt")), before);

  // A file of three digits a line in the 排列5 history: it cannot tell 排列3 from 福彩3D.
  const test::CliRun three = test::run_cli_in(
      empty.path(), {"--game", "pl5", "update", "--from", data_file("pl3_draws_2019_2021.txt")});
  EXPECT_EQ(three.status, 1);
  EXPECT_NE(three.out.find("像是排列3或福彩3D的开奖数据，不是排列5的开奖数据"), std::string::npos)
      << three.out;
  EXPECT_FALSE(std::filesystem::exists(empty.file("pl5_history_data.txt")));
}

// Until the analyses take the game, the other commands refuse the digit games as a usage error;
// an unknown game is one too.
TEST(Games, CommandsThatDoNotTakeTheGameYetRefuseIt) {
  const TempDir folder;
  const test::CliRun trend = test::run_cli_in(folder.path(), {"--game", "pl5", "trend"});
  EXPECT_EQ(trend.status, 2);
  EXPECT_TRUE(
      trend.err.starts_with("错误：排列5暂不支持子命令 trend，目前只能使用 update、"
                            "history、sequence、abs、predict、groups、stats、odds、"
                            "check、clean、backtest 与 export\n"))
      << trend.err;
  const test::CliRun trend_json =
      test::run_cli_in(folder.path(), {"--game", "fc3d", "trend", "--json"});
  EXPECT_EQ(trend_json.status, 2);
  EXPECT_EQ(trend_json.out,
            "{\"game\":\"fc3d\",\"error\":\"福彩3D暂不支持子命令 trend，目前只能使用 update、"
            "history、sequence、abs、predict、groups、stats、odds、check、clean、backtest 与 "
            "export\"}\n");
  const test::CliRun unknown = test::run_cli_in(folder.path(), {"--game", "dlt", "history"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(
      unknown.err.starts_with("错误：选项 --game 的值须为 qxc、pl5、pl3、fc3d 或 "
                              "七星彩、排列5、排列3、福彩3D 之一，不能是“dlt”\n"))
      << unknown.err;
}

}  // namespace
}  // namespace tarvelio

namespace tarvelio {
namespace {

struct CheckCase {
  const char* game;
  const char* draws_file;
  const char* history_file;
  const char* tickets;
  const char* counts;  // the report's count lines
  const char* plays;   // its tally and total
};

// A check of each game's tickets, 组选 and 复式 among them, against its real draw 2021351 (排列5
// 26456, 排列3 264, 福彩3D 747), graded by today's table, which the report says.
TEST(Games, CheckGradesTicketsOfEveryGameAgainstARealDraw) {
  const CheckCase cases[] = {
      {"pl5", "pl5_draws_2019_2021.txt", "pl5_history_data.txt", "2 6 4 5 6\n2|6|4|5|56\n",
       "提取号码总数：3注\n中奖号码数：2注\n", "直选：2注\n\n预估总奖金：200,000元\n"},
      {"pl3", "pl3_draws_2019_2021.txt", "pl3_history_data.txt",
       "264\n组六 2 4 6\n组选 426\n组三 1234\n", "提取号码总数：15注\n中奖号码数：3注\n",
       "直选：1注\n组选6：2注\n\n预估总奖金：1,386元\n"},
      {"fc3d", "fc3d_draws_2019_2021.txt", "fc3d_history_data.txt",
       "747\n组三 47\n组三 0123456789\n组六 4567\n", "提取号码总数：97注\n中奖号码数：3注\n",
       "单选：1注\n组选3：2注\n\n预估总奖金：1,732元\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.game);
    const TempDir folder;
    ASSERT_EQ(test::run_cli_in(folder.path(),
                               {"--game", c.game, "update", "--from", data_file(c.draws_file)})
                  .status,
              0);
    const test::CliRun run = test::run_cli_in(
        folder.path(), {"--game", c.game, "check", "--issue", "2021351"}, c.tickets);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("（第2021351期，2021-12-31）\n注意：按现行奖金表比对（"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.counts), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.plays), std::string::npos) << run.out;
  }
}

// 历史比对 of 排列3 tickets: each play's wins recounted from the draws file itself.
TEST(Games, CheckAllDrawsCountsEveryPlayAsARecountDoes) {
  const TempDir folder;
  ASSERT_EQ(test::run_cli_in(folder.path(), {"--game", "pl3", "update", "--from",
                                             data_file("pl3_draws_2019_2021.txt")})
                .status,
            0);
  std::size_t straight = 0, group_three = 0, group_six = 0, draws = 0;
  for (const std::string& line : lines_of(read_bytes(data_file("pl3_draws_2019_2021.txt")))) {
    if (line.empty() || line[0] == '#') continue;
    ++draws;
    std::string digits = line.substr(line.size() - 5);
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    straight += digits == "123" ? 1 : 0;
    std::sort(digits.begin(), digits.end());
    group_six += digits == "123" ? 1 : 0;
    group_three += digits == "334" ? 1 : 0;
  }
  ASSERT_EQ(draws, 1014u);
  const test::CliRun run = test::run_cli_in(
      folder.path(), {"--game", "pl3", "check", "--all-draws"}, "1 2 3\n组六 321\n组三 343\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("比对次数：3,042次（3注 × 1,014期）\n"), std::string::npos) << run.out;
  const auto line = [](const char* play, std::size_t wins, const char* expected) {
    return std::string(play) + "：" + std::to_string(wins) + "次 / " + expected + "次\n";
  };
  EXPECT_NE(run.out.find(line("直选", straight, "1.01") + line("组选3", group_three, "3.04") +
                         line("组选6", group_six, "6.08")),
            std::string::npos)
      << run.out;
}

// The odds of each game in JSON, with its game, plays and prizes.
TEST(Games, OddsOfEachGame) {
  const TempDir folder;
  const test::CliRun fc3d = test::run_cli_in(folder.path(), {"--game", "福彩3D", "odds", "--json"});
  ASSERT_EQ(fc3d.status, 0) << fc3d.err;
  EXPECT_TRUE(fc3d.out.starts_with(
      "{\"game\":\"fc3d\",\"total_draws\":1000,\"plays\":[{\"play\":\"单选\","))
      << fc3d.out;
  EXPECT_NE(fc3d.out.find("\"play\":\"组选6\",\"conditions\":\"三个不同，数字相同、顺序不限\","
                          "\"prize_yuan\":173,\"winning_draws\":6,\"probability\":0.006,"),
            std::string::npos);
  const test::CliRun pl5 = test::run_cli_in(folder.path(), {"--game", "pl5", "odds"});
  ASSERT_EQ(pl5.status, 0) << pl5.err;
  EXPECT_NE(pl5.out.find("排列5中奖概率（精确计算）"), std::string::npos);
  EXPECT_NE(pl5.out.find("直选每注2元的期望回报：1元，占投注额的50.00%\n"), std::string::npos)
      << pl5.out;
}

// 排列3 is drawn as 排列5's first three digits: with both histories in the folder, an update of
// either names the issues where they differ, and says nothing where they agree.
TEST(Games, AnUpdateNamesTheIssuesWherePl3DiffersFromPl5) {
  const TempDir folder;
  const test::CliRun pl5 = test::run_cli_in(
      folder.path(), {"--game", "pl5", "update", "--from", data_file("pl5_draws_2019_2021.txt")});
  ASSERT_EQ(pl5.status, 0) << pl5.err;
  write_bytes(folder.file("pl3.txt"),
              "2019003 2019-01-03 5 4 2\n2019002 2019-01-02 7 5 5\n2019001 2019-01-01 3 2 2\n");
  const test::CliRun pl3 =
      test::run_cli_in(folder.path(), {"--game", "pl3", "update", "--from", "pl3.txt"});
  ASSERT_EQ(pl3.status, 0) << pl3.err;
  EXPECT_EQ(pl3.out, "✓ 成功更新3期数据\n排列3与排列5前三位不一致：第2019002期\n");

  // The real draws agree throughout.
  write_bytes(folder.file("pl3.txt"), "2019002 2019-01-02 7 5 4\n");
  const test::CliRun fixed =
      test::run_cli_in(folder.path(), {"--game", "pl3", "update", "--from", "pl3.txt"});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(fixed.out.find("不一致"), std::string::npos) << fixed.out;
  const test::CliRun again = test::run_cli_in(
      folder.path(), {"--game", "pl5", "update", "--from", data_file("pl5_draws_2019_2021.txt")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("不一致"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace tarvelio
