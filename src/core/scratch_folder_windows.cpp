// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of scratch_folder. A folder in use is held open by its maker without letting
// anyone delete it, which is how the clean-up tells it from an abandoned one; the system's
// temporary folder there belongs to its user alone, so every folder in it is this user's. Ctrl-C,
// Ctrl-Break and closing the console run a handler on a thread of its own, which removes the
// folders and then lets the system end the program as it would have.
#include "core/scratch_folder.h"

#include "core/file_path.h"
#include "core/handle_windows.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvelio {

namespace {

// QTemporaryDir's "XXXXXX", replaced by letters and digits.
constexpr std::string_view kTemplateTail = "XXXXXX";
constexpr std::string_view kTailAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMaxAttempts = 100;

Failure generic_failure(int error_number) {
  return Failure{std::generic_category().message(error_number)};
}

std::vector<std::filesystem::path> entries_of(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(folder / found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

// Removes what is in the folder, except folders (none of ours makes any), then the folder
// itself when that left it empty. A file still open in a program that ends is left to the next
// clean-up.
void remove_folder(const std::filesystem::path& folder) {
  for (const auto& entry : entries_of(folder)) ::DeleteFileW(entry.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

// ---- What Ctrl-C and closing the console remove.

struct Registered {
  std::filesystem::path folder;
  Handle hold;         // the folder, held for as long as it is in use
  bool taken = false;  // removed by the handler: the program is ending
};

std::mutex registry_mutex;
std::vector<Registered*> registry;

BOOL WINAPI remove_scratch_folders(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      const std::lock_guard lock(registry_mutex);
      for (Registered* registered : registry) {
        registered->taken = true;
        registered->hold.reset();
        remove_folder(registered->folder);
      }
      registry.clear();
      break;
    }
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the system's, decides what happens
}

void register_folder(Registered* registered) {
  const std::lock_guard lock(registry_mutex);
  if (registry.empty()) ::SetConsoleCtrlHandler(remove_scratch_folders, TRUE);
  registry.push_back(registered);
}

// False when the handler has taken the folder already.
bool unregister_folder(Registered* registered) {
  const std::lock_guard lock(registry_mutex);
  if (registered->taken) return false;
  const auto erased = std::erase(registry, registered);
  if (erased > 0 && registry.empty()) ::SetConsoleCtrlHandler(remove_scratch_folders, FALSE);
  return true;
}

// ---- Folders on disk.

bool made_with_prefix(std::wstring_view name, std::string_view prefix) {
  const std::string text = utf8(name);
  return text.size() == prefix.size() + kTemplateTail.size() && text.starts_with(prefix) &&
         text.substr(prefix.size()).find_first_not_of(kTailAlphabet) == std::string::npos;
}

// Held open, and not to be deleted by anyone, while its maker runs.
Handle hold_folder(const std::filesystem::path& folder) {
  return Handle(::CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Removes the folders "<prefix>XXXXXX" in `parent` whose program has ended: only those can be
// opened for deleting.
void remove_abandoned(const std::filesystem::path& parent, std::string_view prefix) {
  for (const auto& entry : entries_of(parent)) {
    if (!made_with_prefix(entry.filename().wstring(), prefix)) continue;
    const DWORD attributes = ::GetFileAttributesW(entry.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      continue;
    }
    Handle abandoned(::CreateFileW(
        entry.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!abandoned) continue;  // its program is running
    abandoned.reset();
    remove_folder(entry);
  }
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The folder as the library can open it: it takes narrow names, which Windows reads in the ANSI
// code page, so a folder under a user name that is not ASCII goes by its short name, which is.
std::string library_path(const std::filesystem::path& folder) {
  std::string text = path_text(folder);
  if (is_ascii(text)) return text;
  std::wstring short_path(folder.native().size() + 1, L'\0');
  const DWORD length =
      ::GetShortPathNameW(folder.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  if (length == 0 || length >= short_path.size()) return text;
  short_path.resize(length);
  std::string short_text = utf8(short_path);
  return is_ascii(short_text) ? short_text : text;
}

}  // namespace

struct ScratchFolder::Held {
  Held() = default;
  ~Held() {
    // Once the handler has taken the folder, it is gone and the program ending.
    if (!unregister_folder(&registered)) return;
    registered.hold.reset();
    if (made) made->remove();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  // Made by Qt, removed here in step with the handler rather than by its own destructor.
  std::optional<QTemporaryDir> made;
  std::string folder;
  std::string file;
  Registered registered;
};

Result<ScratchFolder> ScratchFolder::create(std::string_view prefix, std::string_view file_name) {
  std::error_code ec;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  if (ec) return Failure{ec.message()};
  // The handler goes by these paths, whatever the working directory is by then.
  temporary = std::filesystem::absolute(temporary, ec);
  if (ec) return Failure{ec.message()};
  remove_abandoned(temporary, prefix);

  const QString pattern = QString::fromStdWString(
      (temporary / file_path(std::string(prefix) + std::string(kTemplateTail))).wstring());
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    auto held = std::make_unique<Held>();
    held->made.emplace(pattern);
    if (!held->made->isValid()) return Failure{held->made->errorString().toStdString()};
    held->made->setAutoRemove(false);
    const std::filesystem::path path(held->made->path().toStdWString());
    held->registered.hold = hold_folder(path);
    // Another program's clean-up may have taken the folder between its making and the hold.
    if (!held->registered.hold) {
      held->made.reset();
      continue;
    }
    held->folder = library_path(path);
    held->file = path_text(file_path(held->folder) / file_path(file_name));
    held->registered.folder = path;
    register_folder(&held->registered);
    return ScratchFolder(std::move(held));
  }
  return generic_failure(EEXIST);
}

ScratchFolder::ScratchFolder(std::unique_ptr<Held> held) : held_(std::move(held)) {}
ScratchFolder::ScratchFolder(ScratchFolder&&) noexcept = default;
ScratchFolder& ScratchFolder::operator=(ScratchFolder&&) noexcept = default;
ScratchFolder::~ScratchFolder() = default;

const std::string& ScratchFolder::folder() const { return held_->folder; }
const std::string& ScratchFolder::file() const { return held_->file; }

}  // namespace tarvelio
