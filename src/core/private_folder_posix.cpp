// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of private_folder: mkdir with the mode given.
#include "core/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarvelio {

namespace {

Failure system_failure(int error_number) {
  return Failure{std::generic_category().message(error_number)};
}

}  // namespace

Result<void> make_private_folders(const std::string& folder) {
  std::filesystem::path made;
  for (const auto& part : std::filesystem::path(folder)) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat status {};
    if (error != EEXIST) return system_failure(error);
    // Something of that name: a folder (or a link to one) will do.
    if (::stat(made.c_str(), &status) != 0) return system_failure(errno);
    if (!S_ISDIR(status.st_mode)) return Failure{made.string() + " 不是文件夹"};
  }
  return {};
}

}  // namespace tarvelio
