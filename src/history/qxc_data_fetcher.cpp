// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/qxc_data_fetcher.h"

#include "core/atomic_file.h"
#include "core/file_path.h"
#include "core/stop_check.h"
#include "history/download_failure.h"
#include "history/draw_file_import.h"
#include "history/draw_source.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

namespace tarvelio {

namespace {

// Downloads a lottery game's draw history over HTTP and keeps it in a local text file, reporting
// progress on a console stream. The download is a loop of attempts that share one time budget:
// each transfer and each pause is charged to it, and every wait is checked against what is left
// before it begins. A body that arrives passes from raw bytes to records to newest-first order,
// and a failure in any of these steps counts as a failed attempt. Methods returning a Result do
// the work, while the simpler forms wrap them and turn a failure into an empty list or false.
constexpr int kHttpOk = 200;
constexpr int kHttpTooManyRequests = 429;
constexpr int kPauseAfterFailure = 2;        // seconds
constexpr int kPauseFactorAfterTooMany = 2;  // seconds per attempt number

}  // namespace

// The predicate is constantly false, so a spurious wake-up cannot end the pause: only the elapsed
// time or a stop request does. A stop merely returns early here; the caller has to check the token
// afterwards.
void sleep_seconds(int seconds, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, std::chrono::seconds(seconds), [] { return false; });
}

QXCDataFetcher::QXCDataFetcher() : QXCDataFetcher(std::cout) {}

QXCDataFetcher::QXCDataFetcher(std::ostream& console)
    : QXCDataFetcher(draw_source_url(), console) {}

QXCDataFetcher::QXCDataFetcher(std::string url, std::ostream& console, DownloadOptions options)
    : QXCDataFetcher(kQxcGame, std::move(url), console, std::move(options)) {}

// The other constructors all end up here. Only the addresses of the game and the console are kept,
// so both must outlive the fetcher. An empty sleeper is replaced by sleep_seconds, since calling
// an empty std::function would throw.
QXCDataFetcher::QXCDataFetcher(const Game& game, std::string url, std::ostream& console,
                               DownloadOptions options)
    : lottery_type(game.code),
      qxc_url(std::move(url)),
      headers(download_headers()),
      timeout(options.timeout),
      limits(options.limits),
      deadline(options.deadline),
      game_(&game),
      console_(&console),
      sleep_(options.sleep ? std::move(options.sleep) : Sleeper(sleep_seconds)) {}

Result<std::vector<DrawRecord>> QXCDataFetcher::fetch_draws(int max_retries,
                                                            std::stop_token stop) const {
  if (max_retries <= 0) return Failure{"没有进行下载：尝试次数为 " + std::to_string(max_retries)};
  const StopCheck check(stop);
  // The address is checked once, but a bad one is reported inside the loop, after the first
  // attempt has been announced.
  const Result<void> usable = check_request_url(qxc_url);
  // The time the download has taken: the attempts as measured, the pauses at their length.
  std::chrono::milliseconds used{0};
  // Reaching the deadline exactly counts as out of time: with 360 s allowed and 358 s used, a 2 s
  // pause is refused.
  const auto out_of_time = [&](int pause) {
    return used + std::chrono::seconds(pause) >= deadline;
  };
  const auto ran_out = [&](int attempts) {
    return Failure{after_attempts(overall_deadline_text(deadline), attempts)};
  };
  std::string error;
  for (int attempt = 1; attempt <= max_retries; ++attempt) {
    check.now();  // also after every pause
    *console_ << "正在获取" << game_->name << "数据 (尝试 " << attempt << "/" << max_retries
              << ")..." << '\n';
    if (!usable) {  // every attempt would fail the same way
      *console_ << "获取" << game_->name << "数据出错：" << usable.error() << '\n';
      return Failure{usable.error()};
    }
    const auto started = std::chrono::steady_clock::now();
    const auto measure = [&] {
      // Rounding up means even an attempt shorter than a millisecond uses some of the budget.
      used +=
          std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    };
    TransferLimits attempt_limits = limits;
    // After 200 s of transfer and a 2 s pause, a 360 s deadline leaves the next attempt at most
    // 158 s. The out_of_time checks before each pause keep this difference positive for every
    // later attempt.
    attempt_limits.deadline = std::min(limits.deadline, deadline - used);
    try {
      HttpResult result =
          http_get(HttpRequest{qxc_url, headers, timeout, attempt_limits, {}, stop});
      if (!result) error = result.error();
      if (result) {
        const long status = result->status;
        if (status == kHttpTooManyRequests) {
          measure();
          // The wait grows with the attempt number: 2 s, 4 s, then 6 s.
          const int wait = kPauseFactorAfterTooMany * attempt;
          // Kept for the final message, in case this was the last attempt allowed.
          error = http_status_text(status);
          if (out_of_time(wait)) {
            *console_ << "获取" << game_->name << "数据出错：" << error << '\n';
            return ran_out(attempt);
          }
          *console_ << "请求过于频繁，等待 " << wait << " 秒后重试..." << '\n';
          sleep_(wait, stop);
          used += std::chrono::seconds(wait);
          // This attempt is already measured, so it must not reach the measure() below and be
          // charged twice.
          continue;
        }
        if (status != kHttpOk) {
          *console_ << "获取" << game_->name << "数据失败，状态码：" << status << '\n';
          // Any other status ends the download at once, whatever attempts remain.
          return Failure{after_attempts(http_status_text(status), attempt)};
        }
        // A body that only the connection's close ended may have been cut mid-line.
        std::vector<DrawRecord> records = read_download_draws(trusted_body(*result), *game_);
        std::string().swap(
            result->body);  // the body is read; free it before the records are ordered
        const auto ordered = order_newest_first(records);
        if (ordered) {
          *console_ << "成功获取 " << records.size() << " 期" << game_->name << "数据" << '\n';
          return records;
        }
        // Records that cannot be ordered are dropped and the download is tried again.
        error = ordered.error();
      }
    } catch (const Stopped&) {
      // Caught ahead of the general handlers so that a stop is never taken for a failed attempt
      // and retried.
      throw;
    } catch (const std::bad_alloc&) {  // a huge body: a failed attempt
      error = "内存不足";
    } catch (const std::exception& e) {
      error = e.what();
    }
    measure();
    // An attempt cut short by the time left has that for its reason, whatever ended it.
    if (used >= deadline) error = overall_deadline_text(deadline);
    *console_ << "获取" << game_->name << "数据出错：" << error << '\n';
    if (attempt < max_retries) {
      if (out_of_time(kPauseAfterFailure)) return ran_out(attempt);
      sleep_(kPauseAfterFailure, stop);
      used += std::chrono::seconds(kPauseAfterFailure);
    }
  }
  // Only a "too many requests" answer pauses after the final attempt, and no further loop pass
  // would notice a stop made then.
  check.now();  // a stop during the last pause
  return Failure{after_attempts(error, max_retries)};
}

// An empty list may also mean that the source held no draws; callers who must tell the two apart
// need fetch_draws.
std::vector<DrawRecord> QXCDataFetcher::fetch_qxc_data(int max_retries) const {
  Result<std::vector<DrawRecord>> draws = fetch_draws(max_retries);
  if (!draws) return {};
  return std::move(*draws);
}

Result<void> QXCDataFetcher::save_draws(const std::vector<DrawRecord>& data,
                                        const std::string& filename) const {
  // Formatting comes before any writing, so records that cannot be formatted leave the existing
  // file alone.
  auto contents = format_history_text(data, *game_);
  // In the system's line ends, for the editors there; every reader takes either.
  Result<void> saved =
      contents ? write_file_atomically(filename, with_native_line_ends(std::move(*contents)))
               : Failure{contents.error()};
  if (!saved) {
    *console_ << save_failure_text(saved.error()) << '\n';
    return saved;
  }
  *console_ << "数据已保存到 " << filename << '\n';
  return {};
}

bool QXCDataFetcher::save_to_file(const std::vector<DrawRecord>& data,
                                  const std::string& filename) const {
  return save_draws(data, filename).ok();
}

Result<std::vector<DrawRecord>> QXCDataFetcher::load_draws(const std::string& filename,
                                                           SkippedLines* left_out) const {
  std::error_code ec;
  // Only a definite absence is reported as a missing file. If the check itself fails, ec is set
  // and the read below supplies the reason.
  if (!std::filesystem::exists(file_path(filename), ec) && !ec)
    return Failure{"文件不存在：" + filename};
  const auto bytes = read_history_file(filename);
  if (!bytes) return Failure{"读取数据失败：" + bytes.error()};
  auto records = parse_history_text(*bytes, left_out, *game_);
  if (!records) {
    if (left_out != nullptr) *left_out = {};  // nothing was read, so nothing was left out
    return Failure{"读取数据失败：" + records.error()};
  }
  return std::move(*records);
}

std::vector<DrawRecord> QXCDataFetcher::load_from_file(const std::string& filename,
                                                       SkippedLines* left_out) const {
  Result<std::vector<DrawRecord>> records = load_draws(filename, left_out);
  if (!records) {
    *console_ << records.error() << '\n';
    return {};
  }
  return std::move(*records);
}

}  // namespace tarvelio
