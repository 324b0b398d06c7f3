// SPDX-License-Identifier: GPL-3.0-or-later
// Writing new draws into the history file without losing any it holds: under an exclusive lock
// the file is read, merged with the new draws and written, so that two updates at once (two
// windows, a window and the command line) take turns and both sets of draws survive. A file
// that does not read as written is merged with what can be read of it and kept beside it first.
#pragma once

#include "history/draw_record.h"
#include "history/history_merge.h"
#include "history/qxc_data_fetcher.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tarvelio {

enum class HistoryWrite {
  merge,   // the new draws plus every held draw they lack
  replace  // the new draws alone, as the user asked explicitly
};

struct WrittenHistory {
  std::vector<DrawRecord> draws;      // as written, newest first
  std::optional<MergedDraws> merged;  // counts of a merge (its draws moved into `draws`)
  std::vector<std::string> notes;     // what was found on the way, in order, one line each
};

// How long an update waits for another one to finish writing.
inline constexpr std::chrono::seconds kHistoryLockPatience{30};

// Writes `incoming` (not empty) into the history file at `path` as `how` says, through `fetcher`
// (which prints where it saved). The lock is "<the file's real path>.lock". A file that does not
// read, or not as written, is read leniently and kept as "<path>.<YYYYMMDD-HHMMSS>.bak" (`now`,
// local time) before it is replaced. A FIFO, device or other special file at `path` is written
// into as it is, without lock or merge. A failure says why, with the file as it was (a backup
// already made stays).
//
// No history is written without the lock held: one that cannot be had fails the write, naming
// the lock file. The real path is where the links lead, each followed under the rule of
// write_file_atomically for shared folders.
Result<WrittenHistory> write_history(
    std::vector<DrawRecord> incoming, const std::string& path, HistoryWrite how,
    const QXCDataFetcher& fetcher, std::time_t now = std::time(nullptr),
    std::chrono::milliseconds lock_patience = kHistoryLockPatience);

}  // namespace tarvelio
