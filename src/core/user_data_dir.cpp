// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/user_data_dir.h"

#include "core/atomic_file.h"
#include "core/bounded_read.h"
#include "core/file_path.h"
#include "core/private_folder.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QtGlobal>

#include <filesystem>
#include <optional>
#include <system_error>

namespace tarvelio {

namespace {

constexpr const char* kFolderName = "tarvelio";

// The base directory rules count a variable that is not an absolute path as unset.
std::optional<QString> absolute_variable(const char* name) {
  QString value = qEnvironmentVariable(name);
  if (!value.startsWith(u'/')) return std::nullopt;
  return value;
}

// Copies $HOME/`name` into `folder` when the folder has no such entry and the home one is a
// regular file; says what happened, or nothing when there was nothing to do.
std::optional<std::string> carry_over(const std::string& folder, const std::string& name) {
  const auto home = absolute_variable("HOME");
  if (!home) return std::nullopt;
  const std::string target = path_text(file_path(folder) / file_path(name));
  std::error_code ec;
  // Any entry of that name, even a dangling link, is the user's own and stays as it is.
  const std::filesystem::file_status entry = std::filesystem::symlink_status(file_path(target), ec);
  if (std::filesystem::exists(entry) || ec != std::errc::no_such_file_or_directory) {
    return std::nullopt;
  }
  const std::string source =
      path_text((file_path(home->toStdString()) / file_path(name)).lexically_normal());
  if (!std::filesystem::is_regular_file(file_path(source), ec)) return std::nullopt;

  Result<void> copied;
  // Looked at again once open: a FIFO put there meanwhile is refused without waiting on it.
  if (auto carried = read_regular_file(source)) {
    // The copy lets no one do more with it than the home file does.
    copied = write_file_atomically(target, carried->bytes, carried->permissions);
  } else {
    copied = Failure{carried.error()};
  }
  if (!copied) {
    return "无法将主目录中的旧数据文件 " + source + " 复制到 " + folder + "：" + copied.error();
  }
  return "已将主目录中的旧数据文件 " + source + " 复制到 " + folder;
}

}  // namespace

Result<std::string> user_data_folder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#ifndef Q_OS_WIN
  if (!absolute_variable("XDG_DATA_HOME")) {
    // The folder is then under HOME, which must be absolute: Qt would take "/" or a relative one.
    const auto home = absolute_variable("HOME");
    if (!home) return Failure{"无法确定用户数据目录：环境变量 HOME 未设置或不是绝对路径"};
    // Qt takes a relative XDG_DATA_HOME as it stands; the base directory rules ignore it.
    if (!qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) {
      base = *home + QStringLiteral("/.local/share");
    }
  }
#endif
  return QDir::cleanPath(base + u'/' + QLatin1StringView(kFolderName)).toStdString();
}

Result<PreparedUserData> prepare_user_data_folder(const std::string& carried_file) {
  auto folder = user_data_folder();
  if (!folder) return Failure{folder.error()};
  if (auto made = make_private_folders(*folder); !made) {
    return Failure{"无法创建用户数据目录 " + *folder + "：" + made.error()};
  }
  return PreparedUserData{*folder, carry_over(*folder, carried_file)};
}

Result<PreparedUserData> enter_user_data_folder(const std::string& carried_file) {
  auto prepared = prepare_user_data_folder(carried_file);
  if (!prepared) return prepared;
  std::error_code ec;
  std::filesystem::current_path(file_path(prepared->folder), ec);
  if (ec) return Failure{"无法进入用户数据目录 " + prepared->folder + "：" + ec.message()};
  return prepared;
}

}  // namespace tarvelio
