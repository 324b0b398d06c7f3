// SPDX-License-Identifier: GPL-3.0-or-later
// The help of the command line reads in Chinese, the parser's own words included, and every
// command it lists has its entry in the manual page and in README.
#include "cli/study_commands.h"
#include "cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

// The subcommands that the help of `path` lists under "子命令:", in order.
std::vector<std::string> listed_subcommands(const test::TempDir& folder,
                                            std::vector<std::string> path) {
  path.push_back("--help");
  const std::string help = test::run_cli_in(folder.path(), path).out;
  std::vector<std::string> names;
  const auto heading = help.find("\n子命令:\n");
  if (heading == std::string::npos) return names;
  std::size_t line = heading + std::string("\n子命令:\n").size();
  while (line < help.size() && help.compare(line, 2, "  ") == 0) {
    const std::size_t name_end = help.find(' ', line + 2);
    names.push_back(help.substr(line + 2, name_end - line - 2));
    line = help.find('\n', line);
    line = line == std::string::npos ? help.size() : line + 1;
  }
  return names;
}

// Every command path the parser knows, found through the help itself, so that a new command
// is checked without being listed here.
std::vector<std::vector<std::string>> every_command(const test::TempDir& folder) {
  std::vector<std::vector<std::string>> commands{{}};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    for (const std::string& name : listed_subcommands(folder, commands[i])) {
      std::vector<std::string> longer = commands[i];
      longer.push_back(name);
      commands.push_back(std::move(longer));
    }
  }
  return commands;
}

TEST(CliHelp, HasNoEnglishParserWords) {
  const test::TempDir folder;
  std::vector<std::vector<std::string>> commands;
  for (std::vector<std::string> path : every_command(folder)) {
    // Both spellings of the help flag, taking turns.
    path.push_back(commands.size() % 2 == 0 ? "--help" : "-h");
    commands.push_back(std::move(path));
  }
  // The top level, every command and export's own; a walk that found none would check nothing.
  EXPECT_GE(commands.size(), 15u);
  const std::vector<std::string> english{
      "Usage",        "Options",  "OPTIONS",  "SUBCOMMAND", "Subcommands", "Positionals",
      "REQUIRED",     "TEXT",     "INT",      "FLOAT",      "Print this",  "Display",
      "help message", "Exactly ", "At least", "required",   "NONNEGATIVE", "POSITIVE"};
  for (const auto& args : commands) {
    std::string line;
    for (const std::string& arg : args) line += arg + " ";
    const test::CliRun run = test::run_cli_in(folder.path(), args);
    EXPECT_EQ(run.status, 0) << line;
    EXPECT_TRUE(run.out.starts_with("用法:") || run.out.find("\n用法:") != std::string::npos)
        << line << '\n'
        << run.out;
    EXPECT_NE(run.out.find("显示帮助并退出"), std::string::npos) << line;
    for (const std::string& word : english) {
      EXPECT_EQ(run.out.find(word), std::string::npos) << line << "shows \"" << word << "\":\n"
                                                       << run.out;
    }
  }
}

// Terminal columns before `needle` on its line; every non-ASCII character here is a wide one.
std::size_t column_of(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  if (at == std::string::npos) return 0;
  const std::size_t line_start = text.rfind('\n', at) + 1;
  std::size_t columns = 0;
  for (std::size_t i = line_start; i < at; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++columns;
    } else if ((byte & 0xC0) != 0x80) {
      columns += 2;
    }
  }
  return columns;
}

TEST(CliHelp, DescriptionsLineUpBehindChineseValueTypes) {
  const test::TempDir folder;
  const std::string help = test::run_cli_in(folder.path(), {"--help"}).out;
  EXPECT_EQ(column_of(help, "历史数据文件"), column_of(help, "显示帮助并退出")) << help;
  const std::string export_help = test::run_cli_in(folder.path(), {"export", "abs", "-h"}).out;
  EXPECT_EQ(column_of(export_help, "输出文件"), column_of(export_help, "显示帮助并退出"))
      << export_help;
}

TEST(CliHelp, StudyCommandsNameTheRulesTheirFiguresAreFor) {
  const test::TempDir folder;
  for (const StudyCommand& study : study_commands()) {
    const std::string command(study.name);
    const std::string help = test::run_cli_in(folder.path(), {command, "--help"}).out;
    EXPECT_NE(help.find("2020-10-13（第20100期）起的现行规则"), std::string::npos)
        << command << ":\n"
        << help;
  }
}

// A line of the manual page as it reads: without its macro, font changes, quotes, break marks
// and escaped hyphens (".BI \"update \\-\\-from\" \" 文件\"" reads "update --from 文件").
std::string without_roff(std::string line) {
  if (line.starts_with('.')) line.erase(0, std::min(line.find(' '), line.size() - 1) + 1);
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') continue;
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char escaped = line[++i];
      if (escaped == '-') text += '-';
      if (escaped == 'f') ++i;  // a font change: one letter follows
      continue;                 // "\:" marks where a line may break
    }
    text += line[i];
  }
  return text;
}

// The entries of the manual page's 命令 section, each the term it explains ("export abs 文件
// [选项]").
std::vector<std::string> manual_entries(const std::string& page) {
  std::vector<std::string> entries;
  std::istringstream lines(page);
  bool in_commands = false;
  bool term_next = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH ")) in_commands = line == ".SH 命令";
    if (!in_commands) continue;
    if (term_next) entries.push_back(without_roff(line));
    term_next = line == ".TP";
  }
  return entries;
}

// The commands of README's list, each without the program's name ("abs --period 100 …").
std::vector<std::string> readme_entries(const std::string& readme) {
  std::vector<std::string> entries;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("tarvelio-cli ")) entries.push_back(line.substr(line.find(' ') + 1));
  }
  return entries;
}

// Whether one of `entries` is about the command `path` ("export abs" names export too).
bool names(const std::vector<std::string>& entries, const std::vector<std::string>& path) {
  std::string command;
  for (const std::string& word : path) command += (command.empty() ? "" : " ") + word;
  for (const std::string& entry : entries) {
    if (entry == command || entry.starts_with(command + " ")) return true;
  }
  return false;
}

// Every command the parser knows has its entry in the manual page and in README's list, and the
// manual page explains no command that does not exist.
TEST(CliHelp, ManualPageAndReadmeNameEveryCommand) {
  const test::TempDir folder;
  const std::vector<std::string> manual = manual_entries(test::read_bytes(TARVELIO_CLI_MANUAL));
  const std::vector<std::string> readme = readme_entries(test::read_bytes(TARVELIO_README));
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());
  const std::vector<std::string> top_level = listed_subcommands(folder, {});
  for (const std::vector<std::string>& path : every_command(folder)) {
    if (path.empty()) continue;
    std::string command;
    for (const std::string& word : path) command += word + " ";
    EXPECT_TRUE(names(manual, path)) << command << "has no entry in " << TARVELIO_CLI_MANUAL;
    EXPECT_TRUE(names(readme, path))
        << command << "is not in the command list of " << TARVELIO_README;
  }
  for (const std::string& entry : manual) {
    const std::string first_word = entry.substr(0, entry.find(' '));
    EXPECT_NE(std::find(top_level.begin(), top_level.end(), first_word), top_level.end())
        << "the manual page explains \"" << entry << "\", which is no command";
  }
}

TEST(CliHelp, VersionFlagIsDescribedInChinese) {
  const test::TempDir folder;
  const test::CliRun help = test::run_cli_in(folder.path(), {"--help"});
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_NE(help.out.find("显示版本信息并退出"), std::string::npos) << help.out;
  // The flag itself still answers as before.
  const test::CliRun version = test::run_cli_in(folder.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tarvelio-cli ")) << version.out;
}

}  // namespace
}  // namespace tarvelio
