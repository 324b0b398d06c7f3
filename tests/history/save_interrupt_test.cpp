// SPDX-License-Identifier: GPL-3.0-or-later
// While another process saves in a loop, and after it is killed at any moment, the history file
// is always the previous history or the new one, whole: never a truncated or mixed file.
#include "history/qxc_data_fetcher.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <sstream>
#include <thread>

namespace tarvelio {
namespace {

std::vector<DrawRecord> history(const std::string& prefix, int count) {
  std::vector<DrawRecord> list;
  for (int i = 0; i < count; ++i) {
    list.push_back(DrawRecord{
        prefix + std::to_string(i), Date{2026, 1, 1 + i % 28}, {i % 10, 1, 2, 3, 4, 5}, i % 15});
  }
  return list;
}

// Kills and reaps the saving child however the test leaves its scope, so that a failed
// assertion does not leave it saving for ever.
class SavingChild {
 public:
  explicit SavingChild(pid_t pid) : pid_(pid) {}
  ~SavingChild() { stop(); }
  SavingChild(const SavingChild&) = delete;
  SavingChild& operator=(const SavingChild&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

TEST(SaveInterrupted, KilledSavesLeaveTheOldOrTheNewFileWhole) {
  test::TempDir dir;
  const std::string path = dir.file("qxc_history_data.txt");
  const auto first = history("A", 20'000);
  const auto second = history("B", 30'000);
  std::ostringstream quiet;
  const QXCDataFetcher fetcher(quiet);
  ASSERT_TRUE(fetcher.save_to_file(first, path));

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 30'000);
  for (int round = 0; round < 10; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Never returns into the test runner, which would run the remaining tests a second time.
      try {
        std::ostringstream sink;
        const QXCDataFetcher saver(sink);
        for (;;) {
          saver.save_to_file(second, path);
          saver.save_to_file(first, path);
        }
      } catch (...) {
      }
      _exit(1);
    }
    SavingChild child(pid);
    // Read alongside the saving child, then kill it somewhere into a save.
    for (int read = 0; read < 3; ++read) {
      const auto seen = fetcher.load_from_file(path);
      ASSERT_TRUE(seen == first || seen == second) << "round " << round << ": " << seen.size();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    child.stop();

    const auto loaded = fetcher.load_from_file(path);
    ASSERT_TRUE(loaded == first || loaded == second) << "round " << round << ": " << loaded.size();
  }
  EXPECT_EQ(quiet.str().find("读取数据失败"), std::string::npos);

  // The next save clears away what the killed ones left.
  ASSERT_TRUE(fetcher.save_to_file(first, path));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"qxc_history_data.txt"});
}

}  // namespace
}  // namespace tarvelio
