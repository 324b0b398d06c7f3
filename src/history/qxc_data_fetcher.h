// SPDX-License-Identifier: GPL-3.0-or-later
// The draw history's front door: saving and loading the local history file and downloading it
// from the draw source, reporting on the console stream given at construction (standard output
// when none is). The work itself is done in history_file (the text and the file) and
// draw_download (the body and its order).
#pragma once

#include "history/draw_download.h"
#include "history/draw_record.h"
#include "history/history_file.h"
#include "history/http_client.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio {

// Pauses the calling thread for whole seconds, or until `stop` is requested; the download's
// waits between attempts go through it so that tests can record them instead of waiting.
using Sleeper = std::function<void(int seconds, std::stop_token stop)>;

void sleep_seconds(int seconds, std::stop_token stop);

// How many attempts a download makes unless told otherwise.
inline constexpr int kDownloadAttempts = 3;

struct DownloadOptions {
  // For connecting and for each wait for data.
  std::chrono::milliseconds timeout{15'000};
  Sleeper sleep = sleep_seconds;
  TransferLimits limits{};  // of each attempt
  // For the whole download: every attempt and every pause between them. An attempt gets at
  // most what is left of it, and a pause that would reach it ends the download instead. The
  // pauses count at their length, also when a test's sleeper takes no time over them.
  std::chrono::milliseconds deadline{360'000};
};

class QXCDataFetcher {
 public:
  // Downloads from the draw source URL of the run (draw_source_url()) and reports on standard
  // output.
  QXCDataFetcher();
  // The same, reporting on `console`, which outlives the fetcher.
  explicit QXCDataFetcher(std::ostream& console);
  // Downloads from `url` (the command line's --source).
  QXCDataFetcher(std::string url, std::ostream& console, DownloadOptions options = {});
  // The same for another game's history: its draw lines, its file's header, its name in the
  // console lines.
  QXCDataFetcher(const Game& game, std::string url, std::ostream& console,
                 DownloadOptions options = {});

  const Game& game() const { return *game_; }

  // The whole draw history, newest first by issue number (empty when the source holds no draw
  // line), or why no attempt succeeded: the reason of the last failed attempt, with the number
  // of attempts made when there were several. Makes up to `max_retries` attempts, pausing
  // between them; an attempt beyond its `limits` fails like any other, and all of them with
  // their pauses end within `deadline`, which is the reason then. An address that cannot be
  // requested at all (check_request_url) fails at once, without a retry. A body that only the
  // connection's close ended may have been cut, so its last line counts only when a line feed
  // ends it. Reports every step on the console. Once `stop` is requested the transfer or pause
  // under way ends within moments and Stopped is thrown, with nothing more reported; nothing
  // else is thrown.
  Result<std::vector<DrawRecord>> fetch_draws(int max_retries = kDownloadAttempts,
                                              std::stop_token stop = {}) const;

  // fetch_draws, with an empty list for a failure.
  std::vector<DrawRecord> fetch_qxc_data(int max_retries = kDownloadAttempts) const;

  // Writes the two header lines and one line per record, in list order, and says so on the
  // console, or why it could not. The file is replaced atomically: a failed save leaves the
  // previous file as it was.
  Result<void> save_draws(const std::vector<DrawRecord>& data,
                          const std::string& filename = kHistoryFileName) const;
  // save_draws, with true for success.
  bool save_to_file(const std::vector<DrawRecord>& data,
                    const std::string& filename = kHistoryFileName) const;

  // The records in file order, or why there are none: the file is missing, unreadable, not
  // UTF-8, or holds a malformed draw line anywhere. Prints nothing. Lines left out that are
  // neither blank nor a comment are counted in `left_out` when it is given.
  Result<std::vector<DrawRecord>> load_draws(const std::string& filename = kHistoryFileName,
                                             SkippedLines* left_out = nullptr) const;
  // load_draws, with an empty list for a failure, whose reason goes to the console.
  std::vector<DrawRecord> load_from_file(const std::string& filename = kHistoryFileName,
                                         SkippedLines* left_out = nullptr) const;

  const std::string lottery_type = "qxc";  // the game's id
  const std::string qxc_url;
  // Sent with every download, in this order, in place of the client's own headers.
  const std::vector<HttpHeader> headers;
  const std::chrono::milliseconds timeout;
  const TransferLimits limits;
  const std::chrono::milliseconds deadline;

 private:
  const Game* game_ = &kQxcGame;
  std::ostream* console_;
  Sleeper sleep_;
};

}  // namespace tarvelio
