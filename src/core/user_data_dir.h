// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user data folder that a start from the desktop menu works in ("$XDG_DATA_HOME/tarvelio",
// else "$HOME/.local/share/tarvelio"), so that the history file does not land wherever the
// desktop happens to start programs. Shared by the window and the command line.
#pragma once

#include "core/result.h"

#include <optional>
#include <string>

namespace tarvelio {

// The option that asks for the data folder, the same for both programs.
inline constexpr const char* kUserDataOption = "--user-data";

// The system's per-user data folder (QStandardPaths) with "tarvelio" in it: on Linux
// "$XDG_DATA_HOME/tarvelio" when XDG_DATA_HOME is an absolute path (a relative one is ignored),
// else "$HOME/.local/share/tarvelio"; a failure when HOME is not an absolute path either. On
// Windows "%LOCALAPPDATA%\tarvelio", which only its user may enter.
Result<std::string> user_data_folder();

struct PreparedUserData {
  std::string folder;
  // What the start-up says about `carried_file`: that it was copied from the home folder, or why
  // it could not be. Absent when there was nothing to copy.
  std::optional<std::string> note;
};

// Creates the data folder with mode 0700 (missing parents too, like `mkdir -p`); a failure when
// it cannot be made. When the folder holds no `carried_file` and the home folder holds a regular
// file of that name (left there by an earlier start from the menu), copies it into the folder
// atomically and leaves the home file as it is. The copy gets no wider mode than the file it
// copies (where a link leads), with its owner's read and write added. A copy that fails does not
// stop the start: the note says why.
Result<PreparedUserData> prepare_user_data_folder(const std::string& carried_file);

// prepare_user_data_folder, then the folder becomes the working directory.
Result<PreparedUserData> enter_user_data_folder(const std::string& carried_file);

}  // namespace tarvelio
