// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/qxc_data_fetcher.h"

#include "core/file_path.h"
#include "history/history_writer.h"
#include "support/links.h"
#include "support/system_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

const std::string kHeader =
    "# 七星彩历史开奖数据\n"
    "# 格式：期号 日期 前1 前2 前3 前4 前5 前6 后区\n";

DrawRecord record(std::string issue, Date date, std::array<std::int64_t, 6> front,
                  std::int64_t back) {
  return DrawRecord{std::move(issue), date, front, back};
}

class HistoryFile : public ::testing::Test {
 protected:
  std::ostringstream console;
  QXCDataFetcher fetcher{console};
  TempDir dir;
  std::string path = dir.file("qxc_history_data.txt");

  std::vector<DrawRecord> load_text(const std::string& text) {
    write_bytes(path, text);
    console.str("");
    return fetcher.load_from_file(path);
  }
};

TEST_F(HistoryFile, SaveWritesTheExactFormatAndLoadsBack) {
  const std::vector<DrawRecord> data = {
      record("2026002", {2026, 1, 6}, {1, 2, 3, 4, 5, 6}, 14),
      record("2026001", {2026, 1, 3}, {5, 0, 8, 2, 7, 4}, 9),
      record("A001", {2025, 12, 30}, {12, 0, 0, 0, 0, -3}, 20),
      record("2026001", {2026, 1, 3}, {5, 0, 8, 2, 7, 4}, 9),  // duplicates are kept
  };
  ASSERT_TRUE(fetcher.save_to_file(data, path));
  EXPECT_EQ(console.str(), "数据已保存到 " + path + "\n");
  // In the system's line ends, otherwise the same bytes everywhere.
  EXPECT_EQ(read_bytes(path),
            with_native_line_ends(kHeader + "2026002 2026-01-06 1 2 3 4 5 6 14\n"
                                            "2026001 2026-01-03 5 0 8 2 7 4 9\n"
                                            "A001 2025-12-30 12 0 0 0 0 -3 20\n"
                                            "2026001 2026-01-03 5 0 8 2 7 4 9\n"));
  console.str("");
  EXPECT_EQ(fetcher.load_from_file(path), data);
  EXPECT_EQ(console.str(), "");
}

TEST_F(HistoryFile, EmptyListSavesOnlyTheHeader) {
  ASSERT_TRUE(fetcher.save_to_file({}, path));
  EXPECT_EQ(read_bytes(path), with_native_line_ends(kHeader));
  console.str("");
  EXPECT_TRUE(fetcher.load_from_file(path).empty());
  EXPECT_EQ(console.str(), "");
  EXPECT_TRUE(load_text("").empty());
  EXPECT_EQ(console.str(), "");
}

TEST_F(HistoryFile, ReadsTheLooseFormsOfTheLineFormat) {
  const std::string loose =
      "# comment\r\n"
      "  \t# 2026009 2026-01-03 5 0 8 2 7 4 9\r\n"
      "\r\n"
      "2026003 2026-1-3 5 0 8 2 7 4\r\n"  // eight fields: skipped
      "  2026002\t\t2026-1-3   1  2 3 4 5 6 7 ignored tail  \r\n"
      "2026001\u30002026-01-01\u30009 9 9 9 9 9 14\n"
      "2026000 2025-12-30 0 0 0 0 0 0 0";
  const std::string last = "2025999 2025-12-28 1 1 1 1 1 1 1";
  // Read as it comes up to each line feed, and, where a lone CR also ends a line, cut first.
  for (const std::string end : {"\r\n", "\r"}) {
    SCOPED_TRACE(end.size());
    const auto data = load_text(loose + end + last);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0], record("2026002", {2026, 1, 3}, {1, 2, 3, 4, 5, 6}, 7));
    EXPECT_EQ(data[1], record("2026001", {2026, 1, 1}, {9, 9, 9, 9, 9, 9}, 14));
    EXPECT_EQ(data[2].issue, "2026000");
    EXPECT_EQ(data[3].issue, "2025999");
    EXPECT_EQ(console.str(), "");
  }
}

TEST_F(HistoryFile, AnyMalformedLineEmptiesTheWholeLoad) {
  const std::string good = "2026001 2026-01-03 5 0 8 2 7 4 9\n";
  struct Case {
    std::string bad_line;
    std::string message;
  };
  const Case cases[] = {
      {"2026002 2026-02-30 5 0 8 2 7 4 9", "读取数据失败：第4行日期“2026-02-30”无效\n"},
      {"2026002 2026-01-03 5 x 8 2 7 4 9", "读取数据失败：第4行前区第2位“x”不是整数\n"},
      {"2026002 2026-01-03 5 0 8 2 7 4 9.0", "读取数据失败：第4行后区“9.0”不是整数\n"},
  };
  for (const auto& c : cases) {
    // CR LF line ends and lone CRs count lines alike.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
      const auto lines = [&](std::string text) {
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += end.size())
          text.replace(at, 1, end);
        return text;
      };
      EXPECT_TRUE(load_text(lines(kHeader + good + c.bad_line + "\n" + good + good)).empty())
          << c.bad_line;
      EXPECT_EQ(console.str(), c.message);
    }
  }
}

TEST_F(HistoryFile, InvalidUtf8FailsTheLoad) {
  EXPECT_TRUE(load_text(kHeader + "2026001 2026-01-03 5 0 8 2 7 4 9\n# \xFF\xFE\n").empty());
  EXPECT_EQ(console.str(), "读取数据失败：第4行含有无效的UTF-8字节\n");
}

TEST_F(HistoryFile, ByteOrderMarkIsNotPartOfTheFirstLine) {
  const auto data = load_text(
      "\xEF\xBB\xBF"
      "2026001 2026-01-03 5 0 8 2 7 4 9\n");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].issue, "2026001");
}

TEST_F(HistoryFile, MissingFileAndUnreadablePath) {
  EXPECT_TRUE(fetcher.load_from_file(dir.file("nothing.txt")).empty());
  EXPECT_EQ(console.str(), "文件不存在：" + dir.file("nothing.txt") + "\n");

  console.str("");
  EXPECT_TRUE(fetcher.load_from_file(dir.path().string()).empty());  // a directory
  EXPECT_EQ(console.str(), "读取数据失败：Is a directory\n");
}

TEST_F(HistoryFile, DefaultNameLivesInTheWorkingDirectory) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_TRUE(fetcher.load_from_file().empty());
  EXPECT_EQ(console.str(), "文件不存在：qxc_history_data.txt\n");
  const std::vector<DrawRecord> data = {record("1", {2026, 1, 3}, {1, 2, 3, 4, 5, 6}, 7)};
  EXPECT_TRUE(fetcher.save_to_file(data));
  EXPECT_EQ(fetcher.load_from_file(), data);
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(HistoryFile, FailedSaveLeavesTheOldFileAsItWas) {
  const std::vector<DrawRecord> old_data = {record("1", {2026, 1, 3}, {1, 2, 3, 4, 5, 6}, 7)};
  ASSERT_TRUE(fetcher.save_to_file(old_data, path));
  const std::string before = read_bytes(path);

  // A record that would not read back as itself is refused before anything is written.
  for (const std::string issue : {"2026 001", "", "#2026001", "2026\u3000001"}) {
    console.str("");
    EXPECT_FALSE(fetcher.save_to_file(
        {old_data[0], record(issue, {2026, 1, 5}, {1, 1, 1, 1, 1, 1}, 1)}, path));
    EXPECT_TRUE(console.str().starts_with("保存数据失败：")) << console.str();
    EXPECT_EQ(read_bytes(path), before);
  }

  // A file that cannot be created: its parent is a regular file.
  console.str("");
  EXPECT_FALSE(fetcher.save_to_file(old_data, path + "/inner.txt"));
  EXPECT_EQ(console.str(), std::string("保存数据失败：") + test::kPathThroughAFile + "\n");
  EXPECT_EQ(read_bytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Every write of a history that does not read as written keeps a backup first; of that
// history's own backups the newest five stay, and no other file is touched.
TEST_F(HistoryFile, AtMostFiveBackupsOfAHistoryAreKept) {
  const std::set<std::string> others = {"qxc_history_data.txt.old.bak",
                                        "qxc_history_data.txt.20000101-000000.bak.txt",
                                        "other.txt.20000101-000000.bak",
                                        "qxc_history_data.txt.2000011-000000.bak",
                                        "qxc_history_data.txt.20000101-000000-x.bak",
                                        "qxc_history_data.txt20000101-000000.bak"};
  for (const std::string& name : others) write_bytes(dir.file(name), "not a backup\n");
  // Named as backups are, but not files the program makes (a link where links can be made).
  const bool linked = test::why_no_symlinks().empty();
  if (linked) {
    test::make_symlink("other.txt.20000101-000000.bak",
                       dir.file("qxc_history_data.txt.19990101-000000.bak"));
  }
  std::filesystem::create_directory(dir.file("qxc_history_data.txt.19990102-000000.bak"));

  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 3;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const std::time_t t = std::mktime(&noon);
  // Three in one second are told apart by their number, the third ("-3") newer than the first.
  const std::time_t whens[] = {t, t, t, t + 1, t + 2, t + 3, t + 4};
  const auto stamp = [](std::time_t when) {
    const std::tm parts = *std::localtime(&when);  // the tests run on one thread
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return std::string(text);
  };
  const DrawRecord later = record("2026002", {2026, 1, 6}, {1, 2, 3, 4, 5, 6}, 7);
  for (std::size_t round = 0; round < std::size(whens); ++round) {
    SCOPED_TRACE(round);
    // A line of one field: not read as written.
    write_bytes(path, "第" + std::to_string(round) + "次\n2026001 2026-01-03 1 2 3 4 5 6 7\n");
    const auto written = write_history({later}, path, HistoryWrite::merge, fetcher, whens[round]);
    ASSERT_TRUE(written) << written.error();
  }

  std::set<std::string> expected = others;
  expected.insert({"qxc_history_data.txt", "qxc_history_data.txt.lock",
                   "qxc_history_data.txt.19990102-000000.bak"});
  if (linked) expected.insert("qxc_history_data.txt.19990101-000000.bak");
  const std::pair<std::size_t, std::string> kept[] = {{2, stamp(t) + "-3"},
                                                      {3, stamp(t + 1)},
                                                      {4, stamp(t + 2)},
                                                      {5, stamp(t + 3)},
                                                      {6, stamp(t + 4)}};
  for (const auto& [round, name] : kept) {
    const std::string backup = "qxc_history_data.txt." + name + ".bak";
    expected.insert(backup);
    EXPECT_TRUE(read_bytes(dir.file(backup)).starts_with("第" + std::to_string(round) + "次\n"))
        << backup;
  }
  EXPECT_EQ(test::names_in(dir.path()), expected);
}

}  // namespace
}  // namespace tarvelio
