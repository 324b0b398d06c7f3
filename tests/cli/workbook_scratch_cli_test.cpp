// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook export leaves nothing in the temporary folder: SIGTERM or SIGINT during the export
// removes its scratch folder before the program ends as killed by that signal, and a folder that
// a harder end (SIGKILL) left is removed by the next export while a running export's stays.
// Signals, the FIFO that holds an export and the folder's flock are POSIX's: elsewhere both skip.
#include "support/child_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#endif

namespace tarvelio {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::TempDir;

constexpr const char* kScratchPrefix = "tarvelio-workbook-";

#ifndef _WIN32
// `tarvelio-cli export groups TARGET` on the real draws, with TMPDIR pointing at `temporary`,
// SIGINT and SIGTERM at their defaults whatever this process has, and its output discarded.
void start_export(test::ChildProgram& program, const fs::path& temporary) {
  program.with_variable("TMPDIR", temporary.string())
      .output_discarded()
      .in_child([] {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
      })
      .start();
}

test::ChildProgram export_to(const fs::path& target) {
  return test::ChildProgram(TARVELIO_CLI_PATH, {"--history", TARVELIO_REAL_DRAWS_FILE, "export",
                                                "groups", target.string()});
}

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
#endif

TEST(WorkbookScratchCli, EndingSignalsRemoveTheScratchFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "SIGTERM and SIGINT, and a FIFO to hold the export, are POSIX's";
#else
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir work;
    TempDir temporary;
    // Opening a FIFO for writing waits for a reader, which never comes: the export stops there,
    // with its scratch folder in place, until the signal ends it.
    const fs::path target = work.path() / "groups.xlsx";
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);

    test::ChildProgram exporting = export_to(target);
    start_export(exporting, temporary.path());
    ASSERT_TRUE(workbook_appears(temporary.path()));
    ::kill(static_cast<pid_t>(exporting.pid()), signal_number);
    const test::ProgramRun ran = exporting.finish();

    ASSERT_TRUE(ran.crashed) << "status " << ran.status;
    EXPECT_EQ(exporting.end_signal(), signal_number);
    EXPECT_EQ(names_in(temporary.path()), std::set<std::string>{});
  }
#endif
}

TEST(WorkbookScratchCli, TheNextExportRemovesAbandonedFoldersOnly) {
#ifdef _WIN32
  GTEST_SKIP() << "a running export's folder is held by flock, which is POSIX's";
#else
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
  test::ChildProgram exporting = export_to(target);
  start_export(exporting, temporary.path());
  const test::ProgramRun ran = exporting.finish();
  ::close(lock);

  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(test::read_bytes(target.string()).starts_with("PK"));
  EXPECT_EQ(names_in(temporary.path()), std::set<std::string>{running.filename().string()});
  EXPECT_EQ(test::read_bytes((running / "workbook.xlsx").string()), "PK half a workbook");
#endif
}

}  // namespace
}  // namespace tarvelio
