// SPDX-License-Identifier: GPL-3.0-or-later
// What an import needs grows with its file and no faster: shapes that once took tens of bytes of
// memory for each byte of input import within a data limit far below what that took.
#include "cli/cli_runner.h"
#include "support/temp_dir.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tarvelio {
namespace {

using test::TempDir;
using test::write_bytes;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The program's whole data (heap and private mappings) may not pass this: a few times the
// program's own needs, and less than half of what the shapes below took before, one line of
// two million fields or two million shared strings that no cell uses each costing over 200 MB.
#ifndef _WIN32
constexpr rlim_t kDataLimit = 96 * 1024 * 1024;
#endif

// The limit is POSIX's RLIMIT_DATA, set in the child before the program starts.
TEST(ImportBounds, ShapesOfNoDrawCostLittleMemoryAndTheDrawsBesideThemImport) {
#ifdef _WIN32
  GTEST_SKIP() << "the data limit is a POSIX resource limit (setrlimit)";
#else
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve far more memory than the limit allows";
  const TempDir dir;
  std::string fields = "1";
  for (int i = 1; i < 2'000'000; ++i) fields += ",1";
  write_bytes(dir.file("fields.csv"),
              "19001,2019-01-01,6,5,9,6,6,2,9\n" + fields + "\n19002,2019-01-04,1,1,6,4,4,7,5\n");
  std::string unused;
  for (int i = 0; i < 2'000'000; ++i) unused += "<si/>";
  write_bytes(dir.file("strings.xlsx"),
              test::workbook_of(dir,
                                unused + "<si><t>19001</t></si><si><t>2019-01-01</t></si>"
                                         "<si><t>6 5 9 6 6 2 9</t></si>",
                                "<row><c t=\"s\"><v>2000000</v></c><c t=\"s\"><v>2000001</v></c>"
                                "<c t=\"s\"><v>2000002</v></c></row>"));
  const struct {
    const char* file;
    const char* imported;
  } cases[] = {{"fields.csv", "✓ 成功更新2期数据"}, {"strings.xlsx", "✓ 成功更新1期数据"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const test::CliRun run = test::cli_program({"--history", c.file + std::string(".history"),
                                                "update", "--from", c.file})
                                 .in(dir.path())
                                 .in_child([] {
                                   const rlimit limit{kDataLimit, kDataLimit};
                                   ::setrlimit(RLIMIT_DATA, &limit);
                                 })
                                 .run();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.imported), std::string::npos) << run.out;
  }
#endif
}

}  // namespace
}  // namespace tarvelio
