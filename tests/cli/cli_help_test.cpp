// SPDX-License-Identifier: GPL-3.0-or-later
// The help of the command line reads in Chinese, the parser's own words included.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelio {
namespace {

TEST(CliHelp, HasNoEnglishParserWords) {
  const test::TempDir folder;
  const std::vector<std::vector<std::string>> commands{{"--help"},
                                                       {"update", "--help"},
                                                       {"predict", "--help"},
                                                       {"check", "--help"},
                                                       {"export", "--help"},
                                                       {"export", "abs", "--help"},
                                                       {"clean", "-h"},
                                                       {"export", "predictions", "-h"},
                                                       {"backtest", "--help"},
                                                       {"odds", "--help"},
                                                       {"stats", "--help"}};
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
