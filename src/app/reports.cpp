/*
 * Formats the result of numbering the draws: a banner, how many groups of 10,000 numbers have been
 * hit, and a table of up to ten entries. The two vectors run in parallel, so entry i and draw i
 * must describe the same draw.
 */
#include "app/reports.h"

#include "core/text_utils.h"

#include <algorithm>
#include <set>

namespace tarvelio {

namespace {

const std::string kRule60(60, '=');

std::string digits_of(const DrawRecord& draw) {
  std::string digits;
  for (int d : draw.front_numbers) digits += std::to_string(d);
  return digits;
}

// Groups count from 1: numbers 1 to 10,000 fall in group 1, and 10,001 starts group 2.
int group_of(int sequence_number) { return (sequence_number - 1) / 10'000 + 1; }

}  // namespace

std::string sequencing_report(const std::vector<SequenceEntry>& entries,
                              const std::vector<const DrawRecord*>& draws) {
  std::set<int> groups;
  int highest = 0;
  for (const auto& entry : entries) {
    groups.insert(group_of(entry.sequence_number));
    highest = std::max(highest, entry.sequence_number);
  }
  // Counts the groups up to the highest number present: 25,000 gives 3. Without entries it is 1,
  // since (0 - 1) / 10,000 truncates to 0.
  const int total = group_of(highest);
  const int seen = static_cast<int>(groups.size());

  using text::pad_right;
  std::string r = "\n";
  r += kRule60 + "\n";
  r += "七星彩序列号化完成\n";
  r += kRule60 + "\n";
  r += "共转换" + std::to_string(entries.size()) + "期数据\n";
  r += "\n";
  r += "万位队伍统计:\n";
  r += "理论总数：" + text::group_thousands(total) + "个\n";
  r += "已出现：" + std::to_string(seen) + "个\n";
  r += "空缺：" + std::to_string(total - seen) + "个\n";
  r += "\n";
  r += "最近10期:\n";
  r += pad_right("期号", 10) + " " + pad_right("前区", 10) + " " + pad_right("后区", 4) + " " +
       pad_right("序列号", 12) + "\n";
  r += std::string(40, '-') + "\n";
  const std::size_t rows = std::min<std::size_t>(entries.size(), 10);
  for (std::size_t i = 0; i < rows; ++i) {
    const DrawRecord& draw = *draws[i];
    r += pad_right(entries[i].issue, 10) + " " + pad_right(digits_of(draw), 10) + " " +
         pad_right(std::to_string(draw.back_number), 4) + " " +
         pad_right(text::group_thousands(entries[i].sequence_number), 12) + "\n";
  }
  return r;
}

}  // namespace tarvelio
