// SPDX-License-Identifier: GPL-3.0-or-later
// Fresh directories under the system's temporary folder, removed with everything in them, and
// the reading, writing and listing of the files that tests put there.
#pragma once

#include "support/scoped_variable.h"

#include <QtCore/QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

namespace tarvelio::test {

// A path from the UTF-8 text the engine keeps paths in, and back: std::filesystem reads a plain
// std::string in the system's narrow encoding, the ANSI code page on Windows.
inline std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}
inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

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
    path_ = made.path().toStdString();
  }
  ~TempDir() {
    std::error_code ec;
    // Windows removes no read-only file, which some tests make.
    for (std::filesystem::recursive_directory_iterator entry(path_, ec), end; !ec && entry != end;
         entry.increment(ec)) {
      std::error_code ignored;
      if (!entry->is_symlink(ignored)) {
        std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    ec.clear();
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` and the path it gives are UTF-8, the engine's paths, on every system.
  std::string file(const std::string& name) const { return utf8_text(path_ / utf8_path(name)); }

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
  ScopedVariable tmpdir_{"TMPDIR", folder_.path().string()};
#ifdef _WIN32
  ScopedVariable tmp_{"TMP", folder_.path().string()};
  ScopedVariable temp_{"TEMP", folder_.path().string()};
#endif
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The same for a path given as the engine's UTF-8 text.
inline std::string read_bytes(const std::string& path) { return read_bytes(utf8_path(path)); }
inline std::string read_bytes(const char* path) { return read_bytes(std::string(path)); }
inline void write_bytes(const std::string& path, const std::string& bytes) {
  write_bytes(utf8_path(path), bytes);
}
inline void write_bytes(const char* path, const std::string& bytes) {
  write_bytes(std::string(path), bytes);
}

// The names of what `folder` holds, for comparing a folder before and after.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(utf8_text(entry.path().filename()));
  }
  return names;
}

}  // namespace tarvelio::test
