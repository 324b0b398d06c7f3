// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/xlsx_sheet.h"

#include <unzip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tarvelio {

namespace {

// ---- The zip package, read from memory through minizip's I/O hooks.

struct MemoryFile {
  // A view of the caller's bytes, not a copy: they must stay in place as long as the package is
  // read.
  std::string_view bytes;
  ZPOS64_T position = 0;
};

// The opaque pointer is the MemoryFile itself and doubles as the stream handle; the file name is
// ignored.
voidpf ZCALLBACK open_memory(voidpf opaque, const void*, int) { return opaque; }

// Returns fewer bytes than asked at the end of the data: with 100 bytes, position 90 and a request
// for 20, it copies 10. The inner min keeps the unsigned subtraction from wrapping.
uLong ZCALLBACK read_memory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const auto count = static_cast<uLong>(std::min<ZPOS64_T>(
      size, file->bytes.size() - std::min<ZPOS64_T>(file->position, file->bytes.size())));
  if (count > 0) std::memcpy(buffer, file->bytes.data() + file->position, count);
  file->position += count;
  return count;
}

// Reports nothing written, which makes the package read-only.
uLong ZCALLBACK write_memory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->position;
}

// Accepts targets from 0 to the size, the end included, and returns 0 for success. A refused seek
// returns -1 and leaves the position as it was.
long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  const ZPOS64_T size = file->bytes.size();
  const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                                                           : size;
  // Testing `base` first keeps `size - base` from wrapping, and comparing against the difference
  // avoids an overflow in `base + offset`. With 100 bytes and position 90, an offset of 20 exceeds
  // the 10 left and is refused.
  if (base > size || offset > size - base) return -1;
  file->position = base + offset;
  return 0;
}

// Nothing to release, since the bytes belong to the caller.
int ZCALLBACK close_memory(voidpf, voidpf) { return 0; }
int ZCALLBACK error_memory(voidpf, voidpf) { return 0; }

// unique_ptr skips the deleter for null, so a package that failed to open is not closed.
struct ZipCloser {
  void operator()(unzFile zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Reads named parts out of a zip held in memory and keeps count of what they unpack to. The hooks
// hold the address of the member file_, so an object must stay where it was built. opened() has to
// be true before read() is called.
class Package {
 public:
  Package(std::string_view bytes, SheetLimits limits) : file_{bytes}, limits_(limits) {
    zlib_filefunc64_def hooks{};
    hooks.zopen64_file = open_memory;
    hooks.zread_file = read_memory;
    hooks.zwrite_file = write_memory;
    hooks.ztell64_file = tell_memory;
    hooks.zseek64_file = seek_memory;
    hooks.zclose_file = close_memory;
    hooks.zerror_file = error_memory;
    hooks.opaque = &file_;
    // Null when the bytes are not a readable zip archive; opened() passes that on.
    zip_.reset(unzOpen2_64(&file_, &hooks));
  }

  bool opened() const { return zip_ != nullptr; }

  // The part's bytes; nullopt when the package has no such part. The unpacked size is checked
  // against the limits before anything is inflated, and again while inflating, since a header
  // can lie.
  Result<std::optional<std::string>> read(const std::string& name) {
    // The 2 asks minizip for a comparison that ignores case. A name that is not found is no
    // failure here; parse_part decides whether the part was required.
    if (unzLocateFile(zip_.get(), name.c_str(), 2) != UNZ_OK) return std::optional<std::string>{};
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return damaged(name);
    // The smaller of the limit for one part and what is left of the total. Since `got` cannot
    // exceed `room`, used_ stays within total_bytes and the subtraction cannot wrap.
    const std::size_t room = std::min(limits_.part_bytes, limits_.total_bytes - used_);
    if (info.uncompressed_size > room) return too_large(name);
    if (unzOpenCurrentFile(zip_.get()) != UNZ_OK) return damaged(name);
    std::string bytes(static_cast<std::size_t>(info.uncompressed_size), '\0');
    std::size_t got = 0;
    for (;;) {
      // The buffer is full: either the declared size was right and the next read returns 0, or the
      // part is longer than declared and needs the extra space. Growth goes in steps of 64 KiB and
      // stops at `room`.
      if (got == bytes.size()) {
        if (bytes.size() >= room) break;
        bytes.resize(std::min(room, bytes.size() + (std::size_t{1} << 16)));
      }
      // The request is capped at 1 GiB because minizip takes the length as unsigned and returns
      // the count as int.
      const int n = unzReadCurrentFile(
          zip_.get(), bytes.data() + got,
          static_cast<unsigned>(std::min<std::size_t>(bytes.size() - got, std::size_t{1} << 30)));
      if (n < 0) {
        unzCloseCurrentFile(zip_.get());
        return damaged(name);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    // More than the room left means a part larger than allowed.
    char probe = 0;
    // The loop stops once `room` is filled, so one further byte tells a part that fits exactly
    // from one that goes on.
    const bool more = got == room && unzReadCurrentFile(zip_.get(), &probe, 1) > 0;
    // Closing also reports a checksum mismatch once the part has been read to its end. For a part
    // with more to come, the size is the reason to give, hence `!more`.
    if (unzCloseCurrentFile(zip_.get()) != UNZ_OK && !more) return damaged(name);
    if (more) return too_large(name);
    // Cuts off the unused tail, left by the last growth step or by a declared size that was too
    // high.
    bytes.resize(got);
    // Parts that fail return earlier and do not count towards the total.
    used_ += got;
    return std::optional<std::string>(std::move(bytes));
  }

 private:
  static Failure damaged(const std::string& name) { return Failure{name + "已损坏"}; }
  // Names the smaller configured limit, not the room that happened to be left, so the message does
  // not depend on the parts read before.
  Failure too_large(const std::string& name) const {
    return Failure{name + "解压后过大（超过" +
                   megabytes(std::min(limits_.part_bytes, limits_.total_bytes)) + "）"};
  }

  MemoryFile file_;
  SheetLimits limits_;
  std::size_t used_ = 0;
  // Declared after file_ so that it is destroyed first: closing the zip still runs the hooks on
  // file_.
  Zip zip_;
};

// ---- SpreadsheetML, whatever namespace prefix a writer chose.

std::string_view local_name(const char* name) {
  const std::string_view full(name);
  const auto colon = full.find(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// The first matching child element, or an empty node. pugixml lets an empty node be queried like a
// real one, so callers chain lookups and test the final result alone.
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == name) return c;
  }
  return {};
}

// The attribute `name`, with or without a namespace prefix ("r:id" for "id").
pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (local_name(a.name()) == name) return a;
  }
  return {};
}

template <typename Visit>
void for_each_child(pugi::xml_node node, std::string_view name, Visit&& visit) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == name) visit(c);
  }
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of each rich-text run; phonetic
// runs (<rPh>) are readings, not text.
std::string string_item_text(pugi::xml_node item) {
  // The pieces are joined without a separator: runs "20" and "26096" give "2026096".
  std::string text;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
    const std::string_view name = local_name(c.name());
    if (name == "t") {
      text += c.text().get();
    } else if (name == "r") {
      // A run without a <t> yields an empty string and adds nothing.
      text += child(c, "t").text().get();
    }
  }
  return text;
}

// Kept on the heap by parse_part and not moved after parsing: a short string stores its characters
// inside the object, so moving it would leave `xml` pointing at the old place.
struct Document {
  std::string bytes;  // parsed in place: the document points into it
  pugi::xml_document xml;
};

// Three outcomes: a Failure for an unreadable, malformed or missing required part, a null pointer
// for a missing optional one, or the parsed document. Callers with `required` false must test the
// pointer.
Result<std::unique_ptr<Document>> parse_part(Package& package, const std::string& name,
                                             bool required) {
  auto read = package.read(name);
  if (!read) return Failure{read.error()};
  if (!*read) {
    if (required) return Failure{"缺少" + name};
    return std::unique_ptr<Document>{};
  }
  auto document = std::make_unique<Document>();
  // The bytes have to reach their final owner before parsing, because the in-place parser alters
  // them and keeps pointers into them.
  document->bytes = std::move(**read);
  const pugi::xml_parse_result parsed =
      document->xml.load_buffer_inplace(document->bytes.data(), document->bytes.size());
  if (!parsed) return Failure{name + "不是有效的XML"};
  return document;
}

// "xl/worksheets/sheet1.xml" from a relationship's target, relative to the folder of its source
// part ("xl/") unless it starts with "/".
std::string resolve_target(std::string_view folder, std::string_view target) {
  // A leading "/" means the root of the package; it is dropped because the part names used here
  // have none.
  const std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                     : std::string(folder) + std::string(target);
  std::vector<std::string_view> segments;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // From "xl/", the target "../custom/./a.xml" becomes "custom/a.xml". A ".." with nothing left
    // to remove is ignored, so the path cannot climb above the package root.
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
  }
  std::string path;
  for (const std::string_view segment : segments) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  return path;
}

// Keeps the trailing slash so that a name can be appended directly: "xl/workbook.xml" gives "xl/",
// and a part at the root gives "".
std::string folder_of(std::string_view part) {
  const auto slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
std::string relationships_of(std::string_view part) {
  const auto slash = part.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return folder_of(part) + "_rels/" + std::string(file) + ".rels";
}

// Target of the relationship chosen by `matches` (on its Id and Type) in the .rels document.
template <typename Matches>
std::optional<std::string> find_target(const Document* rels, std::string_view folder,
                                       Matches&& matches) {
  // A null document gives nullopt, which lets the caller fall back on a default name.
  if (!rels) return std::nullopt;
  std::optional<std::string> found;
  for_each_child(child(rels->xml, "Relationships"), "Relationship", [&](pugi::xml_node r) {
    // for_each_child cannot be stopped early, so testing `found` makes the first match win.
    if (!found && matches(std::string_view(r.attribute("Id").value()),
                          std::string_view(r.attribute("Type").value()))) {
      found = resolve_target(folder, r.attribute("Target").value());
    }
  });
  return found;
}

// Whether a number format shows a date: the built-in date and date-time formats, and custom
// ones with a year or day code outside quoted text and [...] sections ("m" alone may be minutes).
bool is_date_format(unsigned id, std::string_view code) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
  if (code.empty()) return false;
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // Outside quotes a backslash makes the next character literal, so the d in "\d" is skipped and
    // does not count as a day code.
    if (c == '\\' && !quoted) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '[') {
      // Sections such as [Red] contain a "d" that is no day code; what stands inside the brackets
      // is ignored.
      bracket = true;
    } else if (!quoted && c == ']') {
      bracket = false;
    } else if (!quoted && !bracket && (c == 'y' || c == 'Y' || c == 'd' || c == 'D')) {
      return true;
    }
  }
  return false;
}

// For each cell style (index of cellXfs), whether it formats a number as a date.
std::vector<bool> date_styles(const Document* styles) {
  std::vector<bool> dates;
  // Without a styles part the list is empty, and the caller's bounds test then treats number cells
  // as plain numbers.
  if (!styles) return dates;
  const pugi::xml_node sheet = child(styles->xml, "styleSheet");
  std::vector<std::pair<unsigned, std::string>> custom;
  for_each_child(child(sheet, "numFmts"), "numFmt", [&](pugi::xml_node f) {
    custom.emplace_back(f.attribute("numFmtId").as_uint(), f.attribute("formatCode").value());
  });
  for_each_child(child(sheet, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    const unsigned id = xf.attribute("numFmtId").as_uint();
    std::string_view code;
    // An id without a custom format leaves `code` empty, so the built-in ranges alone decide.
    // Where an id is defined twice, the later definition counts. The view stays valid because
    // `custom` no longer changes.
    for (const auto& [custom_id, custom_code] : custom) {
      if (custom_id == id) code = custom_code;
    }
    // One entry per <xf>, in document order: a cell's style attribute is an index into this list.
    dates.push_back(is_date_format(id, code));
  });
  return dates;
}

// The day of a date serial: days since 1899-12-30 in the 1900 system (whose serial 60 is a
// 29 February 1900 that never was, and whose serials below it count from 1899-12-31), or since
// 1904-01-01.
std::optional<std::string> serial_day(double serial, bool system_1904) {
  using namespace std::chrono;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(serial >= 1 && serial < 2958466)) return std::nullopt;  // up to 9999-12-31
  // The fraction is the time of day and is dropped: 46023.75 is the same day as 46023, 2026-01-01.
  auto whole = static_cast<long>(std::floor(serial));
  sys_days day;
  if (system_1904) {
    day = sys_days{year{1904} / January / 1} + days{whole};
  } else if (whole == 60) {
    return std::nullopt;
  } else {
    // Serial 59 counts from 31 December and gives 1900-02-28; serial 61 counts from 30 December
    // and gives 1900-03-01. The shift by one day makes up for the skipped serial 60.
    day = sys_days{year{1899} / December / (whole < 60 ? 31 : 30)} + days{whole};
  }
  const year_month_day ymd{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return std::string(text);
}

// A number cell's value: whole numbers without a decimal point or exponent ("2026096", not
// "2026096.0" or "2.026096E6"), others as stored.
std::string number_text(std::string_view stored) {
  double value = 0;
  const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  // Text that is not a number to its last character, or is out of range for a double, is returned
  // unchanged.
  if (error != std::errc() || end != stored.data() + stored.size()) return std::string(stored);
  // Below 1e15 a double holds whole numbers exactly, so the conversion loses no digit; the bound
  // also keeps infinity and values too large for long long out of the cast.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return std::string(stored);
}

// Column index (from 0) of a cell reference such as "AB12"; nullopt without letters.
std::optional<std::size_t> column_of(std::string_view reference) {
  // Letters are read as base 26 with A = 1: for "AB12", A gives 1, B gives 1 * 26 + 2 = 28, and
  // the index from 0 is 27.
  std::size_t column = 0, letters = 0;
  for (const char c : reference) {
    // Stops at the first character that is not a capital letter; the row digits after it are not
    // checked.
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    // More than three letters is refused, which also keeps `column` small. The caller then places
    // the cell as if it had no reference.
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

// The whole text must be a number: "12x" and "" give nullopt.
std::optional<double> read_double(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The parts are read in order of dependence: package relationships, workbook, its relationships,
// shared strings and styles, then the sheet. They are all parsed before the first row is visited,
// so a failure means `visit` was not called.
Result<void> read_first_sheet(std::string_view zip_bytes, const SheetRowVisitor& visit,
                              SheetLimits limits) {
  const auto failure = [](const std::string& reason) {
    return Failure{"无法读取工作簿：" + reason};
  };
  Package package(zip_bytes, limits);
  if (!package.opened()) return failure("不是有效的zip文件");

  // The package's relationships name the workbook; the workbook's name its sheets, in order.
  auto root_rels = parse_part(package, "_rels/.rels", false);
  if (!root_rels) return failure(root_rels.error());
  const std::string workbook_name =
      find_target(root_rels->get(), "", [](std::string_view, std::string_view type) {
        // Only the end of the type is compared, so the address in front of it may differ between
        // writers.
        return type.ends_with("/officeDocument");
      }).value_or("xl/workbook.xml");
  auto workbook = parse_part(package, workbook_name, true);
  if (!workbook) return failure(workbook.error());
  const pugi::xml_node workbook_root = child((*workbook)->xml, "workbook");
  // A missing attribute reads as false and selects the 1900 system.
  const bool system_1904 = attribute(child(workbook_root, "workbookPr"), "date1904").as_bool();
  const pugi::xml_node first_sheet = child(child(workbook_root, "sheets"), "sheet");
  if (!first_sheet) return failure("工作簿中没有工作表");
  // Matching the local name finds "r:id", the key into the workbook's relationships; "sheetId" is
  // a different name and is not picked up.
  const std::string sheet_id = attribute(first_sheet, "id").value();

  auto workbook_rels = parse_part(package, relationships_of(workbook_name), true);
  if (!workbook_rels) return failure(workbook_rels.error());
  const std::string folder = folder_of(workbook_name);
  const auto target_of_type = [&](std::string_view suffix) {
    return find_target(workbook_rels->get(), folder, [&](std::string_view, std::string_view type) {
      return type.ends_with(suffix);
    });
  };
  const auto sheet_name =
      find_target(workbook_rels->get(), folder,
                  [&](std::string_view id, std::string_view) { return id == sheet_id; });
  if (!sheet_name) return failure("找不到第一个工作表");

  // Filled in document order, because a cell of type "s" holds an index into this list.
  std::vector<std::string> shared;
  if (const auto name = target_of_type("/sharedStrings")) {
    auto strings = parse_part(package, *name, false);
    if (!strings) return failure(strings.error());
    // A shared strings part that is named but absent is tolerated; cells referring to it then stay
    // empty.
    if (*strings) {
      for_each_child(child((*strings)->xml, "sst"), "si",
                     [&](pugi::xml_node si) { shared.push_back(string_item_text(si)); });
    }
  }
  std::vector<bool> dates;
  if (const auto name = target_of_type("/styles")) {
    auto styles = parse_part(package, *name, false);
    if (!styles) return failure(styles.error());
    dates = date_styles(styles->get());
  }

  auto sheet = parse_part(package, *sheet_name, true);
  if (!sheet) return failure(sheet.error());
  const pugi::xml_node data = child(child((*sheet)->xml, "worksheet"), "sheetData");
  std::vector<std::string> cells;
  std::size_t row_number = 0;
  for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
    if (local_name(row.name()) != "row") continue;
    const unsigned long long stated = attribute(row, "r").as_ullong();
    // A row without a number follows the one before: after row 5 it becomes 6. The count also
    // moves on for rows that are not passed to the visitor.
    row_number = stated > 0 ? static_cast<std::size_t>(stated) : row_number + 1;
    // Clears the texts of the previous row; columns without a cell remain empty strings.
    cells.assign(kSheetColumnsRead, std::string());
    bool any = false;
    std::size_t next_column = 0;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (local_name(c.name()) != "c") continue;
      // A cell without a usable reference stands right after the previous one: following C4 (index
      // 2) it gets index 3.
      const std::size_t column = column_of(attribute(c, "r").value()).value_or(next_column);
      next_column = column + 1;
      // Comes after next_column is updated, so cells beyond the columns read still move the
      // position on.
      if (column >= kSheetColumnsRead) continue;
      const std::string_view type = attribute(c, "t").value();
      const char* stored = child(c, "v").text().get();
      std::string text;
      if (type == "s") {
        // An index that is no number, negative or past the end of the list leaves the text empty
        // instead of reading outside `shared`.
        const auto index = read_double(stored);
        if (index && *index >= 0 && *index < static_cast<double>(shared.size()))
          text = shared[static_cast<std::size_t>(*index)];
      } else if (type == "inlineStr") {
        text = string_item_text(child(c, "is"));
      } else if (type == "str" || type == "d") {
        text = stored;
      } else if (type.empty() || type == "n") {
        // A cell without a style attribute gives 0 and thus uses the first entry of the list.
        const std::size_t style = attribute(c, "s").as_uint();
        const auto value = read_double(stored);
        std::optional<std::string> day;
        if (value && style < dates.size() && dates[style]) day = serial_day(*value, system_1904);
        // A serial that serial_day refuses, such as 60 in the 1900 system, is shown as its number
        // instead.
        text = day ? *day : number_text(stored);
      }
      // Cell types not handled above, such as booleans and errors, arrive here empty and count as
      // no content.
      if (!text.empty()) {
        cells[column] = std::move(text);
        any = true;
      }
    }
    // Rows without text in the columns read are left out, so the row numbers the visitor sees may
    // have gaps.
    if (any) visit(row_number, cells);
  }
  return {};
}

}  // namespace tarvelio
