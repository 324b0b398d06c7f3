// SPDX-License-Identifier: GPL-3.0-or-later
// `history --csv`: the window's CSV export on standard output, which imports back as the same
// history.
#include "analysis/draw_listing.h"
#include "cli/cli_runner.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// The window's export of the newest `shown` real draws.
std::string window_csv(std::size_t shown = test::kRealDraws) {
  const std::vector<DrawRecord> draws = newest_first_copy(test::real_draws_2019_2021());
  std::vector<std::size_t> places(shown);
  std::iota(places.begin(), places.end(), std::size_t{0});
  return draw_listing_csv(draw_rows(draws), places);
}

TEST(HistoryCsv, ExportedAndImportedIntoAnEmptyFolderTheHistoryIsTheSame) {
  const TempDir original;
  const test::CliRun filled = test::run_cli_in(
      original.path(), {"update", "--from", TARVELIO_REAL_DRAWS_FILE, "--replace"});
  ASSERT_EQ(filled.status, 0) << filled.err;

  // Standard output holds the window's file and nothing else, filtered as the list is.
  const test::CliRun exported = test::run_cli_in(original.path(), {"history", "--csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, window_csv());
  const test::CliRun newest =
      test::run_cli_in(original.path(), {"history", "--csv", "--from", "21148"});
  ASSERT_EQ(newest.status, 0) << newest.err;
  EXPECT_EQ(newest.out, window_csv(4));

  const TempDir restored;
  write_bytes(restored.file("七星彩开奖历史.csv"), exported.out);
  const test::CliRun imported =
      test::run_cli_in(restored.path(), {"update", "--from", "七星彩开奖历史.csv", "--replace"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out.find("跳过"), std::string::npos) << imported.out;
  EXPECT_EQ(read_bytes(restored.file("qxc_history_data.txt")),
            read_bytes(original.file("qxc_history_data.txt")));
}

// Standard output stays empty when there is no CSV to give; why goes to standard error.
TEST(HistoryCsv, WithoutDrawsOrWithAFieldThatDoesNotReadWritesNothing) {
  const TempDir empty;
  const test::CliRun no_history = test::run_cli_in(empty.path(), {"history", "--csv"});
  EXPECT_EQ(no_history.status, 1);
  EXPECT_EQ(no_history.out, "");
  EXPECT_NE(no_history.err.find("请先更新数据"), std::string::npos) << no_history.err;

  write_bytes(empty.file("qxc_history_data.txt"), read_bytes(TARVELIO_REAL_DRAWS_FILE));
  const test::CliRun bad_bound =
      test::run_cli_in(empty.path(), {"history", "--csv", "--date-to", "2021-13-01"});
  EXPECT_EQ(bad_bound.status, 1);
  EXPECT_EQ(bad_bound.out, "");
  EXPECT_NE(bad_bound.err.find("错误：截止日期"), std::string::npos) << bad_bound.err;

  const test::CliRun both = test::run_cli_in(empty.path(), {"history", "--csv", "--json"});
  EXPECT_EQ(both.status, 2);
}

}  // namespace
}  // namespace tarvelio
