// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tarvelio {
namespace {

// The number of fields is looked at first. With fewer than nine a line is ignored, even if its
// date is impossible; with nine or more the first nine have to read, or the line is malformed, and
// anything after them is passed over.
TEST(HistoryLine, TellsCommentsDrawsAndMalformedLinesApart) {
  struct Case {
    const char* line;
    HistoryLineKind kind;
  };
  const Case cases[] = {
      {"", HistoryLineKind::ignored},
      {" \t\u3000", HistoryLineKind::ignored},
      {"# 七星彩历史开奖数据", HistoryLineKind::ignored},
      {"  \t# 2026001 2026-01-03 5 0 8 2 7 4 9", HistoryLineKind::ignored},
      {"2026001 2026-01-03 5 0 8 2 7 4", HistoryLineKind::ignored},  // eight fields
      {"2026001 2026-13-01 5 0 8", HistoryLineKind::ignored},        // short lines are not read
      {"2026001 2026-01-03 5 0 8 2 7 4 9", HistoryLineKind::draw},
      {"2026001 2026-01-03 5 0 8 2 7 4 9 extra tail", HistoryLineKind::draw},
      {"2026001 2026-02-30 5 0 8 2 7 4 9", HistoryLineKind::malformed},
      {"2026001 2026-01-03 5 x 8 2 7 4 9", HistoryLineKind::malformed},
      {"2026001 2026-01-03 5 0 8 2 7 4 nine", HistoryLineKind::malformed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_history_line(c.line).kind, c.kind) << c.line;
  }
}

TEST(HistoryLine, ReadsFieldsAsWrittenWithoutRangeChecks) {
  // Ideographic spaces, tabs, runs of blanks and the final carriage return all separate fields.
  // Signs and a full-width 8 are accepted in numbers, and 12 and 20 stay as they are because
  // ranges are not checked at this step.
  const auto line = read_history_line("\u3000A001\u30002026-1-3\t\t12 -0 +8 ８ 7 4  20 \r");
  ASSERT_EQ(line.kind, HistoryLineKind::draw);
  EXPECT_EQ(line.record.issue, "A001");
  EXPECT_EQ(line.record.date, (Date{2026, 1, 3}));
  EXPECT_EQ(line.record.front_numbers, (std::array<std::int64_t, 6>{12, 0, 8, 8, 7, 4}));
  EXPECT_EQ(line.record.back_number, 20);
  // Writing the record back gives the plain form: single spaces, a padded date, and -0 and +8 as 0
  // and 8.
  EXPECT_EQ(format_history_line(line.record), "A001 2026-01-03 12 0 8 8 7 4 20");
}

// The first two numbers do not fit 32 bits, the second by just one, and are kept exactly. The last
// does not fit 64 bits either and becomes the largest 64-bit value instead of failing or wrapping
// round.
TEST(HistoryLine, ReadsValuesBeyondIntAsTheNumbersTheyAre) {
  const auto line =
      read_history_line("1 2026-01-03 9999999999 -2147483649 0 0 0 0 99999999999999999999999");
  ASSERT_EQ(line.kind, HistoryLineKind::draw);
  EXPECT_EQ(line.record.front_numbers[0], 9'999'999'999);
  EXPECT_EQ(line.record.front_numbers[1], -2'147'483'649);
  EXPECT_EQ(line.record.back_number, std::numeric_limits<std::int64_t>::max());
}

TEST(HistoryLine, QuotesOnlyTheBeginningOfAHugeField) {
  // Of the 1,000,001 characters the message quotes 32, the x and 31 nines, and then an ellipsis,
  // so a damaged file cannot produce an equally huge message.
  const std::string field = "x" + std::string(1'000'000, '9');
  const std::string error = read_history_line("1 2026-02-03 1 2 " + field + " 4 5 6 7").error;
  EXPECT_EQ(error, "前区第3位“x" + std::string(31, '9') + "…”不是整数");
}

// The message quotes the field that failed and says where it stands. Front numbers are counted
// from 1, so the x is number 3, and a sign without digits is not a number.
TEST(HistoryLine, MalformedLinesSayWhatDidNotRead) {
  EXPECT_EQ(read_history_line("1 2026-02-30 1 2 3 4 5 6 7").error, "日期“2026-02-30”无效");
  EXPECT_EQ(read_history_line("1 2026-02-03 1 2 x 4 5 6 7").error, "前区第3位“x”不是整数");
  EXPECT_EQ(read_history_line("1 2026-02-03 1 2 3 4 5 6 +").error, "后区“+”不是整数");
}

// Lines at and around the shape this program writes, read from a text that goes on after them
// (as in a file), must come out as the Unicode reader reads the line alone.
TEST(HistoryLine, FileReaderAgreesWithTheUnicodeReaderAroundWrittenLines) {
  // Each line departs from the written form in a small way, or sits at the edge of it, such as 29
  // February in 2024 and in 2025. The two literals with control characters are split because a hex
  // escape would otherwise take in the digits that follow it.
  const char* const lines[] = {
      "2026001 2026-01-03 5 0 8 2 7 4 9",
      "2026001 2026-01-03 5 0 8 2 7 4 14",
      "2026001 2026-01-03 5 0 8 2 7 4 07",
      "2026001 2026-01-03 5 0 8 2 7 4 99",
      "2026001 2026-01-03 5 0 8 2 7 4 140",
      "2026001 2026-01-03 5 0 8 2 7 4 -1",
      "2026001 2026-01-03 5 0 8 2 7 4 9 ",
      "2026001 2026-01-03 5 0 8 2 7 4 9 tail",
      "2026001 2026-01-03 5 0 8 2 7 4 9\r",
      "2026001 2026-01-03 5 0 8 2 7 4\t9",
      "2026001  2026-01-03 5 0 8 2 7 4 9",
      "2026001 2026-01-03 5 0 8 2 7 4 x",
      "2026001 2026-01-03 5 0 8 2 7 x 9",
      "2026001 2026-01-03 5 0 18 2 7 4 9",
      "2026001 2026-1-03 5 0 8 2 7 4 9",
      "2026001 2026-01-3 5 0 8 2 7 4 9",
      "2026001 2026/01/03 5 0 8 2 7 4 9",
      "2026001 2026-00-03 5 0 8 2 7 4 9",
      "2026001 2026-13-03 5 0 8 2 7 4 9",
      "2026001 2026-01-00 5 0 8 2 7 4 9",
      "2026001 2026-01-32 5 0 8 2 7 4 9",
      "2026001 2025-02-29 5 0 8 2 7 4 9",
      "2026001 2024-02-29 5 0 8 2 7 4 9",
      "2026001 0000-01-03 5 0 8 2 7 4 9",
      "2026001 9999-12-31 5 0 8 2 7 4 9",
      "2026001 2026-01-03 5 0 8 2 7 ４ 9",
      "A 2026-01-03 5 0 8 2 7 4 9",
      "123456789012345 2026-01-03 5 0 8 2 7 4 9",
      "1234567890123456 2026-01-03 5 0 8 2 7 4 9",
      "#2026001 2026-01-03 5 0 8 2 7 4 9",
      "2026#001 2026-01-03 5 0 8 2 7 4 9",
      " 2026001 2026-01-03 5 0 8 2 7 4 9",
      "\x7f"
      "2026 2026-01-03 5 0 8 2 7 4 9",
      "20\x01"
      "26 2026-01-03 5 0 8 2 7 4 9",
      "期2026 2026-01-03 5 0 8 2 7 4 9",
      "2026001 2026-01-03 5 0 8 2 7 4 9 期",
  };
  // The line break ends the line under test and the marks after it are text that must not affect
  // the result: if they were read as part of the line, the length would no longer match.
  const std::string after = "\n" + std::string(64, '#');
  for (const std::string line : lines) {
    // A fresh record for each line, so values from the line before cannot hide a field that was
    // not filled in.
    DrawRecord record;
    const PlainHistoryLine plain = read_plain_history_line(line + after, record);
    const HistoryLine unicode = read_history_line_unicode(line);
    // The plain reader may decline a line, and then there is nothing to compare. The test does not
    // require it to accept any given line, only to be right when it gives an answer.
    if (plain.kind == PlainRead::unsure) continue;
    // The length covers the line without its line break, which is 32 for the first line of the
    // list.
    EXPECT_EQ(plain.length, line.size()) << line;
    if (plain.kind == PlainRead::ignored) {
      EXPECT_EQ(unicode.kind, HistoryLineKind::ignored) << line;
    } else {
      // Any answer other than unsure or ignored claims a draw, so a line that the Unicode reader
      // finds malformed must never get this far.
      ASSERT_EQ(unicode.kind, HistoryLineKind::draw) << line;
      // Comparing the written form covers issue, date and the seven numbers at once.
      EXPECT_EQ(format_history_line(record), format_history_line(unicode.record));
    }
  }
}

}  // namespace
}  // namespace tarvelio
