// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_writer.h"

#include "core/atomic_file.h"
#include "core/file_lock.h"
#include "history/download_failure.h"
#include "history/draw_file_import.h"
#include "history/history_file.h"
#include "history/lenient_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarvelio {

namespace {

// What an update finds in the history file before it writes.
struct HeldHistory {
  std::vector<DrawRecord> draws;
  bool needs_backup = false;  // the file does not read as written: it is kept before replacing
  std::vector<std::string> notes;
};

HeldHistory read_held_history(const std::string& path) {
  HeldHistory held;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return held;
  const Result<std::string> bytes = read_history_file(path);
  if (!bytes) {
    held.needs_backup = true;
    held.notes.push_back("本地历史数据文件无法读取（" + bytes.error() + "），只写入新数据");
    return held;
  }
  Result<std::vector<DrawRecord>> strict = parse_history_text(*bytes);
  if (strict) {
    held.draws = std::move(*strict);
    return held;
  }
  held.needs_backup = true;
  SkippedLines skipped;
  held.draws = read_draws_leniently(*bytes, &skipped);
  std::string note = "本地历史数据文件格式有误（" + strict.error() + "），已读取其中的" +
                     std::to_string(held.draws.size()) + "期";
  if (skipped.count > 0) {
    note += "，跳过" + std::to_string(skipped.count) + "行：" + listed_lines(skipped);
  }
  held.notes.push_back(std::move(note));
  return held;
}

std::string local_stamp(std::time_t now) {
  std::tm parts{};
  localtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  return stamp;
}

// Keeps the file at `path` as it is under a new name beside it: a second link where the file
// system allows one (no byte is read, so an unreadable file is kept too), else a copy.
Result<std::string> back_up(const std::string& path, std::time_t now) {
  const std::string stem = path + "." + local_stamp(now);
  // The file the history's links lead to, found under the rule a save follows them by.
  const Result<std::string> kept = file_written_by_save(path);
  if (!kept) return Failure{kept.error()};
  for (int attempt = 1; attempt < 100; ++attempt) {
    const std::string backup =
        stem + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ".bak";
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(backup, ec))) continue;
    if (::linkat(AT_FDCWD, kept->c_str(), AT_FDCWD, backup.c_str(), 0) == 0) {
      return backup;
    }
    if (errno == EEXIST) continue;
    const std::string link_error = std::strerror(errno);
    const Result<std::string> bytes = read_history_file(*kept);
    if (!bytes) return Failure{bytes.error()};
    if (Result<void> copied = write_file_atomically(backup, *bytes); !copied) {
      return Failure{copied.error()};
    }
    return backup;
  }
  return Failure{"同名的备份文件过多"};
}

bool is_special_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Beside the file that the history's links lead to, so that every name of one history takes the
// same lock; in its folder's real path, so that a failure names it plainly.
Result<std::string> lock_path_of(const std::string& path) {
  const Result<std::string> written = file_written_by_save(path);
  if (!written) return Failure{written.error()};
  const std::filesystem::path file(*written);
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::canonical(file.has_parent_path() ? file.parent_path() : ".", ec);
  return (ec ? *written : (folder / file.filename()).string()) + ".lock";
}

Result<void> save(const std::vector<DrawRecord>& draws, const std::string& path,
                  const QXCDataFetcher& fetcher) {
  if (const Result<void> saved = fetcher.save_draws(draws, path); !saved) {
    return Failure{save_failure_text(saved.error())};
  }
  return {};
}

}  // namespace

Result<WrittenHistory> write_history(std::vector<DrawRecord> incoming, const std::string& path,
                                     HistoryWrite how, const QXCDataFetcher& fetcher,
                                     std::time_t now, std::chrono::milliseconds lock_patience) {
  WrittenHistory written;
  // /dev/stdout and the like hold no history to keep and take no lock beside them.
  if (is_special_file(path)) {
    order_by_date_then_issue(incoming);
    if (Result<void> saved = save(incoming, path, fetcher); !saved) return Failure{saved.error()};
    written.draws = std::move(incoming);
    return written;
  }
  const Result<std::string> lock_path = lock_path_of(path);
  if (!lock_path) return Failure{save_failure_text(lock_path.error())};
  Result<ExclusiveFileLock> lock = ExclusiveFileLock::acquire(*lock_path, lock_patience);
  if (!lock) return Failure{save_failure_text(lock.error())};

  if (how == HistoryWrite::replace) {
    order_by_date_then_issue(incoming);
    written.draws = std::move(incoming);
  } else {
    HeldHistory held = read_held_history(path);
    written.notes = std::move(held.notes);
    if (held.needs_backup) {
      Result<std::string> backup = back_up(path, now);
      if (!backup) {
        return Failure{
            save_failure_text("无法备份原文件（" + backup.error() + "），未覆盖：" + path)};
      }
      written.notes.push_back("已备份原文件为 " + *backup);
    }
    MergedDraws merged = merge_draws(std::move(incoming), std::move(held.draws));
    written.draws = std::move(merged.draws);
    merged.draws.clear();
    written.merged = std::move(merged);
  }
  if (Result<void> saved = save(written.draws, path, fetcher); !saved) {
    return Failure{saved.error()};
  }
  return written;
}

}  // namespace tarvelio
