// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "analysis/qxc_analysis_module.h"
#include "analysis/qxc_prediction_module.h"
#include "analysis/qxc_ten_thousand_analyzer.h"
#include "cli/rounding_option.h"
#include "cli/study_commands.h"
#include "cli/terminal_columns.h"
#include "cli/usage_errors.h"
#include "core/file_path.h"
#include "core/game.h"
#include "core/rule_era.h"
#include "core/text_utils.h"
#include "core/user_data_dir.h"
#include "history/draw_source.h"
#include "history/issue_number.h"
#include "history/qxc_data_fetcher.h"
#include "tickets/digit_tickets.h"
#include "tickets/prize_check_messages.h"
#include "tickets/prize_evaluation.h"
#include "tickets/ticket_input.h"
#include "tickets/ticket_recognition.h"
#include "workflow/history_check.h"
#include "workflow/study_reports.h"
#include "workflow/workflow_tasks.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

// A JSON object of the command line with the game it is about as its first member.
std::string with_game(std::string_view json, const Game& game) {
  if (!json.starts_with('{')) return std::string(json);
  const std::string member = "\"game\":\"" + std::string(game.code) + "\"";
  return "{" + member + (json.starts_with("{}") ? "" : ",") + std::string(json.substr(1));
}

// Prints what the window's result pane would receive; keeps what the window would store.
class PrintingSink : public TaskSink {
 public:
  explicit PrintingSink(std::ostream* out, const Game* json_game = nullptr)
      : out_(out), json_game_(json_game) {}
  void log(const std::string& text) override {
    if (out_) *out_ << (json_game_ ? with_game(text, *json_game_) : text) << '\n';
  }
  void store_draws(DrawList d) override { draws = std::move(d); }
  void store_sequences(SequenceList s) override { sequences = std::move(s); }
  void store_engines(EngineSet e) override { engines = std::move(e); }
  void update_info() override {}
  void show_info(const std::string&, const std::string&) override {}

  DrawList draws;
  SequenceList sequences;
  EngineSet engines;

 private:
  std::ostream* out_;
  const Game* json_game_;  // set when the command answers in JSON
};

int exit_status(TaskEnd end) { return end == TaskEnd::completed ? 0 : 1; }

struct Options {
  const Game* game = &kQxcGame;
  std::string history = kHistoryFileName;
  std::string source;
  std::string export_file;
  AnalysisParameters parameters;
  std::string input_file = "-";
  std::string draw_entry;
  std::string draw_issue;   // check --issue
  bool all_draws = false;   // check --all-draws
  std::string import_file;  // update --from
  bool replace = false;     // update --from FILE --replace
  bool user_data = false;
};

// The commands that take every game; the others are 七星彩's alone for now.
constexpr std::string_view kEveryGameCommands[] = {"update",  "history", "sequence", "abs",
                                                   "predict", "groups",  "stats",    "odds",
                                                   "check",   "clean",   "backtest", "export"};

// What a failed download suggests instead.
constexpr std::string_view kImportHint = "可用 tarvelio-cli update --from 文件 从本地文件导入";

// A ticket in the normal form the cleaning writes for `game`: "762913+11", "26456", "264、组三
// 112".
std::string clean_example(const Game& game) {
  if (game.id == GameId::qxc) return "762913+11";
  std::string example = std::string("26456").substr(0, static_cast<std::size_t>(game.digits));
  return game.plays.size() > 1 ? example + "、组三 112" : example;
}

void add_input_file(CLI::App* command, Options& options) {
  command->add_option("FILE", options.input_file, "输入文件（UTF-8；省略或 - 为标准输入）");
}

// The whole input as UTF-8 (see read_ticket_input), or why it cannot be read.
Result<std::string> read_input(const std::string& path) {
  Result<std::string> input = read_ticket_input(path, std::cin);
  if (!input) return Failure{"无法读取文件 " + path + "：" + input.error()};
  return input;
}

// The status of a command that stops at `failure`, which it prints as it stands.
int failed(const std::string& failure, std::ostream& err) {
  err << "错误：" << failure << '\n';
  return 1;
}

int run_clean(const Options& options, std::ostream& out, std::ostream& err) {
  const auto input = read_input(options.input_file);
  if (!input) return failed(input.error(), err);
  const FormatCleaning cleaning = options.game->id == GameId::qxc
                                      ? clean_format(*input)
                                      : clean_digit_format(*input, *options.game);
  out << cleaning.text << '\n';
  err << cleaning_message(cleaning).text << '\n';
  return 0;
}

// A comparison's outcome: the report on `out`, or the message that stopped it on `err`.
int print_outcome(const ComparisonOutcome& outcome, std::ostream& out, std::ostream& err) {
  if (outcome.message) {
    err << outcome.message->title << "：" << outcome.message->text << '\n';
    return 1;
  }
  out << outcome.report;
  return 0;
}

DrawList load_draws(const Options& options, std::ostream& err) {
  return load_history_noting(QXCDataFetcher(*options.game, draw_source_url({}, *options.game), err),
                             options.history, err);
}

int run_check(const Options& options, std::ostream& out, std::ostream& err) {
  const auto input = read_input(options.input_file);
  if (!input) return failed(input.error(), err);
  if (options.draw_issue.empty() && !options.all_draws) {
    const std::string entry = text::sanitize_utf8(options.draw_entry);
    return print_outcome(options.game->id == GameId::qxc
                             ? compare_tickets(entry, *input, err)
                             : compare_digit_tickets(*options.game, entry, *input, err),
                         out, err);
  }
  const DrawList draws = load_draws(options, err);
  const Game& game = *options.game;
  const bool digits = game.id != GameId::qxc;
  if (options.all_draws) {
    return print_outcome(
        digits ? check_digit_history(game, *input, *draws) : check_against_history(*input, *draws),
        out, err);
  }
  // 26096, 026096 and 2026096 name the same draw, as the history's merge has it.
  const std::string wanted = issue_identity(text::trim(options.draw_issue));
  const auto found = std::find_if(draws->begin(), draws->end(), [&](const DrawRecord& draw) {
    return issue_identity(draw.issue) == wanted;
  });
  if (found == draws->end()) {
    return failed(
        "历史数据中没有第" + std::string(text::visible(text::trim(options.draw_issue))) + "期",
        err);
  }
  const DrawContext context{draws.get(), found->issue};
  if (digits) {
    std::string entry;
    for (const int digit : drawn_digits(*found, game)) entry += std::to_string(digit);
    return print_outcome(compare_digit_tickets(game, entry, *input, err, context), out, err);
  }
  return print_outcome(
      compare_tickets(ticket_text(found->front_numbers, found->back_number), *input, err, context),
      out, err);
}

void add_period(CLI::App* command, Options& options) {
  command->add_option("--period", options.parameters.period_text, "分析期数（默认全部）");
}

void add_prediction_options(CLI::App* command, Options& options) {
  add_period(command, options);
  command->add_option("--condition", options.parameters.min_text, "最小次数条件（默认 >=8）");
  command->add_option("--max", options.parameters.max_text, "最大预测注数（默认 100）");
  add_rounding_option(*command, options.parameters.rounding, *options.game);
}

// Loads the history file and numbers its draws, as the window has them after steps 1 and 2.
struct Session {
  DrawList draws;
  EngineSet engines;
};

Session load_session(const Options& options, std::ostream& err) {
  return Session{load_draws(options, err), make_engine_set(err, *options.game)};
}

SequenceList number_quietly(const Session& session) {
  PrintingSink quiet(nullptr);
  run_task(quiet, [&] { return sequence_task(session.draws, session.engines, quiet); });
  return quiet.sequences;
}

// The parser's own words in the help, in Chinese.
constexpr std::pair<std::string_view, std::string_view> kHelpWords[] = {{"Usage", "用法"},
                                                                        {"OPTIONS", "选项"},
                                                                        {"SUBCOMMAND", "子命令"},
                                                                        {"SUBCOMMANDS", "子命令"},
                                                                        {"Positionals", "位置参数"},
                                                                        {"REQUIRED", "必填"},
                                                                        {"TEXT", "文本"},
                                                                        {"INT", "整数"},
                                                                        {"UINT", "非负整数"},
                                                                        {"FLOAT", "数值"},
                                                                        {"BOOLEAN", "布尔值"},
                                                                        {"Env", "环境变量"},
                                                                        {"Needs", "需要"},
                                                                        {"Excludes", "排斥"},
                                                                        {"Options", "选项"}};

// What the parser's standard checks say they accept, in Chinese.
constexpr std::pair<std::string_view, std::string_view> kCheckWords[] = {
    {"NONNEGATIVE", "非负"},
    {"POSITIVE", "正数"},
    {"NUMBER", "数值"},
    {"PATH(existing)", "已有路径"},
    {"PATH(non-existing)", "新路径"},
    {"FILE", "已有文件"},
    {"DIR", "已有目录"}};

// The parser's formatter with its labels, group headings and value types in Chinese. Every
// option keeps its group "Options" (so the help flag of a subcommand, made before anything can
// be set on it, shares its heading); only the heading shown is Chinese.
class ChineseHelpFormatter : public CLI::Formatter {
 public:
  ChineseHelpFormatter() {
    for (const auto& [word, chinese] : kHelpWords) label(std::string(word), std::string(chinese));
  }

  std::string make_group(std::string group, bool is_positional,
                         std::vector<const CLI::Option*> opts) const override {
    return CLI::Formatter::make_group(get_label(group), is_positional, std::move(opts));
  }

  // The parser pads the name column by bytes; a Chinese word there would shift the
  // descriptions, so the padding counts terminal columns.
  std::string make_option(const CLI::Option* option, bool is_positional) const override {
    const std::string name =
        "  " + make_option_name(option, is_positional) + make_option_opts(option);
    const std::string description = make_option_desc(option);
    const std::size_t column = get_column_width();
    const std::size_t used = terminal_columns(name);
    std::string text = name;
    if (used >= column && !description.empty()) {
      text += '\n' + std::string(column, ' ');
    } else if (used < column) {
      text += std::string(column - used, ' ');
    }
    for (const char c : description) {
      text += c;
      if (c == '\n') text += std::string(column, ' ');
    }
    return text + '\n';
  }

  // A value type followed by what its checks accept ("TEXT:{a,b}", "INT:NONNEGATIVE") is no
  // label of its own.
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string text = CLI::Formatter::make_option_opts(option);
    for (const auto& [word, chinese] : kHelpWords) {
      const std::string typed = " " + std::string(word) + ":";
      if (text.starts_with(typed)) {
        text.replace(0, typed.size(), " " + std::string(chinese) + ":");
        break;
      }
    }
    for (const auto& [word, chinese] : kCheckWords) {
      const std::string checked = ":" + std::string(word);
      for (std::size_t at = text.find(checked); at != std::string::npos;
           at = text.find(checked, at + 1)) {
        text.replace(at + 1, word.size(), chinese);
      }
    }
    return text;
  }
};

// Subcommands made later take the formatter, their group and the help flag from `app`.
void speak_chinese(CLI::App& app) {
  app.formatter(std::make_shared<ChineseHelpFormatter>());
  app.group("子命令");
  app.set_help_flag("-h,--help", "显示帮助并退出");
}

// "错误：…" on `err`, and the same as a JSON object on `out` when the command asked for JSON;
// the exit status of a failure.
int report_failure(std::string_view message, bool json, std::ostream& out, std::ostream& err,
                   const Game& game) {
  err << "错误：" << text::visible(message) << '\n';
  if (json) out << with_game(error_json(message), game);
  return 1;
}

// The game --game names, 七星彩 when none (or none that reads) is named.
const Game* find_or_default(const std::string& text) {
  const Game* found = find_game(text);
  return found ? found : &kQxcGame;
}

// The game --game names, read ahead of the parser: the options of a command (the names of the
// rounding steps) are the game's.
const Game& game_named(int argc, const char* const* argv) {
  constexpr std::string_view kOption = "--game";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == kOption && i + 1 < argc) return *find_or_default(argv[i + 1]);
    if (argument.starts_with(std::string(kOption) + "=")) {
      return *find_or_default(std::string(argument.substr(kOption.size() + 1)));
    }
  }
  return kQxcGame;
}

// The game that --game names, for its check: an id or a Chinese name.
std::string game_check(const std::string& value) {
  if (find_game(value)) return {};
  std::string codes, names;
  for (const Game* each : kGames) {
    codes += (codes.empty() ? "" : "、") + std::string(each->code);
    names += (names.empty() ? "" : "、") + std::string(each->name);
  }
  return "须为 " + codes + " 或 " + names + " 之一，不能是“" + text::excerpt(value) + "”";
}

// How to get the help of the command that was being given: "tarvelio-cli backtest --help".
std::string help_hint(const CLI::App& app) {
  std::string command = "tarvelio-cli";
  for (const CLI::App* at = &app; !at->get_subcommands().empty();) {
    at = at->get_subcommands().front();
    command += " " + at->get_name();
  }
  return "可用 " + command + " --help 查看用法";
}

// The command line once parsed; `json` is set as soon as the command is known to want JSON, so
// that a failure thrown later still answers in it.
int run_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool& json, Options& options) {
  options.game = &game_named(argc, argv);
  CLI::App app{"Tarvelio 命令行：七星彩开奖数据分析（与窗口相同的引擎与报告）", "tarvelio-cli"};
  speak_chinese(app);
  app.set_version_flag("--version", std::string("tarvelio-cli ") + TARVELIO_VERSION);
  app.get_option("--version")->description("显示版本信息并退出");
  std::string game_text;
  app.add_option(
         "--game", game_text,
         "玩法：" + game_codes() + "，也可写中文名（七星彩、排列5、排列3、福彩3D），默认 qxc")
      ->type_name("玩法")
      ->check(CLI::Validator(game_check, "", ""));
  auto* history_option =
      app.add_option("--history", options.history, "历史数据文件（默认 qxc_history_data.txt）");
  app.add_flag(kUserDataOption, options.user_data,
#ifdef _WIN32
               "历史数据文件位于用户数据目录（%LOCALAPPDATA%\\tarvelio）；"
               "相对路径的 --history 也位于其中");
#else
               "历史数据文件位于用户数据目录（$XDG_DATA_HOME/tarvelio，未设置时为 "
               "~/.local/share/tarvelio）；相对路径的 --history 也位于其中");
#endif
  app.add_option("--source", options.source,
                 "开奖数据源地址（默认取环境变量 TARVELIO_SOURCE_URL 或内置地址）");
  app.require_subcommand(1);

  auto* update = app.add_subcommand("update", "联网下载开奖数据并写入历史数据文件");
  auto* from = update
                   ->add_option("--from", options.import_file,
                                "不联网，改从本地文件导入开奖数据（数据源文本、CSV/"
                                "TSV、网页复制的文本或 .xlsx 工作簿，按内容识别）")
                   ->type_name("FILE");
  update
      ->add_flag("--replace", options.replace,
                 "与 --from 一起使用：用导入的数据替换全部本地数据（默认与本地历史合并，"
                 "本地已有而文件中没有的开奖数据都会保留）")
      ->needs(from);
  auto* sequence = app.add_subcommand("sequence", "序列号化报告");
  auto* abs = app.add_subcommand("abs", "绝对值统计报告");
  add_period(abs, options);
  add_rounding_option(*abs, options.parameters.rounding, *options.game);
  auto* predict = app.add_subcommand("predict", "预测下期号码");
  add_prediction_options(predict, options);
  auto* groups = app.add_subcommand("groups", std::string(options.game->group_name) + "分析报告");

  auto* clean = app.add_subcommand("clean", "自动清理格式：能识别的号码行改写为标准格式（如 " +
                                                clean_example(*options.game) + "）");
  add_input_file(clean, options);
  auto* check = app.add_subcommand("check", "开奖比对：逐行识别号码，与开奖号码比对并输出中奖报告");
  auto* check_draw =
      check->add_option("--draw", options.draw_entry, "开奖号码，任意格式（如 762913+11）");
  auto* check_issue =
      check->add_option("--issue", options.draw_issue,
                        "改用历史数据中这一期的开奖号码（如 26096），报告注明期号与日期");
  auto* check_all = check->add_flag("--all-draws", options.all_draws,
                                    "历史比对：与历史数据中" + current_rules_since() +
                                        "下的每一期开奖比对，各奖级次数附随机号码的平均次数");
  check_draw->excludes(check_issue)->excludes(check_all);
  check_issue->excludes(check_all);
  add_input_file(check, options);
  check->footer(std::string(kCompoundNotationHelp));

  auto* exports = app.add_subcommand("export", "导出分析结果到文件");
  exports->require_subcommand(1);
  auto* export_abs = exports->add_subcommand("abs", "绝对值统计（文本文件）");
  export_abs->add_option("FILE", options.export_file, "输出文件")->required();
  add_period(export_abs, options);
  add_rounding_option(*export_abs, options.parameters.rounding, *options.game);
  auto* export_predictions = exports->add_subcommand("predictions", "预测号码（文本文件）");
  export_predictions->add_option("FILE", options.export_file, "输出文件")->required();
  add_prediction_options(export_predictions, options);
  auto* export_groups = exports->add_subcommand(
      "groups", std::string(options.game->group_name) + "统计（Excel 工作簿）");
  export_groups->add_option("FILE", options.export_file, "输出文件（.xlsx）")->required();

  const StudyCommands study(app, *options.game);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    const std::string text = usage_error_text(e, app.remaining(true));
    err << "错误：" << text << '\n' << help_hint(app) << '\n';
    if (study.json_asked()) out << with_game(error_json(text), *find_or_default(game_text));
    return 2;
  }
  json = study.parsed() && study.json_asked();
  if (!game_text.empty()) options.game = find_game(game_text);
  const Game& game = *options.game;
  if (history_option->count() == 0) options.history = std::string(game.history_file);
  // The other games' trend comes later; until then only these commands take them.
  if (game.id != GameId::qxc) {
    std::string open_list;
    for (std::size_t i = 0; i < std::size(kEveryGameCommands); ++i) {
      open_list += (i == 0                                   ? ""
                    : i + 1 == std::size(kEveryGameCommands) ? " 与 "
                                                             : "、") +
                   std::string(kEveryGameCommands[i]);
    }
    for (const CLI::App* command : app.get_subcommands()) {
      if (std::ranges::find(kEveryGameCommands, command->get_name()) !=
          std::end(kEveryGameCommands)) {
        continue;
      }
      const std::string refusal = std::string(game.name) + "暂不支持子命令 " + command->get_name() +
                                  "，目前只能使用 " + open_list;
      err << "错误：" << refusal << '\n' << help_hint(app) << '\n';
      if (json) out << with_game(error_json(refusal), game);
      return 2;
    }
  }
  if (check->parsed() && check_draw->count() + check_issue->count() + check_all->count() == 0) {
    err << "错误：须给出 --draw、--issue 或 --all-draws 之一\n" << help_hint(app) << '\n';
    return 2;
  }
  // Only the history moves into the data folder; files named on the command line stay where the
  // caller's working directory puts them.
  if (options.user_data) {
    const auto prepared = prepare_user_data_folder(std::string(game.history_file));
    if (!prepared) return report_failure(prepared.error(), json, out, err, game);
    if (prepared->note) err << *prepared->note << '\n';
    options.history = path_text(file_path(prepared->folder) / file_path(options.history));
  }

  // The prize check needs no history.
  if (clean->parsed()) return run_clean(options, out, err);
  if (check->parsed()) return run_check(options, out, err);

  PrintingSink sink(&out, json ? &game : nullptr);
  if (study.parsed()) return study.run(options.history, game, sink, out, err);
  if (update->parsed()) {
    const QXCDataFetcher fetcher(game, draw_source_url(options.source, game), err);
    if (from->count() > 0) {
      return exit_status(run_task(sink, [&] {
        return import_task(options.import_file, fetcher, sink, err, options.history,
                           options.replace ? HistoryWrite::replace : HistoryWrite::merge);
      }));
    }
    return exit_status(run_task(
        sink, [&] { return update_task(fetcher, sink, err, options.history, kImportHint); }));
  }

  const Session session = load_session(options, err);
  if (sequence->parsed()) {
    return exit_status(
        run_task(sink, [&] { return sequence_task(session.draws, session.engines, sink); }));
  }
  const SequenceList sequences = number_quietly(session);
  const AnalysisParameters& parameters = options.parameters;

  if (abs->parsed()) {
    return exit_status(
        run_task(sink, [&] { return abs_task(sequences, session.engines, parameters, sink); }));
  }
  if (predict->parsed()) {
    return exit_status(run_prediction_task(
        sink, [&] { return predict_task(sequences, session.engines, parameters, sink); }));
  }
  if (groups->parsed()) {
    return exit_status(
        run_task(sink, [&] { return ten_thousand_task(sequences, session.engines, sink); }));
  }

  if (!sequences || sequences->empty()) {
    out << "请先序列号化\n";
    return 1;
  }
  if (export_abs->parsed()) {
    const auto stats = session.engines.analyzer->analyze_absolute_values(
        *sequences, parse_period(parameters.period_text), parameters.rounding);
    return session.engines.analyzer->export_analysis_result(stats, options.export_file) ? 0 : 1;
  }
  if (export_predictions->parsed()) {
    std::vector<PredictedTicket> tickets;
    const TaskEnd end = run_prediction_task(
        sink, [&] { return predict_task(sequences, session.engines, parameters, sink, &tickets); });
    if (end != TaskEnd::completed) return 1;
    return session.engines.predictor->export_predictions(tickets, options.export_file) ? 0 : 1;
  }
  if (export_groups->parsed()) {
    const Result<bool> written =
        session.engines.ten_thousand_analyzer->write_workbook(*sequences, options.export_file);
    if (!written) return report_failure(written.error(), json, out, err, game);
    return *written ? 0 : 1;
  }
  return 2;
}

}  // namespace

int run_cli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  bool json = false;
  Options options;
  // Nothing the engines throw ends the program without a word and a status of its own.
  try {
    return run_command_line(argc, argv, out, err, json, options);
  } catch (const std::exception& e) {
    return report_failure(e.what(), json, out, err, *options.game);
  } catch (...) {
    return report_failure("未知的内部错误", json, out, err, *options.game);
  }
}

}  // namespace tarvelio
