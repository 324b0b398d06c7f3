// SPDX-License-Identifier: GPL-3.0-or-later
// The parser's complaints about a command line, in Chinese, and the check of whole-number
// options that keeps the parser's own conversion from ever failing or overflowing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class ParseError;
class Validator;
}  // namespace CLI

namespace tarvelio {

// Accepts a whole number from 0 to `most` (Unicode digits, blanks around it) and rewrites it in
// ASCII digits; anything else fails with a Chinese message that names the limits.
CLI::Validator whole_number_up_to(std::uint64_t most);

// The error as one Chinese line without "错误：" or a line feed: "缺少必填选项 --draw".
// `unused` are the arguments the parser left over: a missing subcommand with one there was
// misspelt.
std::string usage_error_text(const CLI::ParseError& error, const std::vector<std::string>& unused);

}  // namespace tarvelio
