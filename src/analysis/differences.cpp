// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/differences.h"

#include "analysis/count_condition.h"
#include "analysis/parameter_texts.h"
#include "core/atomic_file.h"
#include "core/local_time.h"
#include "core/rounding.h"
#include "core/stop_check.h"
#include "core/text_utils.h"

#include <algorithm>
#include <bit>
#include <iostream>

namespace tarvelio {

namespace {

// The fallback when a count condition does not parse. The warning printed there spells out '>=3'
// as literal text, so the two must change together.
constexpr std::int64_t kDefaultMinCount = 3;
// The heading above this list says 10 in its literal text and does not follow the constant.
constexpr std::size_t kTopListed = 10;
// Limits only the lines printed; the selection returned to the caller keeps every accepted pair.
constexpr std::size_t kSelectionListed = 20;
constexpr std::size_t kExportValueWidth = 15;
constexpr std::size_t kExportCountWidth = 10;

// Counts values in order of first occurrence. Open addressing on a power-of-two table of
// indices into the list: a million differences are counted without a node per entry.
class FirstOccurrenceCounter {
 public:
  // The table starts small and doubles as values come: rounded differences take at most a few
  // thousand values however long the history, and a table sized for every pair would be
  // megabytes of fresh memory to clear.
  FirstOccurrenceCounter() : slots_(kFirstSlots, kEmpty) {}

  // Probes from the value's home slot until it meets the value or an empty slot. The table is at
  // most half full between calls, so an empty slot exists and the loop ends.
  void add(std::int64_t value) {
    std::size_t slot = slot_of(value);
    while (slots_[slot] != kEmpty) {
      auto& entry = counts_[slots_[slot]];
      if (entry.first == value) {
        ++entry.second;
        return;
      }
      slot = (slot + 1) & mask_;
    }
    // The size is read before the append, so it is the index the new entry is about to get.
    // Indices are 32 bits wide and must stay below kEmpty.
    slots_[slot] = static_cast<std::uint32_t>(counts_.size());
    counts_.emplace_back(value, 1);
    // With 1,024 slots the 513th distinct value gives 1,026 > 1,024 and doubles the table.
    // Repeated values return earlier and never trigger growth.
    if (counts_.size() * 2 > slots_.size()) grow();  // at most half full
  }

  // Moves the list out while the slots still hold indices into it, so the counter must not be used
  // afterwards.
  std::vector<AbsoluteValueCount> take() { return std::move(counts_); }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr std::size_t kFirstSlots = 1024;

  // Keeps the top bits of the wrapped 64-bit product, as many as the table size needs: 1,024 slots
  // give a shift of 54, which leaves 10 bits, a slot from 0 to 1,023.
  std::size_t slot_of(std::int64_t value) const {
    // Fibonacci hashing spreads the multiples of 1,000 and 10,000 that rounding produces.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(value) * 0x9E3779B97F4A7C15ull) >>
                                    shift_);
  }

  // Rebuilds the table from the list, whose order stays as it was. The listed values are distinct,
  // so reinsertion looks only for an empty slot and compares no values.
  void grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    mask_ = slots_.size() - 1;
    // Mask and shift must both match the new size before slot_of is called again: 2,048 slots give
    // a mask of 2,047 and a shift of 53.
    shift_ = 64 - std::countr_zero(slots_.size());
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      std::size_t slot = slot_of(counts_[i].first);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
      slots_[slot] = static_cast<std::uint32_t>(i);
    }
  }

  std::vector<AbsoluteValueCount> counts_;
  std::vector<std::uint32_t> slots_;
  // Size minus one, which wraps a probe from the last slot to the first; this works only while the
  // size is a power of two.
  std::size_t mask_ = kFirstSlots - 1;
  int shift_ = 64 - std::countr_zero(kFirstSlots);
};

// Stability keeps equal counts in their incoming order: (500, 2), (300, 4), (700, 2) becomes (300,
// 4), (500, 2), (700, 2). The comparator goes through the stop check, so a long sort can be
// interrupted too; the default check holds a token that can never be stopped.
void sort_by_count_descending(std::vector<AbsoluteValueCount>& pairs,
                              StopCheck check = StopCheck(std::stop_token())) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   check.polling([](const auto& a, const auto& b) { return a.second > b.second; }));
}

// The pairs that `keep` accepts, stably sorted by count, listed under a heading that
// `heading(n)` makes from their number; values in plain digits.
template <typename Keep, typename Heading>
FrequentAbsoluteValues select_and_list(std::ostream& console,
                                       std::span<const AbsoluteValueCount> stats, Keep keep,
                                       Heading heading) {
  FrequentAbsoluteValues selected;
  for (const auto& pair : stats) {
    if (keep(pair.second)) selected.push_back(pair);
  }
  // The input may come in any order, so the selection is sorted again even when it was taken from
  // sorted stats.
  sort_by_count_descending(selected);
  console << '\n' << heading(selected.size()) << '\n';
  const std::size_t shown = std::min(selected.size(), kSelectionListed);
  for (std::size_t i = 0; i < shown; ++i) {
    console << "  绝对值" << selected[i].first << ": 出现" << selected[i].second << "次\n";
  }
  return selected;
}

}  // namespace

QXCAbsoluteValueAnalyzer::QXCAbsoluteValueAnalyzer() : QXCAbsoluteValueAnalyzer(std::cout) {}

// Console and game are kept as pointers, so both objects must outlive the analyzer.
QXCAbsoluteValueAnalyzer::QXCAbsoluteValueAnalyzer(std::ostream& console, std::stop_token stop,
                                                   const Game& game)
    : console_(&console), stop_(std::move(stop)), game_(&game) {}

AbsoluteValueStats QXCAbsoluteValueAnalyzer::analyze_absolute_values(
    std::span<const SequenceEntry> sequence_numbers, std::optional<std::int64_t> analyze_period,
    bool round_to_thousand, bool round_to_ten_thousand) const {
  return analyze_absolute_values(sequence_numbers, analyze_period,
                                 rounding_of(round_to_thousand, round_to_ten_thousand));
}

AbsoluteValueStats QXCAbsoluteValueAnalyzer::analyze_absolute_values(
    std::span<const SequenceEntry> sequence_numbers, std::optional<std::int64_t> analyze_period,
    Rounding rounding) const {
  std::ostream& console = *console_;
  if (sequence_numbers.size() < 2) {
    console << "数据不足，至少需要2期数据\n";
    return {};
  }
  // n entries make n − 1 pairs. The size check above also keeps this unsigned subtraction from
  // wrapping on an empty span.
  const auto pairs = static_cast<std::int64_t>(sequence_numbers.size() - 1);
  // No limit means all pairs, and a larger limit is cut: five entries with a period of 10 give 4.
  // The cap keeps index i + 1 in the loop below within the span.
  const std::int64_t period = std::min(period_limit(analyze_period).value_or(pairs), pairs);

  const Game& game = *game_;
  const std::string_view step = rounding_step_name(rounding, game);
  const std::string rounding_note =
      step.empty() ? std::string() : "（四舍五入到" + std::string(step) + "）";
  console << "正在分析最近" << period << "期的绝对值" << rounding_note << "...\n";

  StopCheck check(stop_);
  FirstOccurrenceCounter counter;
  for (std::int64_t i = 0; i < period; ++i) {
    check();
    // Widened first: the difference of two ints need not fit in an int.
    const std::int64_t newer = sequence_numbers[static_cast<std::size_t>(i)].sequence_number;
    const std::int64_t older = sequence_numbers[static_cast<std::size_t>(i + 1)].sequence_number;
    // The difference is rounded, not the two numbers: with a step of 1,000, the numbers 1,600 and
    // 2,400 differ by 800, which counts as 1,000, whereas rounding them first would give 0.
    counter.add(round_half_up(newer > older ? newer - older : older - newer, rounding, game));
  }
  AbsoluteValueStats stats = counter.take();
  // Relies on the counter's order of first occurrence, which the stable sort keeps among equal
  // counts.
  sort_by_count_descending(stats, check);

  console << "共分析" << period << "个绝对值\n";
  console << "不同的绝对值数量：" << stats.size() << '\n';
  console << "\n出现次数最多的10个绝对值:\n";
  const std::size_t shown = std::min(stats.size(), kTopListed);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& [difference, count] = stats[i];
    switch (rounding) {
      case Rounding::ten_thousand:
        // "约数·万": the coarser step's name without its "位".
        console << "  绝对值" << text::group_thousands(difference) << " (约数·"
                << step.substr(0, step.size() - std::string_view("位").size()) << "): 出现" << count
                << "次\n";
        break;
      case Rounding::thousand:
        console << "  绝对值" << text::group_thousands(difference) << " (约数): 出现" << count
                << "次\n";
        break;
      case Rounding::none:
        console << "  绝对值" << difference << ": 出现" << count << "次\n";
        break;
    }
  }
  return stats;
}

FrequentAbsoluteValues QXCAbsoluteValueAnalyzer::get_frequent_absolute_values(
    std::span<const AbsoluteValueCount> absolute_value_stats, std::int64_t min_count) const {
  return select_and_list(
      *console_, absolute_value_stats, [&](std::int64_t count) { return count >= min_count; },
      [&](std::size_t n) {
        return "出现次数>=" + std::to_string(min_count) + "的绝对值共有" + std::to_string(n) +
               "个:";
      });
}

FrequentAbsoluteValues QXCAbsoluteValueAnalyzer::filter_absolute_values_by_condition(
    std::span<const AbsoluteValueCount> absolute_value_stats, std::string_view condition) const {
  // Trimmed once, so that parsing, the warning and the heading all use the same text.
  const std::string_view shown_condition = text::trim(condition);
  const auto parsed = parse_count_condition(shown_condition);
  if (!parsed) {
    *console_ << "警告：无法解析条件'" << shown_condition << "'，使用默认条件'>=3'\n";
    // Prints its own heading and list after the warning, so the caller still receives a usable
    // selection.
    return get_frequent_absolute_values(absolute_value_stats, kDefaultMinCount);
  }
  // Here a bare number means exactly that many.
  return select_and_list(
      *console_, absolute_value_stats,
      [&](std::int64_t count) { return parsed->matches(count, CountOperator::equal); },
      [&](std::size_t n) {
        return "符合条件'" + std::string(shown_condition) + "'的绝对值共有" + std::to_string(n) +
               "个:";
      });
}

bool QXCAbsoluteValueAnalyzer::export_analysis_result(
    std::span<const AbsoluteValueCount> absolute_value_stats, const std::string& filename) const {
  const std::string rule(60, '=');
  std::string out;
  // A row of padded numbers takes 15 + 1 + 10 + 1 = 27 bytes; the 256 covers the heading. This is
  // only a size hint, and the string grows if it falls short.
  out.reserve(256 + absolute_value_stats.size() * 28);
  out += rule + '\n';
  out += std::string(game_->name) + "序列号差值绝对值统计\n";
  out += "分析时间：" + local_time_now() + '\n';
  out += rule + '\n';
  out += '\n';
  out += "总共有" + std::to_string(absolute_value_stats.size()) + "个不同的绝对值\n";
  out += '\n';
  out += text::pad_right("绝对值", kExportValueWidth) + ' ' +
         text::pad_right("出现次数", kExportCountWidth) + '\n';
  out += std::string(25, '-') + '\n';

  // A map built elsewhere need not be in count order yet.
  std::vector<AbsoluteValueCount> rows(absolute_value_stats.begin(), absolute_value_stats.end());
  // Sorts the copy, since the caller's span is read-only. No stop check is passed, so a stop
  // request does not interrupt the sort.
  sort_by_count_descending(rows);
  for (const auto& [difference, count] : rows) {
    out += text::pad_right(std::to_string(difference), kExportValueWidth);
    out += ' ';
    out += text::pad_right(std::to_string(count), kExportCountWidth);
    out += '\n';
  }

  // The whole report is built in memory before the file is touched; a failed write is reported on
  // the console and by the false result.
  if (const auto saved = write_file_atomically(filename, out); !saved) {
    *console_ << "导出结果失败：" << saved.error() << '\n';
    return false;
  }
  *console_ << "分析结果已保存到：" << filename << '\n';
  return true;
}

}  // namespace tarvelio
