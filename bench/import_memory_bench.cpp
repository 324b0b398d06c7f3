// SPDX-License-Identifier: GPL-3.0-or-later
// Time and peak memory of reading files to import, against their size: the shapes that once
// took time growing with rows x string length or tens of bytes of memory per byte of input, and
// a file of valid draws as large as an import accepts. Each file is made here, the same every
// time; with a folder named, it is also written there, for measuring the whole program on it
// (bench/import_memory.sh does so with /usr/bin/time).
// With a second path, it also writes there a history of the size users have that agrees with the
// draws of the files, for imports into a held history.
// Run: build/dev/bench/import_memory_bench [folder [history]]
#include "history/draw_file_import.h"
#include "history/history_file.h"
#include "history/history_merge.h"
#include "history/http_client.h"
#include "peak_memory.h"
#include "support/zip_parts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// A draw of the generated files: its issue, its day of January 2026 and its seven numbers.
struct Row {
  int issue = 0;
  int day = 1;
  std::array<int, 7> numbers{};
};

constexpr std::string_view kCsvHeader =
    "\xEF\xBB\xBF期号,开奖日期,号码1,号码2,号码3,号码4,号码5,号码6,号码7\r\n";

void append_csv_row(std::string& csv, const Row& row) {
  char line[64];
  const auto& n = row.numbers;
  const int length = std::snprintf(line, sizeof line, "%d,2026-01-%02d,%d,%d,%d,%d,%d,%d,%d\r\n",
                                   row.issue, row.day, n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
  csv.append(line, static_cast<std::size_t>(length));
}

// Valid draws with seven-digit issues, one number a column, up to the size an import accepts;
// their dates do not follow the issues, so that the import has to sort them. The first `sampled`
// rows also go into `sample`.
Input draws_up_to_the_cap(std::vector<Row>& sample, std::size_t sampled) {
  const std::size_t cap = tarvelio::TransferLimits{}.max_body_bytes;
  std::mt19937 random(12345);
  std::string csv(kCsvHeader);
  csv.reserve(cap);
  std::string line;
  for (int issue = 1'000'000;; ++issue) {
    Row row{issue, 1 + issue % 28, {}};
    for (std::size_t i = 0; i < row.numbers.size(); ++i) {
      row.numbers[i] = static_cast<int>(random() % (i + 1 < row.numbers.size() ? 10 : 15));
    }
    line.clear();
    append_csv_row(line, row);
    if (csv.size() + line.size() > cap) break;
    if (sample.size() < sampled) sample.push_back(row);
    csv += line;
  }
  return {"draws_256mb.csv", csv, csv.size()};
}

// Histories of the size users have (3,380 draws) that agree with the large file where they share
// an issue: an import of its rows 100 to 3,479, and the history it meets, which holds its rows 0
// to 3,299 and 80 draws of its own: the real-size import adds 180 draws and keeps 180 of the
// history's, the large file keeps the 80.
constexpr std::size_t kRealSize = 3380;
constexpr std::size_t kHeldOwn = 80;
constexpr std::size_t kSampled = 100 + kRealSize;

Input real_size_import(const std::vector<Row>& sample) {
  std::string csv(kCsvHeader);
  for (std::size_t i = 100; i < 100 + kRealSize; ++i) append_csv_row(csv, sample.at(i));
  return {"draws_3380.csv", csv, csv.size()};
}

std::string real_size_history(const std::vector<Row>& sample) {
  std::vector<tarvelio::DrawRecord> draws;
  const auto add = [&](const Row& row, int month, int year) {
    tarvelio::DrawRecord& draw = draws.emplace_back();
    draw.issue = std::to_string(row.issue);
    draw.date = {year, month, row.day};
    std::copy(row.numbers.begin(), row.numbers.begin() + 6, draw.front_numbers.begin());
    draw.back_number = row.numbers[6];
  };
  for (std::size_t i = 0; i < kRealSize - kHeldOwn; ++i) add(sample.at(i), 1, 2026);
  // Issues the large file lacks, a month before its draws.
  for (std::size_t i = 0; i < kHeldOwn; ++i) {
    add(Row{9'000'000 + static_cast<int>(i), 1 + static_cast<int>(i % 28), {1, 2, 3, 4, 5, 6, 7}},
        12, 2025);
  }
  tarvelio::order_by_date_then_issue(draws);
  return *tarvelio::format_history_text(draws);
}

}  // namespace

int main(int argc, char** argv) {
  const tarvelio::test::TempDir scratch;
  const std::filesystem::path folder = argc > 1 ? argv[1] : "";
  std::vector<Row> sample;
  const std::function<Input()> makes[] = {[&] { return one_long_shared_string(scratch); },
                                          [&] { return empty_shared_strings(scratch); },
                                          one_line_of_fields,
                                          [&] { return draws_up_to_the_cap(sample, kSampled); },
                                          [&] { return real_size_import(sample); }};
  std::printf("%-26s %10s %12s %9s %12s %9s %8s\n", "file", "bytes", "unpacked", "draws",
              "peak +MB", "x input", "seconds");
  for (const auto& make : makes) {
    const Input input = make();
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
  // The history that the imports meet, made of the large file's rows.
  if (argc > 2) std::ofstream(argv[2], std::ios::binary) << real_size_history(sample);
  return 0;
}
