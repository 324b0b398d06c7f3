// SPDX-License-Identifier: GPL-3.0-or-later
// The history text file: its two header lines, one draw line per record, and reading it back.
#pragma once

#include "core/bounded_read.h"
#include "core/game.h"
#include "core/result.h"
#include "history/draw_record.h"
#include "history/http_client.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

inline constexpr const char* kHistoryFileName = kQxcGame.history_file.data();

// What any file the program reads may hold (as much as a download may bring), and how long a
// pipe given as one may keep it waiting.
inline constexpr ReadBounds kInputBounds{TransferLimits{}.max_body_bytes, std::chrono::seconds(10)};

struct SkippedLines;

// The records of a history file's bytes of `game`, in file order; a failure when the text is
// not UTF-8 or holds a malformed draw line. Lines too short for a draw (七星彩: fewer than nine
// fields) are no failure; when `short_lines` is given, those that are neither blank nor a
// comment are counted there by line number.
Result<std::vector<DrawRecord>> parse_history_text(std::string_view bytes,
                                                   SkippedLines* short_lines = nullptr,
                                                   const Game& game = kQxcGame);

// The same reading with each record handed to `take` as it is read rather than kept (a failure
// may come after some were handed over): how many there were, or the same failure.
Result<std::size_t> read_history_text(std::string_view bytes,
                                      const std::function<void(DrawRecord&&)>& take,
                                      SkippedLines* short_lines = nullptr,
                                      const Game& game = kQxcGame);

// The whole history file of `game` for `data`: the game's two header lines, then one line per
// record. A failure for a record that would not read back as itself (an issue that is empty,
// holds white space or begins with "#").
Result<std::string> format_history_text(const std::vector<DrawRecord>& data,
                                        const Game& game = kQxcGame);

// The bytes of a file, read within `bounds` (see read_bounded_file); a failure with the reason
// when it cannot be opened or read.
Result<std::string> read_history_file(const std::string& filename,
                                      const ReadBounds& bounds = kInputBounds);

}  // namespace tarvelio
