// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of atomic_file: the system calls on the folder's descriptor.
#include "core/atomic_file.h"

#include "core/atomic_file_temporaries.h"
#include "core/file_descriptor_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

// The kernel gives up after 40 links in one path; a longer chain is a loop here too.
constexpr int kMaxLinkHops = 40;
constexpr int kMaxTemporaryAttempts = 100;
constexpr std::string_view kIsFolder = "是文件夹，无法写入";
// Whatever else a written file keeps, its owner can read it and write it again.
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

Failure system_failure(int error_number) {
  return Failure{std::generic_category().message(error_number)};
}

struct Place {
  std::string folder;
  std::string name;
};

Place split(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// 0 on success, otherwise the errno of the failed write.
int write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// A write into a pipe whose reader has gone raises SIGPIPE, which would end the whole program.
// Keeps it blocked on this thread while writing and takes back the one a failed write raised, so
// that the save merely fails with EPIPE.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    already_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~BrokenPipeAsError() {
    if (broke_ && !already_pending_) {
      const timespec no_wait{};
      while (::sigtimedwait(&pipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

  void note(int error_number) { broke_ = broke_ || error_number == EPIPE; }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool already_pending_ = false;
  bool broke_ = false;
};

// Writes into a FIFO, device or the like as it is. Empty when the path turns out to hold a
// regular file after all (it was swapped meanwhile), which must be replaced instead.
std::optional<Result<void>> write_into_special(const std::string& path, std::string_view contents) {
  const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    return system_failure(errno);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) {
    return system_failure(errno);
  }
  if (S_ISREG(opened.st_mode)) return std::nullopt;

  int error_number = 0;
  {
    BrokenPipeAsError guard;
    error_number = write_all(fd.get(), contents);
    guard.note(error_number);
  }
  // Pipes, terminals and most devices have nothing to sync and say so.
  if (error_number == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS &&
      errno != ENOTSUP) {
    error_number = errno;
  }
  if (error_number != 0) {
    return system_failure(error_number);
  }
  return Result<void>{};
}

bool read_link(const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      target = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

struct Target {
  std::string path;
  std::optional<struct stat> found;  // empty: nothing there yet
};

// The kernel's rule for links in shared folders, which a link this code follows itself never
// meets: in a folder that everyone may write to and that has the sticky bit (like /tmp), a link
// is followed only when it belongs to this user or to the folder's owner. Anyone may plant a
// link there, and one that leads to this user's file would have that file replaced.
std::optional<Failure> refused_link(const std::string& link, const struct stat& seen) {
  if (seen.st_uid == ::geteuid()) return std::nullopt;
  struct stat folder {};
  if (::stat(split(link).folder.c_str(), &folder) != 0) return system_failure(errno);
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared || seen.st_uid == folder.st_uid) return std::nullopt;
  return Failure{"拒绝跟随符号链接" + link +
                 "：它属于其他用户，且位于所有人都可写入的共享文件夹中"};
}

// Follows the symbolic links of the path's last component, a relative link from the folder
// that holds it, to the file that is to be replaced or, at the end of a dangling link, created.
Result<Target> follow_links(std::string path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0) {
      if (errno == ENOENT) return Target{std::move(path), std::nullopt};
      return system_failure(errno);
    }
    if (!S_ISLNK(seen.st_mode)) return Target{std::move(path), seen};
    if (auto refused = refused_link(path, seen)) return std::move(*refused);
    std::string link;
    if (!read_link(path, link)) {
      return system_failure(errno);
    }
    path = !link.empty() && link.front() == '/' ? std::move(link) : split(path).folder + '/' + link;
  }
  return system_failure(ELOOP);
}

// Removes temporary files of `name` that interrupted saves left behind. A save still under way
// holds a lock on its temporary file, so that file stays.
void remove_stale_temporaries(int folder, int listing, std::string_view name) {
  const std::string ours = temporaries::prefix_for(name);

  std::vector<std::string> candidates;
  const int listing_copy = ::dup(listing);
  if (listing_copy < 0) return;
  DIR* const dir = ::fdopendir(listing_copy);
  if (dir == nullptr) {
    ::close(listing_copy);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (temporaries::is_named(entry_name, ours)) candidates.emplace_back(entry_name);
  }
  ::closedir(dir);

  for (const auto& entry : candidates) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    FileDescriptor fd(::openat(folder, entry.c_str(), O_RDONLY | kFlags));
    // A temporary file takes its target's mode, which may allow writing only.
    if (!fd) fd = FileDescriptor(::openat(folder, entry.c_str(), O_WRONLY | kFlags));
    struct stat seen {};
    if (!fd || ::fstat(fd.get(), &seen) != 0 || !S_ISREG(seen.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (still_named(folder, entry, fd.get())) ::unlinkat(folder, entry.c_str(), 0);
  }
}

struct Temporary {
  FileDescriptor fd;
  std::string name;
};

std::optional<Temporary> create_temporary(int folder, std::string_view target_name, mode_t mode,
                                          int& error_number) {
  const std::string prefix = temporaries::prefix_for(target_name);
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    std::string name = temporaries::new_name(prefix);
    FileDescriptor fd(::openat(folder, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                               mode));
    if (!fd) {
      if (errno == EEXIST) continue;
      error_number = errno;
      return std::nullopt;
    }
    // Held until the rename, so that the clean-up of a concurrent save leaves this file alone.
    while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    // That clean-up may have taken the file between its creation and the lock.
    if (still_named(folder, name, fd.get())) return Temporary{std::move(fd), std::move(name)};
  }
  error_number = EEXIST;
  return std::nullopt;
}

// Root may give the new file the old one's owner; others may at least keep a group they are in.
void keep_owner(int fd, const struct stat& existing) {
  if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) return;
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    // The new file stays this user's; its mode below is what matters for access.
  }
}

Result<void> replace(const std::string& target, const struct stat* existing,
                     std::string_view contents, mode_t new_file_mode) {
  const Place place = split(target);
  if (place.name.empty()) {  // an empty path, or "name/" with nothing at name
    return system_failure(target.empty() ? ENOENT : EISDIR);
  }
  const FileDescriptor folder(::open(place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    return system_failure(errno);
  }
  // Listing and syncing the folder need read access, which saving into it does not.
  const FileDescriptor listing(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing) remove_stale_temporaries(folder.get(), listing.get(), place.name);

  // A replacement starts private: others must not open it before it has the old file's mode.
  int error_number = 0;
  auto temporary = create_temporary(
      folder.get(), place.name,
      existing ? kOwnerReadWrite : (new_file_mode & 0777) | kOwnerReadWrite, error_number);
  if (!temporary) {
    return system_failure(error_number);
  }
  const int fd = temporary->fd.get();
  if (existing) {
    keep_owner(fd, *existing);
    if (::fchmod(fd, (existing->st_mode & 0777) | kOwnerReadWrite) != 0) error_number = errno;
  }
  if (error_number == 0) error_number = write_all(fd, contents);
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  if (error_number == 0 &&
      ::renameat(folder.get(), temporary->name.c_str(), folder.get(), place.name.c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    ::unlinkat(folder.get(), temporary->name.c_str(), 0);
    return system_failure(error_number);
  }
  temporary->fd.reset();
  // Makes the rename itself durable; a failure here does not undo a completed replacement.
  if (listing) ::fsync(listing.get());
  return {};
}

Failure folder_failure(const std::string& path) { return Failure{path + std::string(kIsFolder)}; }

}  // namespace

Result<std::string> file_written_by_save(const std::string& path) {
  Result<Target> target = follow_links(path);
  if (!target) return Failure{target.error()};
  return std::move(target->path);
}

Result<void> write_file_atomically(const std::string& path, std::string_view contents,
                                   unsigned new_file_mode) {
  // Every link is checked before anything is opened through it, a special file included.
  Result<Target> target = follow_links(path);
  if (!target) return Failure{target.error()};

  // What the path leads to in the end decides the way. A special file is opened by the path
  // itself: /dev/stdout leads through /proc/self/fd/1 to a pipe that has no name to follow.
  struct stat led_to {};
  if (::stat(path.c_str(), &led_to) == 0) {
    if (S_ISDIR(led_to.st_mode)) return folder_failure(path);
    if (!S_ISREG(led_to.st_mode)) {
      if (const auto written = write_into_special(path, contents)) return *written;
    }
  } else if (errno != ENOENT) {
    return system_failure(errno);
  }

  if (!target->found || S_ISREG(target->found->st_mode)) {
    return replace(target->path, target->found ? &*target->found : nullptr, contents,
                   new_file_mode);
  }
  // Only a file swapped while this save looked at it gets here.
  if (S_ISDIR(target->found->st_mode)) return folder_failure(path);
  if (const auto written = write_into_special(target->path, contents)) return *written;
  return system_failure(EAGAIN);
}

}  // namespace tarvelio
