#include "core/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tarvelio {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  write_bytes(path, "old contents that are longer than the new ones\n");
  std::string error;
  ASSERT_TRUE(write_file_atomically(path, "new\n", error)) << error;
  EXPECT_EQ(read_bytes(path), "new\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, MissingDirectoryFailsWithDescription) {
  TempDir dir;
  write_bytes(dir.file("plain"), "x");
  std::string error;
  EXPECT_FALSE(write_file_atomically(dir.file("plain/out.txt"), "data", error));
  EXPECT_EQ(error, "Not a directory");
  EXPECT_EQ(read_bytes(dir.file("plain")), "x");
}

// A write that fails part-way (here: the file size limit) leaves the old file whole.
TEST(AtomicFile, WriteFailingMidwayKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("history.txt");
  write_bytes(path, "previous\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = write_file_atomically(path, std::string(100'000, 'x'), error);
    _exit(!ok && error == "File too large" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes(path), "previous\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tarvelio
