// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/study_commands.h"

#include "analysis/draw_listing.h"
#include "cli/rounding_option.h"
#include "cli/usage_errors.h"
#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/text_utils.h"
#include "history/draw_source.h"
#include "history/qxc_data_fetcher.h"
#include "tickets/digit_tickets.h"
#include "workflow/workflow_tasks.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>

namespace tarvelio {

namespace {

// One row per study command, in the order the help lists them; CONTRIBUTING says what else a
// new row needs (the engine, the task, the report, the manual page and README).
const std::vector<StudyCommand> kStudyCommands = {
    {.name = "odds",
     .help = "各奖级的精确中奖概率与每注期望回报",
     .options = {},
     .footer =
         [](const std::string& rules) {
           // The lambdas of this table capture nothing, which is what lets them turn into the
           // plain function pointers StudyCommand holds; whatever they need has to arrive as an
           // argument.
           return "概率与期望回报按" + rules + "计算（前区6位各0-9，后区0-14）";
         },
     .needs_history = false,
     .json = true,
     .task = [](const StudyInput& in,
                TaskSink& sink) { return odds_task(in.form, sink, in.game); }},
    {.name = "backtest",
     .help = "策略回测：对最近N期逐期只用之前的数据预测，并与随机选号的期望比较",
     .options = {{StudyOption::steps, "回测期数（默认 100）"},
                 {StudyOption::period, "分析期数（默认全部）"},
                 {StudyOption::rounding, {}},
                 {StudyOption::condition, "最小次数条件（默认 >=8）"},
                 {StudyOption::max, "每期最大预测注数（默认 100）"},
                 {StudyOption::seed, "随机种子，使四舍五入时的随机尾数可重复"}},
     .footer =
         [](const std::string& rules) {
           return "只有" + rules +
                  "下的开奖作回测目标，按现行奖级计奖；更早的开奖只用于预测。现行规则下的开奖"
                  "少于回测期数时，回测全部这些开奖并在报告中说明";
         },
     .needs_history = true,
     .json = true,
     .task =
         [](const StudyInput& in, TaskSink& sink) {
           return backtest_task(in.draws, in.request, in.form, sink, in.game);
         },
     .digit_game_footer =
         [](const Game& game) {
           const std::string straight(play_name(game, PlayType::straight));
           return "预测号码均为" + straight + "，按现行奖金表计奖（" + straight +
                  count_text(play_prize_yuan(game, PlayType::straight)) + "元），与同样注数的随机" +
                  straight + "号码的期望比较";
         }},
    {.name = "stats",
     .help = "号码位置统计：各位置数字的出现次数、遗漏、和值与跨度",
     .options = {{StudyOption::period, "统计期数（默认全部）"}},
     .footer =
         [](const std::string& rules) {
           // The share follows from the count of possible values: 0-14 is fifteen, so 150 draws
           // under today's rules make each back number expected 10 times, while 150 earlier draws
           // over 0-9 make it 15.
           return "期望次数与遗漏概率按每期的规则计算：" + rules + "下后区每个号码1/15；此前为" +
                  std::string(rule_era_name(RuleEra::seven_digits)) +
                  "，后区0-9每期1/10，10-14不会开出";
         },
     .needs_history = true,
     .json = true,
     .task =
         [](const StudyInput& in, TaskSink& sink) {
           return stats_task(in.draws, in.request.parameters.period_text, in.form, sink, in.game);
         },
     .digit_game_footer =
         [](const Game& game) {
           return "期望次数与遗漏概率按每期独立、均匀开奖计算：" + std::string(game.name) +
                  "每位每个数字1/10";
         }},
    {.name = "history",
     .help = "开奖历史：列出开奖数据（期号、日期、号码、序列号、万位队伍），从新到旧，可按期号、"
             "日期或号码模式筛选",
     .options = {{StudyOption::from, "起始期号（含），5位或7位均可，如 21001 或 2021001"},
                 {StudyOption::to, "截止期号（含）"},
                 {StudyOption::date_from, "起始日期（含），如 2021-01-05"},
                 {StudyOption::date_to, "截止日期（含）"},
                 {StudyOption::pattern, "号码模式，如 1?3???+12（见下方说明）"},
                 {StudyOption::csv,
                  "以 CSV 输出同样的开奖数据（与开奖历史窗口导出的文件相同，可用 update --from "
                  "导入）"},
                 {StudyOption::gaps, "只列出各年期号中缺少的期号（每年从001期起编号）"}},
     .footer =
         [](const std::string& rules) {
           return std::string(kNumberPatternHelp) + "。\n后区号码按每期的规则：" + rules +
                  "下为0-14；此前为" + std::string(rule_era_name(RuleEra::seven_digits)) +
                  "，后区号码即第7位数字";
         },
     .needs_history = true,
     .json = true,
     .task =
         [](const StudyInput& in, TaskSink& sink) {
           // The gaps branch takes no filter; the parser refuses --gaps together with any filter
           // option, so nothing the user typed is dropped silently here.
           return in.gaps ? issue_gaps_task(in.draws, in.form, sink)
                          : history_task(in.draws, in.filter, in.form, sink, in.game);
         },
     .csv = [](const StudyInput& in) { return draw_history_csv(*in.draws, in.filter, in.game); }},
    {.name = "trend",
     .help =
         "走势图：每期一行，各位号码开出或遗漏的期数；表下是每列的出现次数、最大遗漏、平均遗漏、"
         "当前遗漏与最大连出，各自与独立均匀开奖的期望并列",
     .options = {{StudyOption::draws, "最近N期（默认全部）"},
                 {StudyOption::period_from,
                  "起始日期（含），如 2021-01-05；不能与 --period 一起使用"},
                 {StudyOption::period_to, "截止日期（含）；只给 --from 时到最新一期"},
                 {StudyOption::csv,
                  "以 CSV 输出同样的走势图（与走势图窗口导出的文件相同，可用 update --from "
                  "导入）"}},
     .footer =
         [](const std::string& rules) {
           return "期望值与遗漏概率按每期的规则计算：" + rules + "下后区每个号码1/15；此前为" +
                  std::string(rule_era_name(RuleEra::seven_digits)) +
                  "，后区0-9每期1/10，10-14不会开出。遗漏一直往前数到已载入的最早一期；"
                  "按日期选出的期数，当前遗漏是其中最新一期的遗漏";
         },
     .needs_history = true,
     .json = true,
     .task = [](const StudyInput& in,
                TaskSink& sink) { return trend_task(in.draws, in.period, in.form, sink); },
     .csv = [](const StudyInput& in) { return trend_csv_of(in.draws, in.period); }},
};

// What the options of every study command are read into; only one command runs.
struct StudyArguments {
  // An option left out never touches its field, so the request's own initial values act as the
  // defaults.
  BacktestRequest request;
  std::string seed;  // checked, then read into the request when the command runs
  DrawFilterFields filter;
  bool json = false;
  bool csv = false;
  bool gaps = false;
  // The trend's window: a number of draws, or dates; checked when read.
  std::string period_draws;
  std::string period_from;
  std::string period_to;

  // Expects text the option checks have already accepted.
  TrendPeriod period() const;
};

// A date as the options take it; none for an empty option.
std::optional<Date> read_date(const std::string& text) { return Date::parse(text::trim(text)); }

// The count wins over the dates, though the parser never lets both through. With --period 30 the
// result is last(30); with only --from 2021-01-05 it is dates(2021-01-05, none); with nothing
// given, as for every command but trend, it is all draws. The fallback of 1 only gives the
// optional a value, since draw_count() has left a whole number there.
TrendPeriod StudyArguments::period() const {
  if (!period_draws.empty())
    return TrendPeriod::last(text::parse_whole_number(period_draws).value_or(1));
  if (period_from.empty() && period_to.empty()) return TrendPeriod::all();
  return TrendPeriod::dates(read_date(period_from), read_date(period_to));
}

// A number of draws, at least 1, rewritten in ASCII digits.
CLI::Validator draw_count() {
  // A validator answers with the error text, and an empty answer means the value is accepted. The
  // empty description at the end adds nothing to the type name shown in the help.
  return CLI::Validator(
      [](std::string& input) -> std::string {
        const auto value = text::parse_whole_number(input);
        // Zero parses as a number but is refused here; the first test also keeps the second from
        // reading an empty optional.
        if (!value || *value < 1) return "须为至少 1 的整数，不能是“" + text::excerpt(input) + "”";
        // The changed text is what the option stores, so StudyArguments::period() later parses
        // this form and not the one typed.
        input = std::to_string(*value);
        return {};
      },
      "");
}

// A date as YYYY-MM-DD.
CLI::Validator date_text() {
  // The empty description matters: the parser appends a non-empty one to the option's type name,
  // and check_date_order() compares that name with exactly “日期”.
  return CLI::Validator(
      [](std::string& input) -> std::string {
        // The date is only tested and the text stays as typed, so later readers call read_date()
        // again and may rely on getting a value from any non-empty field.
        if (!read_date(input)) {
          return "须为日期，如 2021-01-05，不能是“" + text::excerpt(input) + "”";
        }
        return {};
      },
      "");
}

// The parser keeps references to the fields of `into` and writes them while parsing, so `into`
// must stay at the same address until then. Some flags, such as --from and --period, belong to two
// StudyOption values that fill different fields; one command can list only one of each such pair,
// since the parser refuses a duplicate name.
void add_option(CLI::App& command, const StudyOptionRow& row, StudyArguments& into,
                const Game& game) {
  const std::string help(row.help);
  switch (row.option) {
    case StudyOption::steps:
      command.add_option("--steps", into.request.steps, help)
          ->check(whole_number_up_to(std::numeric_limits<std::int64_t>::max()));
      return;
    case StudyOption::period:
      // Stored as typed and without a check here; backtest and stats share this field, while the
      // trend's --period goes to period_draws.
      command.add_option("--period", into.request.parameters.period_text, help);
      return;
    case StudyOption::rounding:
      // The row's help is not passed on, because the option brings its own, worded for `game`.
      add_rounding_option(command, into.request.parameters.rounding, game);
      return;
    case StudyOption::condition:
      command.add_option("--condition", into.request.parameters.min_text, help);
      return;
    case StudyOption::max:
      command.add_option("--max", into.request.parameters.max_text, help);
      return;
    case StudyOption::seed:
      // Kept as text so that an empty string can mean "not given"; the upper bound is what lets
      // run() convert it to 64 bits without overflow.
      command.add_option("--seed", into.seed, help)
          ->check(whole_number_up_to(std::numeric_limits<std::uint64_t>::max()));
      return;
    case StudyOption::from:
      command.add_option("--from", into.filter.issue_from, help)->type_name("期号");
      return;
    case StudyOption::to:
      command.add_option("--to", into.filter.issue_to, help)->type_name("期号");
      return;
    case StudyOption::date_from:
      // Unlike the trend's dates, the list's dates get no check from the parser and reach the
      // filter as typed.
      command.add_option("--date-from", into.filter.date_from, help)->type_name("日期");
      return;
    case StudyOption::date_to:
      command.add_option("--date-to", into.filter.date_to, help)->type_name("日期");
      return;
    case StudyOption::pattern:
      command.add_option("--pattern", into.filter.pattern, help)->type_name("模式");
      return;
    case StudyOption::csv:
      command.add_flag("--csv", into.csv, help);
      return;
    case StudyOption::draws:
      command.add_option("--period", into.period_draws, help)
          ->type_name("期数")
          ->check(draw_count());
      return;
    case StudyOption::period_from:
      // The type name is more than help text: check_date_order() recognises a date window by it,
      // where the history's --from is called “期号”.
      command.add_option("--from", into.period_from, help)->type_name("日期")->check(date_text());
      return;
    case StudyOption::period_to:
      command.add_option("--to", into.period_to, help)->type_name("日期")->check(date_text());
      return;
    case StudyOption::gaps: {
      // The whole history's numbering: a filter or the CSV would leave part of it out.
      CLI::Option* gaps = command.add_flag("--gaps", into.gaps, help);
      // Only options already added to the command can be found, so the gaps row has to come after
      // these in the command's option list. --json is added later and stays usable with --gaps.
      for (const char* other :
           {"--csv", "--from", "--to", "--date-from", "--date-to", "--pattern"}) {
        // A command without the option yields null and is skipped. The exclusion works both ways,
        // whichever of the two is typed first.
        if (CLI::Option* option = command.get_option_no_throw(other)) gaps->excludes(option);
      }
      return;
    }
  }
}

// The dates of a window in order: a later start than end is a usage error, which the parser
// reports as its own.
void check_date_order(CLI::App& command, const StudyArguments& arguments) {
  // Call this after the command's options are added. Only a command with all three options and a
  // --from that takes dates goes on; history stops here for want of --period, backtest and stats
  // for want of --from.
  CLI::Option* from = command.get_option_no_throw("--from");
  CLI::Option* to = command.get_option_no_throw("--to");
  CLI::Option* period = command.get_option_no_throw("--period");
  if (!from || !to || !period || from->get_type_name() != "日期") return;
  // A window is either a count or dates, which is why StudyArguments::period() need not settle a
  // conflict.
  period->excludes(from)->excludes(to);
  // Runs once the command's own options have been checked and stored, so both dates parse and can
  // be dereferenced. It holds a reference to the arguments, which must still exist during parsing.
  command.parse_complete_callback([&arguments] {
    // A window open at one end has nothing to compare.
    if (arguments.period_from.empty() || arguments.period_to.empty()) return;
    // Equal dates pass and give a window of one day: 2021-01-05 to 2021-01-05 is accepted,
    // 2021-01-05 to 2021-01-04 is not.
    if (*read_date(arguments.period_to) < *read_date(arguments.period_from)) {
      throw CLI::ValidationError("--to", "不能早于 --from 的日期");
    }
  });
}

// The command's CSV as the window exports it: nothing but the CSV on `out`.
int write_csv(const StudyCommand& row, const StudyInput& input, std::ostream& out,
              std::ostream& err) {
  // Must come before row.csv(), which is only called with draws; the history's version
  // dereferences the list straight away.
  if (!input.draws || input.draws->empty()) {
    err << "请先更新数据\n";
    return 1;
  }
  const Result<std::string> csv = row.csv(input);
  if (!csv) {
    err << "错误：" << csv.error() << '\n';
    return 1;
  }
  out << *csv;
  // Flushing first brings a failed write to light, so the exit status is 1 when the stream did not
  // take the CSV.
  return out.flush() ? 0 : 1;
}

}  // namespace

// The view refers to a constant table that lives as long as the program, so callers may keep
// pointers to its rows.
std::span<const StudyCommand> study_commands() { return kStudyCommands; }

// The row pointers lead into the constant table, the command pointers into subcommands owned by
// the CLI::App, which therefore has to outlive any query or run() here. Being on the heap,
// `arguments` keeps the address the parser was given.
struct StudyCommands::State {
  std::vector<std::pair<const StudyCommand*, CLI::App*>> commands;
  StudyArguments arguments;
};

// This has to happen before `app` parses, and the object must still exist while it does. Within a
// command the order counts: the options first, then the checks that look them up by name, then
// --json, which looks up --csv.
StudyCommands::StudyCommands(CLI::App& app, const Game& game) : state_(std::make_unique<State>()) {
  State& s = *state_;
  // The figures are for today's rules; each command's own help says so.
  const std::string rules = current_rules_since();
  for (const StudyCommand& row : kStudyCommands) {
    CLI::App* command = app.add_subcommand(std::string(row.name), std::string(row.help));
    for (const StudyOptionRow& option : row.options)
      add_option(*command, option, s.arguments, game);
    check_date_order(*command, s.arguments);
    // The digit game's footer is used only when the game has no back number and the row supplies
    // one; otherwise the general footer stands.
    command->footer(!game.back_number && row.digit_game_footer ? row.digit_game_footer(game)
                                                               : row.footer(rules));
    if (row.json) {
      CLI::Option* json =
          command->add_flag("--json", s.arguments.json, "以 JSON 输出同样的数据（一个对象）");
      // Both would claim the same output, so they exclude each other; commands without --csv
      // return null here.
      if (CLI::Option* csv = command->get_option_no_throw("--csv")) csv->excludes(json);
    }
    s.commands.emplace_back(&row, command);
  }
}

// Defined here because unique_ptr can only delete State where its definition is known.
StudyCommands::~StudyCommands() = default;

bool StudyCommands::parsed() const {
  for (const auto& [row, command] : state_->commands) {
    if (command->parsed()) return true;
  }
  return false;
}

// The row is found by its name, so renaming "history" in the table means changing it here too.
bool StudyCommands::history_parsed() const {
  for (const auto& [row, command] : state_->commands) {
    if (row->name == "history" && command->parsed()) return true;
  }
  return false;
}

// Counts what the parser has collected instead of reading arguments.json, which is filled in only
// at a later stage that a failed parse may not reach. row->json is tested first because
// get_option() throws for an option the command lacks.
bool StudyCommands::json_asked() const {
  for (const auto& [row, command] : state_->commands) {
    if (row->json && command->get_option("--json")->count() > 0) return true;
  }
  return false;
}

// Runs the first parsed command in table order and returns; 2 is left for the case that none was
// given.
int StudyCommands::run(const std::string& history, const Game& game, TaskSink& sink,
                       std::ostream& out, std::ostream& err) const {
  const StudyArguments& arguments = state_->arguments;
  for (const auto& [row, command] : state_->commands) {
    if (!command->parsed()) continue;
    // Stays as constructed for a command that needs no history, such as odds.
    DrawList draws;
    if (row->needs_history) {
      draws =
          load_history_noting(QXCDataFetcher(game, draw_source_url({}, game), err), history, err);
    }
    // A copy, since run() is const and the seed still has to be filled in.
    BacktestRequest request = arguments.request;
    // The check has left the seed in ASCII digits within range.
    if (!arguments.seed.empty()) {
      // The test above is on the text, so --seed 0 counts as a given seed, while leaving the
      // option out keeps the request's own setting.
      std::uint64_t seed = 0;
      std::from_chars(arguments.seed.data(), arguments.seed.data() + arguments.seed.size(), seed);
      request.seed = seed;
    }
    const TrendPeriod period = arguments.period();
    // Holds references to the locals above, which is enough because the task is done with them
    // before this function returns.
    const StudyInput input{draws,
                           request,
                           arguments.json ? ReportForm::json : ReportForm::text,
                           arguments.filter,
                           period,
                           arguments.gaps,
                           game};
    // The CSV bypasses the sink and the task, so no report text can mix with it.
    if (arguments.csv && row->csv) return write_csv(*row, input, out, err);
    const auto task = row->task;  // a lambda cannot name a structured binding before clang 16
    const TaskEnd end = run_task(sink, [&] { return task(input, sink); });
    // Any end other than completed, a notice as much as a failure, gives 1.
    return end == TaskEnd::completed ? 0 : 1;
  }
  return 2;
}

}  // namespace tarvelio
