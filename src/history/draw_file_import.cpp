// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_file_import.h"

#include "core/local_time.h"
#include "core/rule_era.h"
#include "core/stop_check.h"
#include "core/text_utils.h"
#include "history/draw_download.h"
#include "history/history_merge.h"
#include "history/issue_number.h"
#include "history/xlsx_sheet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>

namespace tarvelio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The older binary workbook (.xls) starts as every compound document does.
constexpr std::string_view kCompoundDocumentSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

// Whether an issue orders draws: a whole number. Most are plain ASCII digits, told without
// decoding; every other text is read as the ordering reads it.
bool is_whole_number(std::string_view issue) {
  if (!issue.empty() &&
      std::all_of(issue.begin(), issue.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  return read_issue_key(issue).has_value();
}

// No draw takes more than this many bytes of a line or a cell; longer ones are not read as text,
// so that a file of one huge line costs no more memory than its bytes.
constexpr std::size_t kLongestDrawText = 4096;
// Fields read from each line of delimited text, as many as columns of a sheet's row; those past
// them are read over, so that a line of millions of fields costs no memory.
constexpr std::size_t kFieldsRead = kSheetColumnsRead;

// What a reading made of a file, to compare it with the others.
struct Score {
  std::size_t draws = 0;
  std::size_t skipped = 0;
};

// The reading that makes more of the file: more draws; with as many, fewer lines skipped, or,
// when none reads, more lines that looked like draws (they explain best why none did).
bool better(const Score& a, const Score& b) {
  if (a.draws != b.draws) return a.draws > b.draws;
  return a.draws == 0 ? a.skipped > b.skipped : a.skipped < b.skipped;
}

// Where the first draw of each issue identity stands among the draws kept. A plausible issue's
// identity is a number below 10,000,000, so a table has a place for each; it is made in blocks
// as issues fall into them, so that it costs memory only near the issues a file holds.
class IssuePlaces {
 public:
  static constexpr std::uint32_t kIdentities = 10'000'000;

  // The place of the draw with this identity, plus one; 0 when there is none yet.
  std::uint32_t& operator[](std::uint32_t identity) {
    auto& block = blocks_[identity / kBlock];
    if (!block) block = std::make_unique<std::uint32_t[]>(kBlock);
    return block[identity % kBlock];
  }

 private:
  static constexpr std::uint32_t kBlock = 4096;
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_ =
      std::vector<std::unique_ptr<std::uint32_t[]>>((kIdentities + kBlock - 1) / kBlock);
};

// What one way of reading a file made of it. Every way is tried on files that are not history
// lines alone, so a reading first only counts what it finds; the one chosen reads the file again
// and keeps its draws, with room for as many as it counted. Those are kept as the import takes them
// (an issue as draws are numbered, a date that has come, each draw once), so that repeats and draws
// left out cost no memory.
class Reading {
 public:
  Reading(bool keeping, const Date& latest_date, const Game& game)
      : keeping_(keeping), latest_date_(latest_date), game_(game) {}

  const Game& game() const { return game_; }

  // A draw that reads is kept only when its numbers can be a draw of the game (of its date's era
  // where the game's rules changed). Its issue
  // must be a whole number, which orders the draws ("第26096期" as a history line's issue
  // is a line of page text, read as such by another reading).
  void take(DrawRecord&& draw, std::size_t line) {
    if (!is_whole_number(draw.issue)) {
      unreadable.add(line);
    } else if (!follows_rules(draw)) {
      against_rules.add(line);
    } else {
      ++draws;
      if (keeping_) keep(std::move(draw), line);
    }
  }

  std::size_t skipped() const { return unreadable.count + against_rules.count; }
  Score score() const { return {draws, skipped()}; }

  // Room for the draws a count found, so that they are never copied while they grow; repeats
  // and draws left out were counted too, but room is held by the system until it is written.
  void reserve(std::size_t most) {
    kept_.reserve(most);
    lines_.reserve(most);
  }

  // The draws kept, newest first, or the conflict that keeps them all out.
  ImportedDraws finish() && {
    ImportedDraws imported;
    imported.unreadable = unreadable;
    imported.against_rules = against_rules;
    imported.bad_issue = bad_issue_;
    imported.future_date = future_date_;
    if (conflicts_ > 0) {
      imported.conflict = "文件中有" + std::to_string(conflicts_) +
                          "个期号对应两种不同的开奖号码：" + conflicts_listed_ +
                          (conflicts_ > kConflictsListed ? "等" : "");
      return imported;
    }
    places_ = {};
    lines_ = {};
    imported.draws = std::move(kept_);
    order_by_date_then_issue(imported.draws);
    return imported;
  }

  std::size_t draws = 0;  // that read and follow their era's rules, repeats too
  SkippedLines unreadable;
  SkippedLines against_rules;

 private:
  static constexpr std::size_t kConflictsListed = 5;

  bool follows_rules(const DrawRecord& draw) const {
    if (game_.eras) {
      return draw_follows_rules(rule_era(draw.date), draw.front_numbers, draw.back_number);
    }
    return std::all_of(draw.front_numbers.begin(), draw.front_numbers.begin() + game_.digits,
                       front_digit_allowed);
  }

  // Only draws that can be real: an issue as draws are numbered and a date that has come.
  // Repeats of a draw are dropped; two different draws under one issue are a conflict, listed
  // as "第26096期（第3行、第9行）" for the first few.
  void keep(DrawRecord&& draw, std::size_t line) {
    if (!is_plausible_issue(draw.issue)) return bad_issue_.add(line);
    if (draw.date > latest_date_) return future_date_.add(line);
    const std::string identity = issue_identity(draw.issue);
    std::uint32_t number = 0;
    std::from_chars(identity.data(), identity.data() + identity.size(), number);
    std::uint32_t& place = places_[number % IssuePlaces::kIdentities];
    if (place == 0) {
      kept_.push_back(std::move(draw));
      lines_.push_back(line);
      reported_.push_back(false);
      place = static_cast<std::uint32_t>(kept_.size());
      return;
    }
    const std::size_t first = place - 1;
    if (same_draw(kept_[first], draw) || reported_[first]) return;
    reported_[first] = true;
    if (++conflicts_ > kConflictsListed) return;
    if (!conflicts_listed_.empty()) conflicts_listed_ += "、";
    conflicts_listed_ += "第" + text::excerpt(kept_[first].issue) + "期（第" +
                         std::to_string(lines_[first]) + "行、第" + std::to_string(line) + "行）";
  }

  bool keeping_;
  Date latest_date_;
  const Game& game_;
  std::vector<DrawRecord> kept_;    // in file order
  std::vector<std::size_t> lines_;  // where each kept draw stands
  std::vector<bool> reported_;      // whether a conflict of its issue was counted
  IssuePlaces places_;
  SkippedLines bad_issue_;
  SkippedLines future_date_;
  std::size_t conflicts_ = 0;
  std::string conflicts_listed_;
};

// ---- Tokens of free text: issues ("第26096期"), dates (with any time after them dropped) and
// numbers standing on their own. Digits are any Unicode decimal digits.

enum class TokenKind { issue, date, number };

struct Token {
  TokenKind kind = TokenKind::number;
  std::string text;  // issue and number: the digits as written
  Date date;
  bool real_day = true;    // date: names a day of the calendar
  int value = 0;           // number of at most two digits
  std::size_t digits = 0;  // number
};

bool is_digit(char32_t c) { return text::digit_value(c).has_value(); }

std::size_t digits_end(std::u32string_view s, std::size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

std::size_t skip_blanks(std::u32string_view s, std::size_t i) {
  while (i < s.size() && text::is_white_space(s[i])) ++i;
  return i;
}

int digits_value(std::u32string_view s, std::size_t begin, std::size_t end) {
  int value = 0;
  for (std::size_t i = begin; i < end && value < 100000; ++i)
    value = value * 10 + *text::digit_value(s[i]);
  return value;
}

// What may stand between two numbers (or around one): blanks and punctuation. A run of digits
// next to a letter or a Chinese character belongs to a word ("3注", "第1位") and is no number.
bool separates(char32_t c) {
  if (text::is_white_space(c)) return true;
  if (c < 0x80) return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  static constexpr std::u32string_view kWidePunctuation =
      U"，＋｜、：；（）【】“”‘’。．／－～《》［］·—";
  return kWidePunctuation.find(c) != std::u32string_view::npos;
}

// The end of a time of day "21:25" or "21:25:00" (seconds may have a fraction) at `i`.
std::optional<std::size_t> time_end(std::u32string_view s, std::size_t i) {
  const std::size_t hours = digits_end(s, i);
  if (hours - i < 1 || hours - i > 2 || hours >= s.size() || s[hours] != ':') return std::nullopt;
  std::size_t end = digits_end(s, hours + 1);
  if (end - hours - 1 != 2) return std::nullopt;
  if (end < s.size() && s[end] == ':' && digits_end(s, end + 1) == end + 3) {
    end += 3;
    if (end < s.size() && s[end] == '.' && digits_end(s, end + 1) > end + 1)
      end = digits_end(s, end + 1);
  }
  return end;
}

bool date_separator(char32_t c) {
  return c == '-' || c == '/' || c == '.' || c == U'－' || c == U'／' || c == U'．';
}

// A date at `i`: "2026-08-21", "2026/8/21", "2026.08.21" or "2026年8月21日", and a time after
// it ("2026-08-21 21:25:00", "2026-08-21T21:25"), which is dropped. Sets `end` past it.
std::optional<Token> read_date(std::u32string_view s, std::size_t i, std::size_t& end) {
  const std::size_t year_end = digits_end(s, i);
  if (year_end - i != 4 || year_end >= s.size()) return std::nullopt;
  const char32_t separator = s[year_end];
  const bool chinese = separator == U'年';
  if (!chinese && !date_separator(separator)) return std::nullopt;
  const auto next_part = [&](std::size_t at) { return chinese ? skip_blanks(s, at) : at; };
  const std::size_t month = next_part(year_end + 1);
  const std::size_t month_end = digits_end(s, month);
  const std::size_t second = next_part(month_end);
  if (month_end - month < 1 || month_end - month > 2 || second >= s.size() ||
      s[second] != (chinese ? U'月' : separator)) {
    return std::nullopt;
  }
  const std::size_t day = next_part(second + 1);
  const std::size_t day_end = digits_end(s, day);
  if (day_end - day < 1 || day_end - day > 2) return std::nullopt;
  end = day_end;
  if (chinese) {
    const std::size_t mark = skip_blanks(s, day_end);
    if (mark < s.size() && (s[mark] == U'日' || s[mark] == U'号')) end = mark + 1;
  }
  if (end < s.size() && (s[end] == 'T' || text::is_white_space(s[end]))) {
    if (const auto time = time_end(s, s[end] == 'T' ? end + 1 : skip_blanks(s, end))) end = *time;
  }
  Token token;
  token.kind = TokenKind::date;
  token.date = Date{digits_value(s, i, year_end), digits_value(s, month, month_end),
                    digits_value(s, day, day_end)};
  token.real_day = Date::is_valid(token.date.year, token.date.month, token.date.day);
  return token;
}

Token issue_token(std::u32string_view s, std::size_t begin, std::size_t end) {
  Token token;
  token.kind = TokenKind::issue;
  token.text = text::to_utf8(s.substr(begin, end - begin));
  return token;
}

std::vector<Token> tokenize(std::u32string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'第') {
      const std::size_t begin = skip_blanks(s, i + 1);
      const std::size_t end = digits_end(s, begin);
      const std::size_t mark = skip_blanks(s, end);
      if (end > begin && mark < s.size() && s[mark] == U'期') {
        tokens.push_back(issue_token(s, begin, end));
        i = mark + 1;
        continue;
      }
    }
    if (!is_digit(s[i])) {
      ++i;
      continue;
    }
    const std::size_t end = digits_end(s, i);
    std::size_t date_end = 0;
    if (auto date = read_date(s, i, date_end)) {
      tokens.push_back(std::move(*date));
      i = date_end;
      continue;
    }
    if (const auto time = time_end(s, i)) {
      i = *time;
      continue;
    }
    // "26096期" without 第; shorter numbers before 期 are counts ("近30期").
    if (const std::size_t mark = skip_blanks(s, end);
        end - i >= 5 && mark < s.size() && s[mark] == U'期') {
      tokens.push_back(issue_token(s, i, end));
      i = mark + 1;
      continue;
    }
    if ((i == 0 || separates(s[i - 1])) && (end == s.size() || separates(s[end]))) {
      Token token;
      token.text = text::to_utf8(s.substr(i, end - i));
      token.digits = end - i;
      token.value = digits_value(s, i, end);
      tokens.push_back(std::move(token));
    }
    i = end;
  }
  return tokens;
}

// The most numbers a draw of any game has.
constexpr std::size_t kMostNumbers = 7;

// A draw of `game` from its numbers in position order.
DrawRecord make_draw(std::string issue, const Date& date,
                     std::span<const int, kMostNumbers> numbers, const Game& game) {
  DrawRecord draw;
  draw.issue = std::move(issue);
  draw.date = date;
  std::copy_n(numbers.begin(), game.digits, draw.front_numbers.begin());
  if (game.back_number) draw.back_number = numbers[static_cast<std::size_t>(game.digits)];
  return draw;
}

// ---- Rows of cells: a CSV or TSV record, or a row of a workbook.

struct Field {
  enum Kind { empty, other, day, whole, list } kind = empty;
  bool label = false;  // other, without a digit: a row's title ("出现次数") rather than a value
  std::string issue;   // whole: the digits as written (of "第26096期": 26096)
  int value = -1;      // whole of at most two digits
  Date date;
  bool real_day = true;
  std::array<int, kMostNumbers> numbers{};  // list
};

// "142695+5": a 七星彩 draw's numbers as the program writes them, the six front digits, "+" and
// the back number (the 开奖号码 of its CSV and of the rows it copies).
std::optional<std::array<int, kMostNumbers>> ticket_numbers(std::u32string_view s) {
  if (digits_end(s, 0) != 6) return std::nullopt;
  const std::size_t plus = skip_blanks(s, 6);
  if (plus == s.size() || (s[plus] != U'+' && s[plus] != U'＋')) return std::nullopt;
  const std::size_t back = skip_blanks(s, plus + 1);
  const std::size_t end = digits_end(s, back);
  if (end != s.size() || end - back < 1 || end - back > 2) return std::nullopt;
  std::array<int, kMostNumbers> numbers{};
  for (std::size_t i = 0; i < 6; ++i) numbers[i] = *text::digit_value(s[i]);
  numbers[6] = digits_value(s, back, end);
  return numbers;
}

// "32233": a digit game's draw as the program writes it, its digits together.
std::optional<std::array<int, kMostNumbers>> digits_together(std::u32string_view s,
                                                             const Game& game) {
  if (game.back_number || s.size() != static_cast<std::size_t>(game.digits) ||
      digits_end(s, 0) != s.size()) {
    return std::nullopt;
  }
  std::array<int, kMostNumbers> numbers{};
  for (std::size_t i = 0; i < s.size(); ++i) numbers[i] = *text::digit_value(s[i]);
  return numbers;
}

Field classify(std::string_view raw, const Game& game) {
  Field field;
  const std::string_view trimmed = text::trim(raw);
  if (trimmed.empty()) return field;
  field.kind = Field::other;
  if (trimmed.size() > kLongestDrawText) return field;
  const std::u32string s = text::to_u32(trimmed);
  field.label = std::none_of(s.begin(), s.end(), [](char32_t c) { return text::digit_value(c); });
  if (digits_end(s, 0) == s.size()) {
    field.kind = Field::whole;
    field.issue = std::string(trimmed);
    if (s.size() <= 2) field.value = digits_value(s, 0, s.size());
    return field;
  }
  const std::vector<Token> tokens = tokenize(s);
  if (tokens.size() == 1 && tokens[0].kind == TokenKind::date) {
    field.kind = Field::day;
    field.date = tokens[0].date;
    field.real_day = tokens[0].real_day;
  } else if (tokens.size() == 1 && tokens[0].kind == TokenKind::issue) {
    field.kind = Field::whole;
    field.issue = tokens[0].text;
  } else if (tokens.size() == static_cast<std::size_t>(game.numbers) &&
             std::all_of(tokens.begin(), tokens.end(), [](const Token& t) {
               return t.kind == TokenKind::number && t.digits <= 2;
             })) {
    // "1,4,2,6,9,5,5", "1 4 2 6 9 5 + 5", "['1', '4', '2', '6', '9', '5', '5']"
    field.kind = Field::list;
    for (std::size_t i = 0; i < tokens.size(); ++i) field.numbers[i] = tokens[i].value;
  } else if (const auto numbers = game.back_number ? ticket_numbers(s) : std::nullopt) {
    field.kind = Field::list;
    field.numbers = *numbers;
  }
  return field;
}

enum class RowRead { nothing, draw, unreadable };

// A row holds a date, the issue next to it (before it, or else after it), and after both the
// game's numbers (七星彩: seven), in one cell or in cells side by side. A row without a date, a
// whole number or a list of numbers (a header, a title, a blank row) is no draw and no fault.
RowRead read_row(std::span<const std::string> cells, DrawRecord& draw, const Game& game) {
  std::vector<Field> fields;
  fields.reserve(cells.size());
  bool shaped = false;
  for (const std::string& cell : cells) {
    fields.push_back(classify(cell, game));
    shaped = shaped || fields.back().kind > Field::other;
  }
  if (!shaped) return RowRead::nothing;
  const auto is = [&](std::size_t i, Field::Kind kind) {
    return i < fields.size() && fields[i].kind == kind;
  };
  std::size_t date = 0;
  while (date < fields.size() && fields[date].kind != Field::day) ++date;
  // Figures under a title and no date, as the rows under a 走势图 ("出现次数,,,3,1,…"): no draw.
  if (date == fields.size() && fields.front().label) return RowRead::nothing;
  if (date == fields.size() || !fields[date].real_day) return RowRead::unreadable;
  std::size_t issue;
  if (date > 0 && is(date - 1, Field::whole)) {
    issue = date - 1;
  } else if (is(date + 1, Field::whole)) {
    issue = date + 1;
  } else {
    return RowRead::unreadable;
  }
  std::size_t at = std::max(date, issue) + 1;
  while (is(at, Field::empty)) ++at;
  std::array<int, kMostNumbers> numbers{};
  if (is(at, Field::list)) {
    numbers = fields[at].numbers;
  } else if (const auto together = is(at, Field::whole)
                                       ? digits_together(text::to_u32(fields[at].issue), game)
                                       : std::nullopt) {
    numbers = *together;
  } else {
    for (int k = 0; k < game.numbers; ++k, ++at) {
      if (!is(at, Field::whole) || fields[at].value < 0) return RowRead::unreadable;
      numbers[static_cast<std::size_t>(k)] = fields[at].value;
    }
  }
  draw = make_draw(fields[issue].issue, fields[date].date, numbers, game);
  return RowRead::draw;
}

void read_row_into(Reading& reading, std::size_t line, std::span<const std::string> cells) {
  DrawRecord draw;
  switch (read_row(cells, draw, reading.game())) {
    case RowRead::draw:
      reading.take(std::move(draw), line);
      break;
    case RowRead::unreadable:
      reading.unreadable.add(line);
      break;
    case RowRead::nothing:
      break;
  }
}

// Records of delimited text (RFC 4180): a field in double quotes may hold the delimiter, line
// ends and "" for a quote. Lines end at LF, CR LF or a lone CR; a record is numbered by the line
// it starts on.
void read_delimited(std::string_view text, char delimiter, Reading& reading, StopCheck& check) {
  std::vector<std::string> fields(kFieldsRead);
  const char stops[] = {delimiter, '\n', '\r', '\0'};
  std::size_t line = 1;
  std::size_t i = 0;
  const auto ends_line = [&](std::size_t at) {
    return text[at] == '\n' ||
           (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
  };
  while (i < text.size()) {
    check();
    const std::size_t record_line = line;
    std::size_t count = 0;
    for (;;) {
      // Fields past those read are read over.
      std::string* field = count < kFieldsRead ? &fields[count] : nullptr;
      ++count;
      if (field) field->clear();
      const auto add = [&](std::string_view bytes) {
        if (field && field->size() <= kLongestDrawText)
          field->append(bytes.substr(0, kLongestDrawText + 1 - field->size()));
      };
      if (i < text.size() && text[i] == '"') {
        for (++i; i < text.size(); ++i) {
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              add("\"");
              ++i;
              continue;
            }
            ++i;
            break;
          }
          if (ends_line(i)) ++line;
          add(text.substr(i, 1));
        }
      }
      const std::size_t end = std::min(text.find_first_of(stops, i), text.size());
      add(text.substr(i, end - i));
      i = end;
      if (i < text.size() && text[i] == delimiter) {
        ++i;
        continue;
      }
      break;
    }
    if (i < text.size()) {
      i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      ++line;
    }
    read_row_into(reading, record_line, std::span(fields).first(std::min(count, kFieldsRead)));
  }
}

// ---- Text copied from a results page. A draw begins at its issue or its date and takes the
// seven numbers that follow the date, on the same line or the next ones: "第26096期 2026-08-21
// 1 4 2 6 9 5 5", or the issue and date on one line and "1 4 2 6 9 5 + 5" on the next. A plain
// number just before a date is the issue ("26096 2026年08月21日 ...").

class PastedText {
 public:
  explicit PastedText(Reading& reading)
      : reading_(reading), wanted_(static_cast<std::size_t>(reading.game().numbers)) {}

  void read_line(std::size_t line, std::u32string_view s) {
    const std::vector<Token> tokens = tokenize(s);
    std::optional<std::size_t> unused_number;  // index of the number token just before
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      const Token& token = tokens[k];
      const std::string* before =
          unused_number && *unused_number + 1 == k ? &tokens[*unused_number].text : nullptr;
      unused_number.reset();
      switch (token.kind) {
        case TokenKind::issue:
          if (open_ && (!issue_.empty() || count_ > 0)) close();
          if (!open_) start(line);
          issue_ = token.text;
          break;
        case TokenKind::date:
          if (open_ && !has_date_ && count_ == 0) {
            set_date(token);
            if (issue_.empty() && before) issue_ = *before;
          } else if (!(open_ && has_date_ && count_ == 0 && !before)) {
            // A date after the numbers began, or one with its own issue, starts the next
            // draw; a second date before the numbers (a prize deadline) is passed over.
            close();
            start(line);
            set_date(token);
            if (before) issue_ = *before;
          }
          break;
        case TokenKind::number:
          if (open_ && has_date_ && token.digits <= 2) {
            numbers_[count_++] = token.value;
            if (count_ == wanted_) finish();
          } else {
            unused_number = k;
          }
          break;
      }
    }
  }

  void done() { close(); }

 private:
  void start(std::size_t line) {
    open_ = true;
    line_ = line;
  }
  void set_date(const Token& token) {
    has_date_ = true;
    date_ = token.date;
    real_day_ = token.real_day;
  }
  void reset() {
    open_ = has_date_ = false;
    issue_.clear();
    count_ = 0;
  }
  // A draw left without its seven numbers: a fault when it had begun to be one (two of issue,
  // date and numbers), not when a stray issue or date stood alone in the text.
  void close() {
    if (open_ && (!issue_.empty()) + has_date_ + (count_ > 0) >= 2) reading_.unreadable.add(line_);
    reset();
  }
  void finish() {
    if (issue_.empty() || !real_day_) {
      reading_.unreadable.add(line_);
    } else {
      reading_.take(make_draw(issue_, date_, numbers_, reading_.game()), line_);
    }
    reset();
  }

  Reading& reading_;
  std::size_t wanted_;  // numbers a draw of the game has
  bool open_ = false;
  std::size_t line_ = 0;
  std::string issue_;
  bool has_date_ = false;
  Date date_;
  bool real_day_ = true;
  std::array<int, kMostNumbers> numbers_{};
  std::size_t count_ = 0;
};

void read_pasted(std::string_view text, Reading& reading, StopCheck& check) {
  PastedText pasted(reading);
  std::size_t line = 1;
  while (!text.empty()) {
    check();
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    pasted.read_line(
        line++, end <= kLongestDrawText ? text::to_u32(text.substr(0, end)) : std::u32string());
    std::size_t next = end;
    if (next < text.size())
      next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    text.remove_prefix(next);
  }
  pasted.done();
}

// ---- History lines, read exactly as a download reads them (only LF ends a line).

// A history line that does not read still looks like a draw when it starts like one: its first
// field a whole number, or its second a date (a day that does not exist too).
bool starts_like_draw(std::string_view line) {
  std::array<std::string_view, 2> fields;
  const std::size_t count = text::split_white_space(line, fields);
  if (count >= 1 && text::parse_whole_number(fields[0])) return true;
  if (count < 2 || fields[1].size() > kLongestDrawText) return false;
  const std::vector<Token> tokens = tokenize(text::to_u32(fields[1]));
  return !tokens.empty() && tokens[0].kind == TokenKind::date;
}

// Whether every line was a comment, a blank line or a draw that reads.
bool read_history_lines(std::string_view text, Reading& reading, StopCheck& check) {
  bool every_line_read = true;
  DrawRecord record;
  for (std::size_t line = 1; !text.empty(); ++line) {
    check();
    const PlainHistoryLine plain = read_plain_history_line(text, record, reading.game());
    const std::string_view whole = text.substr(0, plain.length);
    text.remove_prefix(std::min(text.size(), plain.length + 1));
    if (plain.kind == PlainRead::draw) {
      reading.take(std::move(record), line);
      continue;
    }
    if (plain.kind == PlainRead::unsure) {
      HistoryLine read = read_history_line_unicode(whole, reading.game());
      if (read.kind == HistoryLineKind::draw) {
        reading.take(std::move(read.record), line);
        continue;
      }
    }
    const std::string_view trimmed = text::trim(whole);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    every_line_read = false;
    if (starts_like_draw(trimmed)) reading.unreadable.add(line);
  }
  return every_line_read;
}

// The ways of reading a text file.
enum class Way { history, comma, tab, semicolon, page };

// Whether every line was a comment, a blank line or a draw that reads, for history lines; true
// for the other ways.
bool read_as(Way way, std::string_view text, Reading& reading, StopCheck& check) {
  check.now();
  switch (way) {
    case Way::history:
      return read_history_lines(text, reading, check);
    case Way::comma:
      read_delimited(text, ',', reading, check);
      break;
    case Way::tab:
      read_delimited(text, '\t', reading, check);
      break;
    case Way::semicolon:
      read_delimited(text, ';', reading, check);
      break;
    case Way::page:
      read_pasted(text, reading, check);
      break;
  }
  return true;
}

}  // namespace

Date latest_draw_date() { return local_date(std::time(nullptr) + 24 * 60 * 60); }

std::string listed_lines(const SkippedLines& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.first.size(); ++i) {
    if (i > 0) text += "、";
    text += "第" + std::to_string(lines.first[i]) + "行";
  }
  if (lines.count > lines.first.size()) text += "等";
  return text;
}

void SkippedLines::add(std::size_t line) {
  if (first.size() < kListed) first.push_back(line);
  ++count;
}

namespace {

// The draws of the file as draws of `game`.
Result<ImportedDraws> read_game_draws(std::string_view bytes, const Date& latest_date,
                                      std::stop_token stop, const Game& game) {
  StopCheck check(stop, 1024);
  if (bytes.starts_with(kZipSignature)) {
    Reading rows(true, latest_date, game);
    const Result<void> sheet = read_first_sheet(
        bytes,
        [&](std::size_t row, std::span<const std::string> cells) {
          read_row_into(rows, row, cells);
        },
        SheetLimits{.cell_bytes = kLongestDrawText}, stop);
    if (!sheet) return Failure{sheet.error()};
    return std::move(rows).finish();
  }
  if (bytes.starts_with(kCompoundDocumentSignature)) {
    return Failure{"不支持旧式的.xls工作簿，请先另存为.xlsx或CSV文件"};
  }
  // A download repairs bad bytes, but a local file that is not UTF-8 is the wrong file (or in
  // another encoding), and repaired text could pass for draws.
  if (const auto bad = text::find_invalid_utf8(bytes)) {
    const auto line =
        std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*bad), '\n');
    return Failure{"第" + std::to_string(line + 1) + "行含有无效的UTF-8字节"};
  }
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // A file of history lines alone is read as it always was; anything else is read every way
  // and the reading that makes most of it wins.
  Reading history(false, latest_date, game);
  const bool every_line_read = read_as(Way::history, bytes, history, check);
  Way best = Way::history;
  Score best_score = history.score();
  if (!every_line_read || best_score.draws == 0 || best_score.skipped > 0) {
    for (const Way way : {Way::comma, Way::tab, Way::semicolon, Way::page}) {
      Reading counted(false, latest_date, game);
      read_as(way, bytes, counted, check);
      if (better(counted.score(), best_score)) {
        best = way;
        best_score = counted.score();
      }
    }
  }
  Reading chosen(true, latest_date, game);
  chosen.reserve(best_score.draws);
  read_as(best, bytes, chosen, check);
  return std::move(chosen).finish();
}

// Whether a reading makes little of the file as the game's: no draw, or 3 or more lines, and
// more than a tenth of the draws, whose numbers cannot be the game's.
bool doubtful(const ImportedDraws& imported) {
  return imported.draws.empty() || (imported.against_rules.count >= 3 &&
                                    imported.against_rules.count * 10 > imported.draws.size());
}

// The games whose draws the file holds when it reads badly as `game`'s: those of another count
// of numbers that read it without a line left out, of them those with the most numbers (a file
// of five digits a line reads as three digits too). Several such games are named together.
std::optional<std::string> other_game(std::string_view bytes, const Date& latest_date,
                                      const std::stop_token& stop, const Game& game) {
  std::string names;
  int most = 0;
  for (const Game* other : kGames) {
    if (other->numbers == game.numbers || other->numbers < most) continue;
    const Result<ImportedDraws> read = read_game_draws(bytes, latest_date, stop, *other);
    if (!read || read->draws.empty() || read->conflict || read->unreadable.count > 0 ||
        read->against_rules.count > 0) {
      continue;
    }
    if (other->numbers > most) names.clear();
    most = other->numbers;
    names += (names.empty() ? "" : "或") + std::string(other->name);
  }
  if (names.empty()) return std::nullopt;
  return names;
}

}  // namespace

Result<ImportedDraws> read_draw_file(std::string_view bytes, const Date& latest_date,
                                     std::stop_token stop, const Game& game) {
  Result<ImportedDraws> imported = read_game_draws(bytes, latest_date, stop, game);
  if (imported && doubtful(*imported)) {
    imported->other_game = other_game(bytes, latest_date, stop, game);
  }
  return imported;
}

std::vector<std::string> skipped_lines_report(const ImportedDraws& imported) {
  std::vector<std::string> lines;
  if (imported.unreadable.count > 0) {
    lines.push_back("跳过" + std::to_string(imported.unreadable.count) + "行无法识别的数据：" +
                    listed_lines(imported.unreadable));
  }
  if (imported.against_rules.count > 0) {
    lines.push_back("跳过" + std::to_string(imported.against_rules.count) +
                    "行号码不符合当时规则的数据：" + listed_lines(imported.against_rules));
  }
  if (imported.bad_issue.count > 0) {
    lines.push_back("跳过" + std::to_string(imported.bad_issue.count) +
                    "行期号不是5至7位数字的数据：" + listed_lines(imported.bad_issue));
  }
  if (imported.future_date.count > 0) {
    lines.push_back("跳过" + std::to_string(imported.future_date.count) + "行日期晚于今天的数据：" +
                    listed_lines(imported.future_date));
  }
  return lines;
}

}  // namespace tarvelio
