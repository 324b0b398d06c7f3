// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/local_time.h"

namespace tarvelio {

std::string format_local_time(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);  // the reentrant form: exports run on worker threads
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer, n);
}

std::string local_time_now() { return format_local_time(std::time(nullptr)); }

}  // namespace tarvelio
