// SPDX-License-Identifier: GPL-3.0-or-later
// tarvelio-cli: the analyses of the window without a display, same engines and report texts.
// Reports go to standard output; engine progress and errors go to standard error.
#include "cli/cli.h"

int main(int argc, char** argv) { return tarvelio::run_cli(argc, argv, std::cout, std::cerr); }
