// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/ticket_recognition.h"

#include "core/text_utils.h"
#include "core/ticket.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstddef>
#include <span>

namespace tarvelio {

namespace {

constexpr std::size_t kFrontDigits = 6;
constexpr int kHighestBack = 14;

// Lines of the example text that only introduce the tickets below them.
constexpr std::array<std::string_view, 4> kHeadingStarts = {"支持", "标准", "预测", "空格"};

// Each character of a ticket text that matters: a digit's value, or a plus sign.
constexpr int kPlus = -1;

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

// The digits and plus signs of `text` in order; blanks, commas and every other character are
// left out. A sequence-number label with its number is no ticket text wherever it stands: in
// brackets ("(序列号:1,851,842)" as the prediction report writes it) it is left out up to the
// closing bracket or the end of the text; bare ("最近一期序列号：2,091,836") the label, colon and
// number are left out. Their digits would otherwise run into the ticket or make one up.
std::vector<int> ticket_symbols(std::string_view text) {
  std::vector<int> symbols;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_code_point(text, pos);
    if (c == U'+') {
      symbols.push_back(kPlus);
    } else if (const auto digit = text::digit_value(c)) {
      symbols.push_back(*digit);
    } else if (is_open_paren(c)) {
      if (const auto body = annotation_body(text, pos)) {
        pos = *body;
        while (pos < text.size()) {
          if (is_close_paren(text::next_code_point(text, pos))) break;
        }
      }
    } else if (const auto body = annotation_body(text, start)) {
      pos = *body;
      skip_grouped_number(text, pos);
    }
  }
  return symbols;
}

// Two digits d1 d2 read as one back number when that number is a valid one.
std::optional<int> two_digit_back(int first, int second) {
  const int value = first * 10 + second;
  if (value > kHighestBack) return std::nullopt;
  return value;
}

// "<front digits>+<back digits>": the last six front digits, so that a leading index is passed
// over, and a back number of the first one or two back digits.
std::optional<Ticket> plus_form(const std::vector<int>& symbols) {
  if (std::count(symbols.begin(), symbols.end(), kPlus) != 1) return std::nullopt;
  const auto plus = std::find(symbols.begin(), symbols.end(), kPlus);
  const std::span<const int> front(symbols.begin(), plus);
  const std::span<const int> back(plus + 1, symbols.end());
  if (front.size() < kFrontDigits || back.empty()) return std::nullopt;

  Ticket ticket;
  std::copy(front.end() - kFrontDigits, front.end(), ticket.front_numbers.begin());
  ticket.back_number = back[0];
  if (back.size() >= 2) ticket.back_number = two_digit_back(back[0], back[1]).value_or(back[0]);
  return ticket;
}

// All digits on both sides of any plus: the first six, then the last digit or the last two.
std::optional<Ticket> count_form(const std::vector<int>& symbols) {
  std::vector<int> digits;
  std::copy_if(symbols.begin(), symbols.end(), std::back_inserter(digits),
               [](int s) { return s != kPlus; });
  if (digits.size() <= kFrontDigits) return std::nullopt;

  Ticket ticket;
  std::copy_n(digits.begin(), kFrontDigits, ticket.front_numbers.begin());
  ticket.back_number = digits.back();
  if (digits.size() > kFrontDigits + 1) {
    ticket.back_number =
        two_digit_back(digits[digits.size() - 2], digits.back()).value_or(digits.back());
  }
  return ticket;
}

// Digit in Unicode's wider sense (numeric type Decimal or Digit): superscript and circled
// digits count too.
bool is_digit_in_wider_sense(char32_t c) {
  const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
  return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

// Whether an unrecognised line still looks like a ticket (an indexed report line, or digits).
bool looks_like_ticket(std::string_view line) {
  if (line.empty()) return false;
  std::size_t pos = 0;
  const char32_t first = text::next_code_point(line, pos);
  return first == U'(' || is_digit_in_wider_sense(first);
}

bool is_heading(std::string_view line) {
  return std::any_of(kHeadingStarts.begin(), kHeadingStarts.end(),
                     [&](std::string_view start) { return line.starts_with(start); });
}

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

}  // namespace

std::string normal_form(const Ticket& ticket) {
  return ticket_text(ticket.front_numbers, ticket.back_number);
}

std::optional<Ticket> parse_qxc_number(std::string_view text) {
  const std::vector<int> symbols = ticket_symbols(text);
  if (auto ticket = plus_form(symbols)) return ticket;
  return count_form(symbols);
}

std::vector<RecognizedTicket> extract_all_numbers(std::string_view text) {
  std::vector<RecognizedTicket> tickets;
  for_each_trimmed_line(text, [&](std::string_view line) {
    if (line.empty()) return;
    if (auto ticket = parse_qxc_number(line)) {
      tickets.push_back(RecognizedTicket{*ticket, std::string(line)});
    }
  });
  return tickets;
}

FormatCleaning clean_format(std::string_view text) {
  FormatCleaning result;
  bool first = true;
  const auto keep = [&](std::string_view line) {
    if (!first) result.text += '\n';
    result.text += line;
    first = false;
  };
  for_each_trimmed_line(text, [&](std::string_view line) {
    // Headings go before recognition: "预测 762913+11" is a heading, not a ticket.
    if (line.empty() || is_heading(line)) return;
    if (const auto ticket = parse_qxc_number(line)) {
      keep(normal_form(*ticket));
      ++result.recognized;
    } else if (looks_like_ticket(line)) {
      ++result.skipped;
    } else {
      keep(line);
    }
  });
  return result;
}

}  // namespace tarvelio
