// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/ticket_recognition.h"

#include "core/number_text.h"

#include "core/rule_era.h"
#include "core/text_utils.h"
#include "core/ticket.h"

#include <QtCore/QChar>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>

namespace tarvelio {

namespace {

constexpr std::size_t kFrontDigits = kFrontDigitCount;

// Lines of the example text that only introduce the tickets below them.
constexpr std::array<std::string_view, 4> kHeadingStarts = {"支持", "标准", "预测", "空格"};

// Each character of a ticket text that matters: a digit's value, a plus sign, or white space
// between them.
constexpr int kPlus = -1;
constexpr int kBreak = -2;

// A line with fewer digits than this is a note ("备注 123", "共预测2注"), not a mistyped ticket.
constexpr std::ptrdiff_t kTicketLikeDigits = 4;

bool is_open_paren(char32_t c) { return c == U'(' || c == U'（'; }
bool is_close_paren(char32_t c) { return c == U')' || c == U'）'; }

void skip_white_space(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!text::is_white_space(text::next_code_point(text, next))) return;
    pos = next;
  }
}

// Whether a "序列号" label and its colon (":" or "：", blanks allowed around them) begin at
// `pos`, and where the number after them begins if so.
std::optional<std::size_t> annotation_body(std::string_view text, std::size_t pos) {
  constexpr std::string_view kLabel = "序列号";
  if (!text.substr(pos).starts_with(kLabel)) return std::nullopt;
  pos += kLabel.size();
  skip_white_space(text, pos);
  if (pos >= text.size()) return std::nullopt;
  const char32_t colon = text::next_code_point(text, pos);
  if (colon != U':' && colon != U'：') return std::nullopt;
  skip_white_space(text, pos);
  return pos;
}

// Past a number written with "," separators ("2,091,836") that begins at `pos`.
void skip_grouped_number(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    std::size_t next = pos;
    const char32_t c = text::next_code_point(text, next);
    if (c != U',' && !text::digit_value(c)) return;
    pos = next;
  }
}

// What matters of a single ticket's text: digits, plus signs, and where white space parted the
// digits. Commas and every other character vanish without a trace.
std::vector<int> ticket_symbols(std::u32string_view chars) {
  std::vector<int> symbols;
  for (const char32_t c : chars) {
    if (c == U'+') {
      symbols.push_back(kPlus);
    } else if (const auto digit = text::digit_value(c)) {
      symbols.push_back(*digit);
    } else if (text::is_white_space(c) && !symbols.empty() && symbols.back() != kBreak) {
      symbols.push_back(kBreak);
    }
  }
  return symbols;
}

bool is_digit_symbol(int symbol) { return symbol >= 0; }

std::vector<int> digits_of(std::span<const int> symbols) {
  std::vector<int> digits;
  std::copy_if(symbols.begin(), symbols.end(), std::back_inserter(digits), is_digit_symbol);
  return digits;
}

// Two digits d1 d2 read as one back number, or nothing when that is no valid back number.
std::optional<int> two_digit_back(int first, int second) {
  const int value = first * 10 + second;
  if (!back_number_allowed(RuleEra::current, value)) return std::nullopt;
  return value;
}

// The back number at the start of `back` (the symbols after a plus): its first digit, or its
// first two when there are two or more. Nothing when the two form no valid back number, or when
// the number is written with three digits or more ("+115"): it would be cut, not read.
std::optional<int> back_after_plus(std::span<const int> back) {
  const std::vector<int> digits = digits_of(back);
  if (digits.empty()) return std::nullopt;
  if (digits.size() == 1) return digits[0];
  const auto start = std::find_if(back.begin(), back.end(), is_digit_symbol);
  const auto run_end = std::find_if_not(start, back.end(), is_digit_symbol);
  if (run_end - start >= 3) return std::nullopt;
  return two_digit_back(digits[0], digits[1]);
}

// Where the plus form applies (exactly one plus, at least six digits before it and one after):
// the last six front digits, so that a leading index is passed over, and the back number after
// the plus; the ticket, or nothing when the back number is invalid. Elsewhere nothing either,
// and `applies` stays false.
std::optional<Ticket> plus_form(const std::vector<int>& symbols, bool& applies) {
  applies = false;
  if (std::count(symbols.begin(), symbols.end(), kPlus) != 1) return std::nullopt;
  const auto plus = std::find(symbols.begin(), symbols.end(), kPlus);
  const std::vector<int> front = digits_of(std::span<const int>(symbols.begin(), plus));
  const std::span<const int> back(plus + 1, symbols.end());
  if (front.size() < kFrontDigits || !std::any_of(back.begin(), back.end(), is_digit_symbol)) {
    return std::nullopt;
  }
  applies = true;
  const auto back_number = back_after_plus(back);
  if (!back_number) return std::nullopt;
  Ticket ticket;
  std::copy(front.end() - kFrontDigits, front.end(), ticket.front_numbers.begin());
  ticket.back_number = *back_number;
  return ticket;
}

// Whether white space follows the first `count` digits of `symbols`.
bool parted_after(std::span<const int> symbols, std::size_t count) {
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (is_digit_symbol(symbols[i]) && --count == 0) {
      return i + 1 < symbols.size() && symbols[i + 1] == kBreak;
    }
  }
  return false;
}

// Two or more tickets in plus form on one line, "762913+11 123456+7": six or more digits before
// the first plus, then between two plus signs a back number of one or two digits, white space,
// and the next six front digits, and a back number after the last plus. Nothing when the digits do
// not divide so.
std::vector<Ticket> several_in_plus_form(const std::vector<int>& symbols) {
  std::vector<std::span<const int>> pieces;
  auto start = symbols.begin();
  for (auto it = symbols.begin();; ++it) {
    if (it == symbols.end() || *it == kPlus) {
      pieces.emplace_back(start, it);
      if (it == symbols.end()) break;
      start = it + 1;
    }
  }
  if (pieces.size() < 3) return {};
  std::vector<int> front = digits_of(pieces.front());
  if (front.size() < kFrontDigits) return {};
  std::vector<Ticket> tickets;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    Ticket ticket;
    std::copy(front.end() - kFrontDigits, front.end(), ticket.front_numbers.begin());
    std::optional<int> back;
    if (i + 1 == pieces.size()) {
      back = back_after_plus(pieces[i]);
    } else {
      const std::vector<int> digits = digits_of(pieces[i]);
      const std::size_t back_digits = digits.size() - std::min(digits.size(), kFrontDigits);
      if (back_digits == 1) back = digits[0];
      if (back_digits == 2) back = two_digit_back(digits[0], digits[1]);
      // White space must part the back number from the next front, or the cut is a guess.
      if (back && !parted_after(pieces[i], back_digits)) back.reset();
      front = digits;
    }
    if (!back) return {};
    ticket.back_number = *back;
    tickets.push_back(ticket);
  }
  return tickets;
}

// All digits on both sides of any plus: the first six, then the seventh when there are seven,
// else the last two, which must form a valid back number.
std::optional<Ticket> count_form(const std::vector<int>& symbols) {
  const std::vector<int> digits = digits_of(symbols);
  if (digits.size() <= kFrontDigits) return std::nullopt;

  Ticket ticket;
  std::copy_n(digits.begin(), kFrontDigits, ticket.front_numbers.begin());
  if (digits.size() == kFrontDigits + 1) {
    ticket.back_number = digits.back();
    return ticket;
  }
  const auto back = two_digit_back(digits[digits.size() - 2], digits.back());
  if (!back) return std::nullopt;
  ticket.back_number = *back;
  return ticket;
}

// Digit in Unicode's wider sense (numeric type Decimal or Digit): superscript and circled
// digits count too.
bool is_digit_in_wider_sense(char32_t c) { return QChar::digitValue(c) >= 0; }

// At most 40 characters of a line, so that a long one does not flood a message.
std::string shortened(std::string_view line) {
  constexpr std::size_t kShown = 40;
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < line.size() && count < kShown; ++count) {
    text::next_code_point(line, pos);
  }
  if (pos == line.size()) return std::string(line);
  return std::string(line.substr(0, pos)) + "…";
}

}  // namespace

// Whether an unrecognised line begins like a ticket (an indexed report line, or digits); such a
// line is dropped by the cleaning.
bool begins_like_ticket(std::string_view line) {
  if (line.empty()) return false;
  std::size_t pos = 0;
  const char32_t first = text::next_code_point(line, pos);
  return first == U'(' || is_digit_in_wider_sense(first);
}

bool is_heading(std::string_view line) {
  return std::any_of(kHeadingStarts.begin(), kHeadingStarts.end(),
                     [&](std::string_view start) { return line.starts_with(start); });
}

std::u32string without_annotations(std::string_view text) {
  std::u32string kept;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_code_point(text, pos);
    if (is_open_paren(c)) {
      if (const auto body = annotation_body(text, pos)) {
        pos = *body;
        while (pos < text.size()) {
          if (is_close_paren(text::next_code_point(text, pos))) break;
        }
        continue;
      }
    } else if (const auto body = annotation_body(text, start)) {
      pos = *body;
      skip_grouped_number(text, pos);
      continue;
    }
    kept.push_back(c);
  }
  return kept;
}

std::string normal_form(const Ticket& ticket) {
  return ticket_text(ticket.front_numbers, ticket.back_number);
}

LineReading read_ticket_line(std::string_view line) {
  const std::u32string chars = without_annotations(line);
  LineReading reading;
  // The 复式 notation has its own reader, and no other reading is tried: a line in it that
  // cannot be read must not become some single ticket made of its digits.
  if (std::any_of(chars.begin(), chars.end(), is_position_separator)) {
    if (auto compound = parse_compound(chars)) {
      if (ticket_count(*compound) == 1) {
        for_each_ticket(*compound, [&](const Ticket& t) { reading.tickets.push_back(t); });
      } else {
        reading.compound = std::move(compound);
      }
    }
    return reading;
  }
  const std::vector<int> symbols = ticket_symbols(chars);
  bool plus_form_applies = false;
  if (auto ticket = plus_form(symbols, plus_form_applies)) {
    reading.tickets.push_back(*ticket);
    return reading;
  }
  if (plus_form_applies) return reading;  // with an invalid back number
  reading.tickets = several_in_plus_form(symbols);
  if (!reading.tickets.empty()) return reading;
  if (auto ticket = count_form(symbols)) reading.tickets.push_back(*ticket);
  return reading;
}

std::optional<Ticket> parse_qxc_number(std::string_view text) {
  LineReading reading = read_ticket_line(text);
  if (reading.tickets.size() != 1) return std::nullopt;
  return reading.tickets.front();
}

bool looks_like_ticket(std::string_view line) {
  const std::u32string chars = without_annotations(line);
  return std::count_if(chars.begin(), chars.end(), [](char32_t c) {
           return text::digit_value(c).has_value();
         }) >= kTicketLikeDigits;
}

PastedTickets read_pasted_tickets(std::string_view text) {
  PastedTickets pasted;
  std::uint64_t expanded = 0;
  std::size_t number = 0;
  for_each_trimmed_line(text, [&](std::string_view line) {
    ++number;
    if (line.empty()) return;
    LineReading reading = read_ticket_line(line);
    const std::size_t first = pasted.tickets.size();
    if (reading.compound) {
      const std::uint64_t count = ticket_count(*reading.compound);
      if (count > kMaxCompoundTickets || expanded + count > kMaxPastedTickets) {
        const auto reason = count > kMaxCompoundTickets ? UnreadLine::Reason::compound_too_large
                                                        : UnreadLine::Reason::text_too_large;
        pasted.unread.add(UnreadLine{number, std::string(line), reason, count});
        return;
      }
      expanded += count;
      for_each_ticket(*reading.compound, [&](const Ticket& t) { pasted.tickets.push_back(t); });
    } else if (!reading.tickets.empty()) {
      pasted.tickets.insert(pasted.tickets.end(), reading.tickets.begin(), reading.tickets.end());
    } else {
      if (looks_like_ticket(line)) pasted.unread.add(UnreadLine{number, std::string(line)});
      return;
    }
    pasted.lines.push_back(ReadLine{number, std::string(line), std::move(reading.compound), first,
                                    pasted.tickets.size() - first});
  });
  return pasted;
}

std::vector<RecognizedTicket> extract_all_numbers(std::string_view text) {
  const PastedTickets pasted = read_pasted_tickets(text);
  std::vector<RecognizedTicket> tickets;
  tickets.reserve(pasted.tickets.size());
  for (const ReadLine& line : pasted.lines) {
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      tickets.push_back(RecognizedTicket{pasted.tickets[i], line.source});
    }
  }
  return tickets;
}

FormatCleaning clean_format(std::string_view text) {
  return clean_lines(
      text,
      [](std::string_view line, std::size_t number, const auto& keep, FormatCleaning& result) {
        const LineReading reading = read_ticket_line(line);
        if (reading.compound) {
          const std::uint64_t count = ticket_count(*reading.compound);
          if (count > kMaxCompoundTickets) {
            // Kept as typed: it is no mistake, only too large to compare.
            result.unread.add(UnreadLine{number, std::string(line),
                                         UnreadLine::Reason::compound_too_large, count});
            keep(line);
            return true;
          }
          keep(normal_form(*reading.compound));
          result.recognized += static_cast<std::int64_t>(count);
          return true;
        }
        for (const Ticket& ticket : reading.tickets) keep(normal_form(ticket));
        result.recognized += static_cast<std::int64_t>(reading.tickets.size());
        return reading.recognized();
      },
      [](std::string_view line) { return looks_like_ticket(line); });
}

std::string unread_lines_text(const UnreadLines& unread) {
  if (unread.empty()) return {};
  std::string text = "未能识别的号码行（共" + count_text(unread.count) + "行）：\n";
  for (const UnreadLine& line : unread.first) {
    text += "第" + std::to_string(line.line) + "行：" + shortened(line.source);
    switch (line.reason) {
      case UnreadLine::Reason::not_recognized:
        break;
      case UnreadLine::Reason::compound_too_large:
        text += "（复式共" + count_text(line.count) + "注，超过每行" +
                count_text(kMaxCompoundTickets) + "注的上限）";
        break;
      case UnreadLine::Reason::text_too_large:
        text += "（复式共" + count_text(line.count) + "注，合计超过" +
                count_text(kMaxPastedTickets) + "注的上限）";
        break;
    }
    text += '\n';
  }
  if (unread.count > unread.first.size()) {
    text += "……另有" + count_text(unread.count - unread.first.size()) + "行未列出\n";
  }
  return text;
}

}  // namespace tarvelio
