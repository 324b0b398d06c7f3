// SPDX-License-Identifier: GPL-3.0-or-later
// The two-way mapping between a 7-star ticket (six ordered front digits 0-9 and a back number
// 0-14) and its sequence number 1-15,000,000: F x 15 + back + 1, F being the six digits read
// as one decimal number.
#pragma once

#include "core/ticket.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

namespace tarvelio {

// What a sequence number decodes to.
using DecodedTicket = Ticket;

class QXCSequenceNumberConverter {
 public:
  // Prints its failures on standard output.
  QXCSequenceNumberConverter();
  // Prints them on `console`, which outlives the converter.
  explicit QXCSequenceNumberConverter(std::ostream& console);
  // Numbers the draws of `game` (its digits read as one decimal number plus 1 for a digit game);
  // decoding and the other members stay 七星彩's.
  QXCSequenceNumberConverter(std::ostream& console, const Game& game);

  // Null after a failure, which is printed on the console ("编码失败：...").
  std::optional<int> encode_to_sequence(std::span<const int> front_numbers, int back_number) const;
  // The same for values read from text, which may lie anywhere in 64 bits; a digit game's draw
  // holds its digits first (see DrawRecord), its back number is not read.
  std::optional<int> encode_to_sequence(std::span<const std::int64_t> front_numbers,
                                        std::int64_t back_number) const;

  // Null after a failure, which is printed on the console ("解码失败：..."). A digit game's
  // ticket holds its digits first, zeros after them and no back number.
  std::optional<DecodedTicket> decode_from_sequence(std::int64_t sequence_number) const;

  // The fold of the digits plus one, whatever their number and values; no validation.
  // Arithmetic wraps (two's complement) rather than overflowing for absurdly long input.
  std::int64_t get_front_sequence_only(std::span<const int> front_numbers) const;

  // Throws std::out_of_range ("前区序列号应在 [1, 1,000,000] 范围内") and prints nothing.
  std::array<int, 6> from_front_sequence_to_front_numbers(std::int64_t front_sequence) const;

  bool verify_conversion(std::span<const int> front_numbers, int back_number) const;

  // The game it numbers.
  const Game& game() const { return *game_; }

  const std::string lottery_type = "qxc";
  const int front_count = kFrontDigitCount;
  const int front_max = 10;
  const int back_max = kBackNumberCount;
  const int front_combinations = kFrontCombinations;
  const int total_combinations = kTicketCount;

 private:
  std::ostream* console_;
  const Game* game_ = &kQxcGame;
};

}  // namespace tarvelio
