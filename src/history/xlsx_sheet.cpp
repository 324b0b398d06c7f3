// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/xlsx_sheet.h"

#include "core/stop_check.h"

#include <expat.h>
#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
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
  // Names the smaller configured limit, not the room that happened to be left, so the message does
  // not depend on the parts read before.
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
  // Declared after file_ so that it is destroyed first: closing the zip still runs the hooks on
  // file_.
  Zip zip_;
};

// ---- XML, read by expat as it is unpacked: element starts and ends and the text between them,
// in pieces. Expat's own memory is held to a budget, so that no one token (a tag, a comment)
// makes it grow with the part, and the open elements are bounded in number; what the readers of
// the parts keep is theirs to bound. A document type is refused whole: a workbook part never has
// one, and it is where entities would be declared and made to expand.

constexpr std::size_t kValueBytes = 1024;     // of an attribute's value; no value read is longer
constexpr std::size_t kAttributesKept = 32;   // per element; SpreadsheetML uses a few
constexpr std::size_t kDeepestElement = 256;  // SpreadsheetML nests less than ten deep
// Expat's buffers and tables for one part: a piece read and what is left of the token it ends
// in, each open element's name, hash tables of the names seen. Parts as spreadsheets write them
// need well under a megabyte.
constexpr std::size_t kParserBytes = std::size_t{4} << 20;

static_assert(std::is_same_v<XML_Char, char>, "expat must hand over UTF-8");

struct XmlAttribute {
  std::string_view name;   // as written, with its prefix
  std::string_view value;  // references replaced, cut at kValueBytes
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

// Expat's memory comes through these, each block carrying its size and its budget in front of
// it. A block is taken from the budget of the parser that this thread is working with.
struct ParserBudget {
  std::size_t left = kParserBytes;
};
thread_local ParserBudget* working_budget = nullptr;

struct alignas(std::max_align_t) BlockHeader {
  ParserBudget* budget;
  std::size_t size;
};

void* parser_malloc(std::size_t size) {
  ParserBudget* budget = working_budget;
  if (budget == nullptr || size > budget->left) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  *header = {budget, size};
  budget->left -= size;
  return header + 1;
}

void parser_free(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  header->budget->left += header->size;
  std::free(header);
}

void* parser_realloc(void* block, std::size_t size) {
  if (block == nullptr) return parser_malloc(size);
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  ParserBudget* budget = header->budget;
  const std::size_t was = header->size;
  if (size > was && size - was > budget->left) return nullptr;
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (moved == nullptr) return nullptr;
  budget->left = budget->left + was - size;
  moved->size = size;
  return moved + 1;
}

constexpr XML_Memory_Handling_Suite kParserMemory{parser_malloc, parser_realloc, parser_free};

class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // The next bytes of the part; false once they do not read. What a reader threw (a stop
  // requested) is thrown again here.
  bool feed(std::string_view bytes) { return parse(bytes, false); }
  // Why the part does not read as one whole document, in the workbook messages' words (after
  // the part's name); none when it does.
  std::optional<std::string> finish();

 private:
  enum class Refusal : unsigned char { none, document_type, too_deep, thrown };

  // The parser works with its own budget while it runs; another thread's parser has its own.
  class Working {
   public:
    explicit Working(ParserBudget& budget) : outer_(working_budget) { working_budget = &budget; }
    ~Working() { working_budget = outer_; }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

   private:
    ParserBudget* outer_;
  };

  static XmlStream& of(void* self) { return *static_cast<XmlStream*>(self); }

  bool parse(std::string_view bytes, bool last);
  void refuse(Refusal why) {
    if (refusal_ == Refusal::none) refusal_ = why;
    XML_StopParser(parser_, XML_FALSE);
  }
  // A handler's work, skipped once the parser is stopped (expat may still call a few); what it
  // throws cannot pass through expat's frames, so it is kept and the parser stopped.
  template <typename Work>
  void guarded(Work&& work) {
    if (refusal_ != Refusal::none) return;
    try {
      work();
    } catch (...) {
      thrown_ = std::current_exception();
      refuse(Refusal::thrown);
    }
  }
  void start(const XML_Char* name, const XML_Char** attributes);
  void end() { handler_.end(depth_--); }
  void text(const XML_Char* piece, int size) {
    handler_.text(std::string_view(piece, static_cast<std::size_t>(size)), depth_);
  }

  XmlHandler& handler_;
  ParserBudget budget_;
  XML_Parser parser_ = nullptr;
  Refusal refusal_ = Refusal::none;
  std::exception_ptr thrown_;
  std::vector<XmlAttribute> attributes_;  // of the element being opened, reused
  std::size_t depth_ = 0;
};

XmlStream::XmlStream(XmlHandler& handler) : handler_(handler) {
  attributes_.reserve(kAttributesKept);
  const Working working(budget_);
  // No encoding is imposed: the byte order mark or the declaration tells UTF-8 from UTF-16.
  parser_ = XML_ParserCreate_MM(nullptr, &kParserMemory, nullptr);
  if (parser_ == nullptr) throw std::bad_alloc();
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(
      parser_,
      [](void* self, const XML_Char* name, const XML_Char** attributes) {
        of(self).guarded([&] { of(self).start(name, attributes); });
      },
      [](void* self, const XML_Char*) { of(self).guarded([&] { of(self).end(); }); });
  XML_SetCharacterDataHandler(parser_, [](void* self, const XML_Char* piece, int size) {
    of(self).guarded([&] { of(self).text(piece, size); });
  });
  XML_SetStartDoctypeDeclHandler(
      parser_, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        of(self).refuse(Refusal::document_type);
      });
  // Entities are declared only inside a document type, which is refused as it opens; should one
  // be declared all the same, the parse ends there. No external entity is ever loaded: expat
  // reads none itself, and no handler for them is set.
  XML_SetEntityDeclHandler(
      parser_,
      [](void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
         const XML_Char*, const XML_Char*) { of(self).refuse(Refusal::document_type); });
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
#ifdef XML_DTD
  // Against expansion all the same: with no entity declared the text is no longer than the
  // input, so output of twice the input, once past the first megabyte, ends the parse.
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, 2.0F);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, 1U << 20);
#endif
}

XmlStream::~XmlStream() {
  const Working working(budget_);
  XML_ParserFree(parser_);
}

void XmlStream::start(const XML_Char* name, const XML_Char** attributes) {
  if (depth_ == kDeepestElement) return refuse(Refusal::too_deep);
  attributes_.clear();
  for (std::size_t k = 0; attributes[k] != nullptr && attributes_.size() < kAttributesKept;
       k += 2) {
    attributes_.push_back(
        XmlAttribute{attributes[k], std::string_view(attributes[k + 1]).substr(0, kValueBytes)});
  }
  handler_.start(local_name(name), attributes_, ++depth_);
}

bool XmlStream::parse(std::string_view bytes, bool last) {
  if (refusal_ != Refusal::none) return false;
  XML_Status status = XML_STATUS_OK;
  {
    const Working working(budget_);
    status = XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()),
                       last ? XML_TRUE : XML_FALSE);
  }
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
  return status == XML_STATUS_OK;
}

std::optional<std::string> XmlStream::finish() {
  if (refusal_ == Refusal::none && XML_GetErrorCode(parser_) == XML_ERROR_NONE && parse({}, true))
    return std::nullopt;
  switch (refusal_) {
    case Refusal::document_type:
      return "含有文档类型定义（DTD）";
    case Refusal::too_deep:
      return "的元素嵌套过深（超过" + std::to_string(kDeepestElement) + "层）";
    default:
      break;
  }
  switch (XML_GetErrorCode(parser_)) {
    case XML_ERROR_NO_MEMORY:
      return "中有过长的XML标记";
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING:
      return "的文字编码无法识别";
    default:
      return "不是有效的XML";
  }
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
  if (const auto fault = xml.finish()) return Failure{name + *fault};
  return true;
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
