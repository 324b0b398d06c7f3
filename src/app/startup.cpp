// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/startup_platform.h"

#include <QtCore/QtGlobal>
#include <QtNetwork/QSslSocket>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>
#include <typeinfo>

namespace tarvelio {

namespace {

// One entry of QT_QPA_PLATFORM ("xcb", "wayland-egl", "vnc:size=800x600", ...).
bool platform_entry_usable(std::string_view entry, const EnvironmentLookup& environment) {
  // Without a colon find() gives npos and substr keeps the whole entry; "vnc:size=800x600" is
  // asked about as "vnc".
  return platform_usable(entry.substr(0, entry.find(':')), environment);
}

// typeid on the reference yields the object's own type, std::runtime_error for instance, rather
// than std::exception; when demangling fails the raw name is returned.
std::string type_name(const std::exception& e) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it has to go back through std::free; the
  // string returned below is a copy made before that happens.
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
  // The handler is process-wide: left in place, the empty one would swallow later Qt messages too.
  qInstallMessageHandler(previous);
  return usable;
}

// A QT_QPA_PLATFORM that is present decides alone: when it is empty or none of its entries can
// open, the answer is false and the system's default is not consulted.
bool window_system_usable(const EnvironmentLookup& environment) {
  if (const auto platforms = environment("QT_QPA_PLATFORM")) {
    // Qt tries the entries of a ";" list in turn.
    std::string_view rest = *platforms;
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      if (platform_entry_usable(rest.substr(0, end), environment)) return true;
      if (end == std::string_view::npos) break;
      // "wayland;xcb" is asked about first as "wayland"; dropping 7 + 1 characters then leaves
      // "xcb" for the next round.
      rest.remove_prefix(end + 1);
    }
    return false;
  }
  return default_platform_usable(environment);
}

std::vector<MissingFacility> missing_facilities(const EnvironmentLookup& environment) {
  std::vector<MissingFacility> missing;
  if (!http_client_usable()) {
    missing.push_back({"Qt 6 网络模块的 TLS 支持（下载需支持 https）", tls_install_hints()});
  }
  if (!window_system_usable(environment)) {
    missing.push_back({window_system_facility_name(), window_system_install_hints()});
  }
  return missing;
}

bool check_dependencies(std::istream& in, std::ostream& out, const EnvironmentLookup& environment) {
  const auto missing = missing_facilities(environment);
  if (missing.empty()) return true;
  std::ostringstream report;
  report << "缺少以下依赖模块:\n";
  for (const auto& facility : missing) report << "  - " << facility.name << '\n';
  report << "\n请安装缺失的模块:\n";
  for (const auto& facility : missing) {
    for (const auto& hint : facility.install_hints) report << hint << '\n';
  }
  out << report.view();
  let_failure_be_read(in, out, "错误", report.str());
  return false;
}

void report_startup_failure(std::istream& in, std::ostream& out, const std::string& headline,
                            const std::string& stage, const std::exception& failure) {
  std::ostringstream report;
  report << headline << failure.what() << '\n'
         << "诊断信息：\n"
         << "  阶段：" << stage << '\n'
         << "  异常类型：" << type_name(failure) << '\n';
  out << report.view();
  // The headline without its colon names the message box.
  std::string title = headline;
  // The full-width colon takes several bytes in UTF-8, so its whole length is cut: "启动GUI失败："
  // becomes "启动GUI失败".
  if (title.ends_with("：")) title.resize(title.size() - std::string_view("：").size());
  let_failure_be_read(in, out, title, report.str());
}

// Compacts the array in place: kept never passes i, so no argument is overwritten before it is
// read. With {program, --user-data, x} kept ends at 2 against an argc of 3, so the option was
// found and argc becomes 2.
bool take_user_data_option(int& argc, char** argv) {
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) != kUserDataOption) argv[kept++] = argv[i];
  }
  // Has to be compared before argc is overwritten below; afterwards the two are equal.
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
