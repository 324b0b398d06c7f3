// SPDX-License-Identifier: GPL-3.0-or-later
// How a test program ends once its tests have run.
#pragma once

#include "support/under_wine.h"

#include <cstdio>

namespace tarvelio::test {

// Returns `status`; under Wine the process ends here instead, with `status`: there a process
// now and then never finishes ending after main returns, with every result already printed.
inline int end_of_tests(int status) {
#ifdef _WIN32
  if (under_wine()) {
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  }
#endif
  return status;
}

}  // namespace tarvelio::test
