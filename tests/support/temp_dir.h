// SPDX-License-Identifier: GPL-3.0-or-later
// Fresh directories under the system's temporary folder, removed with everything in them, and
// the reading, writing and listing of the files that tests put there. Names are UTF-8 text, as
// the engine takes them: on Windows a plain std::string would be read in the ANSI code page.
#pragma once

#include "core/file_path.h"
#include "support/scoped_variable.h"

#include <QtCore/QTemporaryDir>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace tarvelio::test {

class TempDir {
 public:
  TempDir() {
    const std::filesystem::path pattern =
        std::filesystem::temp_directory_path() / "tarvelio-XXXXXX";
    QTemporaryDir made(QString::fromStdString(pattern.string()));
    if (!made.isValid()) {
      throw std::system_error(
          std::make_error_code(std::errc::io_error),
          "making a folder like " + pattern.string() + ": " + made.errorString().toStdString());
    }
    made.setAutoRemove(false);  // removed below, with std::filesystem, like everything here
    path_ = file_path(made.path().toStdString());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The UTF-8 path of `name` (UTF-8) in the folder.
  std::string file(const std::string& name) const { return path_text(path_ / file_path(name)); }

 private:
  std::filesystem::path path_;
};

// A fresh folder as the temporary folder of this process for as long as it lives (TMPDIR; on
// Windows TMP and TEMP): what the code under test leaves in the temporary folder shows there.
class PrivateTmpdir {
 public:
  PrivateTmpdir() = default;
  PrivateTmpdir(const PrivateTmpdir&) = delete;
  PrivateTmpdir& operator=(const PrivateTmpdir&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempDir folder_;
  ScopedVariable tmpdir_{"TMPDIR", path_text(folder_.path())};
#ifdef _WIN32
  ScopedVariable tmp_{"TMP", path_text(folder_.path())};
  ScopedVariable temp_{"TEMP", path_text(folder_.path())};
#endif
};

// A file named by a path or by UTF-8 text.
class FileName {
 public:
  FileName(std::filesystem::path path) : path_(std::move(path)) {}
  FileName(const std::string& utf8) : path_(file_path(utf8)) {}
  FileName(const char* utf8) : path_(file_path(utf8)) {}
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const FileName& file) {
  std::ifstream in(file.path(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text file the program writes with the system's line ends (CR LF on Windows), with each of
// them as LF: what the file would hold on Linux. On Windows an LF without its CR stays marked,
// so that a comparison shows it.
inline std::string read_text(const FileName& file) {
  std::string text = read_bytes(file);
#ifdef _WIN32
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) lf += "<LF without CR>";
    lf += text[at];
  }
  text = std::move(lf);
#endif
  return text;
}

inline void write_bytes(const FileName& file, const std::string& bytes) {
  std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names (UTF-8) of what `folder` holds, for comparing a folder before and after.
inline std::set<std::string> names_in(const FileName& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.insert(path_text(entry.path().filename()));
  }
  return names;
}

}  // namespace tarvelio::test
