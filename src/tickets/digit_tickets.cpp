// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/digit_tickets.h"

#include "core/local_time.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "tickets/compound_ticket.h"
#include "tickets/prize_report_format.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <unordered_map>

namespace tarvelio {

namespace {

// The 组选 kinds as written before the digits; the plays' own names ("组选3") come before "组选",
// whose digit would otherwise join the ticket.
struct KindWord {
  std::u32string_view word;
  std::optional<PlayType> type;  // none for "组选": the digits tell the kind
};
constexpr std::array<KindWord, 9> kKindWords = {{{U"组选3", PlayType::group_three},
                                                 {U"组选三", PlayType::group_three},
                                                 {U"组选6", PlayType::group_six},
                                                 {U"组选六", PlayType::group_six},
                                                 {U"组三", PlayType::group_three},
                                                 {U"组3", PlayType::group_three},
                                                 {U"组六", PlayType::group_six},
                                                 {U"组6", PlayType::group_six},
                                                 {U"组选", std::nullopt}}};

bool is_digit(char32_t c) { return text::digit_value(c).has_value(); }

// Keeps the digits in the order written and passes over everything else, so "1 2 3" and "1,2,3"
// both give 1, 2, 3. Text without a digit gives an empty vector.
std::vector<int> digits_in(std::u32string_view text) {
  std::vector<int> digits;
  for (const char32_t c : text) {
    if (const auto digit = text::digit_value(c)) digits.push_back(*digit);
  }
  return digits;
}

// Past a "第…期" issue ("第2021001期"): its digits are no part of a ticket.
std::u32string without_issue(std::u32string_view text) {
  std::u32string kept(text);
  // After an erase `at` stays where it is, because the following text has moved into that place;
  // when nothing is erased it must step past this 第, or the same one would be found for ever.
  for (std::size_t at = kept.find(U'第'); at != std::u32string::npos; at = kept.find(U'第', at)) {
    std::size_t end = at + 1;
    while (end < kept.size() && (is_digit(kept[end]) || text::is_white_space(kept[end]))) ++end;
    // Something has to stand between the two characters, so "第期" is left alone, and so is a 第
    // whose digits do not run up to a 期, as in "第1注".
    if (end > at + 1 && end < kept.size() && kept[end] == U'期') {
      kept.erase(at, end + 1 - at);
    } else {
      ++at;
    }
  }
  return kept;
}

// One number for a play and its digits, the same for a ticket and the draws it wins on.
template <typename Digits>
std::int64_t winning_key(PlayType type, const Digits& digits) {
  // The factor 3 leaves room for the play beside the digits, which needs the values of the three
  // plays to be 0 to 2. Digits must come in the order the ticket keeps them: ascending for 组选, by
  // position for 直选.
  return decimal_sequence_number(digits) * 3 + static_cast<std::int64_t>(type);
}

// Exactly one of the two neighbouring pairs must be equal: 112 and 122 pass, while 111 has both
// equal and 123 has neither. Unsorted digits such as 121 would wrongly fail.
bool is_pair_form(const std::vector<int>& sorted) {
  return sorted.size() == 3 && (sorted[0] == sorted[1]) != (sorted[1] == sorted[2]);
}

// Takes a copy, so the caller's order survives the sort. No digits count as distinct, which is why
// callers check the size or emptiness first.
bool all_distinct(std::vector<int> digits) {
  std::sort(digits.begin(), digits.end());
  return std::adjacent_find(digits.begin(), digits.end()) == digits.end();
}

template <typename Digits>
std::string digits_text(const Digits& digits) {
  std::string text;
  // Right for digits 0 to 9 alone, which is what the readers and the drawn numbers are expected to
  // give.
  for (const int digit : digits) text += static_cast<char>('0' + digit);
  return text;
}

// A 组选 line of `kind` with `digits` after its word.
DigitLineReading group_line(std::optional<PlayType> kind, std::vector<int> digits) {
  DigitLineReading reading;
  // The order matters three times below: is_pair_form compares neighbours, the expanded tickets
  // must be ascending for digit_prize, and the compound's text is written from these digits.
  std::sort(digits.begin(), digits.end());
  // A bare 组选 is settled by its three digits: 121 sorts to 112 and is 组三, 123 is 组六. 111 is
  // neither, so the kind stays empty and the line gives no ticket, as it does with four digits or
  // more.
  if (!kind && digits.size() == 3) {
    if (is_pair_form(digits)) kind = PlayType::group_three;
    if (all_distinct(digits)) kind = PlayType::group_six;
  }
  if (!kind) return reading;
  if (*kind == PlayType::group_three) {
    if (is_pair_form(digits)) {
      reading.tickets.push_back({PlayType::group_three, TicketDigits(digits)});
      return reading;
    }
    // 复式: every digit as the pair with every other as the single one, n(n-1) 注.
    if (digits.size() < 2 || !all_distinct(digits)) return reading;
    for (const int pair : digits) {
      for (const int single : digits) {
        if (pair == single) continue;
        std::vector<int> ticket = {pair, pair, single};
        std::sort(ticket.begin(), ticket.end());
        reading.tickets.push_back({PlayType::group_three, TicketDigits(ticket)});
      }
    }
    // The loops go by the paired digit, so 组三 123 yields 112, 113, 122, 223, 133, 233; sorting
    // puts 133 before 223 and lists the tickets in ascending order.
    std::sort(reading.tickets.begin(), reading.tickets.end(),
              [](const DigitTicket& a, const DigitTicket& b) { return a.digits < b.digits; });
    reading.compound = "组三 " + digits_text(digits);
    return reading;
  }
  // 组六 needs three different digits, so 112 or 1223 after that word is refused rather than reduced
  // to its distinct digits.
  if (digits.size() < 3 || !all_distinct(digits)) return reading;
  // Every three of the digits, C(n,3) 注.
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Starting each index after the one before gives every choice once and in ascending order:
    // 1234 becomes 123, 124, 134, 234.
    for (std::size_t j = i + 1; j < digits.size(); ++j) {
      for (std::size_t k = j + 1; k < digits.size(); ++k) {
        reading.tickets.push_back({PlayType::group_six, {digits[i], digits[j], digits[k]}});
      }
    }
  }
  // Three digits make a single ticket, whose compound stays empty so that it is treated like an
  // ordinary line.
  if (digits.size() > 3) reading.compound = "组六 " + digits_text(digits);
  return reading;
}

// A 直选 复式 line: the positions parted by "|" or "/", each position's digits its choices.
DigitLineReading straight_compound(std::u32string_view text, const Game& game) {
  DigitLineReading reading;
  const auto first = std::find_if(text.begin(), text.end(), is_digit);
  // The base of the reverse iterator is one past the last digit. Words before the first digit and
  // after the last are thereby left out, so "直选 1|2|3 注" reads like "1|2|3".
  const auto last = std::find_if(text.rbegin(), text.rend(), is_digit).base();
  if (first == text.end()) return reading;
  std::vector<std::vector<int>> positions(1);
  for (auto it = first; it != last; ++it) {
    if (is_position_separator(*it)) {
      // Two separators in a row leave an empty position behind, which is refused further down.
      positions.emplace_back();
    } else if (const auto digit = text::digit_value(*it)) {
      positions.back().push_back(*digit);
    } else if (!text::is_white_space(*it)) {
      // Between the first and last digit only digits, separators and blanks may stand; a comma
      // there rejects the whole line.
      return reading;
    }
  }
  if (positions.size() != static_cast<std::size_t>(game.digits)) return reading;
  std::string compound;
  for (auto& position : positions) {
    // A digit repeated within a position would expand to the same ticket twice, so "11|2|3" is
    // refused.
    if (position.empty() || !all_distinct(position)) return reading;
    std::sort(position.begin(), position.end());
    compound += (compound.empty() ? "" : "|") + digits_text(position);
  }
  // One index per position, turned like an odometer with the last position fastest. For 12|3|45
  // the tickets are 134, 135, 234, 235; after the last one every index wraps to 0, `i` reaches 0
  // and the loop ends.
  std::vector<std::size_t> at(positions.size(), 0);
  while (true) {
    DigitTicket ticket;
    for (std::size_t i = 0; i < at.size(); ++i) ticket.digits.push_back(positions[i][at[i]]);
    reading.tickets.push_back(std::move(ticket));
    std::size_t i = at.size();
    while (i > 0 && ++at[i - 1] == positions[i - 1].size()) at[--i] = 0;
    if (i == 0) break;
  }
  // "1|2|3" holds one choice per position and is simply the ticket 123, so it gets no compound
  // form.
  if (reading.tickets.size() > 1) reading.compound = compound;
  return reading;
}

// False for a game whose table holds 直选 alone; read_digit_ticket_line then refuses the 组选 words.
bool has_group_plays(const Game& game) {
  return std::any_of(game.plays.begin(), game.plays.end(),
                     [](const PlayPrize& play) { return play.type != PlayType::straight; });
}

// The text of a line that matters for its tickets: no annotation, index or issue.
std::u32string ticket_text_of(std::string_view line) {
  return without_issue(without_index(without_annotations(line)));
}

// Whether a line that gave no ticket still looks like one: the game's number of digits or more,
// or a 组选 word before digits.
bool looks_like_digit_ticket(std::u32string_view text, const Game& game) {
  // For a three-digit game "1234" looks like a ticket and is reported as unread, "12" is passed
  // over as ordinary text, and "组三 1" is reported because of its word.
  return digits_in(text).size() >= static_cast<std::size_t>(game.digits) ||
         (text.find(U'组') != std::u32string_view::npos && !digits_in(text).empty());
}

// Cleans the entry as a ticket line is cleaned, so an issue or index in front does no harm. An
// empty result means the number of digits was wrong; the digits otherwise keep their drawn order.
std::vector<int> draw_entry_digits(std::string_view entry, const Game& game) {
  std::vector<int> digits = digits_in(ticket_text_of(entry));
  if (digits.size() != static_cast<std::size_t>(game.digits)) return {};
  return digits;
}

// A play's name before a figure: "组选3 346元" keeps the two numbers apart, "直选1,040元" needs
// no blank.
std::string before_figure(std::string_view name) {
  std::string text(name);
  if (!text.empty() && text.back() >= '0' && text.back() <= '9') text += ' ';
  return text;
}

// The prizes come from the current table whatever the draw's date, so the reports add this line
// when a draw they grade is from an earlier year.
std::string todays_table_line(const Game& game) {
  return "注意：按现行奖金表比对（" + prize_table_text(game) + "），与当时的兑奖规则未必相同\n";
}

int this_year() { return local_date(std::time(nullptr)).year; }

std::string play_tally_lines(const Game& game, const std::map<PlayType, std::size_t>& tallies) {
  std::string r;
  // Goes by the game's table and not by the map, so the lines follow the table's order. Plays
  // without a win are left out; with no win at all the result is empty and the caller words that
  // case.
  for (const PlayPrize& play : game.plays) {
    const auto found = tallies.find(play.type);
    if (found == tallies.end() || found->second == 0) continue;
    r += std::string(play_name(game, play.type)) + "：" + count_text(found->second) + "注\n";
  }
  return r;
}

std::string wins_text(const Game& game, const std::map<PlayType, std::size_t>& tallies) {
  std::string text;
  for (const PlayPrize& play : game.plays) {
    const auto found = tallies.find(play.type);
    if (found == tallies.end() || found->second == 0) continue;
    // The first play is led by the heading and later ones by "、". The blank from before_figure
    // keeps a name ending in a digit off the count: "组选3 1注", not "组选31注".
    text += (text.empty() ? "中奖：" : "、") + before_figure(play_name(game, play.type)) +
            count_text(found->second) + "注";
  }
  return text.empty() ? "未中奖" : text;
}

// The tickets of the prediction area, or the warning that stops a comparison.
std::optional<DialogMessage> reading_message(std::string_view predictions,
                                             const DigitPastedTickets& pasted, const Game& game) {
  if (text::trim(predictions).empty()) {
    return DialogMessage{MessageKind::warning, "警告", "请输入预测号码"};
  }
  // One readable ticket is enough to go on; the unread lines are then listed at the foot of the
  // report instead of in a warning.
  if (!pasted.tickets.empty()) return std::nullopt;
  std::string text = "未在文本中找到有效的" + std::string(game.name) + "号码";
  if (!pasted.unread.empty()) {
    text += "\n\n" + unread_lines_text(pasted.unread);
    // The list of unread lines ends in a line feed, which a message box's text does not carry.
    text.pop_back();
  }
  return DialogMessage{MessageKind::warning, "警告", std::move(text)};
}

}  // namespace

std::string normal_form(const DigitTicket& ticket) {
  switch (ticket.type) {
    case PlayType::group_three:
      // The words written here are among those kKindWords holds, so cleaned text reads back as the
      // same tickets.
      return "组三 " + digits_text(ticket.digits);
    case PlayType::group_six:
      return "组六 " + digits_text(ticket.digits);
    case PlayType::straight:
      break;
  }
  return digits_text(ticket.digits);
}

DigitLineReading read_digit_ticket_line(std::string_view line, const Game& game) {
  const std::u32string text = ticket_text_of(line);
  for (const KindWord& kind : kKindWords) {
    // The words are tried in the table's order, not by their place in the line. "组选3 12" meets
    // "组选3" first, which leaves the digits 1 and 2 and the tickets 112 and 122; matching "组选"
    // first would make it 3, 1, 2.
    const std::size_t at = text.find(kind.word);
    if (at == std::u32string::npos) continue;
    const std::u32string_view before = std::u32string_view(text).substr(0, at);
    // Returning here, rather than trying on, keeps "组三 123" in a game without 组选 from being taken
    // as the 直选 ticket 123. Digits before the word refuse the line too, as it is unclear which
    // belong to the ticket.
    if (!has_group_plays(game) || std::any_of(before.begin(), before.end(), is_digit)) return {};
    const std::u32string_view after = std::u32string_view(text).substr(at + kind.word.size());
    // Separated positions have no meaning when order does not count, so "组三 1|2|3" gives no
    // ticket.
    if (std::any_of(after.begin(), after.end(), is_position_separator)) return {};
    return group_line(kind.type, digits_in(after));
  }
  if (std::any_of(text.begin(), text.end(), is_position_separator)) {
    return straight_compound(text, game);
  }
  DigitLineReading reading;
  std::vector<int> digits = digits_in(text);
  // The count must match exactly: in a three-digit game "1234" gives nothing instead of its first
  // three digits.
  if (digits.size() == static_cast<std::size_t>(game.digits)) {
    reading.tickets.push_back({PlayType::straight, TicketDigits(digits)});
  }
  return reading;
}

DigitPastedTickets read_digit_tickets(std::string_view text, const Game& game) {
  DigitPastedTickets pasted;
  std::size_t number = 0;
  for_each_trimmed_line(text, [&](std::string_view line) {
    // Counted before blank lines are skipped, so the numbers in the reports match the lines of the
    // pasted text.
    ++number;
    if (line.empty()) return;
    DigitLineReading reading = read_digit_ticket_line(line, game);
    if (!reading.recognized()) {
      if (looks_like_digit_ticket(ticket_text_of(line), game)) {
        pasted.unread.add(UnreadLine{number, std::string(line)});
      }
      return;
    }
    // As for 七星彩, the 复式 lines of one text together expand to at most kMaxPastedTickets 注.
    if (pasted.tickets.size() + reading.tickets.size() > kMaxPastedTickets) {
      // A line over the limit is refused whole, with its ticket count, so no 复式 is graded in part.
      // Reading goes on, and a later, smaller line may still fit.
      pasted.unread.add(UnreadLine{number, std::string(line), UnreadLine::Reason::text_too_large,
                                   reading.tickets.size()});
      return;
    }
    // Taken before the insertion, so `first` and the count mark this line's stretch of the shared
    // ticket list. The comparison relies on these stretches to trace a win back to its line.
    const std::size_t first = pasted.tickets.size();
    pasted.tickets.insert(pasted.tickets.end(), reading.tickets.begin(), reading.tickets.end());
    pasted.lines.push_back(
        {number, std::string(line), std::move(reading.compound), first, reading.tickets.size()});
  });
  return pasted;
}

FormatCleaning clean_digit_format(std::string_view text, const Game& game) {
  return clean_lines(
      text,
      [&](std::string_view line, std::size_t, const auto& keep, FormatCleaning& result) {
        const DigitLineReading reading = read_digit_ticket_line(line, game);
        // False says that the line gave no ticket; the second function then judges whether it at
        // least looks like one.
        if (!reading.recognized()) return false;
        if (!reading.compound.empty()) {
          keep(reading.compound);
        } else {
          for (const DigitTicket& ticket : reading.tickets) keep(normal_form(ticket));
        }
        // Counts tickets, not lines: "组三 1234" is kept as one line but adds 12.
        result.recognized += static_cast<std::int64_t>(reading.tickets.size());
        return true;
      },
      [&](std::string_view line) { return looks_like_digit_ticket(ticket_text_of(line), game); });
}

std::optional<PlayType> digit_prize(const DigitTicket& ticket, const std::vector<int>& drawn) {
  if (ticket.type == PlayType::straight) {
    if (ticket.digits.equals(drawn)) return PlayType::straight;
    return std::nullopt;
  }
  // A 组选 ticket is kept ascending, so the draw is sorted before the two are compared: the draw 211
  // becomes 112 and matches 组三 112. The copy leaves the drawn order untouched for the caller.
  std::vector<int> sorted = drawn;
  std::sort(sorted.begin(), sorted.end());
  if (ticket.digits.equals(sorted)) return ticket.type;
  return std::nullopt;
}

std::string prize_table_text(const Game& game) {
  std::string text;
  for (const PlayPrize& play : game.plays) {
    text += (text.empty() ? "" : "、") + before_figure(play_name(game, play.type)) +
            yuan_text(static_cast<double>(play.yuan));
  }
  return text;
}

std::int64_t play_prize_yuan(const Game& game, PlayType type) {
  for (const PlayPrize& play : game.plays) {
    if (play.type == type) return play.yuan;
  }
  // A play missing from the game's table adds nothing to a total.
  return 0;
}

std::vector<int> drawn_digits(const DrawRecord& draw, const Game& game) {
  std::vector<int> digits;
  // Reads just the first `game.digits` numbers of the record, in drawn order, so the record must
  // hold at least that many.
  for (int i = 0; i < game.digits; ++i) {
    digits.push_back(static_cast<int>(draw.front_numbers[static_cast<std::size_t>(i)]));
  }
  return digits;
}

ComparisonOutcome compare_digit_tickets(const Game& game, std::string_view draw_entry,
                                        std::string_view predictions, std::ostream& console,
                                        const DrawContext& context) {
  const std::string_view entry = text::trim(draw_entry);
  console << "调试：开奖号码输入 = '" << entry << "'\n";
  console << "调试：输入长度 = " << text::code_point_count(entry) << "\n";
  const std::vector<int> drawn = draw_entry_digits(entry, game);
  // No digits is the sign from draw_entry_digits that the entry could not be read. The example in
  // the message is cut to the game's length, "123" for three digits.
  if (drawn.empty()) {
    return ComparisonOutcome{
        DialogMessage{MessageKind::error, "错误",
                      "无法识别开奖号码\n\n输入内容：'" + std::string(entry) + "'\n\n请确保包含" +
                          std::to_string(game.digits) + "个数字(0-9)，如 " +
                          std::string("12345").substr(0, static_cast<std::size_t>(game.digits))},
        {}};
  }
  const DigitPastedTickets pasted = read_digit_tickets(predictions, game);
  // Past this point there is at least one ticket, which the winning rate below needs for its
  // division.
  if (auto message = reading_message(predictions, pasted, game)) return {message, {}};

  const DrawRecord* named = nullptr;
  if (context.draws != nullptr) {
    for (const DrawRecord& record : *context.draws) {
      if (drawn_digits(record, game) != drawn) continue;
      // The same digits may have been drawn more than once. The record with the chosen issue ends
      // the search; failing that, the first match in the list is kept.
      if (!context.chosen_issue.empty() && record.issue == context.chosen_issue) {
        named = &record;
        break;
      }
      if (named == nullptr) named = &record;
    }
  }

  std::string r = "\n";
  add_prize_heading(r, std::string(game.name) + "预测结果比对报告");
  r += "实际开奖号码：" + digits_text(drawn);
  if (named != nullptr) r += "（第" + named->issue + "期，" + named->date.to_string() + "）";
  r += "\n";
  if (named != nullptr && named->date.year < this_year()) r += todays_table_line(game);

  std::map<PlayType, std::size_t> tallies;
  std::string details, compounds;
  std::size_t winners = 0;
  std::int64_t total_prize = 0;
  // Goes through the lines rather than the bare tickets, so that a win can show its source line
  // and a 复式 line can sum up its own wins in `line_tallies`.
  for (const auto& line : pasted.lines) {
    std::map<PlayType, std::size_t> line_tallies;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      const DigitTicket& ticket = pasted.tickets[i];
      const auto won = digit_prize(ticket, drawn);
      if (!won) continue;
      ++winners;
      ++tallies[*won];
      ++line_tallies[*won];
      const std::int64_t yuan = play_prize_yuan(game, *won);
      total_prize += yuan;
      const std::string number = normal_form(ticket);
      // The index counts tickets over the whole text from 1, expanded ones included, so it can run
      // ahead of the line number.
      details += "(" + two_digit_index(i + 1) + ") " + number + " → " +
                 std::string(play_name(game, *won)) + " - " + yuan_text(static_cast<double>(yuan)) +
                 "\n";
      // Shown when the line was written differently from the ticket, as "1 2 3" for 123, and so
      // for the winners of a 复式 line too.
      if (line.source != number) details += "     原文：" + line.source + "\n";
    }
    if (!line.compound.empty()) {
      compounds += "第" + std::to_string(line.line) + "行 " + line.compound + "：" +
                   count_text(line.count) + "注，" +
                   yuan_text(static_cast<double>(line.count) * kTicketPriceYuan) + "，" +
                   wins_text(game, line_tallies) + "\n";
    }
  }
  const std::size_t total = pasted.tickets.size();
  r += "提取号码总数：" + count_text(total) + "注\n";
  r += "中奖号码数：" + count_text(winners) + "注\n";
  r += "中奖率：" +
       fixed_text(static_cast<double>(winners) / static_cast<double>(total) * 100.0, 2) + "%\n\n";
  if (!compounds.empty()) {
    add_prize_heading(r, "复式号码");
    r += compounds + "\n";
  }
  add_prize_heading(r, "中奖玩法统计");
  const std::string tally = play_tally_lines(game, tallies);
  r += tally.empty() ? "无中奖号码\n" : tally;
  r += "\n预估总奖金：" + yuan_text(static_cast<double>(total_prize)) + "\n\n";
  if (winners == 0) {
    r += "很遗憾，没有中奖号码\n";
  } else {
    add_prize_heading(r, "中奖号码详情");
    r += details;
  }
  r.append("\n").append(kPrizeReportRule).append("\n");
  r += "温馨提示：彩票是随机事件，请理性购彩\n";
  if (!pasted.unread.empty()) r.append("\n").append(unread_lines_text(pasted.unread));
  return ComparisonOutcome{std::nullopt, std::move(r)};
}

ComparisonOutcome check_digit_history(const Game& game, std::string_view predictions,
                                      const std::vector<DrawRecord>& draws) {
  if (draws.empty()) {
    return {DialogMessage{MessageKind::warning, "警告", "没有开奖数据，请先更新数据"}, {}};
  }
  const DigitPastedTickets pasted = read_digit_tickets(predictions, game);
  if (auto message = reading_message(predictions, pasted, game)) return {message, {}};

  std::map<PlayType, std::size_t> tickets_of, wins;
  // Tickets are counted by play because the random average further down differs between plays.
  for (const DigitTicket& ticket : pasted.tickets) ++tickets_of[ticket.type];
  std::int64_t prizes = 0;
  std::string best;
  std::size_t best_count = 0;
  // The tickets by what they win on, so that each draw looks up its winners instead of grading
  // every ticket: a 直选 ticket by its digits, a 组选 ticket by its kind and sorted digits.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_key;
  for (std::size_t i = 0; i < pasted.tickets.size(); ++i) {
    // A ticket pasted twice puts two indexes under one key, and both count as wins.
    by_key[winning_key(pasted.tickets[i].type, pasted.tickets[i].digits)].push_back(i);
  }
  std::vector<std::size_t> winners;
  for (const DrawRecord& draw : draws) {
    const std::vector<int> drawn = drawn_digits(draw, game);
    std::vector<int> sorted = drawn;
    std::sort(sorted.begin(), sorted.end());
    winners.clear();
    // The draw 211 looks up 直选 under 211 and the 组选 plays under 112, so its cost depends on the
    // plays and the winners, not on the number of tickets.
    for (const PlayPrize& play : game.plays) {
      const auto found =
          by_key.find(winning_key(play.type, play.type == PlayType::straight ? drawn : sorted));
      if (found != by_key.end())
        winners.insert(winners.end(), found->second.begin(), found->second.end());
    }
    // The lookups add winners play by play; sorting the indexes brings them back to the order of
    // the pasted text.
    std::sort(winners.begin(), winners.end());
    for (const std::size_t i : winners) {
      const auto won = digit_prize(pasted.tickets[i], drawn);
      if (!won) continue;
      ++wins[*won];
      prizes += play_prize_yuan(game, *won);
      // Wins and prizes are added before this check, so the limit shortens the printed list and
      // leaves the totals whole. Counting goes on past it to tell how many were left out.
      if (++best_count > UnreadLines::kKept * 2) continue;
      best += "第" + draw.issue + "期 " + draw.date.to_string() + " 开奖" + digits_text(drawn) +
              "：(" + two_digit_index(i + 1) + ") " + normal_form(pasted.tickets[i]) + " → " +
              std::string(play_name(game, *won)) + "\n";
    }
  }
  // The history is taken as newest first, and the check at the top has made sure it is not empty.
  const DrawRecord& newest = draws.front();
  const DrawRecord& oldest = draws.back();
  const std::size_t plays = pasted.tickets.size() * draws.size();
  std::string r = "\n";
  add_prize_heading(r, std::string(game.name) + "历史比对报告");
  r += "比对范围：全部开奖，共" + count_text(draws.size()) + "期（第" + oldest.issue + "期 " +
       oldest.date.to_string() + " 至 第" + newest.issue + "期 " + newest.date.to_string() + "）\n";
  // The oldest draw decides: if it is from this year, no draw in the range needs the note.
  if (oldest.date.year < this_year()) r += todays_table_line(game);
  r += "提取号码总数：" + count_text(pasted.tickets.size()) + "注";
  std::size_t compound_lines = 0;
  for (const auto& line : pasted.lines) compound_lines += line.compound.empty() ? 0 : 1;
  if (compound_lines > 0) r += "（含复式" + count_text(compound_lines) + "行，已展开）";
  r += "\n比对次数：" + count_text(plays) + "次（" + count_text(pasted.tickets.size()) + "注 × " +
       count_text(draws.size()) + "期）\n\n";

  add_prize_heading(r, "中奖次数（实际 / 同样注数的随机号码平均）");
  std::size_t all = 0;
  double expected_all = 0, expected_prizes = 0;
  for (const PlayPrize& play : game.plays) {
    // Tickets of the play times draws, times the share of possible draws that it wins on. If a
    // play wins on 6 of 1,000, 10 tickets over 500 draws average 10 × 500 × 6 / 1,000 = 30 wins.
    const double expected = static_cast<double>(tickets_of[play.type] * draws.size()) *
                            static_cast<double>(winning_draws(play.type)) /
                            static_cast<double>(game.ticket_count);
    r += std::string(play_name(game, play.type)) + "：" + count_text(wins[play.type]) + "次 / " +
         expected_count_text(expected) + "次\n";
    all += wins[play.type];
    expected_all += expected;
    // Wins of different plays pay differently, so the average prize is weighted play by play.
    expected_prizes += expected * static_cast<double>(play.yuan);
  }
  r += "合计：" + count_text(all) + "次 / " + expected_count_text(expected_all) + "次\n\n";

  add_prize_heading(r, "中奖记录");
  if (best.empty()) r += "无中奖\n";
  r += best;
  if (best_count > UnreadLines::kKept * 2) {
    r += "……另有" + count_text(best_count - UnreadLines::kKept * 2) + "次未列出\n";
  }
  r += "\n";

  add_prize_heading(r, "投入与奖金");
  // Assumes each ticket is bought again for each draw: 3 tickets over 100 draws cost 300 times the
  // ticket price.
  const double cost = static_cast<double>(plays) * kTicketPriceYuan;
  const auto share_of = [cost](double part) { return share_text(cost > 0 ? part / cost : 0.0); };
  r += "每期都买这些号码的投入：" + yuan_text(cost) + "（" + count_text(plays) + "注 × " +
       yuan_text(kTicketPriceYuan) + "）\n";
  r += "奖金：" + yuan_text(static_cast<double>(prizes)) + "，返奖率" +
       share_of(static_cast<double>(prizes)) + "\n";
  r +=
      "随机号码平均：" + yuan_text(expected_prizes) + "，返奖率" + share_of(expected_prizes) + "\n";
  r.append("\n").append(kPrizeReportRule).append("\n");
  r += "温馨提示：过去的中奖不代表未来，彩票是随机事件，请理性购彩\n";
  if (!pasted.unread.empty()) r.append("\n").append(unread_lines_text(pasted.unread));
  return ComparisonOutcome{std::nullopt, std::move(r)};
}

}  // namespace tarvelio
