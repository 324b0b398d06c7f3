// SPDX-License-Identifier: GPL-3.0-or-later
// While another process saves in a loop, and after it is killed at any moment, the history file
// is always the previous history or the new one, whole: never a truncated or mixed file. The
// other process is this test program again, running only the saving loop below.
#include "history/qxc_data_fetcher.h"

#include "support/child_program.h"
#include "support/temp_dir.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

namespace tarvelio {
namespace {

// Where the saving loop saves; without it the loop is not run.
constexpr const char* kSavingChildFile = "TARVELIO_TEST_SAVING_CHILD_FILE";

std::vector<DrawRecord> history(const std::string& prefix, int count) {
  std::vector<DrawRecord> list;
  for (int i = 0; i < count; ++i) {
    list.push_back(DrawRecord{
        prefix + std::to_string(i), Date{2026, 1, 1 + i % 28}, {i % 10, 1, 2, 3, 4, 5}, i % 15});
  }
  return list;
}

const std::vector<DrawRecord>& first_history() {
  static const auto list = history("A", 20'000);
  return list;
}
const std::vector<DrawRecord>& second_history() {
  static const auto list = history("B", 30'000);
  return list;
}

// The saving child: saves the two histories in turn until it is killed. Disabled, so that only
// the test below runs it, in a process of its own.
TEST(SaveInterrupted, DISABLED_SavingChild) {
  const QByteArray path = qgetenv(kSavingChildFile);
  if (path.isEmpty()) GTEST_SKIP() << "run by KilledSavesLeaveTheOldOrTheNewFileWhole";
  std::ostringstream sink;
  const QXCDataFetcher saver(sink);
  for (;;) {
    saver.save_to_file(second_history(), path.toStdString());
    saver.save_to_file(first_history(), path.toStdString());
  }
}

TEST(SaveInterrupted, KilledSavesLeaveTheOldOrTheNewFileWhole) {
  test::TempDir dir;
  const std::string path = dir.file("qxc_history_data.txt");
  const auto& first = first_history();
  const auto& second = second_history();
  std::ostringstream quiet;
  const QXCDataFetcher fetcher(quiet);
  ASSERT_TRUE(fetcher.save_to_file(first, path));

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 30'000);
  for (int round = 0; round < 10; ++round) {
    test::ChildProgram child(
        QCoreApplication::applicationFilePath().toStdString(),
        {"--gtest_filter=SaveInterrupted.DISABLED_SavingChild", "--gtest_also_run_disabled_tests"});
    child.with_variable(kSavingChildFile, path).output_discarded().start();
    // Its first save shows that it is in its loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fetcher.load_from_file(path) != second) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the saving child never saved";
    }
    // Read alongside the saving child, then kill it somewhere into a save.
    for (int read = 0; read < 3; ++read) {
      const auto seen = fetcher.load_from_file(path);
      ASSERT_TRUE(seen == first || seen == second) << "round " << round << ": " << seen.size();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    child.kill();
    child.finish();

    const auto loaded = fetcher.load_from_file(path);
    ASSERT_TRUE(loaded == first || loaded == second) << "round " << round << ": " << loaded.size();
  }
  EXPECT_EQ(quiet.str().find("读取数据失败"), std::string::npos);

  // The next save clears away what the killed ones left.
  ASSERT_TRUE(fetcher.save_to_file(first, path));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"qxc_history_data.txt"});
}

}  // namespace
}  // namespace tarvelio
