// SPDX-License-Identifier: GPL-3.0-or-later
// `history --gaps`: the issues missing inside each year, as the window's pane names them after an
// update, and the same as JSON.
#include "cli/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// The real draws of 2019-2021 without the lines of `gone`.
std::string real_draws_without(const std::vector<std::string>& gone) {
  std::istringstream lines(read_bytes(TARVELIO_REAL_DRAWS_FILE));
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    bool drop = false;
    for (const std::string& issue : gone) drop = drop || line.starts_with(issue + " ");
    if (!drop) kept += line + "\n";
  }
  return kept;
}

TEST(HistoryGaps, ListsWhatEachYearMissesOrSaysThereIsNothing) {
  const TempDir folder;
  // Every draw of 2019-2021 is there.
  write_bytes(folder.file("qxc_history_data.txt"), read_bytes(TARVELIO_REAL_DRAWS_FILE));
  test::CliRun r = test::run_cli_in(folder.path(), {"history", "--gaps"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "期号连续：没有缺少的期号\n");
  r = test::run_cli_in(folder.path(), {"history", "--gaps", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"game\":\"qxc\",\"gaps\":[]}\n");

  // Without the first three draws, where the history just starts later, and four more.
  write_bytes(folder.file("qxc_history_data.txt"),
              real_draws_without({"19001", "19002", "19003", "20005", "20100", "21003", "21004"}));
  r = test::run_cli_in(folder.path(), {"history", "--gaps"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "期号不连续：2020年缺第5、100期；2021年缺第3、4期\n");
  r = test::run_cli_in(folder.path(), {"history", "--gaps", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"game\":\"qxc\",\"gaps\":[{\"year\":2020,\"missing\":[5,100]},{\"year\":2021,"
            "\"missing\":[3,4]}]}\n");
}

TEST(HistoryGaps, TakesTheWholeHistoryAndNeedsOne) {
  const TempDir empty;
  test::CliRun r = test::run_cli_in(empty.path(), {"history", "--gaps"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "请先更新数据\n");
  r = test::run_cli_in(empty.path(), {"history", "--gaps", "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "{\"game\":\"qxc\",\"error\":\"请先更新数据\"}\n");

  // A filter or the CSV would leave part of the numbering out.
  for (const char* other : {"--from=21001", "--pattern=1", "--csv"}) {
    r = test::run_cli_in(empty.path(), {"history", "--gaps", other});
    EXPECT_EQ(r.status, 2) << other;
    EXPECT_NE(r.err.find("不能与"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tarvelio
