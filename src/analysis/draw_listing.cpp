// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/draw_listing.h"

#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/sequence_codec.h"
#include "core/text_utils.h"
#include "core/ticket.h"
#include "history/history_merge.h"
#include "history/issue_number.h"

#include <algorithm>
#include <ostream>

namespace tarvelio {

namespace {

// One symbol of a number pattern.
enum class Symbol { digit, any, plus };

struct PatternSymbol {
  Symbol kind;
  int digit = 0;
};

bool is_wildcard(char32_t c) {
  switch (c) {
    case U'?':
    case U'*':
    case U'x':
    case U'X':
    case U'？':
    case U'＊':
    case U'ｘ':
    case U'Ｘ':
      return true;
    default:
      return false;
  }
}

Failure pattern_failure(const std::string& reason, std::string_view text) {
  return Failure{"号码模式" + reason + "，当前输入：“" + text::excerpt(text) + "”"};
}

// The back number of the symbols after "+" (or the seventh without one): a wildcard, nothing, or
// a number 0-14 of one or two digits.
struct BackRead {
  bool ok = true;
  std::optional<int> back;  // none: any
};

BackRead back_of(std::span<const PatternSymbol> symbols) {
  if (symbols.empty()) return {};
  if (symbols.size() == 1 && symbols[0].kind == Symbol::any) return {};
  if (symbols.size() > 2) return {false, std::nullopt};
  int value = 0;
  for (const PatternSymbol& symbol : symbols) {
    if (symbol.kind != Symbol::digit) return {false, std::nullopt};
    value = value * 10 + symbol.digit;
  }
  if (value >= kBackNumberCount) return {false, std::nullopt};
  return {true, value};
}

Result<std::optional<std::string>> issue_bound(std::string_view typed, const char* name) {
  const std::string_view issue = text::trim(typed);
  if (issue.empty()) return std::optional<std::string>();
  if (!is_plausible_issue(issue)) {
    return Failure{std::string(name) + "应为5至7位数字（如 21001 或 2021001），当前输入：“" +
                   text::excerpt(typed) + "”"};
  }
  return std::optional<std::string>(issue_identity(issue));
}

Result<std::optional<Date>> date_bound(std::string_view typed, const char* name) {
  const std::string_view date = text::trim(typed);
  if (date.empty()) return std::optional<Date>();
  if (const auto read = Date::parse(date)) return std::optional<Date>(*read);
  return Failure{std::string(name) + "应写作“年-月-日”（如 2021-01-05），当前输入：“" +
                 text::excerpt(typed) + "”"};
}

// Whether the draw's issue lies on the right side of `bound`: at or above it for a lower bound.
bool within(const std::string& identity, const std::string& bound, bool lower) {
  const auto order = compare_issues(identity, bound);
  return order && (lower ? *order >= 0 : *order <= 0);
}

// Whether a spreadsheet would take the field for a formula (an issue written "=..." in a
// hand-edited file): such a field is opened with an apostrophe, which marks text in a
// spreadsheet, wherever the program writes or copies rows, so that opening or pasting them never
// runs anything. No field of a draw that imports starts so (an issue is 5 to 7 digits), so the
// apostrophe costs the import of the file nothing.
bool takes_for_formula(std::string_view field) {
  return !field.empty() &&
         std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

// A cell of copied rows (no cell holds white space: an issue is one field of a history line).
void append_copied_cell(std::string& out, std::string_view cell) {
  if (takes_for_formula(cell)) out += '\'';
  out += cell;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  if (takes_for_formula(field)) out += '\'';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  if (quoted) out += '"';
}

std::vector<DrawRecord> newest_first_copy(std::span<const DrawRecord> draws) {
  std::vector<DrawRecord> ordered(draws.begin(), draws.end());
  order_by_date_then_issue(ordered);
  return ordered;
}

std::array<std::string_view, 5> draw_listing_columns(const Game& game) {
  std::array<std::string_view, 5> columns = kDrawListingColumns;
  columns.back() = game.group_name;
  return columns;
}

std::vector<DrawRow> draw_rows(std::span<const DrawRecord> draws, const Game& game) {
  std::ostream quiet(nullptr);  // a draw that cannot be numbered shows kNotNumbered instead
  const QXCSequenceNumberConverter converter(quiet);
  std::vector<DrawRow> rows;
  rows.reserve(draws.size());
  const auto digits = [&](const DrawRecord& draw) {
    return std::span(draw.front_numbers).first(static_cast<std::size_t>(game.digits));
  };
  for (const DrawRecord& draw : draws) {
    DrawRow row{draw.issue, draw.date.to_string(), {}, {}};
    if (game.numbering == Numbering::qxc_codec) {
      row.numbers = ticket_text(draw.front_numbers, draw.back_number);
      row.sequence_number = converter.encode_to_sequence(draw.front_numbers, draw.back_number);
    } else {
      row.numbers = front_text(digits(draw));
      if (std::all_of(digits(draw).begin(), digits(draw).end(), front_digit_allowed)) {
        row.sequence_number = static_cast<int>(decimal_sequence_number(digits(draw)));
      }
    }
    if (row.sequence_number) row.group = group_in(*row.sequence_number, game.group_size);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string sequence_text(const DrawRow& row) {
  if (!row.sequence_number) return std::string(kNotNumbered);
  return text::group_thousands(*row.sequence_number);
}

std::string group_text(const DrawRow& row) {
  if (!row.sequence_number) return std::string(kNotNumbered);
  return "第" + std::to_string(row.group) + "组";
}

std::array<std::string, kDrawListingColumns.size()> row_cells(const DrawRow& row) {
  return {row.issue, row.date, row.numbers, sequence_text(row), group_text(row)};
}

bool NumberPattern::matches(const DrawRecord& draw) const {
  for (std::size_t p = 0; p < front.size(); ++p) {
    if (front[p] && draw.front_numbers[p] != *front[p]) return false;
  }
  return !back || draw.back_number == *back;
}

Result<NumberPattern> read_number_pattern(std::string_view text) {
  std::vector<PatternSymbol> symbols;
  std::size_t plus = std::string_view::npos;  // where "+" stands among the symbols
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = text::next_code_point(text, pos);
    if (text::is_white_space(c)) continue;
    if (const auto digit = text::digit_value(c)) {
      symbols.push_back({Symbol::digit, *digit});
    } else if (is_wildcard(c)) {
      symbols.push_back({Symbol::any});
    } else if (c == U'+' || c == U'＋') {
      if (plus != std::string_view::npos) return pattern_failure("中只能有一个 +", text);
      plus = symbols.size();
      symbols.push_back({Symbol::plus});
    } else {
      std::string shown;
      text::append_utf8(shown, c);
      return pattern_failure("中有无法识别的字符“" + text::visible(shown) + "”", text);
    }
  }
  // Without "+", a seventh symbol is the back number, as the earlier rules' seven digits read.
  const std::size_t front_count =
      plus != std::string_view::npos ? plus : std::min<std::size_t>(symbols.size(), 6);
  if (front_count > 6) return pattern_failure("的前区最多6位", text);
  const std::size_t back_start = plus != std::string_view::npos ? plus + 1 : front_count;
  if (plus == std::string_view::npos && symbols.size() > 7) {
    return pattern_failure("最多写前区6位和后区号码", text);
  }
  const BackRead back = back_of(std::span(symbols).subspan(back_start));
  if (!back.ok) return pattern_failure("的后区号码应为0-14，或用 ? 表示不限", text);

  NumberPattern pattern;
  for (std::size_t p = 0; p < front_count; ++p) {
    if (symbols[p].kind == Symbol::digit) pattern.front[p] = symbols[p].digit;
  }
  pattern.back = back.back;
  return pattern;
}

Result<DrawFilter> DrawFilter::read(const DrawFilterFields& fields) {
  DrawFilter filter;
  auto issue_from = issue_bound(fields.issue_from, "起始期号");
  if (!issue_from) return Failure{issue_from.error()};
  auto issue_to = issue_bound(fields.issue_to, "截止期号");
  if (!issue_to) return Failure{issue_to.error()};
  const auto date_from = date_bound(fields.date_from, "起始日期");
  if (!date_from) return Failure{date_from.error()};
  const auto date_to = date_bound(fields.date_to, "截止日期");
  if (!date_to) return Failure{date_to.error()};
  filter.issue_from_ = std::move(*issue_from);
  filter.issue_to_ = std::move(*issue_to);
  filter.date_from_ = *date_from;
  filter.date_to_ = *date_to;
  if (!text::trim(fields.pattern).empty()) {
    const auto pattern = read_number_pattern(fields.pattern);
    if (!pattern) return Failure{pattern.error()};
    filter.pattern_ = *pattern;
  }
  return filter;
}

bool DrawFilter::matches(const DrawRecord& draw) const {
  if (date_from_ && draw.date < *date_from_) return false;
  if (date_to_ && draw.date > *date_to_) return false;
  if (pattern_ && !pattern_->matches(draw)) return false;
  if (issue_from_ || issue_to_) {
    const std::string identity = issue_identity(draw.issue);
    if (issue_from_ && !within(identity, *issue_from_, true)) return false;
    if (issue_to_ && !within(identity, *issue_to_, false)) return false;
  }
  return true;
}

bool DrawFilter::empty() const {
  return !issue_from_ && !issue_to_ && !date_from_ && !date_to_ && !pattern_;
}

std::vector<std::size_t> matching_draws(std::span<const DrawRecord> draws,
                                        const DrawFilter& filter) {
  std::vector<std::size_t> shown;
  shown.reserve(filter.empty() ? draws.size() : 0);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (filter.matches(draws[i])) shown.push_back(i);
  }
  return shown;
}

std::string listing_count_line(std::size_t draws, std::size_t shown) {
  return "共" + count_text(draws) + "期，显示" + count_text(shown) + "期";
}

std::string tab_separated_rows(std::span<const DrawRow> rows, std::span<const std::size_t> shown) {
  std::string out;
  for (const std::size_t i : shown) {
    const auto cells = row_cells(rows[i]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += '\t';
      append_copied_cell(out, cells[c]);
    }
    out += '\n';
  }
  return out;
}

std::string draw_listing_csv(std::span<const DrawRow> rows, std::span<const std::size_t> shown,
                             const Game& game) {
  // Opened by double-click, Excel on Chinese Windows reads a CSV without a byte order mark in
  // the ANSI code page (GBK) and garbles every Chinese cell; with the mark it reads UTF-8, and
  // LibreOffice and the program's own import take the mark too. Lines end in CRLF, as RFC 4180
  // and Excel have them.
  std::string out = "\xEF\xBB\xBF";
  const auto columns = draw_listing_columns(game);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) out += ',';
    out += columns[c];
  }
  out += "\r\n";
  for (const std::size_t i : shown) {
    const DrawRow& row = rows[i];
    append_csv_field(out, row.issue);
    out += ',';
    append_csv_field(out, row.date);
    out += ',';
    append_csv_field(out, row.numbers);
    // Plain whole numbers, so that a spreadsheet sums and sorts them; blank where not numbered.
    out += ',';
    if (row.sequence_number) out += std::to_string(*row.sequence_number);
    out += ',';
    if (row.sequence_number) out += std::to_string(row.group);
    out += "\r\n";
  }
  return out;
}

Result<std::string> draw_history_csv(std::span<const DrawRecord> draws,
                                     const DrawFilterFields& fields, const Game& game) {
  const auto filter = DrawFilter::read(fields);
  if (!filter) return Failure{filter.error()};
  const std::vector<DrawRecord> ordered = newest_first_copy(draws);
  return draw_listing_csv(draw_rows(ordered, game), matching_draws(ordered, *filter), game);
}

}  // namespace tarvelio
