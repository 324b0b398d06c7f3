// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/atomic_file.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Every case here is about what the Linux half of the atomic write promises: file types and
// modes, links and their owners, the kernel's rule for links in shared folders, FIFOs and
// devices, descriptor locks on temporaries, resource limits in a forked child, immutable files.
// Elsewhere the suite is one skipped test until that system's half has cases of its own.
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#endif

namespace tarvelio {
namespace {

#ifndef __linux__
TEST(AtomicFile, IsCheckedOnLinux) {
  GTEST_SKIP() << "modes, links, FIFOs, devices, flock and setrlimit are what these cases check";
}
#else

namespace fs = std::filesystem;

// The outcome as a flag plus the failure's text, which many cases check word for word.
bool save_file(const std::string& path, std::string_view contents, std::string& error) {
  const auto saved = write_file_atomically(path, contents);
  if (!saved) error = saved.error();
  return saved.ok();
}
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::IsEmpty;

// Larger than a pipe's buffer, so a FIFO reader has to keep up with the writer.
const std::string kContents = std::string(200'000, 'n') + "\n";

mode_t file_type(const std::string& path) {
  struct stat seen {};
  return ::lstat(path.c_str(), &seen) == 0 ? (seen.st_mode & S_IFMT) : 0;
}

mode_t permission_bits(const std::string& path) {
  struct stat seen {};
  return ::stat(path.c_str(), &seen) == 0 ? (seen.st_mode & 07777) : 0;
}

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Every temporary file anywhere under `dir`, whatever its naming.
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

std::string link_text(const std::string& path) {
  std::error_code ec;
  return fs::read_symlink(path, ec).string();
}

// Reads a FIFO on its own thread until the writer closes it. Opened before the save so that the
// writer's open does not wait; gives up when no writer comes, so a save that replaced the FIFO
// fails the test instead of hanging it.
class FifoReader {
 public:
  // With `one_byte` it takes a single byte and closes its end while the writer is still busy.
  explicit FifoReader(const std::string& path, bool one_byte = false)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
        one_byte_(one_byte),
        thread_([this] { run(); }) {}
  ~FifoReader() {
    if (thread_.joinable()) thread_.join();
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Everything read, once the writer has closed.
  std::string finish() {
    thread_.join();
    return received_;
  }

 private:
  void run() {
    pollfd ready{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&ready, 1, 5'000) != 1) {
      if (fd_ >= 0) ::close(fd_);
      return;
    }
    ::fcntl(fd_, F_SETFL, 0);
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, one_byte_ ? 1 : sizeof buffer);
      if (got <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(got));
      if (one_byte_) break;
    }
    ::close(fd_);
  }

  int fd_;
  bool one_byte_;
  std::string received_;
  std::thread thread_;
};

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override { previous_umask_ = ::umask(022); }
  void TearDown() override {
    ::umask(previous_umask_);
    EXPECT_THAT(temporaries(dir_.path()), IsEmpty());
  }

  std::string at(const std::string& name) const { return dir_.file(name); }

  TempDir dir_;
  mode_t previous_umask_ = 0;
};

// ---- What a save does to each kind of target ----

enum class Outcome { kReplaced, kWrittenInto, kRefused };

struct TargetCase {
  const char* name;
  void (*build)(const TempDir& dir);
  const char* save_to;
  Outcome outcome;
  mode_t type_after;           // file type of save_to afterwards, without following links
  const char* holds_contents;  // kReplaced: the regular file that has to hold the contents
  mode_t mode;                 // ... and its permission bits
};

void PrintTo(const TargetCase& target, std::ostream* out) { *out << target.name; }

void make_file(const std::string& path, mode_t mode) {
  write_bytes(path, "old contents\n");
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

const TargetCase kTargets[] = {
    {"NewFile", [](const TempDir&) {}, "new.txt", Outcome::kReplaced, S_IFREG, "new.txt", 0644},
    {"ExistingFile", [](const TempDir& dir) { make_file(dir.file("old.txt"), 0640); }, "old.txt",
     Outcome::kReplaced, S_IFREG, "old.txt", 0640},
    {"LinkToFile",
     [](const TempDir& dir) {
       make_file(dir.file("data.txt"), 0640);
       fs::create_symlink(dir.file("data.txt"), dir.file("link"));
     },
     "link", Outcome::kReplaced, S_IFLNK, "data.txt", 0640},
    // Each relative link is read from its own folder: "data.txt" here means sub/data.txt.
    {"RelativeLinkChain",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("sub"));
       make_file(dir.file("sub/data.txt"), 0600);
       fs::create_symlink("data.txt", dir.file("sub/hop"));
       fs::create_symlink("sub/hop", dir.file("link"));
     },
     "link", Outcome::kReplaced, S_IFLNK, "sub/data.txt", 0600},
    {"DanglingLink",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("sub"));
       fs::create_symlink("sub/made.txt", dir.file("link"));
     },
     "link", Outcome::kReplaced, S_IFLNK, "sub/made.txt", 0644},
    {"Fifo", [](const TempDir& dir) { ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0); },
     "fifo", Outcome::kWrittenInto, S_IFIFO, nullptr, 0},
    {"Folder", [](const TempDir& dir) { fs::create_directory(dir.file("folder")); }, "folder",
     Outcome::kRefused, S_IFDIR, nullptr, 0},
    {"LinkToFolder",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("folder"));
       fs::create_symlink("folder", dir.file("link"));
     },
     "link", Outcome::kRefused, S_IFLNK, nullptr, 0},
};

class SaveTarget : public AtomicFile, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(SaveTarget, KeepsWhatIsThereAndLeavesNoTemporary) {
  const TargetCase& target = GetParam();
  target.build(dir_);
  const std::string path = at(target.save_to);
  const std::string link_before = link_text(path);
  std::optional<FifoReader> reader;
  if (target.type_after == S_IFIFO) reader.emplace(path);

  std::string error;
  const bool saved = save_file(path, kContents, error);

  EXPECT_EQ(file_type(path), target.type_after);
  EXPECT_EQ(link_text(path), link_before);
  switch (target.outcome) {
    case Outcome::kReplaced:
      ASSERT_TRUE(saved) << error;
      EXPECT_EQ(file_type(at(target.holds_contents)), S_IFREG);
      EXPECT_EQ(read_bytes(at(target.holds_contents)), kContents);
      EXPECT_EQ(permission_bits(at(target.holds_contents)), target.mode);
      break;
    case Outcome::kWrittenInto:
      ASSERT_TRUE(saved) << error;
      EXPECT_EQ(reader->finish(), kContents);
      break;
    case Outcome::kRefused:
      EXPECT_FALSE(saved);
      EXPECT_EQ(error, path + "是文件夹，无法写入");
      EXPECT_THAT(entries(at("folder")), IsEmpty());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, SaveTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// /dev/stdout is a link to /proc/self/fd/1, which leads to a pipe when the output is piped.
TEST_F(AtomicFile, LinkToAPipeDescriptorWritesIntoThePipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const std::string link = at("stdout");
  fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), link);

  std::string error;
  const bool saved = save_file(link, "through the pipe\n", error);
  ::close(ends[1]);
  std::string received(64, '\0');
  const ssize_t got = ::read(ends[0], received.data(), received.size());
  ::close(ends[0]);

  ASSERT_TRUE(saved) << error;
  received.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  EXPECT_EQ(received, "through the pipe\n");
  EXPECT_EQ(file_type(link), S_IFLNK);
}

// A reader that goes away mid-write fails the save; it must not end the program by SIGPIPE.
TEST_F(AtomicFile, ReaderLeavingAFifoFailsTheSaveQuietly) {
  const std::string fifo = at("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoReader reader(fifo, /*one_byte=*/true);

  std::string error;
  EXPECT_FALSE(save_file(fifo, std::string(4 << 20, 'x'), error));
  EXPECT_EQ(error, "Broken pipe");
  EXPECT_EQ(reader.finish(), "x");
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// A copy of the null device inside the scratch folder: the real /dev/null is never a target.
TEST_F(AtomicFile, CharacterDeviceIsWrittenIntoNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  struct stat null_device {};
  ASSERT_EQ(::stat("/dev/null", &null_device), 0);
  const std::string device = at("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, null_device.st_rdev) != 0) {
    GTEST_SKIP() << "mknod refused here: " << std::strerror(errno);
  }

  std::string error;
  ASSERT_TRUE(save_file(device, kContents, error)) << error;
  struct stat after {};
  ASSERT_EQ(::lstat(device.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, null_device.st_rdev);
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"null"});
}

// ---- Modes and owners ----

TEST_F(AtomicFile, NewFilesFollowTheUmask) {
  for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{077, 0600}, {002, 0664}}) {
    ::umask(mask);
    const std::string path = at("new-" + std::to_string(mask));
    std::string error;
    ASSERT_TRUE(save_file(path, "x", error)) << error;
    EXPECT_EQ(permission_bits(path), expected) << "umask " << std::oct << mask;
  }
}

// A new file gets no more than the mode asked for, and its owner can always read and write it.
TEST_F(AtomicFile, NewFilesTakeTheModeAskedForLessTheUmaskWithOwnerReadWrite) {
  struct Case {
    mode_t asked;
    mode_t mask;
    mode_t expected;
  };
  for (const Case c : {Case{0640, 022, 0640},
                       {0640, 077, 0600},
                       {0755, 022, 0755},
                       {0400, 022, 0600},
                       {0000, 022, 0600}}) {
    ::umask(c.mask);
    const std::string path = at("new-" + std::to_string(c.asked) + "-" + std::to_string(c.mask));
    const auto saved = write_file_atomically(path, "x", c.asked);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(permission_bits(path), c.expected) << std::oct << c.asked << " umask " << c.mask;
  }
  // A file that is there keeps its own mode.
  make_file(at("old.txt"), 0644);
  ASSERT_TRUE(write_file_atomically(at("old.txt"), "x", 0600));
  EXPECT_EQ(permission_bits(at("old.txt")), 0644u);
}

// Saving must not turn a history file into a set-user-ID program or a sticky file, nor into one
// its owner cannot read and write again, also when a link leads to such a file.
TEST_F(AtomicFile, ReplacedFilesLoseSetIdAndStickyBitsAndKeepOwnerReadWrite) {
  for (const auto& [before, after] : {std::pair<mode_t, mode_t>{04755, 0755},
                                      {02750, 0750},
                                      {01644, 0644},
                                      {0000, 0600},
                                      {0444, 0644},
                                      {0070, 0670}}) {
    const std::string path = at("file-" + std::to_string(before));
    make_file(path, before);
    ASSERT_EQ(permission_bits(path), before);
    const std::string link = path + "-link";
    fs::create_symlink(path, link);
    std::string error;
    ASSERT_TRUE(save_file(link, "x", error)) << error;
    EXPECT_EQ(permission_bits(path), after) << std::oct << before;
    EXPECT_EQ(file_type(link), S_IFLNK);
  }
}

TEST_F(AtomicFile, ReplacedFilesKeepTheirOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = at("owned.txt");
  make_file(path, 0644);
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  std::string error;
  ASSERT_TRUE(save_file(path, "x", error)) << error;
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 8765u);
}

// ---- Links in folders that everyone may write to ----

constexpr uid_t kOtherUser = 65534;

struct SharedFolderLink {
  const char* name;
  mode_t folder_mode;
  uid_t folder_owner;
  uid_t link_owner;
  bool followed;
};

void PrintTo(const SharedFolderLink& link, std::ostream* out) { *out << link.name; }

// What the kernel's protected-symlinks rule decides for the links it follows itself.
const SharedFolderLink kSharedFolderLinks[] = {
    {"PlantedByAnotherUserInASharedStickyFolder", 01777, 0, kOtherUser, false},
    {"OwnLinkInASharedStickyFolder", 01777, 0, 0, true},
    {"FolderOwnersLinkInASharedStickyFolder", 01777, kOtherUser, kOtherUser, true},
    {"AnotherUsersLinkInAFolderWithoutStickyBit", 0777, 0, kOtherUser, true},
    {"AnotherUsersLinkInAStickyFolderOthersCannotWrite", 01775, 0, kOtherUser, true},
};

class SharedFolder : public AtomicFile, public ::testing::WithParamInterface<SharedFolderLink> {
 protected:
  void SetUp() override {
    AtomicFile::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link and a folder to another user needs root";
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), GetParam().folder_mode), 0);
    ASSERT_EQ(::chown(at("shared").c_str(), GetParam().folder_owner, 0), 0);
  }
};

TEST_P(SharedFolder, FollowsALinkOnlyWhereTheKernelsRuleWould) {
  const SharedFolderLink& c = GetParam();
  make_file(at("victim.txt"), 0644);
  const std::string link = at("shared/h.txt");
  fs::create_symlink(at("victim.txt"), link);
  ASSERT_EQ(::lchown(link.c_str(), c.link_owner, 0), 0);

  std::string error;
  const bool saved = save_file(link, "history\n", error);
  EXPECT_EQ(file_type(link), S_IFLNK);
  EXPECT_EQ(entries(at("shared")), std::set<std::string>{"h.txt"});
  if (c.followed) {
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(read_bytes(at("victim.txt")), "history\n");
  } else {
    EXPECT_FALSE(saved);
    EXPECT_EQ(error,
              "拒绝跟随符号链接" + link + "：它属于其他用户，且位于所有人都可写入的共享文件夹中");
    EXPECT_EQ(read_bytes(at("victim.txt")), "old contents\n");
    EXPECT_EQ(file_written_by_save(link).error(), error);
  }
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, SharedFolder, ::testing::ValuesIn(kSharedFolderLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A link of the user's own that leads into a planted one is refused at that hop, and a planted
// link that leads nowhere yet gets nothing created; a special file is not written into either.
TEST_F(AtomicFile, PlantedLinkIsRefusedAnywhereInTheChain) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  fs::create_directory(at("shared"));
  ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
  const std::string planted = at("shared/h.txt");
  for (const std::string& leads_to : {at("made.txt"), std::string("/dev/null")}) {
    SCOPED_TRACE(leads_to);
    fs::remove(planted);
    fs::create_symlink(leads_to, planted);
    ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
    fs::remove(at("own-link"));
    fs::create_symlink("shared/h.txt", at("own-link"));

    std::string error;
    EXPECT_FALSE(save_file(at("own-link"), "history\n", error));
    EXPECT_EQ(error, "拒绝跟随符号链接" + planted +
                         "：它属于其他用户，且位于所有人都可写入的共享文件夹中");
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"own-link", "shared"}));
  }
}

// ---- Temporary files ----

// The temporary's name must not grow with the target's: 250 bytes plus a suffix would pass the
// 255-byte limit of a file name.
TEST_F(AtomicFile, LongTargetNameSaves) {
  const std::string path = at(std::string(250, 'h'));
  std::string error;
  ASSERT_TRUE(save_file(path, "first", error)) << error;
  ASSERT_TRUE(save_file(path, "second", error)) << error;
  EXPECT_EQ(read_bytes(path), "second");
}

// Saves `contents` to `path` in a child that dies part-way through writing, as a crash would,
// and returns the temporary file it left behind.
std::string interrupted_save(const fs::path& dir, const std::string& path) {
  const std::set<std::string> before = entries(dir);
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, [](int) { _exit(0); });
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    save_file(path, std::string(100'000, 'x'), error);
    _exit(1);  // the save got through: no crash happened
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> left;
  std::ranges::set_difference(entries(dir), before, std::back_inserter(left));
  EXPECT_EQ(left.size(), 1u);
  return left.empty() ? std::string() : left.front();
}

TEST_F(AtomicFile, NextSaveRemovesOnlyItsOwnStaleTemporaries) {
  write_bytes(at("history.txt"), "old");
  write_bytes(at("other.txt"), "old");
  const std::string ours = interrupted_save(dir_.path(), at("history.txt"));
  const std::string theirs = interrupted_save(dir_.path(), at("other.txt"));
  write_bytes(at("history.txt.tmp-Ab12Cd"), "the user's");
  write_bytes(at("history.txt.tmp-backup.txt"), "the user's");
  write_bytes(at("notes.txt"), "the user's");

  std::string error;
  ASSERT_TRUE(save_file(at("history.txt"), "new", error)) << error;
  EXPECT_EQ(entries(dir_.path()),
            (std::set<std::string>{"history.txt", "other.txt", theirs, "history.txt.tmp-Ab12Cd",
                                   "history.txt.tmp-backup.txt", "notes.txt"}));
  EXPECT_EQ(read_bytes(at("history.txt")), "new");
  EXPECT_FALSE(ours.empty());

  ASSERT_TRUE(save_file(at("other.txt"), "new", error)) << error;
  EXPECT_EQ(entries(dir_.path()).count(theirs), 0u);
  fs::remove(at("history.txt.tmp-backup.txt"));
  fs::remove(at("history.txt.tmp-Ab12Cd"));
}

// A temporary that another save still holds (and so still writes) is not stale.
TEST_F(AtomicFile, TemporaryOfASaveUnderWayStays) {
  const std::string path = at("history.txt");
  const std::string busy = interrupted_save(dir_.path(), path);
  ASSERT_FALSE(busy.empty());
  {
    const int held = ::open(at(busy).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::string error;
    ASSERT_TRUE(save_file(path, "new", error)) << error;
    EXPECT_EQ(entries(dir_.path()).count(busy), 1u);
    ::close(held);
  }
  std::string error;
  ASSERT_TRUE(save_file(path, "newer", error)) << error;
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"history.txt"});
}

// ---- Failures leave the old file whole and no temporary ----

TEST_F(AtomicFile, ParentThatIsAFileFailsWithDescription) {
  write_bytes(at("plain"), "x");
  std::string error;
  EXPECT_FALSE(save_file(at("plain/out.txt"), "data", error));
  EXPECT_EQ(error, "Not a directory");
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"plain"});
}

// A write that fails part-way (here: the file size limit) leaves the old file whole.
TEST_F(AtomicFile, WriteFailingMidwayKeepsTheOldFile) {
  const std::string path = at("history.txt");
  write_bytes(path, "previous\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = save_file(path, std::string(100'000, 'x'), error);
    _exit(!ok && error == "File too large" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes(path), "previous\n");
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"history.txt"});
}

// An immutable target cannot be renamed over; the written temporary must go again.
TEST_F(AtomicFile, RenameFailingKeepsTheOldFile) {
  const std::string path = at("history.txt");
  write_bytes(path, "previous\n");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  int immutable = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
      ::ioctl(fd, FS_IOC_SETFLAGS, &(immutable = flags | FS_IMMUTABLE_FL)) != 0) {
    ::close(fd);
    GTEST_SKIP() << "cannot make a file immutable here (needs root and ext4 or the like)";
  }
  std::string error;
  const bool saved = save_file(path, "new\n", error);
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);

  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "Operation not permitted");
  EXPECT_EQ(read_bytes(path), "previous\n");
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"history.txt"});
}

#endif

}  // namespace
}  // namespace tarvelio
