// SPDX-License-Identifier: GPL-3.0-or-later
// One draw of the history and the reader of one line of the history text format, shared by
// the history file, the download and the prize check.
#pragma once

#include "core/date.h"
#include "core/game.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

struct DrawRecord {
  std::string issue;  // as written, never normalised
  Date date;
  // Position order. Ranges are not checked on reading: a value of any size reads as the whole
  // number it is (saturated beyond 64 bits) and only the codec rejects the draw. A digit game's
  // draw holds its digits in the first places and zeros after them, with no back number.
  std::array<std::int64_t, 6> front_numbers{};
  std::int64_t back_number = 0;

  friend bool operator==(const DrawRecord&, const DrawRecord&) = default;
};

// A list of draws, newest first, shared read-only between threads and replaced, never changed in
// place.
using DrawList = std::shared_ptr<const std::vector<DrawRecord>>;

// A history line of a game: the issue, the date and the game's numbers (七星彩: nine fields in
// all), then anything, which is ignored.
enum class HistoryLineKind {
  ignored,   // blank, "#" comment, or fewer fields than a draw of the game has
  draw,      // a draw line that reads
  malformed  // enough fields, but the date or a number does not read
};

struct HistoryLine {
  HistoryLineKind kind = HistoryLineKind::ignored;
  DrawRecord record;  // set for draw lines
  std::string error;  // set for malformed lines: what did not read
};

// Reads one line (without its line end) of the history text format of `game`.
HistoryLine read_history_line(std::string_view line, const Game& game = kQxcGame);

// What the fast reader makes of a line: a draw, nothing, or a line it leaves to the Unicode
// reader (which also words what is wrong with it).
enum class PlainRead { ignored, draw, unsure };

struct PlainHistoryLine {
  PlainRead kind;
  std::size_t length;  // of the line, without its line feed
};

// The fast reader on the first line of `text`, which ends at the first line feed (or with the
// text): one pass that splits and sums the fields of an ASCII line as it goes. It answers only
// where the Unicode reader would answer the same; `record` is set for a draw.
PlainHistoryLine read_plain_history_line(std::string_view text, DrawRecord& record,
                                         const Game& game = kQxcGame);

// The reading that decodes every code point and looks it up in the Unicode tables.
// read_history_line and the file and download readers take ASCII lines on the fast reader and
// give every other line to this one; it is also the reference the fuzz targets hold them to.
HistoryLine read_history_line_unicode(std::string_view line, const Game& game = kQxcGame);

// The line that the history file of `game` holds for a record: the issue, the date and the
// game's numbers (七星彩: nine fields), single blanks.
std::string format_history_line(const DrawRecord& record, const Game& game = kQxcGame);
// The same line added to the end of `out`.
void append_history_line(std::string& out, const DrawRecord& record, const Game& game = kQxcGame);

}  // namespace tarvelio
