// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/xlsx_reader.h"

#include <unzip.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace tarvelio::test {

namespace {

// ---- A small XML reader: elements, attributes, character data, entities. Namespace prefixes
// are dropped, which is enough for the SpreadsheetML parts.

struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<XmlNode> children;
  std::string text;  // character data directly inside this element

  // First direct child of that name, not a deeper descendant. The pointer leads into children, so
  // this node must outlive it.
  const XmlNode* child(std::string_view wanted) const {
    for (const XmlNode& c : children)
      if (c.name == wanted) return &c;
    return nullptr;
  }
  // Matches in document order, which callers use as numbering: the position of a font, fill or
  // shared string is its id.
  std::vector<const XmlNode*> all(std::string_view wanted) const {
    std::vector<const XmlNode*> found;
    for (const XmlNode& c : children)
      if (c.name == wanted) found.push_back(&c);
    return found;
  }
  // A missing attribute and an empty one both give "", and callers treat that as "not given".
  std::string attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("xlsx: " + what); }

// Cuts at the first colon: "x:row" becomes "row", and a name without a colon stays whole. Start
// tags, end tags and attribute keys all pass through here, so they compare alike.
std::string local_name(std::string_view qualified) {
  const auto colon = qualified.find(':');
  return std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}

// Encodes one code point as UTF-8, one to four bytes by its size. U+00E9 takes the second branch:
// 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
void append_code_point(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string decode_entities(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '&') {
      out += raw[i++];
      continue;
    }
    const auto semicolon = raw.find(';', i);
    if (semicolon == std::string_view::npos) fail("unterminated entity");
    const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
    if (entity == "amp") {
      out += '&';
    } else if (entity == "lt") {
      out += '<';
    } else if (entity == "gt") {
      out += '>';
    } else if (entity == "quot") {
      out += '"';
    } else if (entity == "apos") {
      out += '\'';
    } else if (entity.size() > 1 && entity[0] == '#') {
      // "#x41" skips two characters and reads base 16, "#65" skips one and reads base 10; both
      // give 'A'.
      const bool hex = entity[1] == 'x';
      append_code_point(out, static_cast<std::uint32_t>(std::stoul(
                                 std::string(entity.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10)));
    } else {
      fail("unknown entity &" + std::string(entity) + ";");
    }
    // Goes on behind the semicolon, so decoded output is not scanned again: "&amp;lt;" ends as
    // "&lt;", not as "<".
    i = semicolon + 1;
  }
  return out;
}

class XmlParser {
 public:
  // Keeps only a view, so the text must stay alive until parse_document() has returned; the tree
  // itself owns copies of its strings.
  explicit XmlParser(std::string_view text) : s_(text) {}

  XmlNode parse_document() {
    skip_misc();
    if (pos_ >= s_.size() || s_[pos_] != '<') fail("no root element");
    XmlNode root = parse_element();
    skip_misc();
    if (pos_ != s_.size()) fail("content after the root element");
    return root;
  }

 private:
  bool starts_with(std::string_view prefix) const { return s_.substr(pos_).starts_with(prefix); }

  // Leaves pos_ just behind the end mark, ready for the next piece of markup.
  void skip_until(std::string_view end) {
    const auto found = s_.find(end, pos_);
    if (found == std::string_view::npos) fail("unterminated markup");
    pos_ = found + end.size();
  }

  void skip_space() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
      ++pos_;
  }

  // Declarations, processing instructions, comments and white space between them.
  void skip_misc() {
    for (;;) {
      skip_space();
      if (starts_with("<?")) {
        skip_until("?>");
      } else if (starts_with("<!--")) {
        skip_until("-->");
      } else {
        return;
      }
    }
  }

  // Stops on the delimiter without consuming it, because the caller decides by it what follows. An
  // empty name fails, so a stray '=' in a tag cannot pass as an attribute.
  std::string_view read_name() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\t' && s_[pos_] != '\r' &&
           s_[pos_] != '\n' && s_[pos_] != '/' && s_[pos_] != '>' && s_[pos_] != '=')
      ++pos_;
    if (pos_ == start) fail("empty name");
    return s_.substr(start, pos_ - start);
  }

  // Expects pos_ on the '<' and returns with pos_ just behind the element. The first loop reads
  // attributes until the tag closes, the second reads content until the matching end tag; children
  // are read by recursion.
  XmlNode parse_element() {
    ++pos_;  // '<'
    XmlNode node;
    node.name = local_name(read_name());
    for (;;) {
      skip_space();
      if (pos_ >= s_.size()) fail("unterminated start tag");
      if (starts_with("/>")) {
        pos_ += 2;
        return node;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      const std::string key = local_name(read_name());
      skip_space();
      if (pos_ >= s_.size() || s_[pos_] != '=') fail("attribute without value");
      ++pos_;
      skip_space();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) fail("unquoted value");
      const char quote = s_[pos_++];
      // Only the quote character that opened the value ends it, so the other kind may stand
      // inside.
      const auto end = s_.find(quote, pos_);
      if (end == std::string_view::npos) fail("unterminated attribute");
      node.attributes[key] = decode_entities(s_.substr(pos_, end - pos_));
      pos_ = end + 1;
    }
    for (;;) {
      if (pos_ >= s_.size()) fail("unterminated element " + node.name);
      // The order of these tests matters: end tags, comments, processing instructions and CDATA
      // also begin with '<', and would be taken for child elements if the plain '<' test came
      // first.
      if (starts_with("</")) {
        pos_ += 2;
        if (local_name(read_name()) != node.name) fail("mismatched end tag of " + node.name);
        skip_space();
        if (pos_ >= s_.size() || s_[pos_] != '>') fail("bad end tag");
        ++pos_;
        return node;
      }
      if (starts_with("<!--") || starts_with("<?")) {
        skip_until(starts_with("<!--") ? "-->" : "?>");
      } else if (starts_with("<![CDATA[")) {
        // 9 is the length of "<![CDATA[" and the 3 below that of "]]>". The text between is
        // appended as it stands, without decoding entities.
        const std::size_t start = pos_ + 9;
        skip_until("]]>");
        node.text.append(s_.substr(start, pos_ - 3 - start));
      } else if (s_[pos_] == '<') {
        node.children.push_back(parse_element());
      } else {
        const auto next = s_.find('<', pos_);
        if (next == std::string_view::npos) fail("unterminated element " + node.name);
        // Character data runs to the next '<'. Pieces before, between and after child elements are
        // joined into one string, white space included.
        node.text += decode_entities(s_.substr(pos_, next - pos_));
        pos_ = next;
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// ---- The package.

class Package {
 public:
  // When opening fails the constructor throws, so the destructor does not run and unzClose never
  // sees the null handle.
  explicit Package(const std::string& path) : zip_(unzOpen64(path.c_str())) {
    if (zip_ == nullptr) fail("cannot open " + path + " as a zip archive");
  }
  ~Package() { unzClose(zip_); }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // The 1 asks for a case-sensitive match. Locating a part also moves the archive's current file,
  // which is why this method is not const and read() locates the part again.
  bool has(const std::string& name) { return unzLocateFile(zip_, name.c_str(), 1) == UNZ_OK; }

  std::string read(const std::string& name) {
    if (unzLocateFile(zip_, name.c_str(), 1) != UNZ_OK) fail("no part " + name);
    if (unzOpenCurrentFile(zip_) != UNZ_OK) fail("cannot open part " + name);
    std::string bytes;
    char buffer[8192];
    int n = 0;
    // unzReadCurrentFile returns 0 at the end of the part and a negative number on error. Both end
    // the loop; the sign of n is looked at after closing.
    while ((n = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    // A CRC mismatch shows up on close.
    if (unzCloseCurrentFile(zip_) != UNZ_OK || n < 0) fail("corrupt part " + name);
    return bytes;
  }

  // The temporary string from read() lives until the end of this full expression, which covers the
  // parser's view of it.
  XmlNode xml(const std::string& name) { return XmlParser(read(name)).parse_document(); }

 private:
  unzFile zip_;
};

// Every <t> below a shared string item, rich-text runs included, phonetic hints left out.
void collect_text(const XmlNode& node, std::string& out) {
  for (const XmlNode& c : node.children) {
    if (c.name == "t") {
      out += c.text;
    } else if (c.name != "rPh") {
      // Goes down through the runs, so two runs holding "ab" and "cd" give "abcd".
      collect_text(c, out);
    }
  }
}

struct Styles {
  std::vector<XlsxFont> fonts;
  std::vector<XlsxFill> fills;
  std::vector<std::pair<std::size_t, std::size_t>> cell_formats;  // font id, fill id
};

// The bare element means on, as in <b/>. It is off when the element is missing or val is something
// else, such as "0" or "false".
bool flag_on(const XmlNode* element) {
  if (element == nullptr) return false;
  const std::string val = element->attribute("val");
  return val.empty() || val == "1" || val == "true";
}

// The first form present wins: rgb as stored, then theme="1" as "theme:1", then indexed. Without
// any of them the result is empty.
std::string color_of(const XmlNode* element) {
  if (element == nullptr) return {};
  if (auto rgb = element->attribute("rgb"); !rgb.empty()) return rgb;
  if (auto theme = element->attribute("theme"); !theme.empty()) return "theme:" + theme;
  if (auto indexed = element->attribute("indexed"); !indexed.empty()) return "indexed:" + indexed;
  return {};
}

// Fills the three tables in file order, since cells refer to them by position. A package without a
// styles part gives empty tables, and its cells keep the default font and fill.
Styles read_styles(Package& package) {
  Styles styles;
  if (!package.has("xl/styles.xml")) return styles;
  const XmlNode root = package.xml("xl/styles.xml");
  if (const XmlNode* fonts = root.child("fonts")) {
    for (const XmlNode* f : fonts->all("font")) {
      XlsxFont font;
      font.bold = flag_on(f->child("b"));
      if (const XmlNode* sz = f->child("sz")) font.size = std::stod(sz->attribute("val"));
      font.color = color_of(f->child("color"));
      styles.fonts.push_back(font);
    }
  }
  if (const XmlNode* fills = root.child("fills")) {
    for (const XmlNode* f : fills->all("fill")) {
      XlsxFill fill;
      if (const XmlNode* pattern = f->child("patternFill")) {
        if (auto type = pattern->attribute("patternType"); !type.empty()) fill.pattern = type;
        fill.fg_color = color_of(pattern->child("fgColor"));
      }
      // Added even when there is no patternFill, because skipping an entry would shift the ids of
      // all later fills.
      styles.fills.push_back(fill);
    }
  }
  if (const XmlNode* xfs = root.child("cellXfs")) {
    for (const XmlNode* xf : xfs->all("xf")) {
      // A format that leaves out a font or fill id means entry 0.
      const auto id = [&](const char* key) {
        const std::string v = xf->attribute(key);
        return v.empty() ? std::size_t{0} : static_cast<std::size_t>(std::stoul(v));
      };
      styles.cell_formats.emplace_back(id("fontId"), id("fillId"));
    }
  }
  return styles;
}

// Turns a relationship target into a part name without a leading slash. "worksheets/sheet1.xml" is
// relative to the workbook's folder and "/xl/worksheets/sheet1.xml" to the package root; both give
// "xl/worksheets/sheet1.xml".
std::string part_path(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

XlsxSheet read_sheet(Package& package, const std::string& part, const Styles& styles,
                     const std::vector<std::string>& shared) {
  XlsxSheet sheet;
  const XmlNode root = package.xml(part);
  if (const XmlNode* data = root.child("sheetData")) {
    for (const XmlNode* row : data->all("row")) {
      for (const XmlNode* c : row->all("c")) {
        XlsxCell cell;
        const std::string ref = c->attribute("r");
        if (ref.empty()) fail("cell without reference in " + part);
        const std::string style = c->attribute("s");
        // A cell without a style uses format 0. Only a style that is written out and lies beyond
        // the table is an error, so workbooks without styles still load.
        const std::size_t xf = style.empty() ? 0 : std::stoul(style);
        if (xf < styles.cell_formats.size()) {
          const auto [font, fill] = styles.cell_formats[xf];
          if (font < styles.fonts.size()) cell.font = styles.fonts[font];
          if (fill < styles.fills.size()) cell.fill = styles.fills[fill];
        } else if (!style.empty()) {
          fail("cell " + ref + " names a missing style");
        }
        const std::string type = c->attribute("t");
        const XmlNode* v = c->child("v");
        if (type == "s") {
          if (v == nullptr) fail("shared string cell " + ref + " without value");
          // Here <v> holds a position in the shared string table, not the text itself.
          const std::size_t index = std::stoul(v->text);
          if (index >= shared.size()) fail("cell " + ref + " names a missing shared string");
          cell.type = XlsxCellType::text;
          cell.text = shared[index];
        } else if (type == "inlineStr") {
          cell.type = XlsxCellType::text;
          if (const XmlNode* is = c->child("is")) collect_text(*is, cell.text);
        } else if (type == "str") {
          cell.type = XlsxCellType::text;
          // The string stands directly in <v>, as for the result of a formula.
          if (v != nullptr) cell.text = v->text;
        } else if (type == "b" || type == "e") {
          cell.type = type == "b" ? XlsxCellType::boolean : XlsxCellType::error;
          if (v != nullptr) cell.text = v->text;
        } else if (v != nullptr) {
          cell.type = XlsxCellType::number;
          cell.text = v->text;
          cell.number = std::stod(v->text);
        }
        // A reference that occurs twice keeps the later cell.
        sheet.cells[ref] = cell;
      }
    }
  }
  if (const XmlNode* merged = root.child("mergeCells")) {
    for (const XmlNode* m : merged->all("mergeCell"))
      sheet.merged_ranges.push_back(m->attribute("ref"));
  }
  return sheet;
}

}  // namespace

// The pointer leads into the map and holds as long as this sheet does.
const XlsxCell* XlsxSheet::cell(const std::string& ref) const {
  const auto it = cells.find(ref);
  return it == cells.end() ? nullptr : &it->second;
}

// Shared strings and styles are loaded before the sheets, because cells carry only indexes into
// them. The sheets then come in workbook order, each found through its relationship id.
XlsxWorkbook XlsxWorkbook::read(const std::string& path) {
  Package package(path);
  // Any zip archive opens up to here; this part is what every Office Open XML package must have.
  if (!package.has("[Content_Types].xml")) fail("no content types part");

  std::vector<std::string> shared;
  // The part is optional: a workbook without shared strings may lack it, and the table then stays
  // empty.
  if (package.has("xl/sharedStrings.xml")) {
    const XmlNode sst = package.xml("xl/sharedStrings.xml");
    for (const XmlNode* si : sst.all("si")) {
      std::string text;
      collect_text(*si, text);
      // Empty strings are kept too, since the position in this vector is the index that cells use.
      shared.push_back(text);
    }
  }
  const Styles styles = read_styles(package);

  std::map<std::string, std::string> targets;
  const XmlNode rels = package.xml("xl/_rels/workbook.xml.rels");
  for (const XmlNode* r : rels.all("Relationship"))
    targets[r->attribute("Id")] = r->attribute("Target");

  XlsxWorkbook workbook;
  const XmlNode root = package.xml("xl/workbook.xml");
  const XmlNode* sheets = root.child("sheets");
  if (sheets == nullptr) fail("workbook without sheets");
  for (const XmlNode* s : sheets->all("sheet")) {
    // This is r:id with its prefix dropped by local_name(); it is the key to the relationships,
    // unlike the separate sheetId.
    const auto target = targets.find(s->attribute("id"));
    if (target == targets.end()) fail("sheet " + s->attribute("name") + " has no part");
    XlsxSheet sheet = read_sheet(package, part_path(target->second), styles, shared);
    sheet.name = s->attribute("name");
    workbook.sheets.push_back(std::move(sheet));
  }
  return workbook;
}

}  // namespace tarvelio::test
