// SPDX-License-Identifier: GPL-3.0-or-later
// The data update from a local file: read like a downloaded body, merged into the history like a
// download, and refused without touching anything when the file is not a usable history.
#include "recording_sink.h"
#include "support/real_draws.h"
#include "support/temp_dir.h"
#include "workflow/workflow_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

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
      "25999 2025-12-30 1 2 3 4 5 6 7\r\n"
      "2026001 2026-01-03 5 0 8 2 7 4 9\r\n"
      "2026002 2026-02-30 5 0 8 2 7 4 9\r\n"
      "26002 2026-01-06 1 2 3 4 5 6 14\r\n";
  write_bytes(dir.file("in.txt"), text);

  EXPECT_EQ(import(dir.file("in.txt")), TaskEnd::completed);
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"log:跳过1行无法识别的数据：第4行", "store_draws",
                                      "store_engines", "log:✓ 成功更新3期数据", "update_info",
                                      "box:成功:✓ 成功更新3期数据"}));
  // Newest first by date: the five- and seven-digit numberings fall into place together.
  std::vector<std::string> issues;
  for (const DrawRecord& draw : *sink.draws) issues.push_back(draw.issue);
  EXPECT_EQ(issues, (std::vector<std::string>{"26002", "2026001", "25999"}));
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
      {"one_issue_two_draws",
       "2026011 2026-01-06 1 2 3 4 5 6 7\n2026011 2026-01-06 1 2 3 4 5 6 8\n",
       {"错误：文件中有1个期号对应两种不同的开奖号码：第2026011期（第1行、第2行），"
        "未导入任何数据"}},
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

// The real history, and a file of one later draw: every held draw stays. A draw the file gives
// with other numbers is corrected and named; one it damages stays as held.
TEST_F(Import, KeepsEveryHeldDrawAndNamesTheOnesItCorrects) {
  const std::vector<DrawRecord> real = test::real_draws_2019_2021();
  ASSERT_TRUE(fetcher.save_to_file(real, history()));
  write_bytes(dir.file("in.txt"),
              "22001 2022-01-02 1 2 3 4 5 6 14\n"
              "21151 2021-12-31 0 0 0 0 0 0 0\n"
              "21150 2021-12-28 1 2 3 4 5 6\n");
  ASSERT_EQ(real.front().issue, "21151");

  EXPECT_EQ(import(dir.file("in.txt")), TaskEnd::completed);
  const std::string summary =
      "已与本地历史合并：新增1期，保留本地独有的434期，更正1期（第21151期）";
  EXPECT_EQ(sink.logs(), (std::vector<std::string>{"跳过1行无法识别的数据：第3行",
                                                   "✓ 成功更新2期数据", summary}));
  const auto saved = fetcher.load_from_file(history());
  EXPECT_EQ(saved, *sink.draws);
  ASSERT_EQ(saved.size(), real.size() + 1);
  EXPECT_EQ(saved[0].issue, "22001");
  EXPECT_EQ(saved[1].back_number, 0);
  EXPECT_TRUE(std::equal(real.begin() + 1, real.end(), saved.begin() + 2));

  // Only when asked for explicitly does the file replace them all.
  RecordingSink replaced;
  EXPECT_EQ(run_task(replaced,
                     [&] {
                       return import_task(dir.file("in.txt"), fetcher, replaced, console, history(),
                                          HistoryWrite::replace);
                     }),
            TaskEnd::completed);
  EXPECT_EQ(replaced.logs(),
            (std::vector<std::string>{"跳过1行无法识别的数据：第3行", "✓ 成功更新2期数据"}));
  EXPECT_EQ(fetcher.load_from_file(history()).size(), 2u);
}

// What the history file holds decides what an import does with it. A line that is neither
// blank, a comment nor a draw makes a file that does not read as written: it is merged with
// what can be read of it, the lines left out are listed, and the file is kept beside it first.
// A file that cannot be read, or holds no draw among such lines, is not written at all.
TEST_F(Import, WhatTheHistoryFileHoldsDecidesHowItIsWritten) {
  const std::vector<DrawRecord> real = test::real_draws_2019_2021();
  const auto written = format_history_text(real);
  ASSERT_TRUE(written);
  const auto header_only = format_history_text({});
  ASSERT_TRUE(header_only);
  std::string bad_date = *written;
  bad_date.replace(bad_date.find("21151 2021-12-31"), 16, "21151 2021-02-30");
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("19001 2019-01-02 1 2 3 4 5 6 7\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  enum Outcome { written_as_is, backed_up, refused };
  const struct {
    const char* name;
    std::string bytes;
    Outcome outcome;
    std::size_t kept;  // held draws in the history written
    std::string note;  // the first line in the pane; "{path}" stands for the history's path
  } cases[] = {
      {"bad_date", bad_date, backed_up, real.size() - 1,
       "本地历史数据文件格式有误（第3行日期“2021-02-30”无效），已读取其中的434期，跳过1行：第3行"},
      {"gbk_comment", *written + "# \xC6\xDF\xD0\xC7\xB2\xCA\n", backed_up, real.size(),
       "本地历史数据文件格式有误（第438行含有无效的UTF-8字节），已读取其中的435期"},
      {"eight_fields", *written + "21152 2022-01-02 1 2 3 4 5 6\n", backed_up, real.size(),
       "本地历史数据文件格式有误（第438行不是开奖数据），已读取其中的435期，跳过1行：第438行"},
      {"comma_separated", *written + "21152,2022-01-02,1,2,3,4,5,6,7\n\nno\n", backed_up,
       real.size(),
       "本地历史数据文件格式有误（第438行不是开奖数据），已读取其中的435期，跳过2行：第438行、"
       "第440行"},
      {"utf16", utf16, refused, 0, "错误：{path}不是开奖历史文件，未写入"},
      {"prose", "# 备忘\n记得周二买七星彩。\n号码：1 2 3 4 5 6 7\n", refused, 0,
       "错误：{path}不是开奖历史文件，未写入"},
      {"passwd",
       "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n",
       refused, 0, "错误：{path}不是开奖历史文件，未写入"},
      {"too_large", "", refused, 0,
       "错误：本地历史数据文件无法读取（文件过大（超过256 MB）），未写入：{path}"},
      {"unreadable", *written, refused, 0,
       "错误：本地历史数据文件无法读取（Permission denied），未写入：{path}"},
      {"empty", "", written_as_is, 0, "✓ 成功更新1期数据"},
      {"header_only", *header_only, written_as_is, 0, "✓ 成功更新1期数据"},
      {"comments_and_blanks", "# 七星彩\n\n  \t\n  # 2026001 2026-01-03 5 0 8 2 7 4 9\n",
       written_as_is, 0, "✓ 成功更新1期数据"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view name = c.name;
    // A file unreadable by its mode is POSIX's, and the super-user reads any file.
#ifdef _WIN32
    if (name == "unreadable") continue;
#else
    if (name == "unreadable" && ::geteuid() == 0) continue;
#endif
    TempDir folder;
    const std::string path = folder.file("h.txt");
    write_bytes(path, c.bytes);
    if (name == "unreadable") std::filesystem::permissions(path, {});
    if (name == "too_large") std::filesystem::resize_file(path, (std::uintmax_t{256} << 20) + 1);
    write_bytes(folder.file("in.txt"), "22001 2022-01-02 1 2 3 4 5 6 14\n");

    RecordingSink recorded;
    const TaskEnd end = run_task(recorded, [&] {
      return import_task(folder.file("in.txt"), fetcher, recorded, console, path);
    });
    std::string note = c.note;
    if (const auto at = note.find("{path}"); at != std::string::npos) note.replace(at, 6, path);
    const auto logs = recorded.logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0], note);
    std::vector<std::string> backups;
    for (const std::string& file : test::names_in(folder.path())) {
      if (file.starts_with("h.txt.") && file.ends_with(".bak")) backups.push_back(file);
    }
    if (c.outcome == refused) {
      EXPECT_EQ(end, TaskEnd::failed);
      EXPECT_EQ(logs.size(), 1u);
      EXPECT_TRUE(backups.empty());
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
      if (name != "too_large") {
        EXPECT_EQ(read_bytes(path), c.bytes);
      }
      EXPECT_EQ(std::filesystem::file_size(path),
                name == "too_large" ? (std::uintmax_t{256} << 20) + 1 : c.bytes.size());
      EXPECT_FALSE(recorded.draws);
      continue;
    }
    EXPECT_EQ(end, TaskEnd::completed);
    if (c.outcome == backed_up) {
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_EQ(read_bytes(folder.file(backups[0])), c.bytes);
      ASSERT_GE(logs.size(), 3u);
      EXPECT_EQ(logs[1], "已备份原文件为 " + folder.file(backups[0]));
      EXPECT_EQ(logs[2], "✓ 成功更新1期数据");
    } else {
      EXPECT_TRUE(backups.empty());
      EXPECT_EQ(logs, std::vector<std::string>{"✓ 成功更新1期数据"});
    }
    ASSERT_TRUE(recorded.draws);
    EXPECT_EQ(recorded.draws->size(), c.kept + 1);
    EXPECT_EQ(fetcher.load_from_file(path), *recorded.draws);
  }
}

// A file whose draws differ from many of those the history holds for the same issues is not
// this game's: it is refused as a whole, unless it is to replace the history. A few
// corrections, or many among a large overlap, are merged as before.
TEST_F(Import, AFileThatContradictsTheHistoryIsRefusedUnlessItReplacesIt) {
  const std::vector<DrawRecord> real = test::real_draws_2019_2021();  // 19001-21151
  // 排列5 in the results source's own format: five digits, then sales figures (zeros where none
  // were recorded), which read as a sixth front digit and a back number. 2019001 is the same
  // issue as 19001.
  std::string pl5;
  {
    const std::string plain = read_bytes(
        (std::filesystem::path(TARVELIO_REAL_DRAWS_FILE).parent_path() / "pl5_draws_2019_2021.txt")
            .string());
    ASSERT_FALSE(plain.empty());
    std::size_t begin = 0;
    for (std::size_t end = plain.find('\n'); end != std::string::npos;
         begin = end + 1, end = plain.find('\n', begin)) {
      pl5 += plain.substr(begin, end - begin) + " 0 0 0\n";
    }
  }
  // The newest `count` real draws, the first `changed` of them with other numbers.
  const auto real_lines = [&](std::size_t count, std::size_t changed) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      DrawRecord draw = real[i];
      if (i < changed) draw.back_number = (draw.back_number + 1) % 10;
      text += format_history_line(draw) + "\n";
    }
    return text;
  };
  const std::string later = "22001 2022-01-02 1 2 3 4 5 6 14\n";
  const struct {
    const char* name;
    std::string file;
    const char* refusal;  // null: merged
  } cases[] = {
      {"pl5_source_file", pl5,
       "错误：文件中435期与本地历史不符，可能不是七星彩的开奖数据，未导入任何数据"},
      {"two_of_two", later + real_lines(2, 2), nullptr},
      {"three_of_three", later + real_lines(3, 3),
       "错误：文件中3期与本地历史不符，可能不是七星彩的开奖数据，未导入任何数据"},
      {"three_of_twenty_nine", real_lines(29, 3),
       "错误：文件中3期与本地历史不符，可能不是七星彩的开奖数据，未导入任何数据"},
      {"three_of_thirty", real_lines(30, 3), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fetcher.save_to_file(real, history()));
    const std::string held = read_bytes(history());
    write_bytes(dir.file("in.txt"), c.file);
    RecordingSink merged;
    const TaskEnd end = run_task(merged, [&] {
      return import_task(dir.file("in.txt"), fetcher, merged, console, history());
    });
    if (c.refusal) {
      EXPECT_EQ(end, TaskEnd::failed);
      EXPECT_EQ(merged.logs(), std::vector<std::string>{c.refusal});
      EXPECT_EQ(read_bytes(history()), held);
      EXPECT_FALSE(merged.draws);
      // Asked for explicitly, the file becomes the whole history.
      RecordingSink replaced;
      EXPECT_EQ(run_task(replaced,
                         [&] {
                           return import_task(dir.file("in.txt"), fetcher, replaced, console,
                                              history(), HistoryWrite::replace);
                         }),
                TaskEnd::completed);
      ASSERT_TRUE(replaced.draws);
      EXPECT_EQ(fetcher.load_from_file(history()), *replaced.draws);
      EXPECT_EQ(replaced.draws->size(),
                static_cast<std::size_t>(std::count(c.file.begin(), c.file.end(), '\n')));
    } else {
      EXPECT_EQ(end, TaskEnd::completed);
      ASSERT_TRUE(merged.draws);
      EXPECT_EQ(fetcher.load_from_file(history()), *merged.draws);
    }
  }
}

// Numbered YYYYNNN or YYNNN, draws fall into place by date; neither blocks the other.
TEST_F(Import, SevenAndFiveDigitIssuesNeverBlockEachOther) {
  write_bytes(history(), "2026999 2026-12-01 1 2 3 4 5 6 7\n2026998 2026-11-29 1 2 3 4 5 6 7\n");
  write_bytes(dir.file("in.txt"),
              "26100 2026-12-03 1 2 3 4 5 6 7\n26998 2026-11-29 1 2 3 4 5 6 7\n");
  EXPECT_EQ(import(dir.file("in.txt")), TaskEnd::completed);
  std::vector<std::string> issues;
  for (const DrawRecord& draw : fetcher.load_from_file(history())) issues.push_back(draw.issue);
  EXPECT_EQ(issues, (std::vector<std::string>{"26100", "2026999", "26998"}));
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
