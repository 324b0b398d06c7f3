// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/user_data_dir.h"

#include "core/atomic_file.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tarvelio {

namespace {

constexpr const char* kFolderName = "tarvelio";

std::string system_message(int error_number) {
  return std::generic_category().message(error_number);
}

// The base directory rules count a variable that is not an absolute path as unset.
std::optional<QString> absolute_variable(const char* name) {
  QString value = qEnvironmentVariable(name);
  if (!value.startsWith(u'/')) return std::nullopt;
  return value;
}

// `mkdir -p` with mode 0700 for every folder it makes; folders that exist keep their mode.
Result<void> make_folders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat status {};
    if (error != EEXIST) return Failure{system_message(error)};
    // Something of that name: a folder (or a link to one) will do.
    if (::stat(made.c_str(), &status) != 0) return Failure{system_message(errno)};
    if (!S_ISDIR(status.st_mode)) return Failure{made.string() + " 不是文件夹"};
  }
  return {};
}

struct CarriedFile {
  std::string contents;
  mode_t mode = 0;  // its permission bits
};

// The whole of a regular file; anything else (a FIFO put in its place since it was checked, say)
// is refused without waiting on it.
Result<CarriedFile> read_regular_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure{system_message(errno)};
  std::string contents;
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        contents.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        error = errno;
        break;
      }
    }
  }
  ::close(fd);
  if (error != 0) return Failure{system_message(error)};
  return CarriedFile{std::move(contents), status.st_mode & 0777};
}

// Copies $HOME/`name` into `folder` when the folder has no such entry and the home one is a
// regular file; says what happened, or nothing when there was nothing to do.
std::optional<std::string> carry_over(const std::string& folder, const std::string& name) {
  const auto home = absolute_variable("HOME");
  if (!home) return std::nullopt;
  const std::string target = (std::filesystem::path(folder) / name).string();
  struct stat status {};
  // Any entry of that name, even a dangling link, is the user's own and stays as it is.
  if (::lstat(target.c_str(), &status) == 0 || errno != ENOENT) return std::nullopt;
  const std::string source =
      (std::filesystem::path(home->toStdString()) / name).lexically_normal().string();
  if (::stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;

  Result<void> copied;
  if (auto carried = read_regular_file(source)) {
    // The copy lets no one do more with it than the home file does.
    copied = write_file_atomically(target, carried->contents, carried->mode);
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
  if (auto made = make_folders(*folder); !made) {
    return Failure{"无法创建用户数据目录 " + *folder + "：" + made.error()};
  }
  return PreparedUserData{*folder, carry_over(*folder, carried_file)};
}

Result<PreparedUserData> enter_user_data_folder(const std::string& carried_file) {
  auto prepared = prepare_user_data_folder(carried_file);
  if (prepared && ::chdir(prepared->folder.c_str()) != 0) {
    return Failure{"无法进入用户数据目录 " + prepared->folder + "：" + system_message(errno)};
  }
  return prepared;
}

}  // namespace tarvelio
