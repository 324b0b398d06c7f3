// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/latest_draw.h"

#include "tickets/prize_check_messages.h"

#include <gtest/gtest.h>

namespace tarvelio {
namespace {

// Checks which line of a response body read_latest_draw() picks and how the dialog messages are
// worded. formatted() flattens the optional draw into one string, or "none", so a single
// comparison covers the issue, the number and the empty case.
std::string formatted(std::string_view body) {
  const auto draw = read_latest_draw(body);
  return draw ? draw->issue + " " + draw->formatted : "none";
}

TEST(LatestDraw, TakesTheLastLineWithNineFields) {
  // The 2026003 line has only five fields and the 2026004 line is a comment despite its indent, so
  // the second line wins; its \r does not stick to the 11.
  EXPECT_EQ(formatted("2026001 2026-01-02 1 1 1 1 1 1 1\n"
                      "2026002 2026-01-05 7 6 2 9 1 3 11\r\n"
                      "2026003 2026-01-07 1 2 3\n"
                      "  # 2026004 2026-01-09 1 2 3 4 5 6 7\n"
                      "\n \u3000\n"),
            "2026002 762913+11");
  // A tenth field is ignored; the fields are not checked.
  EXPECT_EQ(formatted("2026009 2026-02-30 a b c d e f g extra"), "2026009 abcdef+g");
  EXPECT_EQ(formatted("\u3000A001\t2026-01-02 0 0 0 0 0 0 14"), "A001 000000+14");
  // 0xFF is never valid UTF-8 and comes out as U+FFFD.
  EXPECT_EQ(formatted("2026001\xFF 2026-01-02 7 6 2 9 1 3 11"), "2026001\uFFFD 762913+11");
}

TEST(LatestDraw, NothingWithoutADrawLine) {
  EXPECT_EQ(formatted(""), "none");
  // The last line has eight fields, one too few.
  EXPECT_EQ(formatted("<html>\n# 2026001 2026-01-02 7 6 2 9 1 3 11\n1 2 3 4 5 6 7 8\n"), "none");
}

TEST(DialogMessages, WordTheCountsAndTheFetchedDraw) {
  EXPECT_EQ(cleaning_message(FormatCleaning{"", 7, 0}),
            (DialogMessage{MessageKind::info, "清理完成", "已识别 7 注号码\n跳过 0 行无效数据"}));
  EXPECT_EQ(fetched_draw_message(LatestDraw{"2026001", "762913+11"}),
            (DialogMessage{MessageKind::info, "成功",
                           "已获取最新一期开奖号码\n期号：2026001\n号码：762913+11"}));
  EXPECT_EQ(fetch_status_message(404).text, "获取失败，状态码：404");
  EXPECT_EQ(fetch_failure_message("timed out").text, "联网更新失败：timed out");
  EXPECT_EQ(empty_clipboard_message(), (DialogMessage{MessageKind::warning, "警告", "剪贴板为空"}));
  EXPECT_EQ(paste_failure_message("x"), (DialogMessage{MessageKind::error, "错误", "粘贴失败：x"}));
}

}  // namespace
}  // namespace tarvelio
