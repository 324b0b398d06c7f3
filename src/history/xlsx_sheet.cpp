// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/xlsx_sheet.h"

#include "core/stop_check.h"
#include "core/text_utils.h"

#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

// ---- The zip package, read from memory through minizip's I/O hooks.

struct MemoryFile {
  std::string_view bytes;
  ZPOS64_T position = 0;
};

voidpf ZCALLBACK open_memory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK read_memory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const auto count = static_cast<uLong>(std::min<ZPOS64_T>(
      size, file->bytes.size() - std::min<ZPOS64_T>(file->position, file->bytes.size())));
  if (count > 0) std::memcpy(buffer, file->bytes.data() + file->position, count);
  file->position += count;
  return count;
}

uLong ZCALLBACK write_memory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->position;
}

long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  const ZPOS64_T size = file->bytes.size();
  const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                                                           : size;
  if (base > size || offset > size - base) return -1;
  file->position = base + offset;
  return 0;
}

int ZCALLBACK close_memory(voidpf, voidpf) { return 0; }
int ZCALLBACK error_memory(voidpf, voidpf) { return 0; }

struct ZipCloser {
  void operator()(unzFile zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

class Package {
 public:
  Package(std::string_view bytes, SheetLimits limits, const StopCheck& check)
      : file_{bytes}, limits_(limits), check_(check), piece_(std::size_t{1} << 16, '\0') {
    zlib_filefunc64_def hooks{};
    hooks.zopen64_file = open_memory;
    hooks.zread_file = read_memory;
    hooks.zwrite_file = write_memory;
    hooks.ztell64_file = tell_memory;
    hooks.zseek64_file = seek_memory;
    hooks.zclose_file = close_memory;
    hooks.zerror_file = error_memory;
    hooks.opaque = &file_;
    zip_.reset(unzOpen2_64(&file_, &hooks));
  }

  bool opened() const { return zip_ != nullptr; }

  // Unpacks the part piece by piece, handing each piece to `consume` until it returns false;
  // false when the package has no such part. The unpacked size is checked against the limits
  // before anything is inflated, and again while inflating, since a header can lie. A part
  // counts once against the total, however often it is read.
  template <typename Consume>
  Result<bool> stream(const std::string& name, Consume&& consume) {
    if (unzLocateFile(zip_.get(), name.c_str(), 2) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return damaged(name);
    const auto earlier = unpacked_.find(name);
    const std::size_t room = earlier != unpacked_.end()
                                 ? earlier->second
                                 : std::min(limits_.part_bytes, limits_.total_bytes - used_);
    if (info.uncompressed_size > room) return too_large(name);
    if (unzOpenCurrentFile(zip_.get()) != UNZ_OK) return damaged(name);
    std::size_t got = 0;
    bool whole = true;
    for (;;) {
      check_.now();
      const int n =
          unzReadCurrentFile(zip_.get(), piece_.data(), static_cast<unsigned>(piece_.size()));
      if (n < 0) {
        unzCloseCurrentFile(zip_.get());
        return damaged(name);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (got > room) {
        unzCloseCurrentFile(zip_.get());
        return too_large(name);
      }
      if (!consume(std::string_view(piece_.data(), static_cast<std::size_t>(n)))) {
        whole = false;
        break;
      }
    }
    // Closing checks the CRC, which only a part read to its end has.
    if (unzCloseCurrentFile(zip_.get()) != UNZ_OK && whole) return damaged(name);
    if (earlier == unpacked_.end()) {
      used_ += got;
      unpacked_.emplace(name, got);
    }
    return true;
  }

 private:
  static Failure damaged(const std::string& name) { return Failure{name + "已损坏"}; }
  Failure too_large(const std::string& name) const {
    return Failure{name + "解压后过大（超过" +
                   megabytes(std::min(limits_.part_bytes, limits_.total_bytes)) + "）"};
  }

  MemoryFile file_;
  SheetLimits limits_;
  const StopCheck& check_;
  std::string piece_;
  std::size_t used_ = 0;
  std::map<std::string, std::size_t> unpacked_;  // parts read so far and their sizes
  Zip zip_;
};

// ---- XML, read as it is unpacked: element starts and ends and the text between them, in
// pieces. Nothing is kept but the names of the open elements and the tag being read, each
// bounded, so that memory does not grow with the part; what the readers of the parts keep is
// theirs to bound.

constexpr std::size_t kNameBytes = 64;        // longer names are told apart by these bytes
constexpr std::size_t kValueBytes = 1024;     // of an attribute's value; no value read is longer
constexpr std::size_t kAttributesKept = 32;   // per element; SpreadsheetML uses a few
constexpr std::size_t kDeepestElement = 256;  // SpreadsheetML nests less than ten deep
constexpr std::size_t kLongestEntity = 12;    // "&#x10FFFF;"
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct XmlAttribute {
  std::string name;   // as written, with its prefix
  std::string value;  // references replaced
};

// The name without its namespace prefix ("x:row" is "row").
std::string_view local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute named `name` exactly, or empty.
std::string_view named(std::span<const XmlAttribute> attributes, std::string_view name) {
  for (const XmlAttribute& a : attributes) {
    if (a.name == name) return a.value;
  }
  return {};
}

// The value of the attribute `name`, with or without a namespace prefix ("r:id" for "id").
std::string_view attribute(std::span<const XmlAttribute> attributes, std::string_view name) {
  for (const XmlAttribute& a : attributes) {
    if (local_name(a.name) == name) return a.value;
  }
  return {};
}

// The whole number an attribute starts with (blanks and a plus sign before it allowed), 0 when
// it starts with none; too large a number gives the largest.
unsigned long long leading_number(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  if (i < value.size() && value[i] == '+') ++i;
  unsigned long long number = 0;
  const auto [end, error] = std::from_chars(value.data() + i, value.data() + value.size(), number);
  if (error == std::errc::result_out_of_range) return ~0ULL;
  return end == value.data() + i ? 0 : number;
}

// An XML truth value as spreadsheets write it: "1" or "true".
bool truth(std::string_view value) {
  return !value.empty() && std::string_view("1tTyY").find(value.front()) != std::string_view::npos;
}

void append_bounded(std::string& out, std::string_view piece, std::size_t limit) {
  if (out.size() < limit) out.append(piece.substr(0, limit - out.size()));
}

// What a part's reader is told; `depth` counts the open elements, the root's depth being 1,
// and for text that of the element it stands in (0 outside the root).
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, std::span<const XmlAttribute> attributes,
                     std::size_t depth) = 0;
  virtual void end(std::size_t depth) = 0;
  virtual void text(std::string_view piece, std::size_t depth) = 0;
};

class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler) : handler_(handler) {}

  // The next bytes of the part; false once they are not well-formed XML.
  bool feed(std::string_view bytes);
  // Whether the part held a whole document.
  bool finish() const { return state_ == State::text && depth_ == 0 && rooted_; }

 private:
  enum class State : unsigned char {
    text,
    open,            // after "<"
    start_name,      // "<name"
    in_tag,          // between attributes
    attribute_name,  // "name"
    equals,          // "name " before "="
    quote,           // "name=" before the quote
    value,           // inside the quotes
    empty_end,       // "/" of "<name/>"
    end_name,        // "</name"
    end_tag,         // "</name " before ">"
    bang,            // "<!" until it says what it opens
    comment,
    cdata,
    doctype,
    instruction,  // "<?...?>"
    reference,    // "&name;" in text or a value
    failed
  };

  bool fail() {
    state_ = State::failed;
    return false;
  }
  bool is_name_byte(char c) const {
    return std::string_view(" \t\r\n/>=<\"'&").find(c) == std::string_view::npos;
  }
  bool is_blank(char c) const { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  XmlAttribute& new_attribute() {
    if (attributes_used_ >= kAttributesKept) {
      spare_.name.clear();
      spare_.value.clear();
      return spare_;
    }
    if (attributes_used_ == attributes_.size()) attributes_.emplace_back();
    XmlAttribute& a = attributes_[attributes_used_++];
    a.name.clear();
    a.value.clear();
    return a;
  }
  bool start_element();
  bool end_element();
  void emit(std::string_view piece);  // text, or the value being read
  void resolve_reference();

  XmlHandler& handler_;
  State state_ = State::text;
  State after_reference_ = State::text;
  bool at_start_ = true;
  bool rooted_ = false;
  std::string name_;  // of the element being opened or closed
  std::vector<XmlAttribute> attributes_;
  std::size_t attributes_used_ = 0;
  XmlAttribute spare_;                 // attributes past those kept are read into it and dropped
  XmlAttribute* attribute_ = nullptr;  // the one being read
  char quote_ = 0;
  std::string reference_;
  std::string bang_;
  int marks_ = 0;                  // "-" of "-->", "]" of "]]>" or "?" of "?>" just seen
  int brackets_ = 0;               // open "[" of a document type
  std::vector<std::string> open_;  // names of the open elements, reused
  std::size_t depth_ = 0;
};

bool XmlStream::start_element() {
  if (depth_ == kDeepestElement) return fail();
  rooted_ = true;
  handler_.start(local_name(name_), std::span(attributes_.data(), attributes_used_), depth_ + 1);
  if (depth_ == open_.size()) open_.emplace_back();
  open_[depth_++] = name_;
  return true;
}

bool XmlStream::end_element() {
  if (depth_ == 0 || open_[depth_ - 1] != name_) return fail();
  handler_.end(depth_--);
  return true;
}

void XmlStream::emit(std::string_view piece) {
  if (after_reference_ == State::value) {
    append_bounded(attribute_->value, piece, kValueBytes);
  } else {
    handler_.text(piece, depth_);
  }
}

// "&lt;", "&#38;" and the like; any other is kept as written.
void XmlStream::resolve_reference() {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
  for (const auto& [name, replacement] : kNamed) {
    if (reference_ == name) return emit(replacement);
  }
  if (reference_.size() > 1 && reference_[0] == '#') {
    const bool hex = reference_[1] == 'x';
    const std::string_view digits = std::string_view(reference_).substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
        code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
      std::string character;
      text::append_utf8(character, static_cast<char32_t>(code));
      return emit(character);
    }
  }
  emit("&" + reference_ + ";");
}

bool XmlStream::feed(std::string_view bytes) {
  std::size_t i = 0;
  if (at_start_) {
    at_start_ = false;
    if (bytes.starts_with(kByteOrderMark)) i = kByteOrderMark.size();
  }
  while (i < bytes.size()) {
    const char c = bytes[i];
    switch (state_) {
      case State::failed:
        return false;
      case State::text: {
        const std::size_t stop = std::min(bytes.find_first_of("<&", i), bytes.size());
        if (stop > i) handler_.text(bytes.substr(i, stop - i), depth_);
        i = stop;
        if (i == bytes.size()) continue;
        if (bytes[i] == '<') {
          state_ = State::open;
        } else {
          reference_.clear();
          after_reference_ = State::text;
          state_ = State::reference;
        }
        break;
      }
      case State::open:
        if (c == '/') {
          name_.clear();
          state_ = State::end_name;
        } else if (c == '?') {
          marks_ = 0;
          state_ = State::instruction;
        } else if (c == '!') {
          bang_.clear();
          state_ = State::bang;
        } else if (is_name_byte(c)) {
          name_.assign(1, c);
          attributes_used_ = 0;
          state_ = State::start_name;
        } else {
          return fail();
        }
        break;
      case State::start_name:
      case State::end_name:
        if (is_name_byte(c)) {
          if (name_.size() < kNameBytes) name_ += c;
        } else if (is_blank(c)) {
          state_ = state_ == State::start_name ? State::in_tag : State::end_tag;
        } else if (c == '>') {
          if (!(state_ == State::start_name ? start_element() : end_element())) return false;
          state_ = State::text;
        } else if (c == '/' && state_ == State::start_name) {
          state_ = State::empty_end;
        } else {
          return fail();
        }
        break;
      case State::in_tag:
        if (is_blank(c)) break;
        if (c == '/') {
          state_ = State::empty_end;
        } else if (c == '>') {
          if (!start_element()) return false;
          state_ = State::text;
        } else if (is_name_byte(c)) {
          attribute_ = &new_attribute();
          attribute_->name.assign(1, c);
          state_ = State::attribute_name;
        } else {
          return fail();
        }
        break;
      case State::attribute_name:
      case State::equals:
        if (is_name_byte(c) && state_ == State::attribute_name) {
          if (attribute_->name.size() < kNameBytes) attribute_->name += c;
        } else if (is_blank(c)) {
          state_ = State::equals;
        } else if (c == '=') {
          state_ = State::quote;
        } else {
          return fail();
        }
        break;
      case State::quote:
        if (is_blank(c)) break;
        if (c != '"' && c != '\'') return fail();
        quote_ = c;
        state_ = State::value;
        break;
      case State::value: {
        const char ends[] = {quote_, '&', '<', '\0'};
        const std::size_t stop = std::min(bytes.find_first_of(ends, i), bytes.size());
        append_bounded(attribute_->value, bytes.substr(i, stop - i), kValueBytes);
        i = stop;
        if (i == bytes.size()) continue;
        if (bytes[i] == '<') return fail();
        if (bytes[i] == '&') {
          reference_.clear();
          after_reference_ = State::value;
          state_ = State::reference;
        } else {
          state_ = State::in_tag;
        }
        break;
      }
      case State::empty_end:
        if (c != '>' || !start_element() || !end_element()) return fail();
        state_ = State::text;
        break;
      case State::end_tag:
        if (is_blank(c)) break;
        if (c != '>' || !end_element()) return fail();
        state_ = State::text;
        break;
      case State::reference:
        if (c == ';') {
          resolve_reference();
          state_ = after_reference_;
        } else if (reference_.size() < kLongestEntity &&
                   ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '#')) {
          reference_ += c;
        } else {
          // A lone "&": kept as written, and this byte read again where the text goes on.
          emit("&" + reference_);
          state_ = after_reference_;
          continue;
        }
        break;
      case State::bang: {
        bang_ += c;
        static constexpr std::string_view kOpened[] = {"--", "[CDATA[", "DOCTYPE"};
        static constexpr State kState[] = {State::comment, State::cdata, State::doctype};
        bool prefix = false;
        for (std::size_t k = 0; k < std::size(kOpened); ++k) {
          if (bang_ == kOpened[k]) {
            state_ = kState[k];
            marks_ = brackets_ = 0;
            quote_ = 0;
          }
          prefix = prefix || kOpened[k].starts_with(bang_);
        }
        if (!prefix) return fail();
        break;
      }
      case State::comment:
        if (c == '>' && marks_ == 2) {
          state_ = State::text;
        } else {
          marks_ = c == '-' ? std::min(marks_ + 1, 2) : 0;
        }
        break;
      case State::cdata: {
        after_reference_ = State::text;
        if (c == ']') {
          if (marks_ == 2) handler_.text("]", depth_);
          marks_ = std::min(marks_ + 1, 2);
          break;
        }
        if (c == '>' && marks_ == 2) {
          marks_ = 0;
          state_ = State::text;
          break;
        }
        if (marks_ > 0)
          handler_.text(std::string_view("]]", static_cast<std::size_t>(marks_)), depth_);
        marks_ = 0;
        const std::size_t stop = std::min(bytes.find(']', i + 1), bytes.size());
        handler_.text(bytes.substr(i, stop - i), depth_);
        i = stop;
        continue;
      }
      case State::doctype:
        if (quote_ != 0) {
          if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
        } else if (c == '[') {
          ++brackets_;
        } else if (c == ']' && brackets_ > 0) {
          --brackets_;
        } else if (c == '>' && brackets_ == 0) {
          state_ = State::text;
        }
        break;
      case State::instruction:
        if (c == '>' && marks_ == 1) state_ = State::text;
        marks_ = c == '?' ? 1 : 0;
        break;
    }
    ++i;
  }
  return state_ != State::failed;
}

// Reads the part `name` into `handler`; a missing part fails only when it is required.
Result<bool> read_part(Package& package, const std::string& name, XmlHandler& handler,
                       bool required) {
  XmlStream xml(handler);
  const Result<bool> read =
      package.stream(name, [&](std::string_view piece) { return xml.feed(piece); });
  if (!read) return Failure{read.error()};
  if (!*read) {
    if (required) return Failure{"缺少" + name};
    return false;
  }
  if (!xml.finish()) return Failure{name + "不是有效的XML"};
  return true;
}

// "xl/worksheets/sheet1.xml" from a relationship's target, relative to the folder of its source
// part ("xl/") unless it starts with "/".
std::string resolve_target(std::string_view folder, std::string_view target) {
  const std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                     : std::string(folder) + std::string(target);
  std::vector<std::string_view> segments;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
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

std::string folder_of(std::string_view part) {
  const auto slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string relationships_of(std::string_view part) {
  const auto slash = part.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return folder_of(part) + "_rels/" + std::string(file) + ".rels";
}

// Whether a number format shows a date: the built-in date and date-time formats, and custom
// ones with a year or day code outside quoted text and [...] sections ("m" alone may be minutes).
bool is_date_format(unsigned id, std::string_view code) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
  if (code.empty()) return false;
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\\' && !quoted) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '[') {
      bracket = true;
    } else if (!quoted && c == ']') {
      bracket = false;
    } else if (!quoted && !bracket && (c == 'y' || c == 'Y' || c == 'd' || c == 'D')) {
      return true;
    }
  }
  return false;
}

// The day of a date serial: days since 1899-12-30 in the 1900 system (whose serial 60 is a
// 29 February 1900 that never was, and whose serials below it count from 1899-12-31), or since
// 1904-01-01.
std::optional<std::string> serial_day(double serial, bool system_1904) {
  using namespace std::chrono;
  if (!(serial >= 1 && serial < 2958466)) return std::nullopt;  // up to 9999-12-31
  auto whole = static_cast<long>(std::floor(serial));
  sys_days day;
  if (system_1904) {
    day = sys_days{year{1904} / January / 1} + days{whole};
  } else if (whole == 60) {
    return std::nullopt;
  } else {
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
  if (error != std::errc() || end != stored.data() + stored.size()) return std::string(stored);
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return std::string(stored);
}

// Column index (from 0) of a cell reference such as "AB12"; nullopt without letters.
std::optional<std::size_t> column_of(std::string_view reference) {
  std::size_t column = 0, letters = 0;
  for (const char c : reference) {
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

std::optional<double> read_double(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// ---- The parts of a workbook.

// The targets of the relationships that the matchers pick out by their Id and Type: for each
// matcher the first that it takes, resolved against the folder of the part they belong to.
class RelationshipsReader : public XmlHandler {
 public:
  using Matcher = std::function<bool(std::string_view id, std::string_view type)>;

  RelationshipsReader(std::string folder, std::vector<Matcher> matchers)
      : folder_(std::move(folder)), matchers_(std::move(matchers)), found_(matchers_.size()) {}

  const std::optional<std::string>& found(std::size_t matcher) const { return found_[matcher]; }

  void start(std::string_view name, std::span<const XmlAttribute> attributes,
             std::size_t depth) override {
    if (depth == 1) in_root_ = !rooted_ && name == "Relationships";
    rooted_ = true;
    if (depth != 2 || !in_root_ || name != "Relationship") return;
    for (std::size_t k = 0; k < matchers_.size(); ++k) {
      if (!found_[k] && matchers_[k](named(attributes, "Id"), named(attributes, "Type"))) {
        found_[k] = resolve_target(folder_, named(attributes, "Target"));
      }
    }
  }
  void end(std::size_t depth) override {
    if (depth == 1) in_root_ = false;
  }
  void text(std::string_view, std::size_t) override {}

 private:
  std::string folder_;
  std::vector<Matcher> matchers_;
  std::vector<std::optional<std::string>> found_;
  bool rooted_ = false;
  bool in_root_ = false;
};

// The workbook's date system and the relationship Id of its first sheet.
class WorkbookReader : public XmlHandler {
 public:
  bool system_1904 = false;
  std::optional<std::string> first_sheet;  // its r:id; none when the workbook has no sheet

  void start(std::string_view name, std::span<const XmlAttribute> attributes,
             std::size_t depth) override {
    if (depth == 1) in_root_ = !rooted_ && name == "workbook";
    rooted_ = true;
    if (!in_root_) return;
    if (depth == 2 && name == "workbookPr" && !seen_properties_) {
      seen_properties_ = true;
      system_1904 = truth(attribute(attributes, "date1904"));
    } else if (depth == 2 && name == "sheets") {
      in_sheets_ = !seen_sheets_;
      seen_sheets_ = true;
    } else if (depth == 3 && in_sheets_ && name == "sheet" && !first_sheet) {
      first_sheet = std::string(attribute(attributes, "id"));
    }
  }
  void end(std::size_t depth) override {
    if (depth == 2) in_sheets_ = false;
    if (depth == 1) in_root_ = false;
  }
  void text(std::string_view, std::size_t) override {}

 private:
  bool rooted_ = false;
  bool in_root_ = false;
  bool seen_properties_ = false;
  bool seen_sheets_ = false;
  bool in_sheets_ = false;
};

// For each cell style (index of cellXfs), whether it formats a number as a date. Only what
// tells that is kept: a flag per custom format and the format of each style.
class StylesReader : public XmlHandler {
 public:
  std::vector<bool> date_styles() const {
    std::vector<bool> dates;
    dates.reserve(style_formats_.size());
    for (const unsigned id : style_formats_) {
      const auto custom = custom_dates_.find(id);
      dates.push_back(is_date_format(id, {}) || (custom != custom_dates_.end() && custom->second));
    }
    return dates;
  }

  void start(std::string_view name, std::span<const XmlAttribute> attributes,
             std::size_t depth) override {
    if (depth == 1) in_root_ = !rooted_ && name == "styleSheet";
    rooted_ = true;
    if (!in_root_) return;
    if (depth == 2) {
      section_ = Section::none;
      if (name == "numFmts" && !seen_formats_) {
        section_ = Section::formats;
        seen_formats_ = true;
      } else if (name == "cellXfs" && !seen_styles_) {
        section_ = Section::styles;
        seen_styles_ = true;
      }
    } else if (depth == 3 && section_ == Section::formats && name == "numFmt") {
      const auto id = static_cast<unsigned>(leading_number(named(attributes, "numFmtId")));
      // A later format of the same number wins, as it does for a spreadsheet.
      custom_dates_[id] = is_date_format(~0U, named(attributes, "formatCode"));
    } else if (depth == 3 && section_ == Section::styles && name == "xf") {
      style_formats_.push_back(
          static_cast<unsigned>(leading_number(named(attributes, "numFmtId"))));
    }
  }
  void end(std::size_t depth) override {
    if (depth == 2) section_ = Section::none;
    if (depth == 1) in_root_ = false;
  }
  void text(std::string_view, std::size_t) override {}

 private:
  enum class Section { none, formats, styles };
  bool rooted_ = false;
  bool in_root_ = false;
  bool seen_formats_ = false;
  bool seen_styles_ = false;
  Section section_ = Section::none;
  std::map<unsigned, bool> custom_dates_;
  std::vector<unsigned> style_formats_;
};

// The shared strings that cells use, each cut at the cell text's bound, in one buffer.
class SharedStrings {
 public:
  void add(std::uint32_t index, std::string_view text) {
    indices_.push_back(index);
    starts_.push_back(texts_.size());
    texts_ += text;
  }
  // Empty for an index the table does not hold.
  std::string_view text(std::uint32_t index) const {
    const auto at = std::lower_bound(indices_.begin(), indices_.end(), index);
    if (at == indices_.end() || *at != index) return {};
    const auto k = static_cast<std::size_t>(at - indices_.begin());
    const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : texts_.size();
    return std::string_view(texts_).substr(starts_[k], end - starts_[k]);
  }

 private:
  std::vector<std::uint32_t> indices_;  // ascending
  std::vector<std::size_t> starts_;
  std::string texts_;
};

// The text of a string item (<si> or <is>), read as its events come: its <t>, or the <t> of each
// rich-text run; phonetic runs (<rPh>) are readings, not text. `depth` is the item's.
class StringItem {
 public:
  void open(std::size_t depth) {
    depth_ = depth;
    text.clear();
  }
  void start(std::string_view name, std::size_t depth) {
    if (depth == depth_ + 1) {
      in_run_ = name == "r";
      run_text_seen_ = false;
      text_depth_ = name == "t" ? depth : 0;
    } else if (depth == depth_ + 2 && in_run_ && name == "t" && !run_text_seen_) {
      run_text_seen_ = true;
      text_depth_ = depth;
    }
  }
  void end(std::size_t depth) {
    if (depth == text_depth_) text_depth_ = 0;
    if (depth == depth_ + 1) in_run_ = false;
  }
  void add(std::string_view piece, std::size_t depth, std::size_t limit) {
    if (text_depth_ != 0 && depth == text_depth_) append_bounded(text, piece, limit);
  }

  std::string text;

 private:
  std::size_t depth_ = 0;
  std::size_t text_depth_ = 0;  // of the <t> being read, 0 when none
  bool in_run_ = false;
  bool run_text_seen_ = false;
};

// The table of shared strings, keeping only those whose index is in `used` (ascending).
class SharedStringsReader : public XmlHandler {
 public:
  SharedStringsReader(std::span<const std::uint32_t> used, std::size_t limit)
      : used_(used), limit_(limit) {}

  SharedStrings take() { return std::move(strings_); }

  void start(std::string_view name, std::span<const XmlAttribute>, std::size_t depth) override {
    if (depth == 1) in_root_ = !rooted_ && name == "sst";
    rooted_ = true;
    if (!in_root_) return;
    if (depth == 2 && name == "si") {
      in_item_ = true;
      while (next_ < used_.size() && used_[next_] < index_) ++next_;
      keep_ = next_ < used_.size() && used_[next_] == index_;
      item_.open(depth);
    } else if (in_item_ && keep_) {
      item_.start(name, depth);
    }
  }
  void end(std::size_t depth) override {
    if (depth == 1) in_root_ = false;
    if (!in_item_) return;
    if (depth == 2) {
      if (keep_) strings_.add(index_, item_.text);
      in_item_ = false;
      if (index_ < ~std::uint32_t{0}) ++index_;
    } else if (keep_) {
      item_.end(depth);
    }
  }
  void text(std::string_view piece, std::size_t depth) override {
    if (in_item_ && keep_) item_.add(piece, depth, limit_);
  }

 private:
  std::span<const std::uint32_t> used_;
  std::size_t limit_;
  std::size_t next_ = 0;  // the first of `used_` not below index_
  std::uint32_t index_ = 0;
  bool rooted_ = false;
  bool in_root_ = false;
  bool in_item_ = false;
  bool keep_ = false;
  StringItem item_;
  SharedStrings strings_;
};

// The shared string a cell's value names, if it names one that can exist.
std::optional<std::uint32_t> shared_index(std::string_view value) {
  const auto index = read_double(value);
  if (!index || !(*index >= 0) || *index >= 4294967295.0) return std::nullopt;
  return static_cast<std::uint32_t>(*index);
}

// The rows of the first sheet's data, cell by cell as they come. Read twice: first only for the
// shared strings its cells use (`rows` null), then for the rows themselves.
class SheetReader : public XmlHandler {
 public:
  struct Rows {
    const SharedStrings* shared;
    const std::vector<bool>* dates;
    bool system_1904;
    const SheetRowVisitor* visit;
  };

  SheetReader(std::optional<Rows> rows, std::size_t limit, StopCheck& check)
      : rows_(rows), limit_(limit), check_(check), cells_(kSheetColumnsRead) {}

  // After the first reading: the shared strings used, ascending, each once.
  std::vector<std::uint32_t> used_strings() {
    std::sort(used_.begin(), used_.end());
    used_.erase(std::unique(used_.begin(), used_.end()), used_.end());
    return std::move(used_);
  }

  void start(std::string_view name, std::span<const XmlAttribute> attributes,
             std::size_t depth) override {
    switch (depth) {
      case 1:
        in_root_ = !rooted_ && name == "worksheet";
        rooted_ = true;
        return;
      case 2:
        in_data_ = in_root_ && name == "sheetData" && !seen_data_;
        seen_data_ = seen_data_ || in_data_;
        return;
      case 3:
        if (in_data_ && name == "row") start_row(attributes);
        return;
      case 4:
        if (in_row_ && name == "c") start_cell(attributes);
        return;
      case 5:
        if (!in_cell_) return;
        if (name == "v" && !value_seen_) {
          value_seen_ = in_value_ = true;
        } else if (name == "is" && !inline_seen_) {
          inline_seen_ = in_inline_ = true;
          inline_.open(depth);
        }
        return;
      default:
        if (in_inline_) inline_.start(name, depth);
        return;
    }
  }

  void end(std::size_t depth) override {
    switch (depth) {
      case 1:
        in_root_ = false;
        return;
      case 2:
        in_data_ = false;
        return;
      case 3:
        if (in_row_) end_row();
        return;
      case 4:
        if (in_cell_) end_cell();
        return;
      case 5:
        in_value_ = in_inline_ = false;
        return;
      default:
        if (in_inline_) inline_.end(depth);
        return;
    }
  }

  void text(std::string_view piece, std::size_t depth) override {
    if (in_value_ && depth == 5) append_bounded(value_, piece, limit_);
    if (in_inline_) inline_.add(piece, depth, limit_);
  }

 private:
  void start_row(std::span<const XmlAttribute> attributes) {
    check_();
    in_row_ = true;
    const unsigned long long stated = leading_number(attribute(attributes, "r"));
    row_number_ = stated > 0 ? static_cast<std::size_t>(stated) : row_number_ + 1;
    next_column_ = 0;
    any_ = false;
  }
  void start_cell(std::span<const XmlAttribute> attributes) {
    in_cell_ = true;
    column_ = column_of(attribute(attributes, "r")).value_or(next_column_);
    next_column_ = column_ + 1;
    type_ = attribute(attributes, "t");
    style_ = static_cast<std::size_t>(leading_number(attribute(attributes, "s")));
    value_.clear();
    inline_.text.clear();
    value_seen_ = inline_seen_ = false;
  }
  void end_cell() {
    in_cell_ = in_value_ = in_inline_ = false;
    if (column_ >= kSheetColumnsRead) return;
    if (!rows_) {
      if (type_ == "s") {
        if (const auto index = shared_index(value_)) used_.push_back(*index);
      }
      return;
    }
    std::string& cell = cells_[column_];
    if (type_ == "s") {
      const auto index = shared_index(value_);
      cell = index ? rows_->shared->text(*index) : std::string_view();
    } else if (type_ == "inlineStr") {
      cell = inline_.text;
    } else if (type_ == "str" || type_ == "d") {
      cell = value_;
    } else if (type_.empty() || type_ == "n") {
      const auto value = read_double(value_);
      std::optional<std::string> day;
      if (value && style_ < rows_->dates->size() && (*rows_->dates)[style_]) {
        day = serial_day(*value, rows_->system_1904);
      }
      cell = day ? *day : number_text(value_);
    } else {
      cell.clear();
    }
    if (!cell.empty()) {
      filled_.push_back(column_);
      any_ = true;
    }
  }
  void end_row() {
    in_row_ = in_cell_ = false;
    if (rows_ && any_) (*rows_->visit)(row_number_, cells_);
    for (const std::size_t column : filled_) cells_[column].clear();
    filled_.clear();
  }

  std::optional<Rows> rows_;
  std::size_t limit_;
  StopCheck& check_;
  bool rooted_ = false;
  bool in_root_ = false;
  bool seen_data_ = false;
  bool in_data_ = false;
  bool in_row_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool value_seen_ = false;
  bool inline_seen_ = false;
  std::size_t row_number_ = 0;
  std::size_t next_column_ = 0;
  std::size_t column_ = 0;
  std::string type_;
  std::size_t style_ = 0;
  std::string value_;
  StringItem inline_;
  bool any_ = false;
  std::vector<std::string> cells_;
  std::vector<std::size_t> filled_;  // columns of cells_ that hold text
  std::vector<std::uint32_t> used_;  // shared strings named, in the first reading
};

}  // namespace

Result<void> read_first_sheet(std::string_view zip_bytes, const SheetRowVisitor& visit,
                              SheetLimits limits, std::stop_token stop) {
  const auto failure = [](const std::string& reason) {
    return Failure{"无法读取工作簿：" + reason};
  };
  StopCheck check(std::move(stop), 256);
  Package package(zip_bytes, limits, check);
  if (!package.opened()) return failure("不是有效的zip文件");

  // The package's relationships name the workbook; the workbook's name its sheets, in order.
  RelationshipsReader root_relationships("", {[](std::string_view, std::string_view type) {
                                           return type.ends_with("/officeDocument");
                                         }});
  if (const auto read = read_part(package, "_rels/.rels", root_relationships, false); !read)
    return failure(read.error());
  const std::string workbook_name = root_relationships.found(0).value_or("xl/workbook.xml");
  WorkbookReader workbook;
  if (const auto read = read_part(package, workbook_name, workbook, true); !read)
    return failure(read.error());
  if (!workbook.first_sheet) return failure("工作簿中没有工作表");
  const std::string sheet_id = *workbook.first_sheet;

  const auto of_type = [](std::string_view suffix) {
    return [suffix](std::string_view, std::string_view type) { return type.ends_with(suffix); };
  };
  RelationshipsReader relationships(
      folder_of(workbook_name),
      {[&](std::string_view id, std::string_view) { return id == sheet_id; },
       of_type("/sharedStrings"), of_type("/styles")});
  if (const auto read = read_part(package, relationships_of(workbook_name), relationships, true);
      !read) {
    return failure(read.error());
  }
  const std::optional<std::string>& sheet_name = relationships.found(0);
  if (!sheet_name) return failure("找不到第一个工作表");

  // Only the shared strings that the sheet's cells use are kept: a table can be far larger
  // than the cells that name it.
  SharedStrings shared;
  if (const auto& strings_name = relationships.found(1)) {
    SheetReader names(std::nullopt, limits.cell_bytes, check);
    if (const auto read = read_part(package, *sheet_name, names, true); !read)
      return failure(read.error());
    const std::vector<std::uint32_t> used = names.used_strings();
    SharedStringsReader strings(used, limits.cell_bytes + 1);
    if (const auto read = read_part(package, *strings_name, strings, false); !read)
      return failure(read.error());
    shared = strings.take();
  }
  std::vector<bool> dates;
  if (const auto& styles_name = relationships.found(2)) {
    StylesReader styles;
    if (const auto read = read_part(package, *styles_name, styles, false); !read)
      return failure(read.error());
    dates = styles.date_styles();
  }

  SheetReader rows(SheetReader::Rows{&shared, &dates, workbook.system_1904, &visit},
                   limits.cell_bytes + 1, check);
  if (const auto read = read_part(package, *sheet_name, rows, true); !read)
    return failure(read.error());
  return {};
}

}  // namespace tarvelio
