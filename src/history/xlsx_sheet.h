// SPDX-License-Identifier: GPL-3.0-or-later
// The first worksheet of an .xlsx workbook as rows of cell texts, for importing draws from a
// spreadsheet. What is unpacked is bounded, and every part is read as a stream while it is
// unpacked, keeping only what the sheet's rows need, so that a crafted file can neither exhaust
// memory nor take longer than its unpacked bytes take to read.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace tarvelio {

// Every zip file, and so every .xlsx workbook, starts with these bytes.
inline constexpr std::string_view kZipSignature{"PK\x03\x04", 4};

// Columns read from each row: a draw needs about ten, and a row's last column can be far out.
inline constexpr std::size_t kSheetColumnsRead = 64;

struct SheetLimits {
  std::size_t part_bytes = std::size_t{32} << 20;   // any one part of the workbook, unpacked
  std::size_t total_bytes = std::size_t{64} << 20;  // all the parts read, together
  // A cell's text is given whole up to this many bytes; a longer one is cut to one byte more,
  // so that the caller still sees it is too long for what it looks for.
  std::size_t cell_bytes = 4096;
};

// A row's number as the sheet shows it (from 1) and the texts of its first kSheetColumnsRead
// columns, empty for a cell that holds nothing.
using SheetRowVisitor =
    std::function<void(std::size_t row_number, std::span<const std::string> cells)>;

// Calls `visit` for each row of the first sheet in workbook order that holds a cell, top to
// bottom. Strings (shared or inline) are given as stored; a number formatted as a date or a
// date-time gives its day as YYYY-MM-DD (1900 or 1904 date system, as the workbook says); other
// numbers their value, whole ones without a decimal point. A failure, in the user's language,
// when the bytes are not a workbook that reads or a part is larger than `limits` allow. Throws
// Stopped (core/stop_check.h) once `stop` is requested.
Result<void> read_first_sheet(std::string_view zip_bytes, const SheetRowVisitor& visit,
                              SheetLimits limits = {}, std::stop_token stop = {});

}  // namespace tarvelio
