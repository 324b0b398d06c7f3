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

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Input {
  const char* name;
  std::string bytes;
  std::size_t unpacked;  // a workbook's parts unpacked, else the file's size
};

// A workbook of the parts a sheet needs besides the sheet and its shared strings.
std::string workbook(const std::filesystem::path& scratch, const std::string& shared_strings,
                     const std::string& sheet, std::size_t& unpacked) {
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook><sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"x/sharedStrings\" "
       "Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", shared_strings},
      {"xl/worksheets/sheet1.xml", sheet}};
  const std::string path = (scratch / "workbook.xlsx").string();
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  unpacked = 0;
  for (const auto& [name, bytes] : parts) {
    zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                        Z_BEST_COMPRESSION);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
    unpacked += bytes.size();
  }
  zipClose(zip, nullptr);
  std::ifstream in(path, std::ios::binary);
  std::string file{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  return file;
}

// 4,000 rows whose one cell each is the same 16 MB shared string.
Input one_long_shared_string(const std::filesystem::path& scratch) {
  std::string sheet = "<worksheet><sheetData>";
  for (int row = 0; row < 4000; ++row) sheet += "<row><c t=\"s\"><v>0</v></c></row>";
  sheet += "</sheetData></worksheet>";
  Input input{"shared_string_x4000.xlsx", {}, 0};
  input.bytes = workbook(scratch, "<sst><si><t>" + std::string(16'000'000, 'A') + "</t></si></sst>",
                         sheet, input.unpacked);
  return input;
}

// 6,000,000 empty shared strings that no cell uses.
Input empty_shared_strings(const std::filesystem::path& scratch) {
  std::string strings = "<sst>";
  for (int i = 0; i < 6'000'000; ++i) strings += "<si/>";
  strings += "</sst>";
  Input input{"empty_strings_6m.xlsx", {}, 0};
  input.bytes = workbook(scratch, strings, "<worksheet><sheetData/></worksheet>", input.unpacked);
  return input;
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
  const std::filesystem::path scratch = std::filesystem::temp_directory_path();
  const std::filesystem::path folder = argc > 1 ? argv[1] : "";
  using Make = Input (*)(const std::filesystem::path&);
  const Make makes[] = {one_long_shared_string, empty_shared_strings,
                        [](const std::filesystem::path&) { return one_line_of_fields(); },
                        [](const std::filesystem::path&) { return draws_up_to_the_cap(); }};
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
