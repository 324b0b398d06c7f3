// SPDX-License-Identifier: GPL-3.0-or-later
// The help of the command line reads in Chinese, the parser's own words included.
#include "cli_runner.h"

#include <gtest/gtest.h>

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
  // The top level, update, sequence … stats, export's three and the ones that come later.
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
  for (const char* command : {"odds", "backtest", "stats"}) {
    const std::string help = test::run_cli_in(folder.path(), {command, "--help"}).out;
    EXPECT_NE(help.find("2020-10-13（第20100期）起的现行规则"), std::string::npos)
        << command << ":\n"
        << help;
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
