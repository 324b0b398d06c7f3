// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's whole behaviour behind main(), so that tests can run it in-process.
#pragma once

#include <iostream>

namespace tarvelio {

// Reports go to `out`, engine progress and errors to `err`. Returns the exit status: 0 on the
// normal path, 1 when the command ends on a notice or a failure, 2 for a usage error.
int run_cli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tarvelio
