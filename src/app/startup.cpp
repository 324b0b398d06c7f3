// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/x_display.h"

#include <QtCore/QtGlobal>
#include <QtNetwork/QSslSocket>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace tarvelio {

namespace {

bool wayland_display_set(const EnvironmentLookup& environment) {
  return environment("WAYLAND_DISPLAY").has_value();
}

bool x_display_set_and_reachable(const EnvironmentLookup& environment) {
  const auto display = environment("DISPLAY");
  return display && x_display_reachable(*display);
}

// One entry of QT_QPA_PLATFORM ("xcb", "wayland-egl", "vnc:size=800x600", ...).
bool platform_usable(std::string_view entry, const EnvironmentLookup& environment) {
  const std::string_view name = entry.substr(0, entry.find(':'));
  if (name == "xcb") return x_display_set_and_reachable(environment);
  if (name.starts_with("wayland")) return wayland_display_set(environment);
  // offscreen, minimal, vnc, linuxfb, eglfs...: nothing to connect to beforehand.
  return !name.empty();
}

std::string type_name(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : typeid(e).name();
}

}  // namespace

bool http_client_usable() {
  // No application object exists yet, and Qt's plugin loader warns that it has none to attach
  // to; the answer is all that matters here.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const bool usable = QSslSocket::supportsSsl();
  qInstallMessageHandler(previous);
  return usable;
}

bool window_system_usable(const EnvironmentLookup& environment) {
  if (const auto platforms = environment("QT_QPA_PLATFORM")) {
    // Qt tries the entries of a ";" list in turn.
    std::string_view rest = *platforms;
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      if (platform_usable(rest.substr(0, end), environment)) return true;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    return false;
  }
  return wayland_display_set(environment) || x_display_set_and_reachable(environment);
}

std::vector<MissingFacility> missing_facilities(const EnvironmentLookup& environment) {
  std::vector<MissingFacility> missing;
  if (!http_client_usable()) {
    missing.push_back({"Qt 6 网络模块的 TLS 支持（下载需支持 https）",
                       {"  sudo apt-get install libqt6network6 libssl3 ca-certificates"}});
  }
  if (!window_system_usable(environment)) {
    missing.push_back({"图形界面（Qt 6 与可连接的 X11 或 Wayland 显示）",
                       {"  sudo apt-get install libqt6widgets6 qt6-qpa-plugins qt6-wayland libxcb1",
                        "  并在图形桌面中启动（需要 DISPLAY 或 WAYLAND_DISPLAY）；"
                        "没有显示器时可设置 QT_QPA_PLATFORM=offscreen"}});
  }
  return missing;
}

bool check_dependencies(std::istream& in, std::ostream& out, const EnvironmentLookup& environment) {
  const auto missing = missing_facilities(environment);
  if (missing.empty()) return true;
  out << "缺少以下依赖模块:\n";
  for (const auto& facility : missing) out << "  - " << facility.name << '\n';
  out << "\n请安装缺失的模块:\n";
  for (const auto& facility : missing) {
    for (const auto& hint : facility.install_hints) out << hint << '\n';
  }
  wait_for_enter(in, out);
  return false;
}

void report_startup_failure(std::istream& in, std::ostream& out, const std::string& headline,
                            const std::string& stage, const std::exception& failure) {
  out << headline << failure.what() << '\n'
      << "诊断信息：\n"
      << "  阶段：" << stage << '\n'
      << "  异常类型：" << type_name(failure) << '\n';
  wait_for_enter(in, out);
}

bool take_user_data_option(int& argc, char** argv) {
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) != kUserDataOption) argv[kept++] = argv[i];
  }
  const bool found = kept != argc;
  argc = kept;
  // The array ends with a null pointer, as Qt expects.
  argv[argc] = nullptr;
  return found;
}

void wait_for_enter(std::istream& in, std::ostream& out) {
  out << "\n按回车键退出..." << std::flush;
  std::string line;
  std::getline(in, line);
}

}  // namespace tarvelio
