// Whole-file writes that never leave a half-written file behind: the text goes to a temporary
// file beside the target, is flushed to disk, and then renamed over the target.
#pragma once

#include <string>
#include <string_view>

namespace tarvelio {

// Returns true when `path` now holds exactly `contents`. On failure the previous file (if any)
// is untouched, the temporary file is removed and `error` holds the system's description.
bool write_file_atomically(const std::string& path, std::string_view contents, std::string& error);

}  // namespace tarvelio
