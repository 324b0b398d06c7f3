#include "history/qxc_data_fetcher.h"

#include "core/atomic_file.h"
#include "history/draw_source.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

namespace tarvelio {

namespace {

constexpr int kHttpOk = 200;
constexpr int kHttpTooManyRequests = 429;
constexpr int kPauseAfterFailure = 2;        // seconds
constexpr int kPauseFactorAfterTooMany = 2;  // seconds per attempt number

}  // namespace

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
  const auto bytes = read_history_file(filename, error);
  if (!bytes) {
    *console_ << "读取数据失败：" << error << '\n';
    return {};
  }
  auto records = parse_history_text(*bytes, error);
  if (!records) *console_ << "读取数据失败：" << error << '\n';
  return records ? std::move(*records) : std::vector<DrawRecord>{};
}

}  // namespace tarvelio
