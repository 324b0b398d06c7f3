// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/study_reports.h"

#include "core/json_writer.h"
#include "core/local_time.h"
#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/text_utils.h"
#include "core/ticket.h"
#include "tickets/digit_tickets.h"

#include <array>
#include <cmath>
#include <ctime>

namespace tarvelio {

namespace {

// Presents finished results of the odds, backtest, position and draw listing studies, each as a
// text report with padded columns and as JSON. Both forms share wording helpers such as
// conditions_of, play_condition and verdict_text, so their names and conditions agree. The Game
// decides the shape: prize tiers or plays, with or without a back number, with or without rule
// eras. Little is computed here beyond simple ratios, and no state outlives a call.
const std::string kRule60(60, '=');

std::string title_block(const std::string& title) {
  return "\n" + kRule60 + "\n" + title + "\n" + kRule60 + "\n";
}

// "1/15,000,000", "1/12.28": one in how many tickets (or draws) of `total`.
std::string one_in(std::int64_t winning, std::int64_t total = kTicketCount) {
  // Covers a tier or play that nothing wins and keeps the division below from dividing by zero.
  if (winning <= 0) return "0";
  const double n = static_cast<double>(total) / static_cast<double>(winning);
  // Small ratios keep two decimals because whole numbers would be too coarse: 270 of 1,000 gives
  // 1/3.70, while 6 of 1,000 gives 1/167. The test is on the unrounded ratio, so 99.996 still
  // prints as 1/100.00.
  if (n < 100) return "1/" + fixed_text(n, 2);
  return "1/" + count_text(std::llround(n));
}

// "5+0、4+1": the winning combinations of a tier.
std::string conditions_of(PrizeTier tier) {
  std::string text;
  // Combinations appear in the order of kPrizeRules, with the separator put before each one but
  // the first.
  for (const PrizeRule& rule : kPrizeRules) {
    if (rule.tier != tier) continue;
    if (!text.empty()) text += "、";
    text += rule.condition;
  }
  return text;
}

}  // namespace

std::string odds_report(const PrizeOdds& odds) {
  using text::pad_right;
  std::string r = title_block("七星彩中奖概率（精确计算）");
  r += odds_rules_line() + "\n";
  r += "对任意一期开奖号码，全部" + count_text(kTicketCount) + "注号码中：\n\n";
  r += pad_right("奖级", 8) + pad_right("中奖条件", 24) + pad_right("中奖注数", 12) +
       pad_right("概率", 16) + "百分比\n";
  r += std::string(72, '-') + "\n";
  for (const TierOdds& tier : odds.tiers) {
    // one_in is called without a total here, so winning_tickets must be a count out of
    // kTicketCount.
    r += pad_right(facts(tier.tier).name, 8) + pad_right(conditions_of(tier.tier), 24) +
         pad_right(count_text(tier.winning_tickets), 12) +
         pad_right(one_in(tier.winning_tickets), 16) + chance_text(tier.probability) + "\n";
  }
  r += "\n";
  r += "中任意奖级：" + count_text(odds.any_prize_tickets) + "注，" +
       one_in(odds.any_prize_tickets) + "（" + chance_text(odds.any_prize_probability) + "）\n";
  r += "每注" + yuan_text(kTicketPriceYuan) + "的固定奖金期望回报：" +
       yuan_text(odds.expected_fixed_return_yuan) + "，占投注额的" +
       chance_text(odds.expected_return_share) + "\n";
  r += "（一等奖、二等奖为浮动奖，按0元计）\n";
  r += "\n" + kRule60 + "\n";
  r += "温馨提示：每期开奖相互独立，任何选号方法的中奖概率都相同，请理性购彩\n";
  return r;
}

// What a ticket of the play must meet to win.
std::string play_condition(const Game& game, PlayType type) {
  // The switch has no default, so compilers that check enum switches can point out a PlayType
  // added later. A straight play leaves by break and shares the final return, which for a
  // three-digit game reads "3位按位全中".
  switch (type) {
    case PlayType::group_three:
      return "两同一异，数字相同、顺序不限";
    case PlayType::group_six:
      return "三个不同，数字相同、顺序不限";
    case PlayType::straight:
      break;
  }
  return std::to_string(game.digits) + "位按位全中";
}

std::string play_odds_report(const Game& game, const std::vector<PlayOdds>& odds) {
  using text::pad_right;
  std::string r = title_block(std::string(game.name) + "中奖概率（精确计算）");
  r += "按现行奖金表计算（" + std::to_string(game.digits) + "位各0-9；" + prize_table_text(game) +
       "）\n";
  r += "每注号码在全部" + count_text(game.ticket_count) + "种开奖号码中：\n\n";
  r += pad_right("玩法", 8) + pad_right("中奖条件", 32) + pad_right("中奖开奖数", 12) +
       pad_right("概率", 16) + "百分比\n";
  r += std::string(80, '-') + "\n";
  for (const PlayOdds& play : odds) {
    // The game's own ticket_count has to be passed, as one_in would otherwise divide by 七星彩's: one
    // winning draw in 1,000 gives 1/1,000.
    r += pad_right(play_name(game, play.type), 8) + pad_right(play_condition(game, play.type), 32) +
         pad_right(count_text(play.winning_draws), 12) +
         pad_right(one_in(play.winning_draws, game.ticket_count), 16) +
         chance_text(play.probability) + "\n";
  }
  r += "\n";
  for (const PlayOdds& play : odds) {
    r += std::string(play_name(game, play.type)) + "每注" + yuan_text(kTicketPriceYuan) +
         "的期望回报：" + yuan_text(play.expected_return_yuan) + "，占投注额的" +
         chance_text(play.expected_return_share) + "\n";
  }
  // Needed once group plays are listed: a draw such as 111 is neither two alike and one different
  // nor three different, so it meets neither group condition. With a single play there is nothing
  // to tell apart.
  if (odds.size() > 1)
    r += "（豹子号即三位相同的开奖号码，如111，只中" + std::string(game.straight_name) +
         "，组选3、组选6均不中）\n";
  r += "\n" + kRule60 + "\n";
  r += "温馨提示：每期开奖相互独立，任何选号方法的中奖概率都相同，请理性购彩\n";
  return r;
}

// Carries the play names and conditions of the text report, but writes amounts and probabilities
// as plain numbers for programs to read.
std::string play_odds_json(const Game& game, const std::vector<PlayOdds>& odds) {
  JsonWriter json;
  json.begin_object().key("total_draws").value(game.ticket_count).key("plays").begin_array();
  for (const PlayOdds& play : odds) {
    json.begin_object()
        .key("play")
        .value(play_name(game, play.type))
        .key("conditions")
        .value(play_condition(game, play.type))
        .key("prize_yuan")
        .value(play.prize_yuan)
        .key("winning_draws")
        .value(play.winning_draws)
        .key("probability")
        .value(play.probability)
        .key("expected_return_yuan")
        .value(play.expected_return_yuan)
        .key("expected_return_share")
        .value(play.expected_return_share)
        .end_object();
  }
  json.end_array().end_object();
  return json.finish();
}

// Puts a failure into an object with the single key "error", so a caller that expects JSON can
// parse that too.
std::string error_json(std::string_view message) {
  JsonWriter json;
  json.begin_object().key("error").value(message).end_object();
  return json.finish();
}

// Tiers keep the order of odds.tiers, and their names and conditions match those of odds_report.
// The start of the current rules is included because the figures hold for those rules.
std::string odds_json(const PrizeOdds& odds) {
  JsonWriter json;
  json.begin_object()
      .key("rules_since")
      .value(kCurrentRulesStart.to_string())
      .key("rules_first_issue")
      .value(kCurrentRulesFirstIssue)
      .key("total_tickets")
      .value(kTicketCount)
      .key("tiers")
      .begin_array();
  for (const TierOdds& tier : odds.tiers) {
    json.begin_object()
        .key("tier")
        .value(facts(tier.tier).name)
        .key("conditions")
        .value(conditions_of(tier.tier))
        .key("fixed_prize_yuan")
        .value(facts(tier.tier).fixed_yuan)
        .key("winning_tickets")
        .value(tier.winning_tickets)
        .key("probability")
        .value(tier.probability)
        .end_object();
  }
  json.end_array()
      .key("any_prize_tickets")
      .value(odds.any_prize_tickets)
      .key("any_prize_probability")
      .value(odds.any_prize_probability)
      .key("expected_fixed_return_yuan")
      .value(odds.expected_fixed_return_yuan)
      .key("expected_return_share")
      .value(odds.expected_return_share)
      .end_object();
  return json.finish();
}

std::string odds_rules_line() {
  // The digit ranges are written out in the text, not taken from constants, so a change of rules
  // has to be made here by hand.
  return "按" + current_rules_since() + "计算（前区6位各0-9，后区0-14）";
}

std::string backtest_rules_line(const BacktestResult& result) {
  // `steps` appears twice, as the number of draws that could be targets and as the number tested.
  // That is true only when the rules cut the run short, so callers must check limited_by_rules
  // first: 100 asked and 40 possible reads 40, 40, 100.
  return "现行规则下只有" + count_text(result.steps) + "期可作回测目标，已回测" +
         count_text(result.steps) + "期（要求" + count_text(result.steps_asked) + "期；" +
         std::string(rule_era_name(RuleEra::seven_digits)) + "下的开奖只用于预测）";
}

std::string earlier_rules_line(std::int64_t earlier_rule_draws) {
  // Explains why expected counts of back numbers differ within one table. Over 100 earlier draws
  // and 60 current ones, number 3 is expected 10 + 4 = 14 times, but number 12 only 4 times.
  return "其中" + count_text(earlier_rule_draws) + "期为" +
         std::string(rule_era_name(RuleEra::seven_digits)) +
         "，后区期望次数与遗漏概率按每期的规则计算：旧规则下0-9每期1/10、10-14不会开出，" +
         current_rules_since() + "下每个号码1/15";
}

std::string_view verdict_text(BacktestVerdict verdict) {
  // like_random shares the final return, so a value outside the enum would also get the neutral
  // wording.
  switch (verdict) {
    case BacktestVerdict::above_random:
      return "中奖注数显著多于随机选号";
    case BacktestVerdict::below_random:
      return "中奖注数显著少于随机选号";
    case BacktestVerdict::like_random:
      break;
  }
  return "与随机选号无显著差异";
}

std::string backtest_report(const BacktestResult& result, const std::string& settings) {
  using text::pad_right;
  std::string r = title_block("策略回测（逐期向前，只用每期之前的数据）");
  r += "回测期数：" + count_text(result.steps) + "期";
  // front and back are undefined on an empty vector. The range reads properly when per_step runs
  // from the oldest step to the newest.
  if (!result.per_step.empty()) {
    r += "（" + result.per_step.front().issue + "期至" + result.per_step.back().issue + "期）";
  }
  r += "\n";
  if (result.limited_by_rules) r += backtest_rules_line(result) + "\n";
  // `game` is dereferenced without a test, so the result must point to a Game that still exists.
  const Game& game = *result.game;
  // Meant for games with plays whose backtest reaches into an earlier year; a first_year of 0 or
  // less leaves it out. The year is compared with the local clock, so the same result can gain
  // this line after New Year.
  if (!game.plays.empty() && result.first_year > 0 &&
      result.first_year < local_date(std::time(nullptr)).year) {
    r += "注意：按现行奖金表计奖（" + prize_table_text(game) + "），与当时的兑奖规则未必相同\n";
  }
  r += settings + "\n";
  r += "预测总注数：" + count_text(result.tickets) + "注";
  if (!game.plays.empty()) r += "（均为" + std::string(play_name(game, PlayType::straight)) + "）";
  r += "\n";
  r += "投注成本：" + yuan_text(static_cast<double>(result.cost_yuan)) + "（每注" +
       yuan_text(kTicketPriceYuan) + "）\n\n";
  r += pad_right(game.plays.empty() ? "奖级" : "玩法", 8) + pad_right("中奖注数", 12) +
       "随机选号期望\n";
  r += std::string(36, '-') + "\n";
  for (const BacktestTier& tier : result.tiers) {
    // A game with plays leaves the loop on its first pass, so tiers are not printed for it even if
    // the list is filled. The loop over plays has no such test and relies on that list being empty
    // for a game with tiers.
    if (!game.plays.empty()) break;
    r += pad_right(facts(tier.tier).name, 8) + pad_right(count_text(tier.won), 12) +
         expected_count_text(tier.expected) + "\n";
  }
  for (const BacktestPlay& play : result.plays) {
    r += pad_right(play_name(game, play.type), 8) + pad_right(count_text(play.won), 12) +
         expected_count_text(play.expected) + "\n";
  }
  r += "\n";
  r += "固定奖金：" + yuan_text(static_cast<double>(result.fixed_prize_yuan)) + "（随机选号期望：" +
       yuan_text(result.expected_fixed_prize_yuan) + "）\n";
  // The rate of random tickets is derived here, unlike return_rate, which comes with the result:
  // 30 yuan expected on a cost of 100 gives 0.3. A run without cost gives 0 instead of a division
  // by zero.
  const double expected_rate = result.cost_yuan > 0 ? result.expected_fixed_prize_yuan /
                                                          static_cast<double>(result.cost_yuan)
                                                    : 0.0;
  r += "回报率：" + chance_text(result.return_rate) + "（随机选号期望：" +
       chance_text(expected_rate) + "）\n";
  // The range is the pair's two ends, printed beside the actual count so that the verdict below
  // can be checked by eye.
  r += "中奖注数：" + count_text(result.any_prize) + "注（随机选号期望：" +
       expected_count_text(result.expected_any_prize) + "注，95%范围：" +
       count_text(result.any_prize_range.first) + "-" + count_text(result.any_prize_range.second) +
       "注）\n";
  r += "结论：" + std::string(verdict_text(result.verdict)) + "\n";
  r += "\n" + kRule60 + "\n";
  r += "温馨提示：回测只反映过去，每期开奖相互独立，请理性购彩\n";
  return r;
}

// Unlike the text report, this has no expected return rate; a reader gets it by dividing
// expected_fixed_prize_yuan by cost_yuan. It also adds one entry per tested draw.
std::string backtest_json(const BacktestResult& result) {
  JsonWriter json;
  json.begin_object()
      .key("steps")
      .value(result.steps)
      .key("steps_asked")
      .value(result.steps_asked)
      .key("limited_by_rules")
      .value(result.limited_by_rules)
      .key("tickets")
      .value(result.tickets);
  // A fixed-prize game's plays in place of 七星彩's tiers.
  const Game& game = *result.game;
  // The array has one of two names, so readers must look for the one that suits the game. The two
  // loops below fill the same array and repeat the tier and play split of backtest_report.
  json.key(game.plays.empty() ? "tiers" : "plays").begin_array();
  for (const BacktestTier& tier : result.tiers) {
    if (!game.plays.empty()) break;
    json.begin_object()
        .key("tier")
        .value(facts(tier.tier).name)
        .key("won")
        .value(tier.won)
        .key("expected")
        .value(tier.expected)
        .end_object();
  }
  for (const BacktestPlay& play : result.plays) {
    // The prize is looked up from the game, as in play_prize_yuan(game, type), and is the current
    // amount, not a sum won.
    json.begin_object()
        .key("play")
        .value(play_name(game, play.type))
        .key("prize_yuan")
        .value(play_prize_yuan(game, play.type))
        .key("won")
        .value(play.won)
        .key("expected")
        .value(play.expected)
        .end_object();
  }
  json.end_array()
      .key("cost_yuan")
      .value(result.cost_yuan)
      .key("fixed_prize_yuan")
      .value(result.fixed_prize_yuan)
      .key("expected_fixed_prize_yuan")
      .value(result.expected_fixed_prize_yuan)
      .key("return_rate")
      .value(result.return_rate)
      .key("any_prize")
      .value(result.any_prize)
      .key("expected_any_prize")
      .value(result.expected_any_prize)
      .key("any_prize_range")
      .begin_array()
      .value(result.any_prize_range.first)
      .value(result.any_prize_range.second)
      .end_array()
      .key("verdict")
      .value(verdict_text(result.verdict))
      .key("per_step")
      .begin_array();
  for (const BacktestStep& step : result.per_step) {
    json.begin_object()
        .key("issue")
        .value(step.issue)
        .key("tickets")
        .value(step.tickets)
        .key("fixed_prize_yuan")
        .value(step.fixed_prize_yuan)
        .key("any_prize")
        .value(step.any_prize)
        .end_object();
  }
  json.end_array().end_object();
  return json.finish();
}

std::string position_stats_report(const PositionStats& stats) {
  using text::pad_right;
  std::string r = title_block("号码位置统计（最近" + count_text(stats.draws) + "期）");
  if (stats.earlier_rule_draws > 0) r += earlier_rules_line(stats.earlier_rule_draws) + "\n";
  // One body prints both the front positions and the back numbers; `values` is generic because the
  // two lists need not be of the same type. It appends to `r` by reference, so the order of the
  // calls is the order of the tables.
  const auto table = [&](const auto& values, const std::string& heading, const char* label) {
    r += "\n" + heading + "\n";
    // The last column puts a gap in proportion: with independent draws, a digit of chance 1/10
    // stays away for at least 10 draws with probability 0.9^10, about 35%.
    r += pad_right(label, 6) + pad_right("出现次数", 10) + pad_right("期望次数", 10) +
         pad_right("当前遗漏", 10) + "遗漏至少这么久的概率\n";
    r += std::string(56, '-') + "\n";
    for (const ValueStats& v : values) {
      r += pad_right(std::to_string(v.value), 6) + pad_right(count_text(v.count), 10) +
           pad_right(expected_count_text(v.expected), 10) + pad_right(count_text(v.gap), 10) +
           chance_text(v.gap_chance) + "\n";
    }
  };
  // A game without a back number has no front either: its positions are all there is.
  const std::string position_name = stats.back_number ? "前区第" : "第";
  // Only the first `positions` lists belong to this game, so the loop is not bounded by the size
  // of stats.front. Positions are shown counting from 1.
  for (std::size_t p = 0; p < static_cast<std::size_t>(stats.positions); ++p) {
    table(stats.front[p], position_name + std::to_string(p + 1) + "位：", "数字");
  }
  if (stats.back_number) table(stats.back, "后区：", "号码");

  r += "\n和值与跨度（最近" + count_text(stats.latest.size()) + "期）：\n";
  r += pad_right("期号", 10) + pad_right("和值", 6) + "跨度\n";
  r += std::string(24, '-') + "\n";
  for (const SumSpan& s : stats.latest) {
    r += pad_right(s.issue, 10) + pad_right(std::to_string(s.sum), 6) + std::to_string(s.span) +
         "\n";
  }
  // The means stand beside what uniform draws would give, so that a difference can be judged; both
  // are rounded to two decimals.
  r += "平均和值：" + fixed_text(stats.mean_sum, 2) + "（期望" + fixed_text(stats.expected_sum, 2) +
       "）  平均跨度：" + fixed_text(stats.mean_span, 2) + "（期望" +
       fixed_text(stats.expected_span, 2) + "）\n";
  r += "\n" + kRule60 + "\n";
  r += "说明：期望值按每期独立、均匀开奖计算；遗漏长短不改变下一期的中奖概率\n";
  return r;
}

// Holds the same figures as the text report, plus count_chance for each value, which the text
// leaves out.
std::string position_stats_json(const PositionStats& stats) {
  JsonWriter json;
  // Writes a bare array, so the caller must be inside an array or have just written a key. `name`
  // is the key of the value itself: "digit" in front, "number" at the back.
  const auto values = [&](const auto& list, const char* name) {
    json.begin_array();
    for (const ValueStats& v : list) {
      json.begin_object()
          .key(name)
          .value(v.value)
          .key("count")
          .value(v.count)
          .key("expected")
          .value(v.expected)
          .key("gap")
          .value(v.gap)
          .key("gap_chance")
          .value(v.gap_chance)
          .key("count_chance")
          .value(v.count_chance)
          .end_object();
    }
    json.end_array();
  };
  json.begin_object()
      .key("draws")
      .value(stats.draws)
      .key("earlier_rule_draws")
      .value(stats.earlier_rule_draws)
      .key("front")
      .begin_array();
  for (std::size_t p = 0; p < static_cast<std::size_t>(stats.positions); ++p) {
    // "front" becomes an array of arrays, one per position in order, without a position number in
    // the data.
    values(stats.front[p], "digit");
  }
  json.end_array();
  // For a game without a back number the key is missing, not null or empty.
  if (stats.back_number) {
    json.key("back");
    values(stats.back, "number");
  }
  json.key("sum_span").begin_object().key("latest").begin_array();
  for (const SumSpan& s : stats.latest) {
    json.begin_object()
        .key("issue")
        .value(s.issue)
        .key("sum")
        .value(s.sum)
        .key("span")
        .value(s.span)
        .end_object();
  }
  json.end_array()
      .key("mean_sum")
      .value(stats.mean_sum)
      .key("expected_sum")
      .value(stats.expected_sum)
      .key("mean_span")
      .value(stats.mean_span)
      .key("expected_span")
      .value(stats.expected_span)
      .end_object()
      .end_object();
  return json.finish();
}

namespace {

// "21001至最新", "最早至2021-12-31": a range as typed, an open end named.
std::string range_text(std::string_view from, std::string_view to) {
  // Spaces alone count as an open end. The trimmed views point into the arguments and are copied
  // into strings before they are joined.
  const std::string_view low = text::trim(from);
  const std::string_view high = text::trim(to);
  return (low.empty() ? std::string("最早") : std::string(low)) + "至" +
         (high.empty() ? std::string("最新") : std::string(high));
}

// "筛选：期号：21001至最新 | 号码模式：1?3???+12", naming only the fields that were filled in.
std::string filter_line(const DrawFilterFields& f) {
  std::string line;
  // Adds the separator only once something is in the line, so whichever field comes first has none
  // before it.
  const auto add = [&](const std::string& part) { line += (line.empty() ? "" : " | ") + part; };
  // One filled end is enough; range_text then names the open one, so 21001 with no upper end reads
  // "21001至最新".
  if (!text::trim(f.issue_from).empty() || !text::trim(f.issue_to).empty()) {
    add("期号：" + range_text(f.issue_from, f.issue_to));
  }
  if (!text::trim(f.date_from).empty() || !text::trim(f.date_to).empty()) {
    add("开奖日期：" + range_text(f.date_from, f.date_to));
  }
  if (!text::trim(f.pattern).empty()) add("号码模式：" + std::string(text::trim(f.pattern)));
  // With no field filled in, the result is empty without the heading, which draw_history_report
  // uses to skip the line.
  return line.empty() ? line : "筛选：" + line;
}

}  // namespace

std::string draw_history_report(std::span<const DrawRecord> draws,
                                std::span<const std::size_t> shown, const DrawFilterFields& fields,
                                const Game& game) {
  using text::pad_right;
  // Rows are made for the whole history, not just the shown draws, because `shown` holds indices
  // into `draws`; rows[i] and draws[i] must describe the same draw.
  const std::vector<DrawRow> rows = draw_rows(draws, game);
  const auto columns = draw_listing_columns(game);
  std::string r = title_block(std::string(game.name) + "开奖历史");
  r += listing_count_line(draws.size(), shown.size()) + "\n";
  if (const std::string filter = filter_line(fields); !filter.empty()) r += filter + "\n";
  // Widths for the first four columns. A column beyond them is written unpadded, which keeps the
  // table aligned only if it is the last.
  constexpr std::array<std::size_t, 4> kWidths = {10, 12, 12, 14};
  r += "\n";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    r += c < kWidths.size() ? pad_right(columns[c], kWidths[c]) : std::string(columns[c]);
  }
  r += "\n" + std::string(60, '-') + "\n";
  std::int64_t earlier = 0;
  // Rows come out in the order of `shown`, whose indices must all be below draws.size().
  for (const std::size_t i : shown) {
    const auto cells = row_cells(rows[i]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      r += c < kWidths.size() ? pad_right(cells[c], kWidths[c]) : cells[c];
    }
    r += "\n";
    // The era is asked only for a game that has eras. The count covers the shown draws, so the
    // note below speaks of the listing and not of the whole history.
    if (game.eras && rule_era(draws[i].date) == RuleEra::seven_digits) ++earlier;
  }
  if (earlier > 0) {
    r += "\n其中" + count_text(earlier) + "期为" +
         std::string(rule_era_name(RuleEra::seven_digits)) + "，后区号码即第7位数字\n";
  }
  return r;
}

std::string draw_history_json(std::span<const DrawRecord> draws, std::span<const std::size_t> shown,
                              const DrawFilterFields& fields, const Game& game) {
  JsonWriter json;
  // The filter object is written with all five fields, trimmed, and a blank one is an empty
  // string, whereas the text report names just those filled in. "draws" is the size of the history
  // and "shown" the number that passed.
  json.begin_object()
      .key("draws")
      .value(static_cast<std::int64_t>(draws.size()))
      .key("shown")
      .value(static_cast<std::int64_t>(shown.size()))
      .key("filter")
      .begin_object()
      .key("issue_from")
      .value(text::trim(fields.issue_from))
      .key("issue_to")
      .value(text::trim(fields.issue_to))
      .key("date_from")
      .value(text::trim(fields.date_from))
      .key("date_to")
      .value(text::trim(fields.date_to))
      .key("pattern")
      .value(text::trim(fields.pattern))
      .end_object()
      .key("rows")
      .begin_array();
  const std::vector<DrawRow> rows = draw_rows(draws, game);
  for (const std::size_t i : shown) {
    const DrawRecord& draw = draws[i];
    const DrawRow& row = rows[i];
    json.begin_object()
        .key("issue")
        .value(row.issue)
        .key("date")
        .value(row.date)
        .key("numbers")
        .value(row.numbers)
        .key("front")
        .begin_array();
    // Cuts the front array to the game's digits, so a three-digit game gives three numbers and no
    // unused slots.
    for (const std::int64_t digit :
         std::span(draw.front_numbers).first(static_cast<std::size_t>(game.digits))) {
      json.value(digit);
    }
    json.end_array();
    if (game.back_number) json.key("back").value(draw.back_number);
    // Left out for a draw that the codec cannot number.
    if (row.sequence_number) {
      // The group goes with the sequence number, so a reader finds both keys or neither.
      json.key("sequence_number").value(*row.sequence_number).key("group").value(row.group);
    }
    if (game.eras) {
      // Written as true or false for a game with eras and left out for others, so a missing key
      // does not mean false.
      json.key("earlier_rules").value(rule_era(draw.date) == RuleEra::seven_digits);
    }
    json.end_object();
  }
  json.end_array().end_object();
  return json.finish();
}

}  // namespace tarvelio
