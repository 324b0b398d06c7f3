// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/manual_entry.h"

#include "core/rule_era.h"
#include "core/text_utils.h"
#include "core/ticket.h"
#include "history/issue_gaps.h"
#include "tickets/ticket_recognition.h"

namespace tarvelio {

namespace {

// Reads one hand-typed draw into a DrawRecord or reports the first field that fails. The checks
// build on each other: the date is held against the year of the issue, and the numbers against the
// rules in force on that date, so issue, date and numbers must be read in this order. An
// EntryProblem carries the field beside the message, so a caller can tell which input it concerns.
EntryProblem problem(EntryField field, std::string message) { return {field, std::move(message)}; }

// The issue in ASCII digits, as the history writes it whatever digits were typed.
std::string ascii_digits(std::string_view issue) {
  // next_code_point moves `pos` past a whole character, so a full-width digit of several bytes
  // becomes one ASCII digit. digit_value is dereferenced without a test, so the text must already
  // have passed year_issue.
  std::string digits;
  for (std::size_t pos = 0; pos < issue.size();) {
    digits.push_back(
        static_cast<char>('0' + *text::digit_value(text::next_code_point(issue, pos))));
  }
  return digits;
}

}  // namespace

std::variant<DrawRecord, EntryProblem> read_draw_entry(const DrawEntry& entry,
                                                       const Date& latest_date) {
  DrawRecord draw;
  const std::string_view issue = text::trim(entry.issue);
  if (issue.empty()) return problem(EntryField::issue, "期号：请填写期号，如 26097 或 2026097");
  const std::optional<YearIssue> numbered = year_issue(issue);
  if (!numbered) {
    return problem(EntryField::issue, "期号：应为两位或四位年份加三位期数，如 26097 或 2026097");
  }
  draw.issue = ascii_digits(issue);

  const std::optional<Date> date = Date::parse(text::trim(entry.date));
  if (!date) return problem(EntryField::date, "开奖日期：应为日期，如 2026-08-23");
  // The latest date itself is still accepted.
  if (*date > latest_date) {
    return problem(EntryField::date, "开奖日期：不能晚于" + latest_date.to_string());
  }
  // A source numbers a year's draws within it: a date of another year is a typing slip.
  if (date->year != numbered->year) {
    return problem(EntryField::date, "开奖日期：第" + draw.issue + "期应在" +
                                         std::to_string(numbered->year) + "年内开奖");
  }
  draw.date = *date;

  const std::string_view numbers = text::trim(entry.numbers);
  if (numbers.empty()) return problem(EntryField::numbers, "开奖号码：请填写开奖号码，如 142695+5");
  const std::optional<Ticket> ticket = parse_qxc_number(numbers);
  if (!ticket) {
    return problem(EntryField::numbers, "开奖号码：应为前区6位数字加后区号码，如 142695+5");
  }
  const RuleEra era = rule_era(draw.date);
  // Whether a back number is allowed depends on the date: 12 can be drawn under the current rules
  // but not before them, when the range was 0-9. This is why the date has to be settled first.
  if (!draw_follows_rules(era, ticket->front_numbers, ticket->back_number)) {
    return problem(EntryField::numbers, "开奖号码：" + kCurrentRulesStart.to_string() + "之前为" +
                                            std::string(rule_era_name(era)) + "，后区不能为" +
                                            std::to_string(ticket->back_number));
  }
  for (std::size_t i = 0; i < draw.front_numbers.size(); ++i) {
    draw.front_numbers[i] = ticket->front_numbers[i];
  }
  draw.back_number = ticket->back_number;
  return draw;
}

std::string entered_draw_text(const DrawRecord& draw) {
  return "第" + draw.issue + "期（" + draw.date.to_string() + "）" +
         ticket_text(draw.front_numbers, draw.back_number);
}

}  // namespace tarvelio
