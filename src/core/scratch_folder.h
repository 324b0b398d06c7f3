// SPDX-License-Identifier: GPL-3.0-or-later
// A private folder in the system's temporary folder, for a library that writes its output only
// to a file it is given the name of (libxlsxwriter). The folder does not outlive its program: it
// is removed when its owner is done with it, when SIGINT or SIGTERM ends the program, and after
// any harder end (SIGKILL, a crash, a power cut) by the next folder made with the same prefix.
// QTemporaryDir makes the folder; the clean-up after a signal or a harder end, which it does not
// do, is the mechanism this unit holds (its Linux half in scratch_folder_posix.cpp).
#pragma once

#include "core/result.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarvelio {

class ScratchFolder {
 public:
  // Makes "<temporary folder>/<prefix>XXXXXX", mode 0700, for one file named `file_name`; the
  // temporary folder is $TMPDIR, or /tmp when that is unset or not a folder.
  //
  // Folders of the same name pattern that ended programs left there are removed first. A folder
  // is in use while its maker holds a lock on it, so the folder of a running program stays; only
  // folders of this user are taken (never a file or symbolic link so named), and inside them
  // only what is not a folder.
  //
  // While the folder exists, SIGINT and SIGTERM remove it and then end the program as killed by
  // that signal, wherever they would have ended it anyway: an ignored signal stays ignored, and
  // a handler the program set up itself stays in charge.
  static Result<ScratchFolder> create(std::string_view prefix, std::string_view file_name);

  ScratchFolder(ScratchFolder&&) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) noexcept;
  ~ScratchFolder();  // removes the file and the folder

  const std::string& folder() const;
  // folder() + "/" + file_name, for the library to write; nothing is there until it does.
  const std::string& file() const;

 private:
  struct Held;
  explicit ScratchFolder(std::unique_ptr<Held> held);

  std::unique_ptr<Held> held_;
};

}  // namespace tarvelio
