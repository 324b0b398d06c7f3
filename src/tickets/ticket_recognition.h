// SPDX-License-Identifier: GPL-3.0-or-later
// Recognition of 7-star tickets in pasted free text: the line parser, the extraction of every
// ticket of a text, and the format cleaning that rewrites recognised lines in normal form.
// All are pure functions of their input text and accept any bytes (invalid UTF-8 included).
#pragma once

#include "core/text_utils.h"
#include "core/ticket.h"
#include "tickets/compound_ticket.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelio {

// A ticket with the trimmed line it was read from.
struct RecognizedTicket {
  Ticket ticket;
  std::string source_text;

  friend bool operator==(const RecognizedTicket&, const RecognizedTicket&) = default;
};

// The characters of `text` without its sequence-number annotations. In brackets
// ("(序列号:1,851,842)" as the prediction report writes it) an annotation is left out up to the
// closing bracket or the end of the text; bare ("最近一期序列号：2,091,836") the label, colon and
// number are left out. Their digits would otherwise run into the ticket or make one up.
std::u32string without_annotations(std::string_view text);

// Calls `visit` with each line of `text`, cut at line feeds and trimmed.
template <typename Visit>
void for_each_trimmed_line(std::string_view text, Visit visit) {
  while (true) {
    const std::size_t end = text.find('\n');
    visit(text::trim(text.substr(0, end)));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// "762913+11": the six front digits together, "+", the back number in decimal.
std::string normal_form(const Ticket& ticket);

// How one line reads: its single tickets, or one 复式 ticket of two or more 注 (not expanded),
// or nothing.
struct LineReading {
  std::vector<Ticket> tickets;  // one, or several when the line holds several in plus form
  std::optional<CompoundTicket> compound;

  bool recognized() const { return !tickets.empty() || compound.has_value(); }
};

// One line of pasted text. Recognises the plus form ("(01) 860115 + 2"), the count form
// ("76291311", "7 6 2 9 1 3 11"), several plus-form tickets on a line ("762913+11 123456+7") and
// the 复式 notation ("14|4|2|6|9|5+5,7"). Sequence-number annotations such as
// "(序列号:12,901,728)" are passed over so that their digits never join a ticket. A back number
// that is no valid one (above 14) makes the line unrecognised: it is never cut to one digit.
LineReading read_ticket_line(std::string_view line);

// The draw entry (or any one line) to one ticket: nothing when it holds no ticket, or more than
// one.
std::optional<Ticket> parse_qxc_number(std::string_view text);

// Whether a line that holds no ticket still looks like one and is worth naming to the user: it
// holds four digits or more outside sequence-number annotations.
bool looks_like_ticket(std::string_view line);

// Whether a line that gave no ticket begins like one (an indexed report line, or digits): the
// cleaning drops such a line.
bool begins_like_ticket(std::string_view line);

// Whether a line is one of the example text's headings ("支持…", "标准…", "预测…", "空格…"),
// which the cleaning drops before reading it: "预测 762913+11" is a heading, not a ticket.
bool is_heading(std::string_view line);

// A line of pasted text that gave no ticket although it looks like one.
struct UnreadLine {
  enum class Reason {
    not_recognized,
    compound_too_large,  // a 复式 ticket of more than kMaxCompoundTickets 注
    text_too_large       // its 复式 ticket would bring the text above kMaxPastedTickets 注
  };
  std::size_t line = 0;  // counting from 1
  std::string source;    // the trimmed line
  Reason reason = Reason::not_recognized;
  std::uint64_t count = 0;  // the 复式 ticket's 注 when refused for its size

  friend bool operator==(const UnreadLine&, const UnreadLine&) = default;
};

// The unread lines of a text: the first few in full, the rest only counted, so that a long text
// of them takes no room.
struct UnreadLines {
  static constexpr std::size_t kKept = 5;
  std::vector<UnreadLine> first;  // at most kKept, in line order
  std::size_t count = 0;          // all of them

  void add(UnreadLine line) {
    if (first.size() < kKept) first.push_back(std::move(line));
    ++count;
  }
  bool empty() const { return count == 0; }

  friend bool operator==(const UnreadLines&, const UnreadLines&) = default;
};

// A line that gave tickets, and where they stand in PastedTickets::tickets.
struct ReadLine {
  std::size_t line = 0;  // counting from 1
  std::string source;    // the trimmed line
  std::optional<CompoundTicket> compound;
  std::size_t first = 0;  // its first ticket
  std::size_t count = 0;  // its number of tickets (a 复式 ticket's 注)
};

// All 复式 tickets of one text together expand to at most this many 注; further ones are refused.
inline constexpr std::uint64_t kMaxPastedTickets = 1'000'000;

// Every ticket of a text, 复式 tickets expanded, with the lines they came from and the lines that
// look like tickets but gave none.
struct PastedTickets {
  std::vector<Ticket> tickets;  // in line order
  std::vector<ReadLine> lines;
  UnreadLines unread;
};

PastedTickets read_pasted_tickets(std::string_view text);

// Every ticket of `text` in line order, each with its line: 复式 tickets expanded.
std::vector<RecognizedTicket> extract_all_numbers(std::string_view text);

struct FormatCleaning {
  std::string text;             // the kept lines joined by line feeds, none after the last
  std::int64_t recognized = 0;  // tickets (注) written in normal form
  int skipped = 0;              // dropped lines that looked like tickets
  UnreadLines unread{};         // lines that look like tickets and gave none, dropped or kept

  friend bool operator==(const FormatCleaning&, const FormatCleaning&) = default;
};

// The cleaning's walk over the lines of `text`, for any game: blank lines and headings dropped;
// `read(line, number, keep, result)` writes a recognised line through `keep` and returns true;
// a line it does not recognise is named when `looks_like(line)`, then dropped and counted when
// it begins like a ticket, kept otherwise.
template <typename Read, typename LooksLike>
FormatCleaning clean_lines(std::string_view text, Read read, LooksLike looks_like) {
  FormatCleaning result;
  bool first = true;
  const auto keep = [&](std::string_view line) {
    if (!first) result.text += '\n';
    result.text += line;
    first = false;
  };
  std::size_t number = 0;
  for_each_trimmed_line(text, [&](std::string_view line) {
    ++number;
    if (line.empty() || is_heading(line)) return;
    if (read(line, number, keep, result)) return;
    if (looks_like(line)) result.unread.add(UnreadLine{number, std::string(line)});
    if (begins_like_ticket(line)) {
      ++result.skipped;
    } else {
      keep(line);
    }
  });
  return result;
}

// Rewrites each recognised line in normal form (a line of several tickets as one line each),
// drops blank lines and the example's headings, drops (and counts) unrecognised lines that begin
// like tickets, and keeps every other line, 复式 lines refused for their size among them.
FormatCleaning clean_format(std::string_view text);

// "第3行：762913+15" for each kept unread line, then how many more there are; headed by how many
// there are in all. Empty when there are none.
std::string unread_lines_text(const UnreadLines& unread);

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
