// SPDX-License-Identifier: GPL-3.0-or-later
// Writing new draws into the history file without losing any it holds: under an exclusive lock
// the file is read, merged with the new draws and written, so that two updates at once (two
// windows, a window and the command line) take turns and both sets of draws survive. A file
// that does not read as written is merged with what can be read of it and kept beside it first;
// one that cannot be read, or holds no draw among lines that are not comments, is never written.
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
  merge,           // the new draws plus every held draw they lack; theirs win where both differ
  merge_agreeing,  // the same, refused when they contradict the held draws widely (an import)
  replace          // the new draws alone, as the user asked explicitly
};

struct WrittenHistory {
  std::vector<DrawRecord> draws;      // as written, newest first
  std::optional<MergedDraws> merged;  // counts of a merge (its draws moved into `draws`)
  std::vector<std::string> notes;     // what was found on the way, in order, one line each
};

// How long an update waits for another one to finish writing.
inline constexpr std::chrono::seconds kHistoryLockPatience{30};

// Writes `incoming` (not empty) into the history file at `path` as `how` says, through `fetcher`
// (which prints where it saved). The lock is "<the file's real path>.lock"; the file is read
// under it, in every mode. A file that cannot be read fails the write, and so does one that
// holds no draw but holds a line that is neither blank nor a comment: it is not a history
// ("PATH不是开奖历史文件，未写入"); an empty file or one of comments only is written. A file
// with any other line that does not read as a draw is read leniently, the lines left out listed
// in a note, and kept as "<path>.<YYYYMMDD-HHMMSS>[-N].bak" (`now`, local time) before it is
// replaced; of these backups the newest 5 are kept. With merge_agreeing, new draws of which 3 or
// more, and more than a tenth, of those whose issue the history holds (issue_identity) differ
// from the held draw are refused as a whole. A FIFO, device or other special file at `path` is
// written into as it is, without lock or merge. A failure says why, with the file as it was (a
// backup already made stays).
//
// No history is written without the lock held: one that cannot be had fails the write, naming
// the lock file. The real path is where the links lead, each followed under the rule of
// write_file_atomically for shared folders.
Result<WrittenHistory> write_history(
    std::vector<DrawRecord> incoming, const std::string& path, HistoryWrite how,
    const QXCDataFetcher& fetcher, std::time_t now = std::time(nullptr),
    std::chrono::milliseconds lock_patience = kHistoryLockPatience);

}  // namespace tarvelio
