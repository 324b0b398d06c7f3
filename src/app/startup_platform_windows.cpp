// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_platform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QString>

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

namespace tarvelio {

namespace {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
  return result;
}

// The bytes of `text` up to its last whole UTF-8 sequence: a character split between two writes
// waits for the rest of its bytes.
std::size_t whole_sequences(std::string_view text) {
  std::size_t start = text.size();
  // A sequence is at most 4 bytes: look back that far for the byte that begins the last one.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    start = text.size() - back;
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    return back >= length ? text.size() : start;
  }
  return text.size();  // not UTF-8 after all: written as it is
}

// Writes UTF-8 to a console as UTF-16, so that Chinese shows whatever the console's code page
// (936 on a Chinese Windows), which the program leaves as it is. Background tasks write their
// progress from their own threads, hence the lock.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const std::lock_guard lock(mutex_);
    pending_ += traits_type::to_char_type(c);
    if (pending_.back() == '\n') write_whole_sequences();
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::lock_guard lock(mutex_);
    pending_.append(text, static_cast<std::size_t>(count));
    write_whole_sequences();
    return count;
  }

  int sync() override {
    const std::lock_guard lock(mutex_);
    write_whole_sequences();
    return 0;
  }

 private:
  void write_whole_sequences() {
    const std::size_t whole = whole_sequences(pending_);
    const std::wstring text = wide(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    DWORD written = 0;
    // A console that has gone away takes nothing more, and nothing more can be said there.
    if (!text.empty()) {
      WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }

  HANDLE console_;
  std::mutex mutex_;
  std::string pending_;
};

bool handle_given(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

HANDLE console_of(FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// std::cout and std::cerr write to a console in UTF-16 from now on; a file or a pipe they write
// to (the output redirected) keeps its UTF-8 bytes.
void write_wide_when_console(std::ostream& stream, FILE* file) {
  const HANDLE console = console_of(file);
  if (!console) return;
  stream.flush();
  // Written to until the process ends, past every static destructor: never freed.
  stream.rdbuf(new ConsoleBuffer(console));
}

// Streams the parent handed over (a pipe, a file, its console) stay as they are; the others go
// to the console of the program this one was started from, if it has one.
void connect_console() {
  const bool output_given = handle_given(STD_OUTPUT_HANDLE);
  const bool errors_given = handle_given(STD_ERROR_HANDLE);
  if ((!output_given || !errors_given) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!output_given && std::freopen("CONOUT$", "w", stdout)) std::cout.clear();
    if (!errors_given && std::freopen("CONOUT$", "w", stderr)) std::cerr.clear();
  }
  write_wide_when_console(std::cout, stdout);
  write_wide_when_console(std::cerr, stderr);
}

// The folder of the running program, as Qt writes paths.
QString program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  // A longer path than the buffer is cut to its size: try again with more room.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  const QString program = QDir::fromNativeSeparators(QString::fromStdWString(path));
  return program.left(program.lastIndexOf(u'/'));
}

}  // namespace

bool platform_usable(std::string_view name, const EnvironmentLookup& /*environment*/) {
  // Qt for Windows has no X or Wayland platform; windows, offscreen and minimal need nothing
  // beforehand.
  if (name == "xcb" || name.starts_with("wayland")) return false;
  return !name.empty();
}

bool default_platform_usable(const EnvironmentLookup& /*environment*/) { return true; }

std::vector<std::string> tls_install_hints() {
  return {"  程序所在文件夹中缺少 tls\\qschannelbackend.dll，请重新安装或重新解压 Tarvelio"};
}

std::string window_system_facility_name() { return "图形界面（Qt 6 的 Windows 平台）"; }

std::vector<std::string> window_system_install_hints() {
  return {"  请清除环境变量 QT_QPA_PLATFORM，或将其设为 windows"};
}

void prepare_startup() {
  connect_console();
  QCoreApplication::addLibraryPath(program_folder());
}

void let_failure_be_read(std::istream& /*in*/, std::ostream& out, const std::string& title,
                         const std::string& report) {
  out << std::flush;
  MessageBoxW(nullptr, wide(report).c_str(), wide(title).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tarvelio
