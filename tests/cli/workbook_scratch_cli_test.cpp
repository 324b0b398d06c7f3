// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook export leaves nothing in the temporary folder: SIGTERM or SIGINT during the export
// removes its scratch folder before the program ends as killed by that signal, and a folder that
// a harder end (SIGKILL) left is removed by the next export while a running export's stays.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::TempDir;

constexpr const char* kScratchPrefix = "tarvelio-workbook-";

// `tarvelio-cli export groups TARGET` on the real draws, with TMPDIR pointing at `temporary`,
// SIGINT and SIGTERM at their defaults whatever this process has, and its output discarded.
// Killed and reaped if the test leaves it running.
class ExportProcess {
 public:
  ExportProcess(const fs::path& temporary, const fs::path& target) {
    std::vector<std::string> environment = {"TMPDIR=" + temporary.string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("TMPDIR=")) environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {TARVELIO_CLI_PATH, "--history", TARVELIO_REAL_DRAWS_FILE,
                                     "export",          "groups",    target.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ExportProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  ExportProcess(const ExportProcess&) = delete;
  ExportProcess& operator=(const ExportProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int signal_number) const { ::kill(pid_, signal_number); }
  // The raw status of waitpid.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// Whether a scratch folder holding the workbook shows up in `temporary` within a minute.
bool workbook_appears(const fs::path& temporary) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : names_in(temporary)) {
      if (name.starts_with(kScratchPrefix) && fs::exists(temporary / name / "workbook.xlsx")) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(WorkbookScratchCli, EndingSignalsRemoveTheScratchFolder) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir work;
    TempDir temporary;
    // Opening a FIFO for writing waits for a reader, which never comes: the export stops there,
    // with its scratch folder in place, until the signal ends it.
    const fs::path target = work.path() / "groups.xlsx";
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);

    ExportProcess export_groups(temporary.path(), target);
    ASSERT_TRUE(export_groups.started());
    ASSERT_TRUE(workbook_appears(temporary.path()));
    export_groups.signal(signal_number);
    const int status = export_groups.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(names_in(temporary.path()), std::set<std::string>{});
  }
}

TEST(WorkbookScratchCli, TheNextExportRemovesAbandonedFoldersOnly) {
  TempDir work;
  TempDir temporary;
  const fs::path abandoned = temporary.path() / "tarvelio-workbook-Kil1ed";
  const fs::path running = temporary.path() / "tarvelio-workbook-Runs01";
  for (const fs::path& folder : {abandoned, running}) {
    fs::create_directory(folder);
    test::write_bytes((folder / "workbook.xlsx").string(), "PK half a workbook");
  }
  // As a running export does, this test holds the lock of the second one.
  const int lock = ::open(running.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  const fs::path target = work.path() / "groups.xlsx";
  ExportProcess export_groups(temporary.path(), target);
  ASSERT_TRUE(export_groups.started());
  const int status = export_groups.wait();
  ::close(lock);

  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(test::read_bytes(target.string()).starts_with("PK"));
  EXPECT_EQ(names_in(temporary.path()), std::set<std::string>{running.filename().string()});
  EXPECT_EQ(test::read_bytes((running / "workbook.xlsx").string()), "PK half a workbook");
}

}  // namespace
}  // namespace tarvelio
