// SPDX-License-Identifier: GPL-3.0-or-later
// The engine keeps every path as UTF-8 text; these turn it into the standard library's path and
// back. A path made from a plain std::string would go through the system's narrow encoding,
// which on Windows is the ANSI code page and cannot hold every Chinese name; on Linux both are
// the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelio {

std::filesystem::path file_path(std::string_view utf8);
std::string path_text(const std::filesystem::path& path);

// `text` with the system's text line ends: each LF becomes CR LF on Windows; elsewhere the text
// is returned as it is. For the text files the user opens in an editor (the history, a saved
// result pane); every reader takes LF, CR LF and a lone CR alike.
std::string with_native_line_ends(std::string text);

}  // namespace tarvelio
