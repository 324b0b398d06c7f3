// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sequence_codec.h"

#include "core/text_utils.h"

#include <algorithm>
#include <iostream>

namespace tarvelio {

namespace {

// Numbers lottery draws from 1 upwards and turns such numbers back into digits. Both encode
// overloads meet in the 64-bit one, which picks a scheme from the game's numbering, checks the
// values and only then does the arithmetic; decoding checks the range, subtracts the 1 and peels
// digits off from the right. Failed encodes and decodes print a reason on the stored console and
// return null, while the front-only decoder throws instead. The methods are const and change
// neither stored pointer, so calls need no order.
std::array<int, 6> digits_of(std::int64_t front_value) {
  std::array<int, 6> digits{};
  // Filling from the right leaves leading zeros in place: 42 gives 0,0,0,0,4,2. Digits above the
  // sixth would be dropped, so callers pass at most 999,999.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    *it = static_cast<int>(front_value % 10);
    front_value /= 10;
  }
  return digits;
}

// Why a ticket cannot be numbered, or empty when it can.
template <typename Value>
std::string encoding_error(std::span<const Value> front_numbers, std::int64_t back_number,
                           int front_count, int front_max, int back_max) {
  if (front_numbers.size() != static_cast<std::size_t>(front_count)) {
    return "前区位数应为 " + std::to_string(front_count) + " 位";
  }
  for (std::size_t p = 0; p < front_numbers.size(); ++p) {
    // Widened to 64 bits so that one template serves both int and 64-bit input.
    const std::int64_t d = front_numbers[p];
    if (d < 0 || d >= front_max) {
      // The ranges in these messages are fixed text, while the tests use front_max and back_max; a
      // change to either limit has to be made in both places.
      return "前区第" + std::to_string(p + 1) + "位 " + std::to_string(d) + " 超出范围 [0, 9]";
    }
  }
  if (back_number < 0 || back_number >= back_max) {
    return "后区 " + std::to_string(back_number) + " 超出范围 [0, 14]";
  }
  return {};
}

// Out of the numbering's way: wording the reason builds strings.
[[gnu::cold, gnu::noinline]] void report_encoding_failure(
    std::ostream& console, std::span<const std::int64_t> front_numbers, std::int64_t back_number,
    int front_count, int front_max, int back_max) {
  console << "编码失败："
          << encoding_error(front_numbers, back_number, front_count, front_max, back_max) << '\n';
}

}  // namespace

QXCSequenceNumberConverter::QXCSequenceNumberConverter() : QXCSequenceNumberConverter(std::cout) {}

QXCSequenceNumberConverter::QXCSequenceNumberConverter(std::ostream& console)
    : console_(&console) {}

// Only the address of `game` is kept, so it must outlive the converter.
QXCSequenceNumberConverter::QXCSequenceNumberConverter(std::ostream& console, const Game& game)
    : console_(&console), game_(&game) {}

std::optional<int> QXCSequenceNumberConverter::encode_to_sequence(
    std::span<const int> front_numbers, int back_number) const {
  std::array<std::int64_t, 6> wide{};
  // Checked before the copy, which would otherwise write past the six slots. It holds for digit
  // games too, whose draws need all six values here.
  if (front_numbers.size() != wide.size()) {
    *console_ << "编码失败："
              << encoding_error(front_numbers, back_number, front_count, front_max, back_max)
              << '\n';
    return std::nullopt;
  }
  std::copy(front_numbers.begin(), front_numbers.end(), wide.begin());
  return encode_to_sequence(std::span<const std::int64_t>(wide), back_number);
}

std::optional<int> QXCSequenceNumberConverter::encode_to_sequence(
    std::span<const std::int64_t> front_numbers, std::int64_t back_number) const {
  if (game_->numbering == Numbering::decimal_plus_one) {
    const auto digits = static_cast<std::size_t>(game_->digits);
    // Values after the game's own digits are ignored, so a longer span is accepted.
    if (front_numbers.size() < digits ||
        !std::all_of(front_numbers.begin(), front_numbers.begin() + game_->digits,
                     [](std::int64_t d) { return d >= 0 && d <= 9; })) {
      *console_ << "编码失败：" << game_->name << "的号码应为" << game_->digits << "个0-9的数字\n";
      return std::nullopt;
    }
    return static_cast<int>(decimal_sequence_number(front_numbers.first(digits)));
  }
  // Checked plainly first: a history of a million draws is numbered here, and only a ticket
  // that cannot be numbered needs its reason worded.
  const bool numbered = front_numbers.size() == static_cast<std::size_t>(front_count) &&
                        std::all_of(front_numbers.begin(), front_numbers.end(),
                                    [this](std::int64_t d) { return d >= 0 && d < front_max; }) &&
                        back_number >= 0 && back_number < back_max;
  if (!numbered) {
    report_encoding_failure(*console_, front_numbers, back_number, front_count, front_max,
                            back_max);
    return std::nullopt;
  }
  // The checks above keep this at 999,999 or less, so the result peaks at 999,999 x 15 + 14 + 1 =
  // 15,000,000 and fits an int. For 762913+11 it is 762,913 x 15 + 11 + 1 = 11,443,707.
  int front_value = 0;
  for (const std::int64_t d : front_numbers) front_value = front_value * 10 + static_cast<int>(d);
  return front_value * back_max + static_cast<int>(back_number) + 1;
}

std::optional<DecodedTicket> QXCSequenceNumberConverter::decode_from_sequence(
    std::int64_t sequence_number) const {
  if (game_->numbering == Numbering::decimal_plus_one) {
    if (sequence_number < 1 || sequence_number > game_->ticket_count) {
      *console_ << "解码失败：序列号应在 [1, " << text::group_thousands(game_->ticket_count)
                << "] 范围内" << '\n';
      return std::nullopt;
    }
    DecodedTicket ticket;
    std::int64_t rest = sequence_number - 1;
    // With three digits, 43 becomes 42 and fills 0,4,2; the remaining positions keep their zeros.
    for (int i = game_->digits; i-- > 0;) {
      ticket.front_numbers[static_cast<std::size_t>(i)] = static_cast<int>(rest % 10);
      rest /= 10;
    }
    return ticket;
  }
  if (sequence_number < 1 || sequence_number > total_combinations) {
    *console_ << "解码失败：序列号应在 [1, " << text::group_thousands(total_combinations)
              << "] 范围内" << '\n';
    return std::nullopt;
  }
  // Undoes the encoding: 11,443,707 gives index 11,443,706, whose remainder by 15 is 11 and whose
  // quotient is 762,913.
  const std::int64_t index = sequence_number - 1;
  DecodedTicket ticket;
  ticket.back_number = static_cast<int>(index % back_max);
  ticket.front_numbers = digits_of(index / back_max);
  return ticket;
}

std::int64_t QXCSequenceNumberConverter::get_front_sequence_only(
    std::span<const int> front_numbers) const {
  std::uint64_t front_value = 0;
  for (int d : front_numbers) {
    // Widening with the sign first makes a negative value wrap to its two's complement, so the sum
    // still comes out right: {1, -1} folds to 9 and returns 10. An empty span returns 1.
    front_value = front_value * 10 + static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
  }
  return static_cast<std::int64_t>(front_value + 1);
}

std::array<int, 6> QXCSequenceNumberConverter::from_front_sequence_to_front_numbers(
    std::int64_t front_sequence) const {
  if (front_sequence < 1 || front_sequence > front_combinations) {
    throw std::out_of_range("前区序列号应在 [1, " + text::group_thousands(front_combinations) +
                            "] 范围内");
  }
  return digits_of(front_sequence - 1);
}

bool QXCSequenceNumberConverter::verify_conversion(std::span<const int> front_numbers,
                                                   int back_number) const {
  const auto sequence = encode_to_sequence(front_numbers, back_number);
  if (!sequence) return false;
  const auto decoded = decode_from_sequence(*sequence);
  if (!decoded) return false;
  // Lengths are compared as well as values. For a digit game this holds only if the unused
  // positions and the back number are zero, as decoding leaves them.
  return std::equal(front_numbers.begin(), front_numbers.end(), decoded->front_numbers.begin(),
                    decoded->front_numbers.end()) &&
         decoded->back_number == back_number;
}

}  // namespace tarvelio
