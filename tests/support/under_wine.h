// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the tests run under Wine rather than on Windows: a few outcomes that Windows decides are
// decided otherwise by Wine, and such a test can only say that it cannot judge them there.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay usable in the test that includes this
#endif
#include <windows.h>
#endif

namespace tarvelio::test {

inline bool under_wine() {
#ifdef _WIN32
  // Wine's ntdll exports its version; Windows' has no such function.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace tarvelio::test
