// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ten_thousand_groups.h"

#include "core/atomic_file.h"
#include "core/bounded_read.h"
#include "core/local_time.h"
#include "core/number_text.h"
#include "core/scratch_folder.h"
#include "core/text_utils.h"
#include "core/ticket.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>

namespace tarvelio {

namespace {

constexpr const char* kNoData = "没有数据可供分析";

GroupCounts count_groups(const std::vector<SequenceEntry>& entries, const Game& game) {
  // Real sequence numbers fall in the game's groups (1-1,500 for 七星彩): count those in an
  // array and only the odd ones in the map, which keeps a million entries cheap.
  const int groups = group_count(game);
  std::vector<std::size_t> in_range(static_cast<std::size_t>(groups) + 1, 0);
  GroupCounts counts;
  for (const SequenceEntry& entry : entries) {
    const int group = group_in(entry.sequence_number, game.group_size);
    if (group >= 1 && group <= groups) {
      ++in_range[static_cast<std::size_t>(group)];
    } else {
      ++counts[group];
    }
  }
  for (int group = 1; group <= groups; ++group) {
    if (const std::size_t n = in_range[static_cast<std::size_t>(group)]; n > 0)
      counts.emplace(group, n);
  }
  return counts;
}

// count / total * 100 with two decimals, rounded as "%.2f" rounds (ties to even on the exact
// binary value), but independent of the process locale, which a GUI toolkit may change.
std::string format_percent(std::size_t count, std::size_t total) {
  return fixed_text(static_cast<double>(count) / static_cast<double>(total) * 100.0, 2);
}

std::string group_label(int group) { return "第" + std::to_string(group) + "组"; }

// The report of the counts, as one text: 1,500 lines for a real history.
std::string group_report(const GroupCounts& counts, std::size_t total, const Game& game) {
  const std::string name(game.group_name);
  std::string out = "\n" + name + "分析结果:\n总共分析了" + std::to_string(total) +
                    "个序列号\n涉及" + std::to_string(counts.size()) + "个不同的" + name +
                    "\n\n各" + name + "出现次数:\n";
  out.reserve(out.size() + counts.size() * 64);
  for (const auto& [group, count] : counts) {
    const auto [first, last] = group_range_in(group, game.group_size);
    out += "  ";
    out += group_label(group);
    out += " (";
    out += text::group_thousands(first);
    out += '-';
    out += text::group_thousands(last);
    out += "): ";
    out += std::to_string(count);
    out += "次 (";
    out += format_percent(count, total);
    out += "%)\n";
  }
  return out;
}

// `counts` must not be empty, as the iterators from max_element and min_element are dereferenced
// at once. Counts {3: 5, 8: 2, 9: 5} with total 12 give a maximum of 5, a minimum of 2, an average
// of 4, most frequent {3, 9} and least frequent {8}.
GroupSummary summarize(const GroupCounts& counts, std::size_t total) {
  GroupSummary summary;
  summary.total_sequences = total;
  summary.total_groups = counts.size();
  const auto by_count = [](const auto& a, const auto& b) { return a.second < b.second; };
  summary.max_count = std::max_element(counts.begin(), counts.end(), by_count)->second;
  summary.min_count = std::min_element(counts.begin(), counts.end(), by_count)->second;
  summary.average_count =
      static_cast<double>(summary.total_sequences) / static_cast<double>(summary.total_groups);
  // Ties are all listed, in ascending order. When every group has the same count, each one appears
  // in both lists.
  for (const auto& [group, count] : counts) {
    if (count == summary.max_count) summary.most_frequent_groups.push_back(group);
    if (count == summary.min_count) summary.least_frequent_groups.push_back(group);
  }
  return summary;
}

std::string errno_description(int error) { return std::generic_category().message(error); }

// Where libxlsxwriter, which writes only to a named file, builds the workbook.
constexpr std::string_view kScratchPrefix = "tarvelio-workbook-";
constexpr std::string_view kScratchFile = "workbook.xlsx";

// The workbook of `game`, its groups named by its step: "七星彩万位队伍分析" on sheet
// "万位队伍统计".
void fill_worksheet(lxw_workbook* workbook, const GroupCounts& counts, const GroupSummary& summary,
                    const Game& game) {
  const std::string name(game.group_name);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, (name + "统计").c_str());

  lxw_format* title = workbook_add_format(workbook);
  format_set_bold(title);
  format_set_font_size(title, 16);
  lxw_format* time_line = workbook_add_format(workbook);
  format_set_font_size(time_line, 11);
  lxw_format* section = workbook_add_format(workbook);
  format_set_bold(section);
  format_set_font_size(section, 14);
  lxw_format* header = workbook_add_format(workbook);
  format_set_bold(header);
  format_set_font_color(header, 0xFFFFFF);
  format_set_bg_color(header, 0x4472C4);
  format_set_pattern(header, LXW_PATTERN_SOLID);

  worksheet_merge_range(sheet, 0, 0, 0, 4, (std::string(game.name) + name + "分析").c_str(), title);
  const std::string time_text = "分析时间：" + local_time_now();
  worksheet_merge_range(sheet, 1, 0, 1, 4, time_text.c_str(), time_line);
  worksheet_merge_range(sheet, 3, 0, 3, 4, "统计摘要", section);

  const std::string groups_label = name + "总数:";
  const std::pair<const char*, std::size_t> summary_rows[] = {
      {"总序列号数:", summary.total_sequences},
      {groups_label.c_str(), summary.total_groups},
      {"最多出现次数:", summary.max_count},
      {"最少出现次数:", summary.min_count},
  };
  lxw_row_t row = 4;
  for (const auto& [label, value] : summary_rows) {
    worksheet_write_string(sheet, row, 0, label, nullptr);
    worksheet_write_number(sheet, row, 1, static_cast<double>(value), nullptr);
    ++row;
  }

  const char* headings[] = {name.c_str(), "起始序列号", "结束序列号", "出现次数", "百分比"};
  for (lxw_col_t col = 0; col < 5; ++col)
    worksheet_write_string(sheet, 9, col, headings[col], header);

  row = 10;
  for (const auto& [group, count] : counts) {
    const auto [first, last] = group_range_in(group, game.group_size);
    worksheet_write_string(sheet, row, 0, group_label(group).c_str(), nullptr);
    worksheet_write_number(sheet, row, 1, static_cast<double>(first), nullptr);
    worksheet_write_number(sheet, row, 2, static_cast<double>(last), nullptr);
    worksheet_write_number(sheet, row, 3, static_cast<double>(count), nullptr);
    const std::string percent = format_percent(count, summary.total_sequences) + "%";
    worksheet_write_string(sheet, row, 4, percent.c_str(), nullptr);
    ++row;
  }
}

// Builds the workbook in a scratch folder, then puts its bytes in place with an atomic replace:
// whatever fails, an existing file under `filename` is either the old one or the new one whole.
Result<void> save_workbook(const GroupCounts& counts, const GroupSummary& summary, const Game& game,
                           const std::string& filename) {
  const auto failure = [&](const std::string& description) {
    return Failure{filename + ": " + description};
  };
  auto scratch = ScratchFolder::create(kScratchPrefix, kScratchFile);
  if (!scratch) return failure(scratch.error());

  // The library's own temporary files go into the scratch folder as well, so that whatever
  // removes the folder removes them too.
  std::string library_temporary = scratch->folder();
  lxw_workbook_options options{};
  options.tmpdir = library_temporary.data();
  std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)> workbook(
      workbook_new_opt(scratch->file().c_str(), &options), &lxw_workbook_free);
  if (!workbook) return failure(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
  fill_worksheet(workbook.get(), counts, summary, game);

  errno = 0;
  const lxw_error closed = workbook_close(workbook.release());  // frees the workbook too
  if (closed != LXW_NO_ERROR) {
    std::string description = lxw_strerror(closed);
    if (errno != 0) description += " (" + errno_description(errno) + ")";
    return failure(description);
  }

  const Result<RegularFile> written = read_regular_file(scratch->file());
  if (!written) return failure(written.error());

  const auto saved = write_file_atomically(filename, written->bytes);
  if (!saved) return failure(saved.error());
  return {};
}

}  // namespace

QXCTenThousandAnalyzer::QXCTenThousandAnalyzer() : QXCTenThousandAnalyzer(std::cout) {}

// Keeps only a pointer, so the stream must outlive the analyzer.
QXCTenThousandAnalyzer::QXCTenThousandAnalyzer(std::ostream& console) : console_(&console) {}

QXCTenThousandAnalyzer::QXCTenThousandAnalyzer(std::ostream& console, const Game& game)
    : console_(&console), game_(&game) {}

GroupCounts QXCTenThousandAnalyzer::analyze_ten_thousand_groups(
    const std::vector<SequenceEntry>& sequence_numbers) const {
  if (sequence_numbers.empty()) {
    *console_ << kNoData << '\n';
    return {};
  }
  GroupCounts counts = count_groups(sequence_numbers, *game_);
  *console_ << group_report(counts, sequence_numbers.size(), *game_);
  return counts;
}

std::map<int, GroupDetail> QXCTenThousandAnalyzer::get_detailed_group_info(
    const std::vector<SequenceEntry>& sequence_numbers) const {
  std::map<int, GroupDetail> details;
  for (const SequenceEntry& entry : sequence_numbers) {
    GroupDetail& detail = details[group_in(entry.sequence_number, game_->group_size)];
    ++detail.count;
    detail.sequences.push_back(entry.sequence_number);
    detail.issues.push_back(entry.issue);
    detail.dates.push_back(entry.date);
  }
  return details;
}

std::pair<std::int64_t, std::int64_t> QXCTenThousandAnalyzer::get_group_range(
    int group_number) const {
  return group_range_in(group_number, game_->group_size);
}

int QXCTenThousandAnalyzer::find_group_for_sequence(int sequence_number) const {
  return group_in(sequence_number, game_->group_size);
}

std::optional<GroupSummary> QXCTenThousandAnalyzer::get_statistics_summary(
    const std::vector<SequenceEntry>& sequence_numbers) const {
  // Prints the full report as a side effect, or the no-data message when the input is empty.
  const GroupCounts counts = analyze_ten_thousand_groups(sequence_numbers);
  if (counts.empty()) return std::nullopt;
  return summarize(counts, sequence_numbers.size());
}

Result<bool> QXCTenThousandAnalyzer::write_workbook(
    const std::vector<SequenceEntry>& sequence_numbers, const std::string& filename) const {
  if (sequence_numbers.empty()) {
    // Both the counting and the summary say so, as when each is asked alone.
    *console_ << kNoData << '\n' << kNoData << '\n';
    return false;
  }
  const GroupCounts counts = count_groups(sequence_numbers, *game_);
  const GroupSummary summary = summarize(counts, sequence_numbers.size());
  // The report is printed twice, for the counting and for the summary, as when each is asked
  // alone, and before the workbook is written: a failed save reaches the caller after it.
  const std::string report = group_report(counts, sequence_numbers.size(), *game_);
  *console_ << report << report;
  if (auto saved = save_workbook(counts, summary, *game_, filename); !saved)
    return Failure{saved.error()};
  *console_ << "Excel文件已保存：" << filename << '\n';
  return true;
}

bool QXCTenThousandAnalyzer::export_to_excel(const std::vector<SequenceEntry>& sequence_numbers,
                                             const std::string& filename) const {
  const Result<bool> written = write_workbook(sequence_numbers, filename);
  if (!written) {
    *console_ << "导出结果失败：" << written.error() << '\n';
    return false;
  }
  return *written;
}

}  // namespace tarvelio
