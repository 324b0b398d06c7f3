// SPDX-License-Identifier: GPL-3.0-or-later
// When a freshly downloaded (or imported) history may replace the local one. A source that
// answers with a cut or stale copy must not wipe out draws that the history file already holds.
#pragma once

#include "history/draw_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// Why `incoming` must not replace `local`, or nullopt when it may. It must not when its newest
// issue is older than the newest issue held locally, or when it holds fewer than half as many
// draws: either means draws were lost on the way. Trimming a few old draws is fine. The reason
// names the incoming list by `incoming_name` ("下载的数据", "导入的数据").
std::optional<std::string> refuse_replacement(const std::vector<DrawRecord>& incoming,
                                              const std::vector<DrawRecord>& local,
                                              std::string_view incoming_name = "下载的数据");

// The records of the history file at `path`, read without a word on the console; empty when it
// is missing or does not read (such a file may be replaced by any download).
std::vector<DrawRecord> read_history_quietly(const std::string& path);

}  // namespace tarvelio
