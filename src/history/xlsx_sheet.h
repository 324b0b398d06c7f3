// SPDX-License-Identifier: GPL-3.0-or-later
// The first worksheet of an .xlsx workbook as rows of cell texts, for importing draws from a
// spreadsheet. What is unpacked is bounded, so a crafted file cannot exhaust memory.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <functional>
#include <span>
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
};

// A row's number as the sheet shows it (from 1) and the texts of its first kSheetColumnsRead
// columns, empty for a cell that holds nothing.
using SheetRowVisitor =
    std::function<void(std::size_t row_number, std::span<const std::string> cells)>;

// Calls `visit` for each row of the first sheet in workbook order that holds a cell, top to
// bottom. Strings (shared or inline) are given as stored; a number formatted as a date or a
// date-time gives its day as YYYY-MM-DD (1900 or 1904 date system, as the workbook says); other
// numbers their value, whole ones without a decimal point. A failure, in the user's language,
// when the bytes are not a workbook that reads or a part is larger than `limits` allow.
Result<void> read_first_sheet(std::string_view zip_bytes, const SheetRowVisitor& visit,
                              SheetLimits limits = {});

}  // namespace tarvelio
