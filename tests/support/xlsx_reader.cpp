// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/xlsx_reader.h"

#include <unzip.h>

#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

namespace tarvelio::test {

namespace {

// Turns an .xlsx file into cells, fonts, fills and merged ranges that a test can compare.
// XlsxWorkbook::read opens the zip package and loads shared strings and styles first, because
// cells refer to both by index, then follows each sheet's relationship id to its part. Package
// hands out one part at a time, read whole and parsed into a document of its own. A damaged
// archive, malformed XML or a sheet without a part throws std::runtime_error through fail().
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("xlsx: " + what); }

// Names are matched without their namespace prefix ("r:id" is "id"), which is enough for the
// SpreadsheetML parts whichever prefixes a writer chose.
bool named(const char* qualified, std::string_view wanted) {
  const char* colon = std::strchr(qualified, ':');
  return std::string_view(colon == nullptr ? qualified : colon + 1) == wanted;
}

// Gives a null node when nothing matches, and pugixml lets a null node be searched in turn, so
// calls can be nested without checking that the outer element exists.
pugi::xml_node child(pugi::xml_node node, std::string_view wanted) {
  return node.find_child([&](pugi::xml_node c) { return named(c.name(), wanted); });
}

// Direct children only, in document order. Callers rely on that order, since fonts, fills, formats
// and shared strings are referred to by position.
std::vector<pugi::xml_node> all(pugi::xml_node node, std::string_view wanted) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node c : node.children())
    if (c.type() == pugi::node_element && named(c.name(), wanted)) found.push_back(c);
  return found;
}

// A missing attribute and an empty one both give an empty string; callers treat the two alike.
std::string attribute(pugi::xml_node node, std::string_view key) {
  for (pugi::xml_attribute a : node.attributes())
    if (named(a.name(), key)) return a.value();
  return {};
}

// All character data directly inside the element, CDATA sections included.
std::string text_of(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_node c : node.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  return text;
}

// ---- The package.

class Package {
 public:
  // When this throws, the destructor does not run, and there is no open handle to close.
  explicit Package(const std::string& path) : zip_(unzOpen64(path.c_str())) {
    if (zip_ == nullptr) fail("cannot open " + path + " as a zip archive");
  }
  ~Package() { unzClose(zip_); }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // The 1 asks minizip for a case-sensitive match. The lookup also moves the archive's current
  // entry, which is why read() locates its part again.
  bool has(const std::string& name) { return unzLocateFile(zip_, name.c_str(), 1) == UNZ_OK; }

  std::string read(const std::string& name) {
    if (unzLocateFile(zip_, name.c_str(), 1) != UNZ_OK) fail("no part " + name);
    if (unzOpenCurrentFile(zip_) != UNZ_OK) fail("cannot open part " + name);
    std::string bytes;
    char buffer[8192];
    int n = 0;
    // Zero means the end of the part and a negative count an error. Both end the loop, so n is
    // looked at again after the entry is closed.
    while ((n = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    // A CRC mismatch shows up on close.
    if (unzCloseCurrentFile(zip_) != UNZ_OK || n < 0) fail("corrupt part " + name);
    return bytes;
  }

  // The document holds its own copy of the part. White space that is all of an element's text
  // stays: a shared string may be a lone blank.
  pugi::xml_document xml(const std::string& name) {
    const std::string bytes = read(name);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed)
      fail(name + " at byte " + std::to_string(parsed.offset) + ": " + parsed.description());
    // The parser takes a second top-level element (or text) in its stride; a well-formed part
    // has nothing after its root but comments and processing instructions, which it drops.
    if (document.document_element().next_sibling())
      fail(name + " has content after its root element");
    return document;
  }

 private:
  unzFile zip_;
};

// Every <t> below a shared string item, rich-text runs included, phonetic hints left out.
void collect_text(pugi::xml_node node, std::string& out) {
  // Runs are joined in order without a separator: <r><t>ab</t></r><r><t>c</t></r> gives "abc".
  for (pugi::xml_node c : node.children()) {
    if (c.type() != pugi::node_element) continue;
    if (named(c.name(), "t")) {
      out += text_of(c);
    } else if (!named(c.name(), "rPh")) {
      collect_text(c, out);
    }
  }
}

// Positions are the ids used in the file. A cell with s="2" takes cell_formats[2]; if that pair is
// (1, 0), it gets fonts[1] and fills[0].
struct Styles {
  std::vector<XlsxFont> fonts;
  std::vector<XlsxFill> fills;
  std::vector<std::pair<std::size_t, std::size_t>> cell_formats;  // font id, fill id
};

// The element's presence alone switches the flag on: <b/> is bold, <b val="0"/> and no element at
// all are not.
bool flag_on(pugi::xml_node element) {
  if (!element) return false;
  const std::string val = attribute(element, "val");
  return val.empty() || val == "1" || val == "true";
}

// Theme and palette colours are not resolved to RGB but kept as labels, such as "theme:1", so a
// test can still tell them apart. Empty means that no colour is given.
std::string color_of(pugi::xml_node element) {
  if (!element) return {};
  if (auto rgb = attribute(element, "rgb"); !rgb.empty()) return rgb;
  if (auto theme = attribute(element, "theme"); !theme.empty()) return "theme:" + theme;
  if (auto indexed = attribute(element, "indexed"); !indexed.empty()) return "indexed:" + indexed;
  return {};
}

Styles read_styles(Package& package) {
  Styles styles;
  if (!package.has("xl/styles.xml")) return styles;
  const pugi::xml_document document = package.xml("xl/styles.xml");
  const pugi::xml_node root = document.document_element();
  for (pugi::xml_node f : all(child(root, "fonts"), "font")) {
    XlsxFont font;
    font.bold = flag_on(child(f, "b"));
    if (pugi::xml_node sz = child(f, "sz")) font.size = std::stod(attribute(sz, "val"));
    font.color = color_of(child(f, "color"));
    styles.fonts.push_back(font);
  }
  for (pugi::xml_node f : all(child(root, "fills"), "fill")) {
    XlsxFill fill;
    if (pugi::xml_node pattern = child(f, "patternFill")) {
      if (auto type = attribute(pattern, "patternType"); !type.empty()) fill.pattern = type;
      fill.fg_color = color_of(child(pattern, "fgColor"));
    }
    // Added even without a patternFill, as leaving one out would shift the ids of all later fills.
    styles.fills.push_back(fill);
  }
  for (pugi::xml_node xf : all(child(root, "cellXfs"), "xf")) {
    const auto id = [&](const char* key) {
      const std::string v = attribute(xf, key);
      return v.empty() ? std::size_t{0} : static_cast<std::size_t>(std::stoul(v));
    };
    styles.cell_formats.emplace_back(id("fontId"), id("fillId"));
  }
  return styles;
}

// Zip entry names have no leading slash, and relative targets start from the workbook's folder:
// "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
std::string part_path(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

XlsxSheet read_sheet(Package& package, const std::string& part, const Styles& styles,
                     const std::vector<std::string>& shared) {
  XlsxSheet sheet;
  const pugi::xml_document document = package.xml(part);
  const pugi::xml_node root = document.document_element();
  for (pugi::xml_node row : all(child(root, "sheetData"), "row")) {
    for (pugi::xml_node c : all(row, "c")) {
      XlsxCell cell;
      const std::string ref = attribute(c, "r");
      if (ref.empty()) fail("cell without reference in " + part);
      const std::string style = attribute(c, "s");
      // A cell without a style uses format 0. If the file has no formats at all, such a cell keeps
      // the default font and fill, while an explicit style number that is out of range is an
      // error.
      const std::size_t xf = style.empty() ? 0 : std::stoul(style);
      if (xf < styles.cell_formats.size()) {
        const auto [font, fill] = styles.cell_formats[xf];
        if (font < styles.fonts.size()) cell.font = styles.fonts[font];
        if (fill < styles.fills.size()) cell.fill = styles.fills[fill];
      } else if (!style.empty()) {
        fail("cell " + ref + " names a missing style");
      }
      const std::string type = attribute(c, "t");
      const pugi::xml_node v = child(c, "v");
      if (type == "s") {
        if (!v) fail("shared string cell " + ref + " without value");
        // The value is a position in the shared string table, not text: <v>3</v> stands for
        // shared[3].
        const std::size_t index = std::stoul(text_of(v));
        if (index >= shared.size()) fail("cell " + ref + " names a missing shared string");
        cell.type = XlsxCellType::text;
        cell.text = shared[index];
      } else if (type == "inlineStr") {
        cell.type = XlsxCellType::text;
        if (pugi::xml_node is = child(c, "is")) collect_text(is, cell.text);
      } else if (type == "str") {
        // A formula's text result, held in the cell itself and not in the shared table.
        cell.type = XlsxCellType::text;
        if (v) cell.text = text_of(v);
      } else if (type == "b" || type == "e") {
        cell.type = type == "b" ? XlsxCellType::boolean : XlsxCellType::error;
        if (v) cell.text = text_of(v);
      } else if (v) {
        // Any other type with a value counts as a number, including the usual case of no type
        // attribute. The text is kept as written beside the parsed number, so "1.50" and "1.5"
        // stay distinguishable.
        cell.type = XlsxCellType::number;
        cell.text = text_of(v);
        cell.number = std::stod(cell.text);
      }
      // Stored even without a value, so that the formatting of an empty cell can be tested.
      sheet.cells[ref] = cell;
    }
  }
  for (pugi::xml_node m : all(child(root, "mergeCells"), "mergeCell"))
    sheet.merged_ranges.push_back(attribute(m, "ref"));
  return sheet;
}

}  // namespace

// Null means the file has no such cell. The pointer leads into this sheet's own cells, so it must
// not outlive the sheet.
const XlsxCell* XlsxSheet::cell(const std::string& ref) const {
  const auto it = cells.find(ref);
  return it == cells.end() ? nullptr : &it->second;
}

XlsxWorkbook XlsxWorkbook::read(const std::string& path) {
  Package package(path);
  if (!package.has("[Content_Types].xml")) fail("no content types part");

  std::vector<std::string> shared;
  if (package.has("xl/sharedStrings.xml")) {
    const pugi::xml_document sst = package.xml("xl/sharedStrings.xml");
    for (pugi::xml_node si : all(sst.document_element(), "si")) {
      std::string text;
      collect_text(si, text);
      // An item without text still takes its place, which keeps later indexes right.
      shared.push_back(text);
    }
  }
  const Styles styles = read_styles(package);

  // Maps relationship ids to targets, for example "rId1" to "worksheets/sheet1.xml". Other kinds
  // of part are listed here too, but only ids named by a sheet are looked up.
  std::map<std::string, std::string> targets;
  const pugi::xml_document rels = package.xml("xl/_rels/workbook.xml.rels");
  for (pugi::xml_node r : all(rels.document_element(), "Relationship"))
    targets[attribute(r, "Id")] = attribute(r, "Target");

  XlsxWorkbook workbook;
  const pugi::xml_document document = package.xml("xl/workbook.xml");
  const pugi::xml_node sheets = child(document.document_element(), "sheets");
  if (!sheets) fail("workbook without sheets");
  for (pugi::xml_node s : all(sheets, "sheet")) {
    // Matches the prefixed "r:id"; the separate sheetId attribute has another local name and is
    // not taken for it.
    const auto target = targets.find(attribute(s, "id"));
    if (target == targets.end()) fail("sheet " + attribute(s, "name") + " has no part");
    XlsxSheet sheet = read_sheet(package, part_path(target->second), styles, shared);
    // The name stands only in the workbook part, so read_sheet() cannot fill it in.
    sheet.name = attribute(s, "name");
    workbook.sheets.push_back(std::move(sheet));
  }
  return workbook;
}

}  // namespace tarvelio::test
