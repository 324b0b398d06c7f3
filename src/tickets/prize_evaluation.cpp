// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/prize_evaluation.h"

#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/text_utils.h"
#include "tickets/prize_report_format.h"

#include <vector>

namespace tarvelio {

namespace {

// Grades pasted 七星彩 tickets against one draw and writes the result as a text report.
// compare_tickets parses the draw entry, has read_predictions extract the tickets, and grades them
// line by line through check_qxc_prize; build_report then turns the winners, tallies and compound
// results into text. An unreadable draw or a text without tickets ends the comparison early with a
// message in place of a report. The winners and compound results refer to the lines read, so the
// reading has to stay alive until the report is built.
const std::string_view kUnreadableDraw =
    "无法识别开奖号码\n"
    "\n"
    "输入内容：'{text}'\n"
    "\n"
    "请确保包含6个前区数字(0-9)和1个后区数字(0-14)\n"
    "支持的格式：\n"
    "  • 762913+11\n"
    "  • 76291311\n"
    "  • 7 6 2 9 1 3 11\n"
    "  • 7,6,2,9,1,3+11";

struct WinningEntry {
  // Counts the tickets of the whole text from 1, those expanded from a 复式 line included.
  std::size_t index = 0;
  std::string number;
  PrizeVerdict verdict;
  // Borrowed from the line the ticket came from and not owned here; the report compares it with
  // `number` to decide whether to show the original text.
  std::string_view source;
};

std::string unreadable_draw_text(std::string_view entry) {
  std::string text(kUnreadableDraw);
  const std::string_view placeholder = "{text}";
  // The template must keep its placeholder: without it `find` gives npos and `replace` throws. The
  // entry is put in once and not searched again, so braces typed by the user are shown as they
  // are.
  text.replace(text.find(placeholder), placeholder.size(), entry);
  return text;
}

using Tallies = std::array<std::size_t, kPrizeTiers.size()>;

// What a 复式 line won, for its line of the report.
struct CompoundResult {
  // Points into the pasted lines, and must be a line with a compound form, since compound_line
  // dereferences it without a check.
  const ReadLine* line;
  Tallies tallies{};
};

// "第8行 14|4|2|6|9|5+5,7：4注，8元，中奖：二等奖1注、六等奖2注", or "……，未中奖".
std::string compound_line(const CompoundResult& result) {
  const ReadLine& line = *result.line;
  std::string text = "第" + std::to_string(line.line) + "行 " + normal_form(*line.compound) + "：" +
                     count_text(line.count) + "注，" +
                     yuan_text(static_cast<double>(line.count) * kTicketPriceYuan) + "，";
  // Chooses what goes before a tier: "中奖：" for the first one written, "、" after that. Still false
  // at the end, it means the line won nothing.
  bool any = false;
  for (const PrizeTier tier : kPrizeTiers) {
    const std::size_t count = result.tallies[tier_index(tier)];
    if (count == 0) continue;
    text.append(any ? "、" : "中奖：").append(facts(tier).name);
    text.append(count_text(count)).append("注");
    any = true;
  }
  if (!any) text += "未中奖";
  return text + "\n";
}

std::string build_report(const Ticket& draw, const DrawRecord* named, std::size_t total,
                         const std::vector<WinningEntry>& winners, const Tallies& tallies,
                         long long total_prize, const std::vector<CompoundResult>& compounds,
                         const UnreadLines& unread) {
  std::string r = "\n";
  add_prize_heading(r, "七星彩预测结果比对报告");
  r += "实际开奖号码：" + normal_form(draw);
  if (named != nullptr) r += "（第" + named->issue + "期，" + named->date.to_string() + "）";
  r += "\n";
  // The prize table is today's; a draw under the earlier rules is graded by it all the same, and
  // the report says so.
  if (named != nullptr && rule_era(named->date) == RuleEra::seven_digits) {
    r += "注意：这一期是" + std::string(rule_era_name(RuleEra::seven_digits)) + "的开奖，以下按" +
         current_rules_since() + "的奖级比对，与当时的兑奖规则未必相同\n";
  }
  r += "提取号码总数：" + std::to_string(total) + "注\n";
  r += "中奖号码数：" + std::to_string(winners.size()) + "注\n";
  // Needs `total` above 0, which compare_tickets ensures by stopping when no ticket was read. With
  // 3 winners among 200 tickets the rate is 1.50%.
  const double rate = static_cast<double>(winners.size()) / static_cast<double>(total) * 100.0;
  r += "中奖率：" + fixed_text(rate, 2) + "%\n\n";

  if (!compounds.empty()) {
    add_prize_heading(r, "复式号码");
    for (const CompoundResult& compound : compounds) r += compound_line(compound);
    r += "\n";
  }

  add_prize_heading(r, "中奖等级统计");
  bool any_tier = false;
  for (const PrizeTier tier : kPrizeTiers) {
    const std::size_t count = tallies[tier_index(tier)];
    if (count == 0) continue;
    r.append(facts(tier).name).append("：").append(std::to_string(count)).append("注\n");
    any_tier = true;
  }
  if (!any_tier) r += "无中奖号码\n";
  r += "\n预估总奖金：" + std::to_string(total_prize) + "元";
  // The floating prizes are not known in advance; they are named rather than counted as 0.
  const std::size_t floating =
      tallies[tier_index(PrizeTier::first)] + tallies[tier_index(PrizeTier::second)];
  if (floating > 0) {
    r += "（另有浮动奖" + count_text(floating) + "注，未计入）";
  }
  r += "\n\n";

  if (winners.empty()) {
    r += "很遗憾，没有中奖号码\n";
  } else {
    add_prize_heading(r, "中奖号码详情");
    for (const WinningEntry& w : winners) {
      r.append("(").append(two_digit_index(w.index)).append(") ").append(w.number);
      const PrizeTierFacts& tier = facts(w.verdict.tier);
      r.append(" → ").append(tier.name).append(" (").append(w.verdict.condition);
      r.append(") - ").append(tier.amount).append("\n");
      // The original text is added where it differs from the normal form, so a ticket already
      // written that way takes one line.
      if (w.source != w.number) r.append("     原文：").append(w.source).append("\n");
    }
  }
  r.append("\n").append(kPrizeReportRule).append("\n");
  r += "温馨提示：彩票是随机事件，请理性购彩\n";
  if (!unread.empty()) r.append("\n").append(unread_lines_text(unread));
  return r;
}

}  // namespace

std::optional<PrizeVerdict> check_qxc_prize(const std::array<int, 6>& front_numbers,
                                            int back_number,
                                            const std::array<int, 6>& drawn_front_numbers,
                                            int drawn_back_number) {
  const auto rule = grade(front_numbers, back_number, drawn_front_numbers, drawn_back_number);
  if (!rule) return std::nullopt;
  return PrizeVerdict{rule->tier, rule->condition};
}

const DrawRecord* named_draw(const Ticket& drawn, const DrawContext& context) {
  // A comparison without a history is allowed; the report then leaves out the issue and date.
  if (context.draws == nullptr) return nullptr;
  const auto is_drawn = [&](const DrawRecord& record) {
    for (int i = 0; i < kFrontDigitCount; ++i) {
      if (record.front_numbers[i] != drawn.front_numbers[i]) return false;
    }
    return record.back_number == drawn.back_number;
  };
  const DrawRecord* newest = nullptr;
  for (const DrawRecord& record : *context.draws) {
    if (!is_drawn(record)) continue;
    // Several draws may share the same numbers. The chosen issue settles it at once, whereas the
    // first match is merely remembered until the list is through.
    if (!context.chosen_issue.empty() && record.issue == context.chosen_issue) return &record;
    if (newest == nullptr) newest = &record;
  }
  return newest;
}

// A set `message` tells the caller to stop. It is set for a blank text and for one without a
// readable ticket; otherwise `pasted` holds at least one ticket, and lines that could not be read
// travel along for the report.
PredictionsReading read_predictions(std::string_view predictions) {
  PredictionsReading reading;
  if (text::trim(predictions).empty()) {
    reading.message = DialogMessage{MessageKind::warning, "警告", "请输入预测号码"};
    return reading;
  }
  reading.pasted = read_pasted_tickets(predictions);
  if (reading.pasted.tickets.empty()) {
    std::string text = "未在文本中找到有效的七星彩号码";
    if (!reading.pasted.unread.empty()) {
      text += "\n\n" + unread_lines_text(reading.pasted.unread);
      text.pop_back();  // a message box's text has no final line feed
    }
    reading.message = DialogMessage{MessageKind::warning, "警告", std::move(text)};
  }
  return reading;
}

ComparisonOutcome compare_tickets(std::string_view draw_entry, std::string_view predictions,
                                  std::ostream& console, const DrawContext& context) {
  const std::string_view entry = text::trim(draw_entry);
  console << "调试：开奖号码输入 = '" << entry << "'\n";
  console << "调试：输入长度 = " << text::code_point_count(entry) << "\n";

  ComparisonOutcome outcome;
  // The draw is parsed before the predictions, so when both are wrong the message is about the
  // draw.
  const auto draw = parse_qxc_number(entry);
  if (!draw) {
    outcome.message = DialogMessage{MessageKind::error, "错误", unreadable_draw_text(entry)};
    return outcome;
  }
  const PredictionsReading reading = read_predictions(predictions);
  if (reading.message) return ComparisonOutcome{reading.message, {}};
  const PastedTickets& pasted = reading.pasted;

  std::vector<WinningEntry> winners;
  Tallies tallies{};
  std::vector<CompoundResult> compounds;
  long long total_prize = 0;
  for (const ReadLine& line : pasted.lines) {
    // Added before the line's tickets are graded, so that `compounds.back()` in the loop below is
    // this line's own entry. The stored address stays valid because the lines are not changed
    // after reading.
    if (line.compound) compounds.push_back(CompoundResult{&line});
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      const Ticket& t = pasted.tickets[i];
      const auto verdict =
          check_qxc_prize(t.front_numbers, t.back_number, draw->front_numbers, draw->back_number);
      if (!verdict) continue;
      // The 1-based index comes from the position in the full ticket list, not within the line, so
      // the numbering runs on from line to line.
      winners.push_back(WinningEntry{i + 1, normal_form(t), *verdict, line.source});
      ++tallies[tier_index(verdict->tier)];
      if (line.compound) ++compounds.back().tallies[tier_index(verdict->tier)];
      total_prize += facts(verdict->tier).fixed_yuan;
    }
  }
  outcome.report = build_report(*draw, named_draw(*draw, context), pasted.tickets.size(), winners,
                                tallies, total_prize, compounds, pasted.unread);
  return outcome;
}

}  // namespace tarvelio
