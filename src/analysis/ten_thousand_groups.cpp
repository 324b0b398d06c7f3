// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/qxc_ten_thousand_analyzer.h"

#include "analysis/xlsxwriter_library.h"
#include "core/atomic_file.h"
#include "core/local_time.h"
#include "core/text_utils.h"
#include "core/ticket.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <system_error>

namespace tarvelio {

namespace {

constexpr const char* kNoData = "没有数据可供分析";
constexpr const char* kSheetName = "万位队伍统计";

GroupCounts count_groups(const std::vector<SequenceEntry>& entries) {
  // Real sequence numbers fall in groups 1-1,500: count those in an array and only the odd
  // ones in the map, which keeps a million entries cheap.
  std::vector<std::size_t> in_range(kGroupCount + 1, 0);
  GroupCounts counts;
  for (const SequenceEntry& entry : entries) {
    const int group = group_of(entry.sequence_number);
    if (group >= 1 && group <= kGroupCount) {
      ++in_range[static_cast<std::size_t>(group)];
    } else {
      ++counts[group];
    }
  }
  for (int group = 1; group <= kGroupCount; ++group) {
    if (const std::size_t n = in_range[static_cast<std::size_t>(group)]; n > 0)
      counts.emplace(group, n);
  }
  return counts;
}

// count / total * 100 with two decimals, rounded as "%.2f" rounds (ties to even on the exact
// binary value), but independent of the process locale, which a GUI toolkit may change.
std::string format_percent(std::size_t count, std::size_t total) {
  const double percent = static_cast<double>(count) / static_cast<double>(total) * 100.0;
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

std::string group_label(int group) { return "第" + std::to_string(group) + "组"; }

// The report of the counts, as one text: 1,500 lines for a real history.
std::string group_report(const GroupCounts& counts, std::size_t total) {
  std::string out = "\n万位队伍分析结果:\n总共分析了" + std::to_string(total) + "个序列号\n涉及" +
                    std::to_string(counts.size()) + "个不同的万位队伍\n\n各万位队伍出现次数:\n";
  out.reserve(out.size() + counts.size() * 64);
  for (const auto& [group, count] : counts) {
    const auto [first, last] = group_range(group);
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

GroupSummary summarize(const GroupCounts& counts, std::size_t total) {
  GroupSummary summary;
  summary.total_sequences = total;
  summary.total_groups = counts.size();
  const auto by_count = [](const auto& a, const auto& b) { return a.second < b.second; };
  summary.max_count = std::max_element(counts.begin(), counts.end(), by_count)->second;
  summary.min_count = std::min_element(counts.begin(), counts.end(), by_count)->second;
  summary.average_count =
      static_cast<double>(summary.total_sequences) / static_cast<double>(summary.total_groups);
  for (const auto& [group, count] : counts) {
    if (count == summary.max_count) summary.most_frequent_groups.push_back(group);
    if (count == summary.min_count) summary.least_frequent_groups.push_back(group);
  }
  return summary;
}

std::string errno_description(int error) { return std::generic_category().message(error); }

// A private scratch file for the workbook library, which writes by file name; removed on exit.
class ScratchFile {
 public:
  ScratchFile() {
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec);
    path_ = ((ec ? std::filesystem::path("/tmp") : dir) / "tarvelio-workbook-XXXXXX").string();
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
      error_ = errno_description(errno);
      path_.clear();
      return;
    }
    ::close(fd);
  }
  ~ScratchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

void fill_worksheet(const XlsxWriterLibrary& x, lxw_workbook* workbook, const GroupCounts& counts,
                    const GroupSummary& summary) {
  lxw_worksheet* sheet = x.add_worksheet(workbook, kSheetName);

  lxw_format* title = x.add_format(workbook);
  x.set_bold(title);
  x.set_font_size(title, 16);
  lxw_format* time_line = x.add_format(workbook);
  x.set_font_size(time_line, 11);
  lxw_format* section = x.add_format(workbook);
  x.set_bold(section);
  x.set_font_size(section, 14);
  lxw_format* header = x.add_format(workbook);
  x.set_bold(header);
  x.set_font_color(header, 0xFFFFFF);
  x.set_bg_color(header, 0x4472C4);
  x.set_pattern(header, LXW_PATTERN_SOLID);

  x.merge_range(sheet, 0, 0, 0, 4, "七星彩万位队伍分析", title);
  const std::string time_text = "分析时间：" + local_time_now();
  x.merge_range(sheet, 1, 0, 1, 4, time_text.c_str(), time_line);
  x.merge_range(sheet, 3, 0, 3, 4, "统计摘要", section);

  const std::pair<const char*, std::size_t> summary_rows[] = {
      {"总序列号数:", summary.total_sequences},
      {"万位队伍总数:", summary.total_groups},
      {"最多出现次数:", summary.max_count},
      {"最少出现次数:", summary.min_count},
  };
  lxw_row_t row = 4;
  for (const auto& [label, value] : summary_rows) {
    x.write_string(sheet, row, 0, label, nullptr);
    x.write_number(sheet, row, 1, static_cast<double>(value), nullptr);
    ++row;
  }

  const char* headings[] = {"万位队伍", "起始序列号", "结束序列号", "出现次数", "百分比"};
  for (lxw_col_t col = 0; col < 5; ++col) x.write_string(sheet, 9, col, headings[col], header);

  row = 10;
  for (const auto& [group, count] : counts) {
    const auto [first, last] = group_range(group);
    x.write_string(sheet, row, 0, group_label(group).c_str(), nullptr);
    x.write_number(sheet, row, 1, static_cast<double>(first), nullptr);
    x.write_number(sheet, row, 2, static_cast<double>(last), nullptr);
    x.write_number(sheet, row, 3, static_cast<double>(count), nullptr);
    const std::string percent = format_percent(count, summary.total_sequences) + "%";
    x.write_string(sheet, row, 4, percent.c_str(), nullptr);
    ++row;
  }
}

// Builds the workbook in a scratch file, then puts its bytes in place with an atomic replace:
// whatever fails, an existing file under `filename` is either the old one or the new one whole.
void save_workbook(const GroupCounts& counts, const GroupSummary& summary,
                   const std::string& filename) {
  const XlsxWriterLibrary* library = xlsxwriter_library();
  if (library == nullptr) throw WorkbookSaveError(filename, xlsxwriter_load_error());
  const XlsxWriterLibrary& x = *library;
  ScratchFile scratch;
  if (!scratch.ok()) throw WorkbookSaveError(filename, scratch.error());

  std::unique_ptr<lxw_workbook, decltype(x.free_workbook)> workbook(
      x.new_workbook(scratch.path().c_str()), x.free_workbook);
  if (!workbook) throw WorkbookSaveError(filename, x.strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
  fill_worksheet(x, workbook.get(), counts, summary);

  errno = 0;
  const lxw_error closed = x.close_workbook(workbook.release());  // frees the workbook too
  if (closed != LXW_NO_ERROR) {
    std::string description = x.strerror(closed);
    if (errno != 0) description += " (" + errno_description(errno) + ")";
    throw WorkbookSaveError(filename, description);
  }

  std::error_code size_error;
  const auto size = std::filesystem::file_size(scratch.path(), size_error);
  if (size_error) throw WorkbookSaveError(filename, size_error.message());
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::ifstream in(scratch.path(), std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw WorkbookSaveError(filename, errno_description(errno != 0 ? errno : EIO));

  const auto saved = write_file_atomically(filename, bytes);
  if (!saved) throw WorkbookSaveError(filename, saved.error());
}

}  // namespace

WorkbookSaveError::WorkbookSaveError(const std::string& filename, const std::string& description)
    : std::runtime_error(filename + ": " + description),
      filename_(filename),
      description_(description) {}

QXCTenThousandAnalyzer::QXCTenThousandAnalyzer(std::ostream& console) : console_(&console) {}

GroupCounts QXCTenThousandAnalyzer::analyze_ten_thousand_groups(
    const std::vector<SequenceEntry>& sequence_numbers) const {
  if (sequence_numbers.empty()) {
    *console_ << kNoData << '\n';
    return {};
  }
  GroupCounts counts = count_groups(sequence_numbers);
  *console_ << group_report(counts, sequence_numbers.size());
  return counts;
}

std::map<int, GroupDetail> QXCTenThousandAnalyzer::get_detailed_group_info(
    const std::vector<SequenceEntry>& sequence_numbers) const {
  std::map<int, GroupDetail> details;
  for (const SequenceEntry& entry : sequence_numbers) {
    GroupDetail& detail = details[group_of(entry.sequence_number)];
    ++detail.count;
    detail.sequences.push_back(entry.sequence_number);
    detail.issues.push_back(entry.issue);
    detail.dates.push_back(entry.date);
  }
  return details;
}

std::pair<std::int64_t, std::int64_t> QXCTenThousandAnalyzer::get_group_range(
    int group_number) const {
  return group_range(group_number);
}

int QXCTenThousandAnalyzer::find_group_for_sequence(int sequence_number) const {
  return group_of(sequence_number);
}

std::optional<GroupSummary> QXCTenThousandAnalyzer::get_statistics_summary(
    const std::vector<SequenceEntry>& sequence_numbers) const {
  const GroupCounts counts = analyze_ten_thousand_groups(sequence_numbers);
  if (counts.empty()) return std::nullopt;
  return summarize(counts, sequence_numbers.size());
}

bool QXCTenThousandAnalyzer::export_to_excel(const std::vector<SequenceEntry>& sequence_numbers,
                                             const std::string& filename) const {
  if (sequence_numbers.empty()) {
    // Both the counting and the summary say so, as when each is asked alone.
    *console_ << kNoData << '\n' << kNoData << '\n';
    return false;
  }
  const GroupCounts counts = count_groups(sequence_numbers);
  const GroupSummary summary = summarize(counts, sequence_numbers.size());
  // The report (printed twice, for the counting and for the summary, as when each is asked
  // alone) is worded on another thread while this one writes the workbook: both only read the
  // counts. The workbook stays on this thread because libxlsxwriter makes thousands of small
  // allocations, which on a new thread's heap would each grow it by a page. Where no thread can
  // be started, the report is worded after the workbook.
  std::future<std::string> report = std::async(std::launch::async | std::launch::deferred, [&] {
    return group_report(counts, sequence_numbers.size());
  });
  std::exception_ptr failure;
  try {
    save_workbook(counts, summary, filename);
  } catch (...) {
    failure = std::current_exception();  // the report is printed all the same, then this
  }
  const std::string text = report.get();
  *console_ << text << text;
  if (failure) std::rethrow_exception(failure);
  *console_ << "Excel文件已保存：" << filename << '\n';
  return true;
}

}  // namespace tarvelio
