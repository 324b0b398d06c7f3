// SPDX-License-Identifier: GPL-3.0-or-later
// Recognition of 7-star tickets in pasted free text: the line parser, the extraction of every
// ticket of a text, and the format cleaning that rewrites recognised lines in normal form.
// All are pure functions of their input text and accept any bytes (invalid UTF-8 included).
#pragma once

#include "core/ticket.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// A ticket with the trimmed line it was read from.
struct RecognizedTicket {
  Ticket ticket;
  std::string source_text;

  friend bool operator==(const RecognizedTicket&, const RecognizedTicket&) = default;
};

// "762913+11": the six front digits together, "+", the back number in decimal.
std::string normal_form(const Ticket& ticket);

// One line (or the draw entry) to at most one ticket. Recognises the plus form ("(01) 860115 + 2")
// and the count form ("76291311", "7 6 2 9 1 3 11"); sequence-number annotations such as
// "(序列号:12,901,728)" are passed over so that their digits never join the ticket.
std::optional<Ticket> parse_qxc_number(std::string_view text);

// Every recognised line of `text`, at most one ticket a line, in line order.
std::vector<RecognizedTicket> extract_all_numbers(std::string_view text);

struct FormatCleaning {
  std::string text;  // the kept lines joined by line feeds, none after the last
  int recognized = 0;
  int skipped = 0;

  friend bool operator==(const FormatCleaning&, const FormatCleaning&) = default;
};

// Rewrites each recognised line in normal form, drops blank lines and the example's headings,
// drops (and counts) unrecognised lines that look like tickets, and keeps every other line.
FormatCleaning clean_format(std::string_view text);

// What the prediction area holds when the dialog opens: fourteen lines, no final line feed.
inline constexpr std::string_view kExampleText =
    "支持多种格式，系统会自动识别：\n"
    "\n"
    "标准格式：\n"
    "762913+11\n"
    "123456+7\n"
    "\n"
    "预测结果格式（可直接复制粘贴）：\n"
    "(01) 860115 + 2 (序列号:12,901,728)\n"
    "(02) 664388 + 2 (序列号:9,965,823)\n"
    "(03) 801343 + 7 (序列号:12,020,153)\n"
    "\n"
    "空格分隔格式：\n"
    "7 6 2 9 1 3 + 11\n"
    "1 2 3 4 5 6 + 7";

}  // namespace tarvelio
