// When a freshly downloaded history may replace the local one. A source that answers with a cut
// or stale copy must not wipe out draws that the history file already holds.
#pragma once

#include "history/draw_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// Negative, zero or positive as issue `a` is older than, the same as or newer than `b`, both
// read as whole decimal numbers of any length (an optional sign, Unicode digits); nullopt when
// either does not read.
std::optional<int> compare_issues(std::string_view a, std::string_view b);

// Why `downloaded` must not replace `local`, or nullopt when it may. It must not when its
// newest issue is older than the newest issue held locally, or when it holds fewer than half as
// many draws: either means the download lost draws. Trimming a few old draws is fine.
std::optional<std::string> refuse_replacement(const std::vector<DrawRecord>& downloaded,
                                              const std::vector<DrawRecord>& local);

// The records of the history file at `path`, read without a word on the console; empty when it
// is missing or does not read (such a file may be replaced by any download).
std::vector<DrawRecord> read_history_quietly(const std::string& path);

}  // namespace tarvelio
