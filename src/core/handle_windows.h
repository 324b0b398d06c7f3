// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows halves of the platform units share: an open handle that closes itself, UTF-8
// paths turned into the wide ones every file call takes, and the system's failures in words.
#pragma once

#include "core/result.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarvelio {

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void reset() {
    if (*this) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

inline std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
  return text;
}

inline std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
  return bytes;
}

// The commonest failures read as they do on Linux; the rest in the system's own words, which
// come in the user's language.
inline Failure windows_failure(DWORD error) {
  int error_number = 0;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      error_number = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      error_number = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      error_number = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      error_number = ENOSPC;
      break;
    case ERROR_DIRECTORY:
      error_number = ENOTDIR;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      error_number = ENAMETOOLONG;
      break;
    case ERROR_INVALID_NAME:
      error_number = EINVAL;
      break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      error_number = EPIPE;
      break;
    default:
      break;
  }
  if (error_number != 0) return Failure{std::generic_category().message(error_number)};
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view said(text != nullptr ? text : L"", length);
  while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' ' ||
                           said.back() == L'.')) {
    said.remove_suffix(1);
  }
  std::string message = said.empty() ? "系统错误" + std::to_string(error) : utf8(said);
  if (text != nullptr) ::LocalFree(text);
  return Failure{std::move(message)};
}

inline Failure last_windows_failure() { return windows_failure(::GetLastError()); }

// A device rather than a file: a path in the device namespace (\\.\pipe\..., \\.\COM1) or
// one of the names Windows keeps for devices in every folder (NUL, CON, COM1 and the like).
// Opening one may already do something, or wait for a person, so these are told apart by name
// before anything is opened.
inline bool is_device_path(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 4 && separator(path[0]) && separator(path[1]) && path[2] == '.' &&
      separator(path[3])) {
    return true;
  }
  const std::size_t last = path.find_last_of("\\/:");
  std::string name(path.substr(last == std::string_view::npos ? 0 : last + 1));
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

}  // namespace tarvelio
