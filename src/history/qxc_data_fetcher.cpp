#include "history/qxc_data_fetcher.h"

#include "core/atomic_file.h"
#include "core/text_utils.h"
#include "history/draw_source.h"
#include "history/issue_number.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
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
  if (record.issue.front() == '#')
    return "期号“" + text::excerpt(record.issue) + "”以#开头，无法写入";
  if (text::find_invalid_utf8(record.issue)) return "期号含有无效的UTF-8字节，无法写入";
  std::size_t pos = 0;
  while (pos < record.issue.size()) {
    if (text::is_white_space(text::next_code_point(record.issue, pos)))
      return "期号“" + text::excerpt(record.issue) + "”含有空白字符，无法写入";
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

constexpr std::string_view kByteOrderMarkText = "\uFEFF";
// No draw line is shorter than nine one-byte fields with a blank after each: a bound on the
// number of draws a body can hold that comment lines cannot inflate.
constexpr std::size_t kShortestDrawLine = 18;

// The draw lines of a downloaded body, in text order. Only LF ends a line: a lone CR stays
// inside its line, the CR of CR LF is trimmed away. Lines are cleaned of bad UTF-8 one by one
// (no bad sequence reaches across a LF), so a valid body is never copied.
std::vector<DrawRecord> read_download_draws(std::string_view body) {
  // A byte-order mark is no part of the text and would otherwise glue itself to the first issue.
  if (body.starts_with(kByteOrderMarkText)) body.remove_prefix(kByteOrderMarkText.size());
  std::vector<DrawRecord> records;
  records.reserve(std::min<std::size_t>(
      static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1,
      body.size() / kShortestDrawLine + 1));
  std::string cleaned;
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (text::find_invalid_utf8(line)) {
      cleaned = text::sanitize_utf8(line);
      line = cleaned;
    }
    HistoryLine parsed = read_history_line(line);
    if (parsed.kind == HistoryLineKind::draw) records.push_back(std::move(parsed.record));
  }
  return records;
}

// Orders the records largest issue number first, records with equal numbers in text order;
// false with `error` set when an issue is not a whole number (the first such in text order).
bool order_newest_first(std::vector<DrawRecord>& records, std::string& error) {
  if (records.size() > std::numeric_limits<std::uint32_t>::max()) {
    error = "数据条数过多";
    return false;
  }
  std::vector<IssueKey> keys;
  keys.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto key = read_issue_key(records[i].issue);
    if (!key) {
      error = "期号“" + text::excerpt(records[i].issue) + "”不是整数";
      return false;
    }
    key->record = static_cast<std::uint32_t>(i);
    keys.push_back(*key);
  }
  // The text order breaks ties, so an unstable sort (which needs no buffer) orders stably.
  std::sort(keys.begin(), keys.end(), [&](const IssueKey& a, const IssueKey& b) {
    const int order = compare_issue_keys(a, records[a.record].issue, b, records[b.record].issue);
    return order != 0 ? order > 0 : a.record < b.record;
  });
  // Moves every record to its place along the cycles of the permutation, so the list is never
  // held twice; a visited place is marked by pointing at itself.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].record == i) continue;
    DrawRecord held = std::move(records[i]);
    std::size_t place = i;
    for (;;) {
      const std::size_t from = keys[place].record;
      keys[place].record = static_cast<std::uint32_t>(place);
      if (from == i) {
        records[place] = std::move(held);
        break;
      }
      records[place] = std::move(records[from]);
      place = from;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<DrawRecord>> parse_download_body(std::string_view body,
                                                           std::string& error) {
  std::vector<DrawRecord> records = read_download_draws(body);
  if (!order_newest_first(records, error)) return std::nullopt;
  return records;
}

void sleep_seconds(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

QXCDataFetcher::QXCDataFetcher(std::ostream& console)
    : QXCDataFetcher(draw_source_url(), console) {}

QXCDataFetcher::QXCDataFetcher(std::string url, std::ostream& console, DownloadOptions options)
    : qxc_url(std::move(url)),
      headers(download_headers()),
      timeout(options.timeout),
      limits(options.limits),
      console_(&console),
      sleep_(options.sleep ? std::move(options.sleep) : Sleeper(sleep_seconds)) {}

std::vector<DrawRecord> QXCDataFetcher::fetch_qxc_data(int max_retries) const {
  for (int attempt = 1; attempt <= max_retries; ++attempt) {
    *console_ << "正在获取七星彩数据 (尝试 " << attempt << "/" << max_retries << ")..." << '\n';
    std::string error;
    try {
      HttpResult result = http_get(HttpRequest{qxc_url, headers, timeout, limits});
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
        // A body that only the connection's close ended may have been cut mid-line.
        std::vector<DrawRecord> records = read_download_draws(trusted_body(*result.response));
        result.response.reset();  // the body is read; free it before the records are ordered
        if (order_newest_first(records, error)) {
          *console_ << "成功获取 " << records.size() << " 期七星彩数据" << '\n';
          return records;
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
