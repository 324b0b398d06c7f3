// SPDX-License-Identifier: GPL-3.0-or-later
// Time and peak memory of reading files to import, against their size: the shapes that once
// took time growing with rows x string length or tens of bytes of memory per byte of input, and
// a file of valid draws as large as an import accepts. Each file is made here, the same every
// time; with a folder named, it is also written there, for measuring the whole program on it
// (bench/import_memory.sh does so with /usr/bin/time).
// Run: build/dev/bench/import_memory_bench [folder]
#include "history/draw_file_import.h"
#include "history/http_client.h"
#include "peak_memory.h"
#include "support/zip_parts.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

struct Input {
  const char* name;
  std::string bytes;
  std::size_t unpacked;  // a workbook's rows and shared strings unpacked, else the file's size
};

// 4,000 rows whose one cell each is the same 16 MB shared string.
Input one_long_shared_string(const tarvelio::test::TempDir& scratch) {
  std::string rows;
  for (int row = 0; row < 4000; ++row) rows += "<row><c t=\"s\"><v>0</v></c></row>";
  const std::string strings = "<si><t>" + std::string(16'000'000, 'A') + "</t></si>";
  return {"shared_string_x4000.xlsx", tarvelio::test::workbook_of(scratch, strings, rows),
          strings.size() + rows.size()};
}

// 6,000,000 empty shared strings that no cell uses.
Input empty_shared_strings(const tarvelio::test::TempDir& scratch) {
  std::string strings;
  for (int i = 0; i < 6'000'000; ++i) strings += "<si/>";
  return {"empty_strings_6m.xlsx", tarvelio::test::workbook_of(scratch, strings, ""),
          strings.size()};
}

// One line of 10,000,000 fields "1,1,1,…".
Input one_line_of_fields() {
  std::string line;
  line.reserve(20'000'000);
  for (int i = 0; i < 10'000'000; ++i) line += i == 0 ? "1" : ",1";
  line += '\n';
  return {"one_line_1x10m.csv", line, line.size()};
}

// Valid draws with seven-digit issues, one number a column, up to the size an import accepts;
// their dates do not follow the issues, so that the import has to sort them.
Input draws_up_to_the_cap() {
  const std::size_t cap = tarvelio::TransferLimits{}.max_body_bytes;
  std::mt19937 random(12345);
  std::string csv = "\xEF\xBB\xBF期号,开奖日期,号码1,号码2,号码3,号码4,号码5,号码6,号码7\r\n";
  csv.reserve(cap);
  char line[64];
  for (int issue = 1'000'000;; ++issue) {
    const int n = std::snprintf(line, sizeof line, "%d,2026-01-%02d,%d,%d,%d,%d,%d,%d,%d\r\n",
                                issue, 1 + issue % 28, static_cast<int>(random() % 10),
                                static_cast<int>(random() % 10), static_cast<int>(random() % 10),
                                static_cast<int>(random() % 10), static_cast<int>(random() % 10),
                                static_cast<int>(random() % 10), static_cast<int>(random() % 15));
    if (csv.size() + static_cast<std::size_t>(n) > cap) break;
    csv.append(line, static_cast<std::size_t>(n));
  }
  return {"draws_256mb.csv", csv, csv.size()};
}

}  // namespace

int main(int argc, char** argv) {
  const tarvelio::test::TempDir scratch;
  const std::filesystem::path folder = argc > 1 ? argv[1] : "";
  using Make = Input (*)(const tarvelio::test::TempDir&);
  const Make makes[] = {one_long_shared_string, empty_shared_strings,
                        [](const tarvelio::test::TempDir&) { return one_line_of_fields(); },
                        [](const tarvelio::test::TempDir&) { return draws_up_to_the_cap(); }};
  std::printf("%-26s %10s %12s %9s %12s %9s %8s\n", "file", "bytes", "unpacked", "draws",
              "peak +MB", "x input", "seconds");
  for (const Make make : makes) {
    const Input input = make(scratch);
    if (!folder.empty()) {
      std::ofstream(folder / input.name, std::ios::binary) << input.bytes;
    }
    std::size_t draws = 0;
    const auto start = std::chrono::steady_clock::now();
    const long long growth = tarvelio::bench::peak_growth([&] {
      const auto imported = tarvelio::read_draw_file(input.bytes);
      draws = imported ? imported->draws.size() : 0;
    });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // What the reading adds to the file held in memory, against the larger of the file and
    // its unpacked parts.
    std::printf("%-26s %10zu %12zu %9zu %12.1f %9.2f %8.2f\n", input.name, input.bytes.size(),
                input.unpacked, draws, static_cast<double>(growth) / 1e6,
                static_cast<double>(growth) /
                    static_cast<double>(std::max(input.unpacked, input.bytes.size())),
                took.count());
  }
  return 0;
}
