// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/usage_errors.h"

#include "core/text_utils.h"

#include <CLI/CLI.hpp>

#include <limits>
#include <optional>
#include <string_view>

namespace tarvelio {

namespace {

// A non-negative whole number up to `most` in `text`: white space around it and an ASCII "+"
// allowed, "-0" is 0.
std::optional<std::uint64_t> read_whole_number(std::string_view text, std::uint64_t most) {
  text = text::trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches blank input and a lone sign, which the loop below would otherwise let through as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    // Reads a whole code point and moves pos past it, hence a loop without a step of its own.
    const auto digit = text::digit_value(text::next_code_point(text, pos));
    if (!digit) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(*digit);
    // Checks value * 10 + d <= most without computing it, so nothing wraps even for the largest
    // limit. With most 255 and value 25, digit 5 passes because (255 - 5) / 10 is 25, while digit
    // 6 gives 24 and is refused. d > most has to come first, or most - d would wrap.
    if (d > most || value > (most - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  if (negative && value != 0) return std::nullopt;
  return value;
}

// "--steps" is an option, "FILE" a positional argument.
std::string argument_name(std::string_view name) {
  return (name.starts_with("-") ? "选项 " : "参数 ") + text::visible(name);
}

std::string in_quotes(std::string_view value) { return "“" + text::excerpt(value) + "”"; }

// The part of `text` after `prefix`, when it starts so.
std::optional<std::string_view> after(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

std::string required_text(std::string_view what, const std::vector<std::string>& unused) {
  if (what == "A subcommand is required" || what.starts_with("Requires at least")) {
    return unused.empty() ? "缺少子命令" : "无法识别的子命令：" + text::visible(unused.front());
  }
  constexpr std::string_view kRequired = " is required";
  if (what.ends_with(kRequired)) {
    what.remove_suffix(kRequired.size());
    return "缺少必填" + argument_name(what);
  }
  // An empty result, here and in the functions below, makes usage_error_text fall back to the
  // parser's own words.
  return {};
}

std::string mismatch_text(std::string_view what) {
  if (const auto rest = after(what, "Expected ")) {
    const auto to = rest->find(" arguments to ");
    const auto got = rest->rfind(", got ");
    // " arguments to " holds no comma, so a got beyond to lies at least 14 characters on and the
    // length below cannot wrap. In "exactly 2 arguments to --size, got 1", to is 9 and got is 29,
    // which leaves the 6 characters of "--size".
    if (to != std::string_view::npos && got != std::string_view::npos && got > to) {
      return argument_name(rest->substr(to + 14, got - to - 14)) + " 的值的个数不对";
    }
    return {};
  }
  const auto colon = what.find(": ");
  if (colon == std::string_view::npos) return {};
  const std::string name = argument_name(what.substr(0, colon));
  // "--from: 1 required TEXT missing" lacks its value; other wording after the name is taken as a
  // wrong count.
  return what.ends_with(" missing") ? name + " 需要一个值" : name + " 的值的个数不对";
}

std::string conversion_text(std::string_view what) {
  if (const auto rest = after(what, "Could not convert: ")) {
    // The first " = " ends the name, so a value that contains " = " itself is still quoted whole.
    const auto equals = rest->find(" = ");
    if (equals == std::string_view::npos) return {};
    return argument_name(rest->substr(0, equals)) + " 的值" + in_quotes(rest->substr(equals + 3)) +
           "无法识别";
  }
  const auto colon = what.find(": ");
  if (colon != std::string_view::npos && what.find(" for a flag") != std::string_view::npos) {
    return argument_name(what.substr(0, colon)) + " 不接受值";
  }
  if (colon != std::string_view::npos && what.ends_with("Should be true/false or a number")) {
    return argument_name(what.substr(0, colon)) + " 不接受值";
  }
  return {};
}

std::string validation_text(std::string_view what) {
  const auto colon = what.find(": ");
  if (colon == std::string_view::npos) return {};
  const std::string name = argument_name(what.substr(0, colon));
  const std::string_view message = what.substr(colon + 2);
  // A choice among fixed words: "half not in {none,thousand,ten-thousand}".
  const auto not_in = message.rfind(" not in {");
  // Found from the right, so a value containing the same words stays whole. For "half not in
  // {none,thousand}" not_in is 4: the value is the first 4 characters, and skipping 8 more keeps
  // the opening brace with the choices.
  if (not_in != std::string_view::npos) {
    return name + " 的值须为 " + std::string(message.substr(not_in + 8)) + " 之一，不能是" +
           in_quotes(message.substr(0, not_in));
  }
  // The checks made here already speak Chinese.
  if (message.empty() || static_cast<unsigned char>(message.front()) < 0x80) return {};
  // A first byte of 0x80 or more begins a non-ASCII character, as in the messages of
  // whole_number_up_to, which carry on the sentence from the name.
  return name + " 的值" + std::string(message);
}

}  // namespace

CLI::Validator whole_number_up_to(std::uint64_t most) {
  // The description is the parser's standard word, which the help shows in Chinese.
  return CLI::Validator(
      [most](std::string& input) -> std::string {
        const auto value = read_whole_number(input, most);
        if (!value) {
          return "须为 0 到 " + std::to_string(most) + " 之间的整数，不能是" + in_quotes(input);
        }
        // The parser converts the rewritten text afterwards: " +007 " reaches it as "7". On
        // failure the input stays as typed, for the message to quote.
        input = std::to_string(*value);
        // An empty string tells the parser that the value passed; anything else becomes the
        // error's message.
        return {};
      },
      "NONNEGATIVE");
}

// The error's class picks the helper, which then takes the names and values out of the English
// text, so these patterns must match the parser's wording. `what` only views text owned by
// `error`.
std::string usage_error_text(const CLI::ParseError& error, const std::vector<std::string>& unused) {
  const std::string_view what = error.what();
  std::string text;
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    text = required_text(what, unused);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    text = mismatch_text(what);
  } else if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    text = conversion_text(what);
  } else if (dynamic_cast<const CLI::ValidationError*>(&error)) {
    text = validation_text(what);
  } else if (dynamic_cast<const CLI::RequiresError*>(&error)) {
    // "--replace requires --from"
    const auto requires_at = what.find(" requires ");
    // " requires " is 10 characters long, as is " excludes " below: with requires_at 9, the second
    // name starts at 19.
    if (requires_at != std::string_view::npos) {
      text = argument_name(what.substr(0, requires_at)) + " 须与 " +
             text::visible(what.substr(requires_at + 10)) + " 一起使用";
    }
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    // "--draw excludes --issue"
    const auto excludes_at = what.find(" excludes ");
    if (excludes_at != std::string_view::npos) {
      text = argument_name(what.substr(0, excludes_at)) + " 不能与 " +
             text::visible(what.substr(excludes_at + 10)) + " 一起使用";
    }
  } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const auto colon = what.find(": ");
    if (colon != std::string_view::npos) {
      text = "无法识别的参数：" + text::visible(what.substr(colon + 2));
    }
  }
  // Whatever else the parser may say keeps its own words, behind a Chinese lead.
  return text.empty() ? "命令行有误：" + text::visible(what) : text;
}

}  // namespace tarvelio
