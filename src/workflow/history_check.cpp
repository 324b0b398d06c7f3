// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/history_check.h"

#include "analysis/ticket_history.h"
#include "core/number_text.h"
#include "core/rule_era.h"
#include "tickets/prize_report_format.h"

#include <algorithm>
#include <string>

namespace tarvelio {

namespace {

// Builds the plain-text comparison of pasted tickets with past draws, or a dialog message when
// there is nothing to compare. check_against_history first asks for a draw that graded_against
// accepts, then for readable tickets, then grades them, and joins one text block per helper below.
// The helpers read one shared TicketHistory, which names draws and tickets by index, so they must
// be handed the same vectors that were graded. share_of turns a part and a whole into a share and
// gives 0 for a whole of zero.
std::string share_of(double part, double whole) {
  return share_text(whole > 0 ? part / whole : 0.0);
}

// The line a ticket came from, for its "原文：" line.
const ReadLine& line_of(const PastedTickets& pasted, std::size_t ticket) {
  // Finds the first line that starts after `ticket`; the line before it is the one that holds it.
  // With lines starting at tickets 0, 1 and 6, ticket 4 stops at 6 and yields the line that starts
  // at 1. The lines must be sorted by `first`, and one must start at or before `ticket`, or
  // std::prev would step in front of the list.
  const auto after =
      std::upper_bound(pasted.lines.begin(), pasted.lines.end(), ticket,
                       [](std::size_t index, const ReadLine& line) { return index < line.first; });
  return *std::prev(after);
}

std::string scope_lines(const TicketHistory& history, const std::vector<DrawRecord>& draws) {
  const auto by_date = [&draws](std::size_t a, std::size_t b) {
    return draws[a].date < draws[b].date;
  };
  // history.draws holds indices into `draws`, compared here by date, so the order of the history
  // does not matter. Both results are dereferenced directly, so there must be at least one index.
  const auto [first, last] =
      std::minmax_element(history.draws.begin(), history.draws.end(), by_date);
  const DrawRecord& oldest = draws[*first];
  const DrawRecord& newest = draws[*last];
  std::string r = "比对范围：" + current_rules_since() + "下的开奖，共" +
                  count_text(history.draws.size()) + "期（第" + oldest.issue + "期 " +
                  oldest.date.to_string() + " 至 第" + newest.issue + "期 " +
                  newest.date.to_string() + "）\n";
  if (history.earlier_draws > 0) {
    r += "未计入旧规则下的开奖：" + count_text(history.earlier_draws) + "期\n";
  }
  if (history.draws_breaking_rules > 0) {
    r += "未计入号码不合规则的开奖：" + count_text(history.draws_breaking_rules) + "期\n";
  }
  return r;
}

std::string ticket_lines(const TicketHistory& history, const PastedTickets& pasted) {
  std::size_t compound_lines = 0;
  for (const ReadLine& line : pasted.lines) compound_lines += line.compound ? 1 : 0;
  std::string r = "提取号码总数：" + count_text(history.tickets) + "注";
  if (compound_lines > 0) r += "（含复式" + count_text(compound_lines) + "行，已展开）";
  r += "\n比对次数：" + count_text(history.plays()) + "次（" + count_text(history.tickets) +
       "注 × " + count_text(history.draws.size()) + "期）\n\n";
  return r;
}

std::string tier_lines(const TicketHistory& history) {
  std::string r;
  add_prize_heading(r, "中奖次数（实际 / 同样注数的随机号码平均）");
  std::uint64_t all = 0;
  double expected = 0;
  for (const PrizeTier tier : kPrizeTiers) {
    const std::size_t i = tier_index(tier);
    r.append(facts(tier).name).append("：").append(count_text(history.wins[i])).append("次 / ");
    r.append(expected_count_text(history.expected_wins[i])).append("次\n");
    all += history.wins[i];
    expected += history.expected_wins[i];
  }
  // The expected total is summed from the unrounded values, not from the texts printed in the
  // rows.
  r += "合计：" + count_text(all) + "次 / " + expected_count_text(expected) + "次\n\n";
  return r;
}

std::string best_lines(const TicketHistory& history, const PastedTickets& pasted,
                       const std::vector<DrawRecord>& draws) {
  std::string r;
  add_prize_heading(r, "最好成绩（四等奖及以上）");
  if (history.best_wins.empty()) return r + "无四等奖及以上的中奖\n\n";
  for (const HistoryWin& win : history.best_wins) {
    const DrawRecord& draw = draws[win.draw];
    const std::string number = normal_form(pasted.tickets[win.ticket]);
    // The rule is dereferenced without a test, so a listed win must carry matched counts for which
    // a prize rule exists.
    const auto rule = prize_rule(win.front_matched, win.back_matched);
    r += "第" + draw.issue + "期 " + draw.date.to_string() + " 开奖" +
         ticket_text(draw.front_numbers, draw.back_number) + "：(" +
         two_digit_index(win.ticket + 1) + ") " + number + " → " +
         std::string(facts(win.tier).name) + " (" + std::string(rule->condition) + ")\n";
    // The pasted line is quoted when it differs from the ticket's normal form, such as a compound
    // line; otherwise it would just repeat the number.
    const std::string& source = line_of(pasted, win.ticket).source;
    if (source != number) r += "     原文：" + source + "\n";
  }
  // The list may hold fewer wins than were counted: 25 counted and 20 listed gives 5 more. The
  // comparison also keeps the unsigned subtraction from wrapping.
  if (history.best_win_count > history.best_wins.size()) {
    r += "……另有" + count_text(history.best_win_count - history.best_wins.size()) + "次未列出\n";
  }
  return r + "\n";
}

std::string money_lines(const TicketHistory& history) {
  std::string r;
  add_prize_heading(r, "投入与固定奖金");
  const auto cost = static_cast<double>(history.cost_yuan);
  r += "每期都买这些号码的投入：" + yuan_text(cost) + "（" + count_text(history.plays()) + "注 × " +
       yuan_text(kTicketPriceYuan) + "）\n";
  r += "固定奖金：" + yuan_text(static_cast<double>(history.fixed_prizes_yuan)) + "，返奖率" +
       share_of(static_cast<double>(history.fixed_prizes_yuan), cost) + "\n";
  r += "随机号码平均：" + yuan_text(history.expected_fixed_prizes_yuan) + "，返奖率" +
       share_of(history.expected_fixed_prizes_yuan, cost) + "\n";
  r += "浮动奖（一、二等奖，未计入）：" + count_text(history.floating_wins) + "次 / 随机平均" +
       expected_count_text(history.expected_floating_wins) + "次\n";
  return r;
}

}  // namespace

ComparisonOutcome check_against_history(std::string_view predictions,
                                        const std::vector<DrawRecord>& draws,
                                        std::stop_token stop) {
  // none_of is true for an empty vector, so an empty history ends here as well. This comes before
  // the tickets are read, so its warning wins when both are lacking.
  if (std::none_of(draws.begin(), draws.end(), graded_against)) {
    return ComparisonOutcome{
        DialogMessage{MessageKind::warning, "警告",
                      "没有" + current_rules_since() + "下的开奖数据，请先更新数据"},
        {}};
  }
  const PredictionsReading reading = read_predictions(predictions);
  if (reading.message) return ComparisonOutcome{reading.message, {}};
  const PastedTickets& pasted = reading.pasted;
  // The one step that is given `stop`; building the text afterwards cannot be interrupted.
  const TicketHistory history = grade_against_history(pasted.tickets, draws, std::move(stop));

  std::string r = "\n";
  add_prize_heading(r, "七星彩历史比对报告");
  r += scope_lines(history, draws);
  r += ticket_lines(history, pasted);
  r += tier_lines(history);
  r += best_lines(history, pasted, draws);
  r += money_lines(history);
  r.append("\n").append(kPrizeReportRule).append("\n");
  r += "温馨提示：过去的中奖不代表未来，彩票是随机事件，请理性购彩\n";
  if (!pasted.unread.empty()) r.append("\n").append(unread_lines_text(pasted.unread));
  return ComparisonOutcome{std::nullopt, std::move(r)};
}

}  // namespace tarvelio
