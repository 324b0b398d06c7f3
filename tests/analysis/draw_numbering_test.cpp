// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/draw_numbering.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

// Numbers a list in which two of four draws are out of range, and expects both the collected
// entries and the per-draw callback to skip those two and keep the others in list order. The
// converter writes one message for each skipped draw to the stream it was given.
TEST(DrawNumbering, DrawsThatCannotBeNumberedAreLeftOutAndNamed) {
  const std::vector<DrawRecord> draws = {
      {"3", Date{2026, 1, 6}, {7, 6, 2, 9, 1, 3}, 11},
      {"2", Date{2026, 1, 4}, {7, 6, 2, 9, 10, 3}, 11},  // a front digit out of range
      {"1", Date{2026, 1, 2}, {0, 0, 0, 0, 0, 0}, 0},
      {"0", Date{2025, 12, 30}, {0, 0, 0, 0, 0, 0}, 15},  // a back number out of range
  };
  std::ostringstream console;
  const QXCSequenceNumberConverter converter(console);
  const std::vector<SequenceEntry> entries = sequence_entries(draws, converter);
  EXPECT_EQ(entries, (std::vector<SequenceEntry>{{"3", Date{2026, 1, 6}, 762'913 * 15 + 11 + 1},
                                                 {"1", Date{2026, 1, 2}, 1}}));
  EXPECT_EQ(console.str(),
            "编码失败：前区第5位 10 超出范围 [0, 9]\n编码失败：后区 15 超出范围 [0, 14]\n");

  std::vector<const DrawRecord*> visited;
  // A stream without a buffer discards the messages.
  std::ostream quiet(nullptr);
  for_each_numbered_draw(draws, QXCSequenceNumberConverter(quiet),
                         [&](const DrawRecord& draw, int) { visited.push_back(&draw); });
  // Comparing addresses shows that the callback receives the elements of draws themselves, not
  // copies.
  EXPECT_EQ(visited, (std::vector<const DrawRecord*>{&draws[0], &draws[2]}));
}

}  // namespace
}  // namespace tarvelio
