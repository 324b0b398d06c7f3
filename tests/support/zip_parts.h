// SPDX-License-Identifier: GPL-3.0-or-later
// Zip packages written part by part with minizip, for workbooks that no spreadsheet program would
// write; whoever includes this links minizip.
#pragma once

#include "support/temp_dir.h"

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvelio::test {

using ZipParts = std::vector<std::pair<std::string, std::string>>;

// The bytes of a package of `parts` (name, unpacked bytes), packed as tightly as zlib can.
inline std::string zip_of(const TempDir& dir, const ZipParts& parts) {
  const std::string path = dir.file("crafted.zip");
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, bytes] : parts) {
    zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                        Z_BEST_COMPRESSION);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::string packed = read_bytes(path);
  std::filesystem::remove(path);
  return packed;
}

// The parts of a workbook whose first sheet is the part `sheet` and whose shared strings are the
// part `strings`, both stored as given.
inline ZipParts workbook_parts(std::string strings, std::string sheet) {
  return {{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels",
           "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/s.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"ss.xml\"/>"
           "</Relationships>"},
          {"xl/ss.xml", std::move(strings)},
          {"xl/worksheets/s.xml", std::move(sheet)}};
}

// A workbook whose first sheet holds `rows` (<row> elements) and whose shared strings are
// `strings` (<si> elements).
inline std::string workbook_of(const TempDir& dir, const std::string& strings,
                               const std::string& rows) {
  return zip_of(dir, workbook_parts("<sst>" + strings + "</sst>",
                                    "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"));
}

}  // namespace tarvelio::test
