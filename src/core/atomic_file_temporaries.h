// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the temporary files a save makes beside its target, the same on every system, so
// that a later save of the same target recognises those an interrupted one left behind.
#pragma once

#include <string>
#include <string_view>

namespace tarvelio::temporaries {

// ".<hash of the target's name>.tmp-": short whatever the target's length.
std::string prefix_for(std::string_view target_name);

// `prefix` and six random letters or digits.
std::string new_name(std::string_view prefix);

// Whether `entry` is a name that new_name(prefix) could have given.
bool is_named(std::string_view entry, std::string_view prefix);

}  // namespace tarvelio::temporaries
