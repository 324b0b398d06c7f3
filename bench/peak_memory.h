// SPDX-License-Identifier: GPL-3.0-or-later
// How far a piece of work raises the process's resident set above what it held before: the
// memory benchmarks' one measure.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

namespace tarvelio::bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline long long status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// Runs `work` and returns how far the resident set rose above its level before.
template <typename F>
long long peak_growth(F work) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts the high-water mark at the RSS
  const long long before = status_bytes("VmRSS");
  work();
  return status_bytes("VmHWM") - before;
}

}  // namespace tarvelio::bench
