// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of scratch_folder: the signal handler and the folder locks.
#include "core/scratch_folder.h"

#include "core/file_descriptor_posix.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvelio {

namespace {

// QTemporaryDir's "XXXXXX", replaced by letters (digits too, as mkdtemp makes them).
constexpr std::string_view kTemplateTail = "XXXXXX";
constexpr std::string_view kTailAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMaxAttempts = 100;

Failure system_failure(int error_number) {
  return Failure{std::generic_category().message(error_number)};
}

// ---- What SIGINT and SIGTERM remove.
//
// A signal handler can reach only memory that is there for the program's whole life and may
// read it only once it is complete, so every folder gets a fixed slot whose state says whether
// its paths may be read. This is the one piece of global state: the handler can reach no other.

enum SlotState : int {
  kFree,
  kBusy,  // being filled or emptied, or taken by a handler: the handler passes it by
  kArmed  // both paths complete
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");

struct Slot {
  std::atomic<int> state{kFree};
  char folder[PATH_MAX];
  char file[PATH_MAX];
  int descriptor = -1;  // the folder, open, for listing what the library put beside the file
};

// Scratch folders open at once in one program; beyond that a folder is left to the next clean-up.
constexpr std::size_t kSlotCount = 16;
Slot slots[kSlotCount];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM};

// The library's own temporary files live in the folder too, each there only for a moment
// between its making and its unlinking; a signal in that moment leaves one, so the handler
// empties the folder. opendir allocates; getdents64 is the bare system call.
void empty_folder_in_handler(int folder) {
  alignas(dirent64) char buffer[4096];
  if (::lseek(folder, 0, SEEK_SET) != 0) return;
  for (;;) {
    const ssize_t read = ::getdents64(folder, buffer, sizeof buffer);
    if (read <= 0) return;
    for (ssize_t at = 0; at < read;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      ::unlinkat(folder, name, 0);
    }
  }
}

extern "C" void remove_scratch_folders_and_end(int signal_number) {
  const int saved_errno = errno;
  for (Slot& slot : slots) {
    int armed = kArmed;
    if (!slot.state.compare_exchange_strong(armed, kBusy)) continue;
    ::unlink(slot.file);
    if (::rmdir(slot.folder) != 0 && (errno == ENOTEMPTY || errno == EEXIST) &&
        slot.descriptor >= 0) {
      empty_folder_in_handler(slot.descriptor);
      ::rmdir(slot.folder);
    }
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  errno = saved_errno;
  // Blocked while this handler runs, so it ends the program the moment the handler returns.
  ::raise(signal_number);
}

// The handler is in place while any scratch folder exists, and only for the signals that would
// end the program by default.
class Guard {
 public:
  void start() {
    const std::lock_guard lock(mutex_);
    if (folders_++ > 0) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction current {};
      if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction ours {};
      ours.sa_handler = remove_scratch_folders_and_end;
      // Either signal waits while the handler runs for the other, so that one handler finishes.
      ::sigemptyset(&ours.sa_mask);
      for (const int signal_number : kEndingSignals) ::sigaddset(&ours.sa_mask, signal_number);
      ours.sa_flags = SA_RESTART;
      installed_[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
    }
  }

  void stop() {
    const std::lock_guard lock(mutex_);
    if (--folders_ > 0) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (!installed_[i]) continue;
      installed_[i] = false;
      struct sigaction current {};
      // Whatever the program has put in place since stays.
      if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 ||
          current.sa_handler != remove_scratch_folders_and_end) {
        continue;
      }
      struct sigaction default_action {};
      default_action.sa_handler = SIG_DFL;
      ::sigemptyset(&default_action.sa_mask);
      ::sigaction(kEndingSignals[i], &default_action, nullptr);
    }
  }

 private:
  std::mutex mutex_;
  int folders_ = 0;
  bool installed_[std::size(kEndingSignals)] = {};
};

Guard& guard() {
  static Guard instance;
  return instance;
}

// Keeps SIGINT and SIGTERM waiting on this thread while a folder is made or removed, so that
// the handler never finds one half-registered.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal_number : kEndingSignals) ::sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

Slot* take_slot(const std::string& folder, const std::string& file, int descriptor) {
  if (folder.size() >= PATH_MAX || file.size() >= PATH_MAX) return nullptr;
  for (Slot& slot : slots) {
    int unused = kFree;
    if (!slot.state.compare_exchange_strong(unused, kBusy)) continue;
    std::memcpy(slot.folder, folder.c_str(), folder.size() + 1);
    std::memcpy(slot.file, file.c_str(), file.size() + 1);
    slot.descriptor = descriptor;
    slot.state.store(kArmed);
    return &slot;
  }
  return nullptr;
}

// ---- Folders on disk.

std::vector<std::string> entries_of(int folder) {
  std::vector<std::string> names;
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* const dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes what is in the folder open as `folder`, except folders (none of ours makes any), then
// the folder itself when that left it empty.
void remove_folder(int parent, const std::string& name, int folder) {
  for (const std::string& entry : entries_of(folder)) ::unlinkat(folder, entry.c_str(), 0);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

bool made_with_prefix(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kTemplateTail.size() && name.starts_with(prefix) &&
         name.substr(prefix.size()).find_first_not_of(kTailAlphabet) == std::string_view::npos;
}

// Removes the folders "<prefix>XXXXXX" of this user in `parent` whose program has ended, which
// is when nobody holds the lock on them.
void remove_abandoned(int parent, std::string_view prefix) {
  for (const std::string& name : entries_of(parent)) {
    if (!made_with_prefix(name, prefix)) continue;
    const FileDescriptor folder(::openat(
        parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat seen {};
    if (!folder || ::fstat(folder.get(), &seen) != 0 || !S_ISDIR(seen.st_mode) ||
        seen.st_uid != ::geteuid()) {
      continue;
    }
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its program is running
    if (still_named(parent, name, folder.get())) remove_folder(parent, name, folder.get());
  }
}

}  // namespace

struct ScratchFolder::Held {
  Held() { guard().start(); }
  ~Held() {
    {
      const EndingSignalsHeld held;
      int armed = kArmed;
      // Taken by a handler on another thread: the program is ending, and the handler removes it
      // through the folder's descriptor, which must then stay open (and never be reused).
      const bool ours = slot == nullptr || slot->state.compare_exchange_strong(armed, kBusy);
      if (!ours) {
        static_cast<void>(lock.release());
      } else {
        if (made) made->remove();
        if (slot != nullptr) slot->state.store(kFree);
      }
    }
    guard().stop();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  FileDescriptor parent;  // the temporary folder
  // Made by Qt, removed here in step with the signal handler rather than by its own destructor.
  std::optional<QTemporaryDir> made;
  std::string name;
  std::string folder;
  std::string file;
  FileDescriptor lock;  // the folder, locked for as long as it is in use
  Slot* slot = nullptr;
};

Result<ScratchFolder> ScratchFolder::create(std::string_view prefix, std::string_view file_name) {
  std::error_code ec;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  if (ec) temporary = "/tmp";
  // The signal handler goes by these paths, whatever the working directory is by then.
  temporary = std::filesystem::absolute(temporary, ec);
  if (ec) return system_failure(ec.value());
  auto held = std::make_unique<Held>();
  // Making and removing folders in it needs no right to list it; only the clean-up does.
  held->parent = FileDescriptor(::open(temporary.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held->parent) return system_failure(errno);
  remove_abandoned(held->parent.get(), prefix);

  const EndingSignalsHeld signals_held;
  const QString pattern = QString::fromStdString(
      (temporary / (std::string(prefix) + std::string(kTemplateTail))).string());
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    std::optional<QTemporaryDir> made(std::in_place, pattern);  // mode 0700
    if (!made->isValid()) return Failure{made->errorString().toStdString()};
    made->setAutoRemove(false);
    std::string path = made->path().toStdString();
    const std::string name = std::filesystem::path(path).filename().string();
    FileDescriptor lock(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock) {
      const int error_number = errno;
      made->remove();
      return system_failure(error_number);
    }
    while (::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another program's clean-up may have taken the folder between its making and the lock.
    if (!still_named(held->parent.get(), name, lock.get())) continue;

    held->made = std::move(made);
    held->name = name;
    held->file = path + "/" + std::string(file_name);
    held->folder = std::move(path);
    held->lock = std::move(lock);
    held->slot = take_slot(held->folder, held->file, held->lock.get());
    return ScratchFolder(std::move(held));
  }
  return system_failure(EEXIST);
}

ScratchFolder::ScratchFolder(std::unique_ptr<Held> held) : held_(std::move(held)) {}
ScratchFolder::ScratchFolder(ScratchFolder&&) noexcept = default;
ScratchFolder& ScratchFolder::operator=(ScratchFolder&&) noexcept = default;
ScratchFolder::~ScratchFolder() = default;

const std::string& ScratchFolder::folder() const { return held_->folder; }
const std::string& ScratchFolder::file() const { return held_->file; }

}  // namespace tarvelio
