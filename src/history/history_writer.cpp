// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_writer.h"

#include "core/atomic_file.h"
#include "core/file_lock.h"
#include "core/file_path.h"
#include "core/local_time.h"
#include "history/download_failure.h"
#include "history/draw_file_import.h"
#include "history/history_file.h"
#include "history/lenient_read.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace tarvelio {

namespace {

// How many backups of one history are kept.
constexpr std::size_t kKeptBackups = 5;

// How many held draws an import may contradict before it is refused (see contradicts).
constexpr std::size_t kContradictions = 3;

// What an update finds in the history file before it writes.
struct HeldHistory {
  // The file's text when its draws read as written: they are read again as they are merged, so
  // that those the new draws hold are never kept.
  std::string text;
  std::size_t text_draws = 0;
  std::vector<DrawRecord> draws;  // else what could be read of the file
  bool needs_backup = false;      // the file does not read as written: it is kept before replacing
  std::vector<std::string> notes;
};

// What is found in the history file at `path` (nothing when there is no file), or why it must not
// be written at all: it cannot be read, or it holds something but no draw, so it is not a history.
// A file whose every line is blank, a comment or a draw reads as written; any other line is left
// out, listed in a note, and the file is kept before it is replaced.
Result<HeldHistory> read_held_history(const std::string& path, const Game& game) {
  HeldHistory held;
  std::error_code ec;
  if (!std::filesystem::exists(file_path(path), ec) && !ec) return held;
  Result<std::string> bytes = read_history_file(path);
  if (!bytes) return Failure{"本地历史数据文件无法读取（" + bytes.error() + "），未写入：" + path};
  SkippedLines skipped;
  // Only counted here: the merge reads them again, as it goes, keeping those the new draws lack.
  const Result<std::size_t> strict = read_history_text(
      *bytes, [](DrawRecord&&) {}, &skipped, game);
  std::size_t draws = 0;
  std::string problem;
  if (strict) {
    held.text = std::move(*bytes);
    held.text_draws = draws = *strict;
    if (skipped.count == 0) return held;
    problem = "第" + std::to_string(skipped.first.front()) + "行不是开奖数据";
  } else {
    problem = strict.error();
    skipped = {};
    held.draws = read_draws_leniently(*bytes, &skipped, game);
    draws = held.draws.size();
  }
  if (draws == 0 && skipped.count > 0) return Failure{path + "不是开奖历史文件，未写入"};
  held.needs_backup = true;
  std::string note =
      "本地历史数据文件格式有误（" + problem + "），已读取其中的" + std::to_string(draws) + "期";
  if (skipped.count > 0) {
    note += "，跳过" + std::to_string(skipped.count) + "行：" + listed_lines(skipped);
  }
  held.notes.push_back(std::move(note));
  return held;
}

// The new draws merged with the held ones; the held text is let go once read.
MergedDraws merge_held(std::vector<DrawRecord> incoming, HeldHistory& held, const Game& game) {
  if (held.text.empty()) return merge_draws(std::move(incoming), std::move(held.draws));
  DrawMerge merge(std::move(incoming), held.text_draws);
  // It read as written a moment ago, and reads the same again.
  (void)read_history_text(
      held.text, [&](DrawRecord&& draw) { merge.add_local(std::move(draw)); }, nullptr, game);
  std::string().swap(held.text);
  return std::move(merge).finish();
}

// Keeps the file at `path` as it is under a new name beside it: a second link where the file
// system allows one (no byte is read, so an unreadable file is kept too), else a copy.
Result<std::string> back_up(const std::string& path, std::time_t now) {
  const std::string stem = path + "." + local_time_stamp(now);
  // The file the history's links lead to, found under the rule a save follows them by.
  const Result<std::string> kept = file_written_by_save(path);
  if (!kept) return Failure{kept.error()};
  for (int attempt = 1; attempt < 100; ++attempt) {
    const std::string backup =
        stem + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ".bak";
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file_path(backup), ec))) continue;
    // A link never replaces what is there: a backup made meanwhile under that name stays.
    std::filesystem::create_hard_link(file_path(*kept), file_path(backup), ec);
    if (!ec) return backup;
    if (ec == std::errc::file_exists) continue;
    const Result<std::string> bytes = read_history_file(*kept);
    if (!bytes) return Failure{bytes.error()};
    if (Result<void> copied = write_file_atomically(backup, *bytes); !copied) {
      return Failure{copied.error()};
    }
    return backup;
  }
  return Failure{"同名的备份文件过多"};
}

// Where the file named `name` stands among the backups of the history named `history_name`
// (oldest first: by its stamp, then by the number back_up added), when it is one of them.
std::optional<std::pair<std::string, int>> backup_place(std::string_view name,
                                                        std::string_view history_name) {
  constexpr std::size_t kStamp = 15;  // YYYYMMDD-HHMMSS
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!name.starts_with(history_name) || !name.ends_with(".bak")) return std::nullopt;
  name.remove_prefix(history_name.size());
  name.remove_suffix(4);
  if (!name.starts_with('.') || name.size() < 1 + kStamp) return std::nullopt;
  const std::string_view stamp = name.substr(1, kStamp);
  const std::string_view attempt = name.substr(1 + kStamp);
  if (!digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9))) {
    return std::nullopt;
  }
  if (attempt.empty()) return std::pair{std::string(stamp), 1};
  if (!attempt.starts_with('-') || attempt.size() > 3 || !digits(attempt.substr(1))) {
    return std::nullopt;
  }
  return std::pair{std::string(stamp), std::stoi(std::string(attempt.substr(1)))};
}

// Removes the oldest backups of the history at `path` beyond the newest kKeptBackups. Only files
// named as back_up names them are touched; one that cannot be removed stays.
void prune_backups(const std::string& path) {
  const std::filesystem::path history = file_path(path);
  const std::filesystem::path folder =
      history.has_parent_path() ? history.parent_path() : std::filesystem::path(".");
  const std::string history_name = path_text(history.filename());
  std::vector<std::pair<std::pair<std::string, int>, std::filesystem::path>> backups;
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const auto place = backup_place(path_text(entry->path().filename()), history_name);
    std::error_code type_error;
    if (place && entry->symlink_status(type_error).type() == std::filesystem::file_type::regular) {
      backups.emplace_back(*place, entry->path());
    }
  }
  if (backups.size() <= kKeptBackups) return;
  std::sort(backups.begin(), backups.end());
  for (std::size_t i = 0; i + kKeptBackups < backups.size(); ++i) {
    std::error_code kept;
    std::filesystem::remove(backups[i].second, kept);
  }
}

// Whether the new draws contradict the history so widely that they are taken for another game's
// results rather than corrections: kContradictions or more of the held draws they name, and more
// than a tenth of them, with another date or other numbers.
bool contradicts(const MergedDraws& merged) {
  const std::size_t named = merged.incoming - merged.added;
  const std::size_t differing = merged.changed.size();
  return differing >= kContradictions && differing * 10 > named;
}

bool is_special_file(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status info = std::filesystem::status(file_path(path), ec);
  return !ec && info.type() != std::filesystem::file_type::regular;
}

// Beside the file that the history's links lead to, so that every name of one history takes the
// same lock; in its folder's real path, so that a failure names it plainly.
Result<std::string> lock_path_of(const std::string& path) {
  const Result<std::string> written = file_written_by_save(path);
  if (!written) return Failure{written.error()};
  const std::filesystem::path file = file_path(*written);
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::canonical(file.has_parent_path() ? file.parent_path() : ".", ec);
  return (ec ? *written : path_text(folder / file.filename())) + ".lock";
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

  Result<HeldHistory> held = read_held_history(path, fetcher.game());
  if (!held) return Failure{held.error()};
  if (how == HistoryWrite::replace) {
    // Read only to tell whether the file may be written.
    std::string().swap(held->text);
    held->draws = {};
    order_by_date_then_issue(incoming);
    written.draws = std::move(incoming);
  } else {
    MergedDraws merged = merge_held(std::move(incoming), *held, fetcher.game());
    if (how == HistoryWrite::merge_agreeing && contradicts(merged)) {
      return Failure{"文件中" + std::to_string(merged.changed.size()) +
                     "期与本地历史不符，可能不是" + std::string(fetcher.game().name) +
                     "的开奖数据，未导入任何数据"};
    }
    written.draws = std::move(merged.draws);
    merged.draws.clear();
    written.merged = std::move(merged);
  }
  written.notes = std::move(held->notes);
  if (held->needs_backup) {
    Result<std::string> backup = back_up(path, now);
    if (!backup) {
      return Failure{
          save_failure_text("无法备份原文件（" + backup.error() + "），未覆盖：" + path)};
    }
    written.notes.push_back("已备份原文件为 " + *backup);
    prune_backups(path);
  }
  if (Result<void> saved = save(written.draws, path, fetcher); !saved) {
    return Failure{saved.error()};
  }
  return written;
}

}  // namespace tarvelio
