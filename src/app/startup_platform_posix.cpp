// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "app/startup_platform.h"
#include "app/x_display.h"

namespace tarvelio {

namespace {

// Presence of the variable is enough; unlike the X check, no connection is tried.
bool wayland_display_set(const EnvironmentLookup& environment) {
  return environment("WAYLAND_DISPLAY").has_value();
}

bool x_display_set_and_reachable(const EnvironmentLookup& environment) {
  const auto display = environment("DISPLAY");
  // The && keeps *display from being read when DISPLAY is not set.
  return display && x_display_reachable(*display);
}

}  // namespace

bool platform_usable(std::string_view name, const EnvironmentLookup& environment) {
  if (name == "xcb") return x_display_set_and_reachable(environment);
  // A prefix test, where xcb is matched exactly, so that "wayland-egl" is judged by
  // WAYLAND_DISPLAY as well.
  if (name.starts_with("wayland")) return wayland_display_set(environment);
  // offscreen, minimal, vnc, linuxfb, eglfs...: nothing to connect to beforehand.
  return !name.empty();
}

bool default_platform_usable(const EnvironmentLookup& environment) {
  // With WAYLAND_DISPLAY set the || stops there and no X connection is attempted.
  return wayland_display_set(environment) || x_display_set_and_reachable(environment);
}

std::vector<std::string> tls_install_hints() {
  return {"  sudo apt-get install libqt6network6 libssl3 ca-certificates"};
}

std::string window_system_facility_name() {
  return "图形界面（Qt 6 与可连接的 X11 或 Wayland 显示）";
}

std::vector<std::string> window_system_install_hints() {
  return {"  sudo apt-get install libqt6widgets6 qt6-qpa-plugins qt6-wayland libxcb1",
          "  并在图形桌面中启动（需要 DISPLAY 或 WAYLAND_DISPLAY）；"
          "没有显示器时可设置 QT_QPA_PLATFORM=offscreen"};
}

void prepare_startup() {}

// The callers in startup.cpp have already written the report to `out`, so title and report go
// unused here and only the wait remains.
void let_failure_be_read(std::istream& in, std::ostream& out, const std::string& /*title*/,
                         const std::string& /*report*/) {
  wait_for_enter(in, out);
}

}  // namespace tarvelio
