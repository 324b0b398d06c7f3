#include "history/qxc_data_fetcher.h"

#include "core/atomic_file.h"
#include "core/text_utils.h"
#include "history/draw_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace tarvelio {

namespace {

constexpr std::string_view kHeader =
    "# 七星彩历史开奖数据\n"
    "# 格式：期号 日期 前1 前2 前3 前4 前5 前6 后区\n";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A record whose issue is empty, holds white space or starts a comment would not read back
// as the same record, so it is refused rather than written.
std::optional<std::string> unwritable(const DrawRecord& record) {
  if (record.issue.empty()) return "期号为空，无法写入";
  if (record.issue.front() == '#') return "期号“" + record.issue + "”以#开头，无法写入";
  if (text::find_invalid_utf8(record.issue)) return "期号含有无效的UTF-8字节，无法写入";
  std::size_t pos = 0;
  while (pos < record.issue.size()) {
    if (text::is_white_space(text::next_code_point(record.issue, pos)))
      return "期号“" + record.issue + "”含有空白字符，无法写入";
  }
  return std::nullopt;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the whole file; nullopt with `error` set when it cannot be opened or read.
std::optional<std::string> read_all(const std::string& filename, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "rb"));
  if (!file) {
    error = std::generic_category().message(errno);
    return std::nullopt;
  }
  std::string bytes;
  std::error_code size_error;
  const auto size = std::filesystem::file_size(filename, size_error);
  if (!size_error) bytes.reserve(size);
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    error = std::generic_category().message(errno);
    return std::nullopt;
  }
  return bytes;
}

// 1-based number of the line that holds byte `offset`, counting LF, CR LF and CR as line ends.
std::size_t line_of(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

constexpr int kHttpOk = 200;
constexpr int kHttpTooManyRequests = 429;
constexpr int kPauseAfterFailure = 2;        // seconds
constexpr int kPauseFactorAfterTooMany = 2;  // seconds per attempt number

std::vector<HttpHeader> download_headers() {
  return {
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36"},
      {"Accept", "text/plain, */*; q=0.1"},
  };
}

// An issue read as a whole decimal number of any length, so that issues far beyond 64 bits
// still order correctly: the sign and the digits without leading zeros.
struct IssueNumber {
  bool negative = false;
  std::string digits;  // empty for zero
};

std::optional<IssueNumber> read_issue_number(std::string_view issue) {
  IssueNumber number;
  std::size_t pos = 0;
  if (!issue.empty() && (issue.front() == '+' || issue.front() == '-')) {
    number.negative = issue.front() == '-';
    pos = 1;
  }
  if (pos == issue.size()) return std::nullopt;
  while (pos < issue.size()) {
    const auto digit = text::digit_value(text::next_code_point(issue, pos));
    if (!digit) return std::nullopt;
    if (number.digits.empty() && *digit == 0) continue;
    number.digits.push_back(static_cast<char>('0' + *digit));
  }
  if (number.digits.empty()) number.negative = false;  // -0 is 0
  return number;
}

// Negative, zero or positive as the magnitude of a is smaller than, equal to or larger than b's.
int compare_magnitude(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

bool less(const IssueNumber& a, const IssueNumber& b) {
  if (a.negative != b.negative) return a.negative;
  const int magnitude = compare_magnitude(a.digits, b.digits);
  return a.negative ? magnitude > 0 : magnitude < 0;
}

constexpr std::string_view kByteOrderMarkText = "\uFEFF";

}  // namespace

std::optional<std::vector<DrawRecord>> parse_download_body(std::string_view body,
                                                           std::string& error) {
  const std::string decoded = text::sanitize_utf8(body);
  std::string_view rest = decoded;
  // A byte-order mark is no part of the text and would otherwise glue itself to the first issue.
  if (rest.starts_with(kByteOrderMarkText)) rest.remove_prefix(kByteOrderMarkText.size());
  rest = text::trim(rest);

  std::vector<DrawRecord> records;
  std::vector<IssueNumber> numbers;
  // Only LF ends a line: a lone CR stays inside its line, the CR of CR LF is trimmed away.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    HistoryLine parsed = read_history_line(line);
    if (parsed.kind != HistoryLineKind::draw) continue;
    auto number = read_issue_number(parsed.record.issue);
    if (!number) {
      error = "期号“" + parsed.record.issue + "”不是整数";
      return std::nullopt;
    }
    numbers.push_back(std::move(*number));
    records.push_back(std::move(parsed.record));
  }

  std::vector<std::size_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return less(numbers[b], numbers[a]); });
  std::vector<DrawRecord> sorted;
  sorted.reserve(records.size());
  for (const std::size_t i : order) sorted.push_back(std::move(records[i]));
  return sorted;
}

void sleep_seconds(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

QXCDataFetcher::QXCDataFetcher(std::ostream& console)
    : QXCDataFetcher(draw_source_url(), console) {}

QXCDataFetcher::QXCDataFetcher(std::string url, std::ostream& console, DownloadOptions options)
    : qxc_url(std::move(url)),
      headers(download_headers()),
      timeout(options.timeout),
      console_(&console),
      sleep_(options.sleep ? std::move(options.sleep) : Sleeper(sleep_seconds)) {}

std::vector<DrawRecord> QXCDataFetcher::fetch_qxc_data(int max_retries) const {
  for (int attempt = 1; attempt <= max_retries; ++attempt) {
    *console_ << "正在获取七星彩数据 (尝试 " << attempt << "/" << max_retries << ")..." << '\n';
    std::string error;
    try {
      const HttpResult result = http_get(HttpRequest{qxc_url, headers, timeout});
      error = result.error;
      if (result.response) {
        const long status = result.response->status;
        if (status == kHttpTooManyRequests) {
          const int wait = kPauseFactorAfterTooMany * attempt;
          *console_ << "请求过于频繁，等待 " << wait << " 秒后重试..." << '\n';
          sleep_(wait);
          continue;
        }
        if (status != kHttpOk) {
          *console_ << "获取七星彩数据失败，状态码：" << status << '\n';
          return {};
        }
        if (auto records = parse_download_body(result.response->body, error)) {
          *console_ << "成功获取 " << records->size() << " 期七星彩数据" << '\n';
          return std::move(*records);
        }
      }
    } catch (const std::exception& e) {  // out of memory on a huge body: a failed attempt
      error = e.what();
    }
    *console_ << "获取七星彩数据出错：" << error << '\n';
    if (attempt < max_retries) sleep_(kPauseAfterFailure);
  }
  return {};
}

std::optional<std::string> format_history_text(const std::vector<DrawRecord>& data,
                                               std::string& error) {
  std::string contents(kHeader);
  contents.reserve(kHeader.size() + data.size() * 40);
  for (const DrawRecord& record : data) {
    if (auto problem = unwritable(record)) {
      error = std::move(*problem);
      return std::nullopt;
    }
    contents += format_history_line(record);
    contents += '\n';
  }
  return contents;
}

bool QXCDataFetcher::save_to_file(const std::vector<DrawRecord>& data, const std::string& filename,
                                  std::string* failure) const {
  std::string error;
  const auto contents = format_history_text(data, error);
  if (!contents || !write_file_atomically(filename, *contents, error)) {
    *console_ << "保存数据失败：" << error << '\n';
    if (failure) *failure = error;
    return false;
  }
  *console_ << "数据已保存到 " << filename << '\n';
  return true;
}

std::vector<DrawRecord> QXCDataFetcher::load_from_file(const std::string& filename) const {
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec) && !ec) {
    *console_ << "文件不存在：" << filename << '\n';
    return {};
  }
  std::string error;
  const auto bytes = read_all(filename, error);
  if (!bytes) {
    *console_ << "读取数据失败：" << error << '\n';
    return {};
  }
  auto records = parse_history_text(*bytes, error);
  if (!records) *console_ << "读取数据失败：" << error << '\n';
  return records ? std::move(*records) : std::vector<DrawRecord>{};
}

std::optional<std::vector<DrawRecord>> parse_history_text(std::string_view bytes,
                                                          std::string& error) {
  std::string_view rest(bytes);
  // Editors on some systems put a byte-order mark in front of UTF-8; it is not part of the text.
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  if (const auto bad = text::find_invalid_utf8(rest)) {
    error = "第" + std::to_string(line_of(rest, *bad)) + "行含有无效的UTF-8字节";
    return std::nullopt;
  }

  std::vector<DrawRecord> records;
  records.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')));
  std::size_t line_number = 0;
  while (!rest.empty()) {
    // LF, CR LF and a lone CR all end a line.
    const auto stop =
        std::find_if(rest.begin(), rest.end(), [](char c) { return c == '\n' || c == '\r'; });
    const std::size_t end =
        stop == rest.end() ? std::string_view::npos : static_cast<std::size_t>(stop - rest.begin());
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
      rest.remove_prefix(end + (crlf ? 2 : 1));
    }
    ++line_number;
    HistoryLine parsed = read_history_line(line);
    if (parsed.kind == HistoryLineKind::malformed) {
      error = "第" + std::to_string(line_number) + "行" + parsed.error;
      return std::nullopt;
    }
    if (parsed.kind == HistoryLineKind::draw) records.push_back(std::move(parsed.record));
  }
  return records;
}

}  // namespace tarvelio
