// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/reports.h"

#include "core/text_utils.h"
#include "core/ticket.h"

#include <algorithm>
#include <span>

namespace tarvelio {

namespace {

// Formats the results of sequencing, difference counting, prediction and group counting as text
// for the result pane. Each report opens with title_block, states a total taken from its whole
// input and then lists a limited number of rows. The Game passed in names the groups and decides
// whether a back number column appears. Nothing is kept between calls.
const std::string kRule60(60, '=');

std::string title_block(const std::string& title) {
  return "\n" + kRule60 + "\n" + title + "\n" + kRule60 + "\n";
}

}  // namespace

std::string sequencing_report(const std::vector<SequenceEntry>& entries,
                              const std::vector<const DrawRecord*>& draws, const Game& game) {
  // Sequencing only makes numbers of the game's groups: a bitmap of them, with a list for
  // whatever else a caller may pass.
  const int groups = group_count(game);
  // One slot more than there are groups, so that group numbers, which start at 1, index it
  // directly; slot 0 stays unused.
  std::vector<bool> in_range(static_cast<std::size_t>(groups) + 1);
  std::size_t seen_in_range = 0;
  std::vector<int> others;
  int highest = 0;
  for (const auto& entry : entries) {
    const int group = group_in(entry.sequence_number, game.group_size);
    if (group >= 1 && group <= groups) {
      // A group is counted when its slot is first set, so many draws in one group add 1.
      if (!in_range[static_cast<std::size_t>(group)]) {
        in_range[static_cast<std::size_t>(group)] = true;
        ++seen_in_range;
      }
    } else {
      others.push_back(group);
    }
    highest = std::max(highest, entry.sequence_number);
  }
  // unique only drops neighbouring repeats, hence the sort before it: 7, 3, 7 becomes 3, 7, 7 and
  // counts as 2. The leftover tail is not erased because just the count is used.
  std::sort(others.begin(), others.end());
  const auto distinct_others = std::unique(others.begin(), others.end()) - others.begin();
  // The theoretical total is the group of the highest number met, not the game's group count, so
  // groups above it are not reported as missing. With the highest number in group 900 and 400
  // distinct groups seen, 500 are vacant.
  const int total = group_in(highest, game.group_size);
  const int seen = static_cast<int>(seen_in_range + static_cast<std::size_t>(distinct_others));

  using text::pad_right;
  std::string r = title_block(std::string(game.name) + "序列号化完成");
  r += "共转换" + std::to_string(entries.size()) + "期数据\n";
  r += "\n";
  r += std::string(game.group_name) + "统计:\n";
  r += "理论总数：" + text::group_thousands(total) + "个\n";
  r += "已出现：" + std::to_string(seen) + "个\n";
  r += "空缺：" + std::to_string(total - seen) + "个\n";
  r += "\n";
  r += "最近10期:\n";
  // Row i pairs entries[i] with draws[i], so `draws` must run in the same order and hold at least
  // this many non-null pointers.
  const std::size_t rows = std::min(entries.size(), kSequencingReportRows);
  if (!game.back_number) {
    // A digit game's draw is its digits alone.
    r += pad_right("期号", 10) + " " + pad_right("号码", 10) + " " + pad_right("序列号", 12) + "\n";
    r += std::string(35, '-') + "\n";
    for (std::size_t i = 0; i < rows; ++i) {
      // The min keeps the span within the front array, since span::first past the end is
      // undefined.
      const auto digits =
          std::span(draws[i]->front_numbers)
              .first(static_cast<std::size_t>(std::min<int>(game.digits, kFrontDigitCount)));
      r += pad_right(entries[i].issue, 10) + " " + pad_right(front_text(digits), 10) + " " +
           pad_right(text::group_thousands(entries[i].sequence_number), 12) + "\n";
    }
    return r;
  }
  r += pad_right("期号", 10) + " " + pad_right("前区", 10) + " " + pad_right("后区", 4) + " " +
       pad_right("序列号", 12) + "\n";
  r += std::string(40, '-') + "\n";
  for (std::size_t i = 0; i < rows; ++i) {
    const DrawRecord& draw = *draws[i];
    r += pad_right(entries[i].issue, 10) + " " + pad_right(front_text(draw.front_numbers), 10) +
         " " + pad_right(std::to_string(draw.back_number), 4) + " " +
         pad_right(text::group_thousands(entries[i].sequence_number), 12) + "\n";
  }
  return r;
}

std::string absolute_value_report(std::span<const AbsoluteValueCount> stats) {
  using text::pad_right;
  std::string r = title_block("绝对值统计分析");
  r += "\n";
  r += "共" + std::to_string(stats.size()) + "个不同绝对值\n";
  r += "\n";
  r += pad_right("绝对值", 15) + " " + pad_right("次数", 10) + "\n";
  r += std::string(30, '-') + "\n";
  // Capped by the size as well, because first(50) on a shorter span is undefined.
  for (const auto& [difference, count] : stats.first(std::min<std::size_t>(stats.size(), 50))) {
    r += pad_right(text::group_thousands(difference), 15) + " " + std::to_string(count) + "次\n";
  }
  return r;
}

std::string prediction_report(std::span<const PredictedTicket> tickets, const Game& game) {
  constexpr std::size_t kRows = 100;
  std::string r = title_block(std::string(game.name) + "预测号码");
  r += "共预测" + std::to_string(tickets.size()) + "注\n";
  r += "\n";
  const std::size_t rows = std::min(tickets.size(), kRows);
  for (std::size_t i = 0; i < rows; ++i) {
    const PredictedTicket& t = tickets[i];
    std::string index = std::to_string(i + 1);
    // Pads to two places: 1 becomes 01, while 10 and 100 stay as they are.
    if (index.size() < 2) index.insert(0, "0");
    r += "(" + index + ") ";
    if (game.back_number) {
      r += front_text(t.front_numbers) + " + " + std::to_string(t.back_number);
    } else {
      // Needs game.digits to be no larger than the ticket's front array.
      r += front_text(std::span(t.front_numbers).first(static_cast<std::size_t>(game.digits)));
    }
    r += " (序列号:" + text::group_thousands(t.seq_num) + ")\n";
  }
  // 130 tickets give 100 rows and a line saying 30 more; exactly 100 give no such line.
  if (tickets.size() > kRows) {
    r += "\n... 还有" + std::to_string(tickets.size() - kRows) + "注\n";
  }
  r += "\n" + kRule60 + "\n";
  r += "温馨提示：预测仅供参考，请理性购彩\n";
  return r;
}

std::string ten_thousand_report(const GroupCounts& counts, const Game& game) {
  const std::string name(game.group_name);
  std::string r = title_block(name + "分析");
  r += "\n";
  r += "共" + std::to_string(counts.size()) + "个" + name + "出现\n";
  r += "\n";
  std::size_t rows = 0;
  for (const auto& [group, hits] : counts) {
    // The test sees the count before it is raised, so 30 rows are written and the 31st group ends
    // the loop.
    if (rows++ == 30) break;
    const auto [start, end] = group_range_in(group, game.group_size);
    r += "第" + std::to_string(group) + "组 (" + text::group_thousands(start) + "-" +
         text::group_thousands(end) + "): " + std::to_string(hits) + "次\n";
  }
  return r;
}

}  // namespace tarvelio
