// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/prediction.h"

#include "core/atomic_file.h"
#include "core/local_time.h"
#include "core/rounding.h"
#include "core/stop_check.h"
#include "core/text_utils.h"
#include "core/ticket.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace tarvelio {

namespace {

// Turns frequent differences into predicted tickets: each difference is added to and subtracted
// from the current sequence number, and under rounding the low digits are replaced by a random
// suffix, preferably one the history has not used. predict_next_lottery_numbers runs
// predict_next_sequence, then decodes and filters its numbers; export_predictions writes the
// resulting tickets as a text table. The suffix bookkeeping and the random generator are made anew
// in each prediction call, so the picks of one call do not touch those of another.
constexpr std::size_t kTicketsListed = 10;

// predict_next_sequence acts on random_digits alone; the other two only go into its console
// report. All of {0, 0, 1} means no rounding.
struct RoundingMode {
  int keep_digits;
  int random_digits;
  int round_base;
};

// How many decimal digits `number` has.
int decimal_digits(std::int64_t number) {
  // Starts at 1, so that 0 counts as one digit.
  int digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// The rounded base keeps the leading digits of the game's largest sequence number and draws the
// unit's digits at random (七星彩 万位: 4 kept, 4 random, base 10,000).
RoundingMode rounding_mode(Rounding rounding, const Game& game) {
  const std::int64_t unit = rounding_unit(rounding, game);
  if (unit == 1) return {0, 0, 1};
  // Holds for a unit that is a power of ten: 10,000 has five digits, hence four random ones.
  const int random = decimal_digits(unit) - 1;
  return {decimal_digits(game.ticket_count) - random, random, static_cast<int>(unit)};
}

// The result is an int, so with 32 bits the exponent may be at most 9.
int power_of_ten(int exponent) {
  int value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// Removes items[at] in O(1) by moving the last item into its place.
void swap_remove(std::vector<int>& items, std::vector<int>& position, std::size_t at) {
  // `items` must not be empty. When the item removed is itself the last, its own position is
  // written back, so the caller has to reset or overwrite that position afterwards.
  const int moved = items.back();
  items[at] = moved;
  position[static_cast<std::size_t>(moved)] = static_cast<int>(at);
  items.pop_back();
}

}  // namespace

// One slot per suffix, 10,000 for four digits. used_ is sized from modulus_, which relies on
// modulus_ being declared first in the class.
UsedSuffixes::UsedSuffixes(int digits)
    : digits_(digits), modulus_(power_of_ten(digits)), used_(static_cast<std::size_t>(modulus_)) {}

// Gives the length a UsedSuffixes must have for this rounding, since SuffixWorkingState throws on
// any other; 0 means that no suffix is picked.
int random_suffix_digits(Rounding rounding, const Game& game) {
  return rounding_mode(rounding, game).random_digits;
}

// Builds the list of free suffixes in two passes: the history's suffixes are first marked -1 in
// free_position_, then the rest are listed and given their index in free_. usage_ counts only the
// picks recorded here, not the history's draws.
SuffixWorkingState::SuffixWorkingState(int random_digits, const HistoricalSequences& history,
                                       std::mt19937_64 generator)
    : modulus_(power_of_ten(random_digits)),
      free_position_(static_cast<std::size_t>(modulus_), 0),
      usage_(static_cast<std::size_t>(modulus_), 0),
      usage_position_(static_cast<std::size_t>(modulus_), -1),
      generator_(std::move(generator)) {
  if (const UsedSuffixes* used = history.used_suffixes()) {
    // Suffixes of another length would name other draws: a caller's mistake, not a history.
    if (used->digits() != random_digits) {
      throw std::logic_error("used suffixes of another length than the prediction picks");
    }
    // These marks add to those from for_each below; a suffix named by both, or several times, is
    // simply marked again.
    for (int suffix = 0; suffix < modulus_; ++suffix) {
      if (used->used(suffix)) free_position_[index(suffix)] = -1;
    }
  }
  history.for_each([this](int number) {
    // Non-negative remainder, so that even a stray negative number names a real suffix.
    const int suffix = (number % modulus_ + modulus_) % modulus_;
    free_position_[index(suffix)] = -1;
  });
  free_.reserve(static_cast<std::size_t>(modulus_));
  for (int suffix = 0; suffix < modulus_; ++suffix) {
    if (free_position_[index(suffix)] < 0) continue;
    // Replaces the starting 0, which only meant "not used", with the real index that record()
    // needs for removal.
    free_position_[index(suffix)] = static_cast<int>(free_.size());
    free_.push_back(suffix);
  }
}

// `candidates` must not be empty: size() - 1 would wrap round to the largest index.
int SuffixWorkingState::pick_from(const std::vector<int>& candidates) {
  std::uniform_int_distribution<std::size_t> position(0, candidates.size() - 1);
  return candidates[position(generator_)];
}

// Prefers suffixes neither in the history nor picked yet, then those picked least often. Null when
// nothing is free and nothing has been recorded. The choice changes no bookkeeping; the caller
// calls record() once it really uses the suffix.
std::optional<int> SuffixWorkingState::choose() {
  if (!free_.empty()) return pick_from(free_);
  if (least_usage_ > 0) return pick_from(by_usage_[least_usage_]);
  return std::nullopt;
}

// Moves a suffix from the free list, or from its present usage level, to the next level up.
// by_usage_[n] lists the suffixes picked n times, and usage_position_ holds each one's index in
// its list, so no list has to be searched.
void SuffixWorkingState::record(int suffix) {
  const std::size_t s = index(suffix);
  if (free_position_[s] >= 0) {
    swap_remove(free_, free_position_, static_cast<std::size_t>(free_position_[s]));
    // Must follow swap_remove, which writes the position back when this suffix was the last in the
    // list.
    free_position_[s] = -1;
  }
  const auto old_usage = static_cast<std::size_t>(usage_[s]);
  if (old_usage > 0) {
    // Has to run before usage_position_ is overwritten below, as it needs the index in the old
    // list.
    swap_remove(by_usage_[old_usage], usage_position_,
                static_cast<std::size_t>(usage_position_[s]));
  }
  const std::size_t new_usage = old_usage + 1;
  // Levels serve as indices directly, so slot 0 stays empty.
  if (by_usage_.size() <= new_usage) by_usage_.resize(new_usage + 1);
  usage_position_[s] = static_cast<int>(by_usage_[new_usage].size());
  by_usage_[new_usage].push_back(suffix);
  usage_[s] = static_cast<std::int64_t>(new_usage);

  // A first pick is the least used there can be; otherwise the least-used level moves up only
  // when this pick emptied it.
  if (old_usage == 0) {
    least_usage_ = 1;
  } else if (old_usage == least_usage_ && by_usage_[old_usage].empty()) {
    // The next level cannot be empty, as this suffix has just moved there. With 12 and 47 both at
    // level 1, picking 12 leaves the least at 1; picking 47 then raises it to 2.
    least_usage_ = new_usage;
  }
}

// Without a converter, predict_next_sequence still works with the 七星彩 range, but
// predict_next_lottery_numbers returns no tickets.
QXCPredictionAnalyzer::QXCPredictionAnalyzer() : QXCPredictionAnalyzer(nullptr, std::cout) {}

QXCPredictionAnalyzer::QXCPredictionAnalyzer(
    std::shared_ptr<const QXCSequenceNumberConverter> converter)
    : QXCPredictionAnalyzer(std::move(converter), std::cout) {}

// Keeps only a pointer to `console`, so the stream must outlive the analyzer.
QXCPredictionAnalyzer::QXCPredictionAnalyzer(
    std::shared_ptr<const QXCSequenceNumberConverter> converter, std::ostream& console,
    std::optional<std::uint64_t> fixed_seed, std::stop_token stop)
    : converter(std::move(converter)),
      console_(&console),
      fixed_seed_(fixed_seed),
      stop_(std::move(stop)) {}

std::mt19937_64 QXCPredictionAnalyzer::make_generator() const {
  // Every call starts again from the seed, so equal input gives equal picks.
  if (fixed_seed_) return std::mt19937_64(*fixed_seed_);
  // A generator per call: concurrent calls share nothing, and no call repeats another's picks.
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

// Both ends count as valid: 1 and the game's ticket count.
bool QXCPredictionAnalyzer::_is_valid_sequence(std::optional<std::int64_t> sequence) const {
  const std::int64_t highest = converter ? converter->game().ticket_count : kTicketCount;
  return sequence && *sequence >= 1 && *sequence <= highest;
}

// Keeps the digits above the suffix: with modulus 10,000, base 1,234,567 and suffix 89 give
// 1,230,089. Returns the base unchanged when there is no suffix to choose or the result would
// leave the valid range.
std::int64_t QXCPredictionAnalyzer::_randomize_suffix(std::int64_t base,
                                                      SuffixWorkingState& state) const {
  const std::int64_t modulus = state.modulus();
  const std::int64_t prefix = base / modulus;
  const auto suffix = state.choose();
  if (!suffix) return base;
  std::int64_t number = prefix * modulus + *suffix;
  // With a valid base this happens only for prefix 0 and suffix 0, and gives 1, the lowest number.
  if (number < 1) number = 1 + *suffix;
  // Near the top most suffixes overshoot: 15,000,000 has prefix 1,500, so any suffix but 0 is too
  // high. Returning before record() leaves the suffix available to later candidates.
  if (!_is_valid_sequence(number)) return base;
  state.record(*suffix);
  return number;
}

std::vector<SequencePrediction> QXCPredictionAnalyzer::predict_next_sequence(
    std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
    std::string_view condition, std::int64_t max_predictions, bool round_to_thousand,
    bool round_to_ten_thousand, const HistoricalSequences& historical_sequences) const {
  return predict_next_sequence(
      current_sequence, frequent_absolute_values, condition, max_predictions,
      rounding_of(round_to_thousand, round_to_ten_thousand), historical_sequences);
}

// Filters nothing by `condition`, which is only printed; the caller passes differences that
// already meet it. The maximum cuts the candidates in input order, before the sort by count, so
// the order of `frequent_absolute_values` decides which ones survive. Example without rounding:
// from 100, the pairs (5, 3) and (8, 7) give 105, 95, 108, 92, which the sort turns into 108, 92,
// 105, 95.
std::vector<SequencePrediction> QXCPredictionAnalyzer::predict_next_sequence(
    std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
    std::string_view condition, std::int64_t max_predictions, Rounding rounding,
    const HistoricalSequences& historical_sequences) const {
  std::ostream& console = *console_;
  StopCheck check(stop_);
  console << "\n使用" << frequent_absolute_values.size() << "个符合条件的绝对值进行预测 (条件："
          << condition << ")\n";
  console << "当前序列号：" << text::group_thousands(current_sequence) << '\n';

  const RoundingMode mode = rounding_mode(rounding, converter ? converter->game() : kQxcGame);
  std::optional<SuffixWorkingState> suffixes;
  // Without random digits `suffixes` stays empty and each base is used exactly as computed.
  if (mode.random_digits > 0) {
    suffixes.emplace(mode.random_digits, historical_sequences, make_generator());
  }
  console << "四舍五入基准：" << mode.round_base << ", 保留位数：" << mode.keep_digits
          << ", 随机位数：" << mode.random_digits << '\n';
  console << "历史已使用的后" << mode.random_digits << "位数字有"
          << (suffixes ? suffixes->used_count() : 0) << "个\n";

  // Candidates are de-duplicated and cut as they arise; every one still gets its suffix pick,
  // in candidate order, since a pick changes what later candidates can draw.
  // A set of the numbers kept, which is never larger than the list (a bitmap of every ticket
  // would be cleared on each call, which the backtest makes a hundred times).
  std::unordered_set<std::int64_t> taken;
  std::vector<SequencePrediction> kept;
  // The guard also keeps a negative maximum from being cast to a huge size.
  if (max_predictions > 0) {
    const auto candidates = 2 * frequent_absolute_values.size();
    taken.reserve(std::min(candidates, static_cast<std::size_t>(max_predictions)));
  }
  auto consider = [&](std::int64_t base, bool in_range, std::int64_t value) {
    if (!in_range || !_is_valid_sequence(base)) return;
    if (suffixes) base = _randomize_suffix(base, *suffixes);
    if (static_cast<std::int64_t>(kept.size()) >= max_predictions) return;
    // Compares the number after its suffix was replaced. A duplicate takes no place in the list,
    // though its suffix stays recorded. Without rounding, a difference of 0 gives the same number
    // twice and is kept once.
    if (!taken.insert(base).second) return;
    // The cast relies on the range check above, which bounds the number by the game's ticket
    // count.
    kept.push_back({static_cast<int>(base), value});
  };
  for (const auto& [value, count] : frequent_absolute_values) {
    check();
    std::int64_t plus = 0;
    std::int64_t minus = 0;
    // A sum that overflows lies outside every range, like any other out-of-range base.
    const bool plus_in_range = !__builtin_add_overflow(current_sequence, value, &plus);
    const bool minus_in_range = !__builtin_sub_overflow(current_sequence, value, &minus);
    // Plus goes before minus: the order settles which suffix each draws and which is cut at the
    // maximum.
    consider(plus, plus_in_range, value);
    consider(minus, minus_in_range, value);
  }

  // The last pair of a value gives its count.
  std::unordered_map<std::int64_t, std::int64_t> count_of;
  count_of.reserve(kept.size());
  // Only differences that are still in `kept` get an entry, so the map stays as small as the
  // result however long the input is.
  for (const auto& prediction : kept) {
    check();
    count_of.emplace(prediction.abs_val, 0);
  }
  for (const auto& [value, count] : frequent_absolute_values) {
    check();
    if (const auto it = count_of.find(value); it != count_of.end()) it->second = count;
  }
  std::vector<std::pair<std::int64_t, SequencePrediction>> ordered;
  ordered.reserve(kept.size());
  for (const auto& prediction : kept) {
    check();
    ordered.emplace_back(count_of[prediction.abs_val], prediction);
  }
  // Stability keeps candidates of equal count in the order they arose. The comparator polls for a
  // stop, so that a long sort can be interrupted too.
  std::stable_sort(ordered.begin(), ordered.end(),
                   check.polling([](const auto& a, const auto& b) { return a.first > b.first; }));
  for (std::size_t i = 0; i < ordered.size(); ++i) kept[i] = ordered[i].second;

  console << "生成" << kept.size() << "个预测序列号\n";
  return kept;
}

std::vector<PredictedTicket> QXCPredictionAnalyzer::predict_next_lottery_numbers(
    std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
    std::string_view condition, std::int64_t max_predictions, bool round_to_thousand,
    bool round_to_ten_thousand, const HistoricalSequences& historical_sequences,
    std::optional<std::pair<std::int64_t, std::int64_t>> sequence_range) const {
  return predict_next_lottery_numbers(
      current_sequence, frequent_absolute_values, condition, max_predictions,
      rounding_of(round_to_thousand, round_to_ten_thousand), historical_sequences, sequence_range);
}

// The range, both ends included, is applied after the maximum has cut the list, so fewer tickets
// than the maximum may come back even when other candidates would have fitted.
std::vector<PredictedTicket> QXCPredictionAnalyzer::predict_next_lottery_numbers(
    std::int64_t current_sequence, std::span<const AbsoluteValueCount> frequent_absolute_values,
    std::string_view condition, std::int64_t max_predictions, Rounding rounding,
    const HistoricalSequences& historical_sequences,
    std::optional<std::pair<std::int64_t, std::int64_t>> sequence_range) const {
  std::ostream& console = *console_;
  if (!converter) {
    console << "错误：需要提供QXCSequenceNumberConverter实例\n";
    return {};
  }
  const auto predictions =
      predict_next_sequence(current_sequence, frequent_absolute_values, condition, max_predictions,
                            rounding, historical_sequences);
  StopCheck check(stop_);
  std::vector<PredictedTicket> tickets;
  tickets.reserve(predictions.size());
  for (const auto& prediction : predictions) {
    check();
    const auto decoded = converter->decode_from_sequence(prediction.seq_num);
    if (!decoded) continue;
    if (sequence_range && (prediction.seq_num < sequence_range->first ||
                           prediction.seq_num > sequence_range->second)) {
      continue;
    }
    tickets.push_back(
        {decoded->front_numbers, decoded->back_number, prediction.seq_num, prediction.abs_val});
  }

  console << "\n预测到" << tickets.size() << "注号码\n";
  console << "\n前10个预测号码:\n";
  // Limits only the console listing; all the tickets are returned.
  const std::size_t shown = std::min(tickets.size(), kTicketsListed);
  const Game& game = converter->game();
  for (std::size_t i = 0; i < shown; ++i) {
    const PredictedTicket& t = tickets[i];
    if (game.back_number) {
      console << i + 1 << ". 前区：" << front_text(t.front_numbers) << " 后区：" << t.back_number;
    } else {
      console << i + 1 << ". 号码："
              << front_text(
                     std::span(t.front_numbers).first(static_cast<std::size_t>(game.digits)));
    }
    console << " (序列号:" << text::group_thousands(t.seq_num) << ", 绝对值:" << t.abs_val << ")\n";
  }
  return tickets;
}

// Builds the whole text in memory and hands it over in a single write. A failed write is reported
// on the console and by the result false, not by an exception from here.
bool QXCPredictionAnalyzer::export_predictions(std::span<const PredictedTicket> predictions,
                                               const std::string& filename) const {
  const std::string rule(80, '=');
  const Game& game = converter ? converter->game() : kQxcGame;
  // A game without a back number has no column for it.
  auto row = [&](std::string_view number, std::string_view front, std::string_view back,
                 std::string_view sequence, std::string_view value) {
    return text::pad_right(number, 6) + ' ' + text::pad_right(front, 10) + ' ' +
           (game.back_number ? text::pad_right(back, 6) + ' ' : std::string()) +
           text::pad_right(sequence, 12) + ' ' + text::pad_right(value, 8) + '\n';
  };
  std::string out;
  // Only an estimate to spare reallocations; the text may grow past it.
  out.reserve(512 + predictions.size() * 48);
  out += rule + '\n';
  out += std::string(game.name) + "下期预测号码\n";
  out += "预测时间：" + local_time_now() + '\n';
  out += rule + '\n';
  out += '\n';
  out += "共预测" + std::to_string(predictions.size()) + "注号码\n";
  out += '\n';
  // The back column's heading is passed for every game, and `row` drops it where the game has no
  // back number.
  out += row("序号", game.back_number ? "前区" : "号码", "后区", "序列号", "绝对值");
  out += std::string(50, '-') + '\n';
  for (std::size_t i = 0; i < predictions.size(); ++i) {
    const PredictedTicket& t = predictions[i];
    out += row(std::to_string(i + 1),
               front_text(std::span(t.front_numbers).first(static_cast<std::size_t>(game.digits))),
               std::to_string(t.back_number), std::to_string(t.seq_num), std::to_string(t.abs_val));
  }
  out += '\n';
  out += rule + '\n';
  out += "温馨提示：彩票是随机事件，预测仅供参考，请理性购彩\n";

  if (const auto saved = write_file_atomically(filename, out); !saved) {
    *console_ << "导出预测结果失败：" << saved.error() << '\n';
    return false;
  }
  *console_ << "预测结果已保存到：" << filename << '\n';
  return true;
}

}  // namespace tarvelio
