// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a test inside a fresh temporary folder, where the window reads and writes its history
// file, and returns to the previous working directory afterwards.
#pragma once

#include "support/temp_dir.h"

#include <filesystem>

namespace tarvelio::test {

class InTempFolder {
 public:
  InTempFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder_.path());
  }
  ~InTempFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  InTempFolder(const InTempFolder&) = delete;
  InTempFolder& operator=(const InTempFolder&) = delete;

 private:
  TempDir folder_;
  std::filesystem::path previous_;
};

}  // namespace tarvelio::test
