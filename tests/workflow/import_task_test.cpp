// SPDX-License-Identifier: GPL-3.0-or-later
// The data update from a local file: read like a downloaded body, ended like a download, and
// refused without touching anything when the file is not a usable history.
#include "history/draw_download.h"
#include "recording_sink.h"
#include "support/temp_dir.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::RecordingSink;
using test::TempDir;
using test::write_bytes;

class Import : public ::testing::Test {
 protected:
  TaskEnd import(const std::string& path) {
    return run_task(sink, [&] { return import_task(path, fetcher, sink, console, history()); });
  }
  std::string history() const { return dir.file("h.txt"); }

  TempDir dir;
  std::ostringstream console;
  const QXCDataFetcher fetcher{"http://127.0.0.1:1/", console};
  RecordingSink sink;
};

TEST_F(Import, ReadsTheFileAsADownloadAndEndsAsASuccessfulUpdate) {
  // As a saved copy of the draw source may look: a byte-order mark, CR LF, a comment, oldest
  // first, and a malformed line that a download would skip too; the import says so first.
  const std::string text =
      "\xEF\xBB\xBF# 七星彩\r\n"
      "999 2025-12-30 1 2 3 4 5 6 7\r\n"
      "2026001 2026-01-03 5 0 8 2 7 4 9\r\n"
      "2026002 2026-02-30 5 0 8 2 7 4 9\r\n"
      "01000 2026-01-06 1 2 3 4 5 6 14\r\n";
  write_bytes(dir.file("in.txt"), text);

  EXPECT_EQ(import(dir.file("in.txt")), TaskEnd::completed);
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"log:跳过1行无法识别的数据：第4行", "store_draws",
                                      "store_engines", "log:✓ 成功更新3期数据", "update_info",
                                      "box:成功:✓ 成功更新3期数据"}));
  const auto parsed = parse_download_body(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*sink.draws, *parsed);
  ASSERT_EQ(sink.draws->size(), 3u);
  EXPECT_EQ(sink.draws->front().issue, "2026001");
  EXPECT_EQ(sink.draws->back().issue, "999");
  EXPECT_TRUE(sink.engines.converter && sink.engines.analyzer && sink.engines.predictor &&
              sink.engines.ten_thousand_analyzer);
  EXPECT_EQ(fetcher.load_from_file(history()), *sink.draws);
  EXPECT_NE(console.str().find("数据已保存到 " + history()), std::string::npos);
}

// Each bad file fails with its lines in the pane (what was skipped, then the error) and leaves
// the history file byte for byte as it was.
TEST_F(Import, ABadFileFailsAndChangesNothing) {
  const std::string local =
      "2026010 2026-01-03 1 2 3 4 5 6 7\n"
      "2026009 2026-01-01 1 2 3 4 5 6 7\n";
  const struct {
    const char* name;
    const char* contents;               // null: no such file; "dir": a folder
    std::vector<std::string> messages;  // "{path}" stands for the file's path
  } cases[] = {
      {"missing", nullptr, {"错误：读取文件失败：{path}：No such file or directory"}},
      {"folder", "dir", {"错误：读取文件失败：{path}：Is a directory"}},
      {"not_utf8",
       "# 七星彩\n2026011 2026-01-06 1 2 3 4 5 6 7 \xB5\xDA\n",
       {"错误：读取文件失败：{path}：第2行含有无效的UTF-8字节"}},
      {"damaged_workbook",
       "PK\x03\x04 cut short",
       {"错误：读取文件失败：{path}：无法读取工作簿：不是有效的zip文件"}},
      {"empty", "", {"错误：文件中没有开奖数据：{path}"}},
      {"comments_only", "# 七星彩历史开奖数据\n\n", {"错误：文件中没有开奖数据：{path}"}},
      {"no_draw_reads",
       "期号,开奖日期,开奖号码\n"
       "2026011,2026-01-06,\"1,2,3\"\n"
       "19001,2019-01-01,\"6,5,9,6,6,2,12\"\n"
       "2026012,2026-02-30,\"1,2,3,4,5,6,7\"\n",
       {"跳过2行无法识别的数据：第2行、第4行", "跳过1行号码不符合当时规则的数据：第3行",
        "错误：文件中没有开奖数据：{path}"}},
      {"older",
       "2026008 2026-01-06 1 2 3 4 5 6 7\n2026007 2026-01-04 1 2 3 4 5 6 7\n",
       {"错误：导入的数据最新一期为2026008期，早于本地历史的最新一期2026010期，可能不完整，"
        "未覆盖本地数据"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(history(), local);
    const std::string path = dir.file(c.name);
    if (c.contents && std::string_view(c.contents) == "dir") {
      std::filesystem::create_directory(path);
    } else if (c.contents) {
      write_bytes(path, c.contents);
    }
    RecordingSink recorded;
    EXPECT_EQ(run_task(recorded,
                       [&] { return import_task(path, fetcher, recorded, console, history()); }),
              TaskEnd::failed);
    std::vector<std::string> expected;
    for (std::string message : c.messages) {
      if (const auto at = message.find("{path}"); at != std::string::npos)
        message.replace(at, 6, path);
      expected.push_back("log:" + message);
    }
    EXPECT_EQ(recorded.events, expected);
    EXPECT_EQ(read_bytes(history()), local);
  }
}

TEST_F(Import, AFileFarLargerThanAnyHistoryIsNotRead) {
  const std::string path = dir.file("huge.txt");
  write_bytes(path, "2026001 2026-01-03 5 0 8 2 7 4 9\n");
  std::filesystem::resize_file(path, (std::uintmax_t{256} << 20) + 1);  // sparse: costs nothing
  EXPECT_EQ(import(path), TaskEnd::failed);
  EXPECT_EQ(sink.logs(),
            std::vector<std::string>{"错误：读取文件失败：" + path + "：文件过大（超过256 MB）"});
  EXPECT_FALSE(std::filesystem::exists(history()));
}

}  // namespace
}  // namespace tarvelio
