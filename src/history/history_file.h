// The history text file: its two header lines, one draw line per record, and reading it back.
#pragma once

#include "history/draw_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

inline constexpr const char* kHistoryFileName = "qxc_history_data.txt";

// The records of a history file's bytes, in file order; nullopt with `error` set when the text is
// not UTF-8 or holds a malformed draw line.
std::optional<std::vector<DrawRecord>> parse_history_text(std::string_view bytes,
                                                          std::string& error);

// The whole history file for `data`: the two header lines, then one line per record. Nullopt
// with `error` set for a record that would not read back as itself (an issue that is empty,
// holds white space or begins with "#").
std::optional<std::string> format_history_text(const std::vector<DrawRecord>& data,
                                               std::string& error);

// The bytes of a file; nullopt with `error` set when it cannot be opened or read.
std::optional<std::string> read_history_file(const std::string& filename, std::string& error);

}  // namespace tarvelio
