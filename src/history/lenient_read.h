// SPDX-License-Identifier: GPL-3.0-or-later
// The lenient reading of draw lines shared by a downloaded body and a history file that does not
// read as written: whatever draws can be read, the rest left out.
#pragma once

#include "history/draw_record.h"

#include <string_view>
#include <vector>

namespace tarvelio {

struct SkippedLines;

// Whether a line that is not read as a draw is worth a word to the user: it is neither blank nor
// a "#" comment.
bool worth_a_word(std::string_view line);

// The draw lines of `game` in `text`, in text order. A leading byte-order mark is dropped; only LF
// ends a line (a lone CR is white space inside its line, the CR of CR LF trimmed with it); bad
// UTF-8 becomes U+FFFD. Other lines are left out; when `skipped` is given, those that are neither
// blank nor a "#" comment are counted there by line number, from 1.
std::vector<DrawRecord> read_draws_leniently(std::string_view text, SkippedLines* skipped = nullptr,
                                             const Game& game = kQxcGame);

}  // namespace tarvelio
