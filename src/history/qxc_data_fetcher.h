// SPDX-License-Identifier: GPL-3.0-or-later
// The draw history's front door: saving and loading the local history file and downloading it
// from the draw source, reporting on the console stream given at construction. The work itself
// is done in history_file (the text and the file) and draw_download (the body and its order).
#pragma once

#include "history/draw_download.h"
#include "history/draw_record.h"
#include "history/history_file.h"
#include "history/http_client.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace tarvelio {

// Pauses the calling thread for whole seconds; the download's waits between attempts go
// through it so that tests can record them instead of waiting.
using Sleeper = std::function<void(int seconds)>;

void sleep_seconds(int seconds);

struct DownloadOptions {
  // For connecting and for each wait for data.
  std::chrono::milliseconds timeout{15'000};
  Sleeper sleep = sleep_seconds;
  TransferLimits limits{};  // of each attempt
};

class QXCDataFetcher {
 public:
  // Downloads from the draw source URL of the run (draw_source_url()).
  explicit QXCDataFetcher(std::ostream& console = std::cout);
  // Downloads from `url` (the command line's --source).
  explicit QXCDataFetcher(std::string url, std::ostream& console = std::cout,
                          DownloadOptions options = {});

  // The whole draw history, newest first by issue number (empty when the source holds no draw
  // line), or why no attempt succeeded: the reason of the last failed attempt, with the number
  // of attempts made when there were several. Makes up to `max_retries` attempts, pausing
  // between them; an attempt beyond its `limits` fails like any other. A body that only the
  // connection's close ended may have been cut, so its last line counts only when a line feed
  // ends it. Reports every step on the console and never throws.
  Result<std::vector<DrawRecord>> fetch_draws(int max_retries = 3) const;

  // fetch_draws, with an empty list for a failure.
  std::vector<DrawRecord> fetch_qxc_data(int max_retries = 3) const;

  // Writes the two header lines and one line per record, in list order. The file is
  // replaced atomically: a failed save leaves the previous file as it was. The reason of a
  // failure also goes to `error` when given.
  bool save_to_file(const std::vector<DrawRecord>& data,
                    const std::string& filename = kHistoryFileName,
                    std::string* error = nullptr) const;

  // The records in file order; empty when the file is missing, unreadable, not UTF-8, or
  // holds a malformed draw line anywhere.
  std::vector<DrawRecord> load_from_file(const std::string& filename = kHistoryFileName) const;

  const std::string lottery_type = "qxc";
  const std::string qxc_url;
  // Sent with every download, in this order, in place of the client's own headers.
  const std::vector<HttpHeader> headers;
  const std::chrono::milliseconds timeout;
  const TransferLimits limits;

 private:
  std::ostream* console_;
  Sleeper sleep_;
};

}  // namespace tarvelio
